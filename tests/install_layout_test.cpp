// Where a copy of the program looks for its assets, and where its live
// recordings go when the working directory cannot take them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "assets/asset_path.h"
#include "engine/capture.h"
#include "base/log.h"
#include "platform/platform.h"
#include "support/log_capture.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under /tmp with "work" (read-only), "home" and "xdg"
// (writable by anyone) inside.
class Folders {
public:
    Folders() {
        char name[] = "/tmp/velmora_video_folder_XXXXXX";
        root = mkdtemp(name);
        fs::permissions(root, fs::perms(0755));
        for (const char* sub : {"home", "xdg"}) {
            fs::create_directory(root / sub);
            fs::permissions(root / sub, fs::perms(0777));
        }
        fs::create_directory(root / "work");
        fs::permissions(root / "work", fs::perms(0555));
    }
    ~Folders() {
        fs::permissions(root / "work", fs::perms(0755));
        fs::remove_all(root);
    }
    fs::path root;
};

// Runs check in "work" as a user who cannot write there (root becomes
// nobody: the folder's mode does not stop root) and exits with its result.
void exit_with_check_in(const fs::path& work, const std::function<bool()>& check) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(3);
    if (chdir(work.c_str()) != 0) std::_Exit(4);
    std::_Exit(check() ? 0 : 1);
}

bool expect_file_name(const std::string& expected) {
    const std::string name = next_capture_file_name();
    if (name == expected) return true;
    std::fprintf(stderr, "file name '%s', expected '%s'\n", name.c_str(), expected.c_str());
    return false;
}

// The recordings go to folder, which is made and named in one warning.
bool expect_recordings_in(const std::string& folder) {
    LogCapture log;
    const bool made = make_capture_directory() && fs::is_directory(folder);
    const bool said = log.has_line("ORVANE (capture) WARNING: Cannot write 'videos' in the working directory: "
                                   "recordings go to '" + folder + "'.");
    if (!made || !said) std::fprintf(stderr, "made %d, log: %s\n", made, log.text().c_str());
    return made && said && expect_file_name(folder + "/0001.mp4");
}

}  // namespace

TEST(AssetSearch, AnInstalledCopyLooksBesideItselfAndNeverInTheSourceTree) {
    using Folders = std::vector<std::string>;
    EXPECT_EQ(asset_search_folders("/usr/bin/velmora", ""),
              (Folders{"./assets", "/usr/bin/assets", "/usr/share/velmora/assets"}));
    const Folders in_build_tree = asset_search_folders("/src/build/tests/some_test", "/src");
    ASSERT_EQ(in_build_tree.size(), 4u);
    EXPECT_EQ(in_build_tree[3], "/src/assets");
    EXPECT_EQ(asset_search_folders("", "/src"), Folders{"./assets"});
}

// The build leaves the note beside this test; a folder without one gives no tree.
TEST(AssetSearch, TheSourceTreeIsReadFromTheNoteBesideTheProgram) {
    EXPECT_EQ(source_tree_noted_in(platform::executable_folder()), VELMORA_SOURCE_ROOT);
    char name[] = "/tmp/velmora_note_XXXXXX";
    const fs::path folder = mkdtemp(name);
    EXPECT_EQ(source_tree_noted_in(folder.string()), "");
    std::FILE* note = std::fopen((folder / "velmora-source-tree.txt").c_str(), "w");
    ASSERT_NE(note, nullptr);
    std::fputs("/home/me/Jürgen tree\r\n", note);
    std::fclose(note);
    EXPECT_EQ(source_tree_noted_in(folder.string()), "/home/me/Jürgen tree");
    fs::remove_all(folder);
}

TEST(CaptureDirectory, AnUnwritableWorkingDirectoryRecordsUnderTheUsersVideosFolder) {
    Folders folders;
    const std::string xdg = (folders.root / "xdg").string(), home = (folders.root / "home").string();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_VIDEOS_DIR", xdg.c_str(), 1);
    EXPECT_EXIT(exit_with_check_in(folders.root / "work", [&] { return expect_recordings_in(xdg + "/velmora"); }),
                ::testing::ExitedWithCode(0), "");
    setenv("XDG_VIDEOS_DIR", "Videos", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_EXIT(exit_with_check_in(folders.root / "work",
                                   [&] { return expect_recordings_in(home + "/Videos/velmora"); }),
                ::testing::ExitedWithCode(0), "");
    unsetenv("XDG_VIDEOS_DIR");
    EXPECT_EXIT(exit_with_check_in(folders.root / "work",
                                   [&] { return expect_recordings_in(home + "/Videos/velmora"); }),
                ::testing::ExitedWithCode(0), "");
}

TEST(CaptureDirectory, AnExistingVideosFolderIsUsedInAnUnwritableWorkingDirectoryWhenWritable) {
    Folders folders;
    fs::permissions(folders.root / "work", fs::perms(0755));
    fs::create_directory(folders.root / "work" / "videos");
    fs::permissions(folders.root / "work" / "videos", fs::perms(0777));
    fs::permissions(folders.root / "work", fs::perms(0555));
    setenv("XDG_VIDEOS_DIR", (folders.root / "xdg").c_str(), 1);
    EXPECT_EXIT(exit_with_check_in(folders.root / "work", [] { return expect_file_name("videos/0001.mp4"); }),
                ::testing::ExitedWithCode(0), "");
    fs::permissions(folders.root / "work" / "videos", fs::perms(0555));  // there, but read-only
    const std::string xdg = (folders.root / "xdg").string();
    EXPECT_EXIT(exit_with_check_in(folders.root / "work", [&] { return expect_recordings_in(xdg + "/velmora"); }),
                ::testing::ExitedWithCode(0), "");
}
