// The file-change seam on the real system (inotify on Linux, ReadDirectoryChangesW under Wine).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// Every path noticed within two seconds, stopping early once want is among them.
std::set<std::string> noticed(platform::FolderWatch* watch, const std::string& want) {
    std::set<std::string> paths;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until && !paths.count(want)) {
        std::string path;
        while (platform::next_changed_path(watch, path)) paths.insert(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return paths;
}

}  // namespace

TEST(FolderWatch, NamesChangesBelowTheFolderRelativeToIt) {
    fs::remove_all("watched");
    fs::create_directories("watched/old");
    std::string why;
    platform::FolderWatch* watch = platform::watch_folder("watched", why);
    ASSERT_NE(watch, nullptr) << why;
    std::string path;
    EXPECT_FALSE(platform::next_changed_path(watch, path));

    std::ofstream("watched/old/a.txt") << "one";
    EXPECT_TRUE(noticed(watch, "old/a.txt").count("old/a.txt"));

    // A folder made after the watch began is watched too.
    fs::create_directories("watched/new");
    noticed(watch, "new");
    std::ofstream("watched/new/b.txt") << "two";
    EXPECT_TRUE(noticed(watch, "new/b.txt").count("new/b.txt"));

    fs::rename("watched/old/a.txt", "watched/old/c.txt");
    const auto renamed = noticed(watch, "old/c.txt");
    EXPECT_TRUE(renamed.count("old/a.txt") && renamed.count("old/c.txt"));
    fs::remove("watched/new/b.txt");
    EXPECT_TRUE(noticed(watch, "new/b.txt").count("new/b.txt"));
    platform::close_folder_watch(watch);

    EXPECT_EQ(platform::watch_folder("watched/none", why), nullptr);
    EXPECT_FALSE(why.empty());
}
