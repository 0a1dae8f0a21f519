// Writing keys into the shipped direction file: only the track's count and
// the key itself change, the reader finds the key, and a failed write
// leaves the old file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "assets/asset_path.h"
#include "base/whole_file.h"
#include "demo/direction_reader.h"
#include "demo/direction_writer.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/process.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Entry 15 of the shipped file is the pilot: 11 position keys, the first at
// line 1324, keys at beats 44 and 176 among them.
constexpr int kPilot = 15;

Animation read_back(const std::string& text, int entry) {
    write_file("written_direction", text);
    std::vector<Animation> animations;
    std::vector<DirectionEntry> entries;
    EXPECT_EQ(read_direction_file("written_direction", animations, entries), ReadStatus::complete);
    return animations.at(static_cast<std::size_t>(entry));
}

}  // namespace

TEST(DirectionWriter, ANewKeyChangesOnlyItsCountAndItsOwnLineInTimeOrder) {
    const std::string shipped = read_file(asset_path("assets/direction"));
    ASSERT_EQ(lines_of(shipped).at(1321), "pilotti assets/gfx/popotit/pilotti");
    const KeyEditResult result = write_key(shipped, {kPilot, KeyTrackKind::position, {0.41f, 0.22f, 0}, 100});
    ASSERT_EQ(result.error, "");
    EXPECT_FALSE(result.replaced);
    std::vector<std::string> expected = lines_of(shipped);
    expected[1322] = "12";
    // After the key at 44, before the next one at 176.
    expected.insert(expected.begin() + 1330, "  0.41000 0.22000 0.00000 100.0000");
    EXPECT_EQ(lines_of(result.text), expected);
    const Animation pilot = read_back(result.text, kPilot);
    ASSERT_EQ(pilot.position_keys.size(), 12u);
    EXPECT_NEAR(pilot.position_at(100).x, 0.41f, 1e-6f);

    // The first key of an empty track, and one before every other key.
    const KeyEditResult rotation = write_key(result.text, {kPilot, KeyTrackKind::rotation, {-0.5f}, 3});
    ASSERT_EQ(rotation.error, "");
    EXPECT_EQ(read_back(rotation.text, kPilot).rotation.keys.size(),
              read_back(result.text, kPilot).rotation.keys.size() + 1);
    const KeyEditResult early = write_key(result.text, {kPilot, KeyTrackKind::position, {1, 2, 3}, -1});
    EXPECT_EQ(lines_of(early.text).at(1323), "  1.00000 2.00000 3.00000 -1.0000");
}

TEST(DirectionWriter, AKeyAtTheSameBeatIsReplacedInPlace) {
    const std::string shipped = read_file(asset_path("assets/direction"));
    // Two keys at beat 176: the first, which the track shows at 176, gives way.
    const KeyEditResult result = write_key(shipped, {kPilot, KeyTrackKind::position, {9.5f, -0.4f, 0.35f}, 176});
    ASSERT_EQ(result.error, "");
    EXPECT_TRUE(result.replaced);
    std::vector<std::string> expected = lines_of(shipped);
    expected[1330] = "  9.50000 -0.40000 0.35000 176.0000";
    EXPECT_EQ(lines_of(result.text), expected);
    EXPECT_NEAR(read_back(result.text, kPilot).position_at(176).x, 9.5f, 1e-6f);
}

TEST(DirectionWriter, AKeyMovesWithItsLineIntoTimeOrderAndIsRemovedWithIt) {
    const std::string shipped = read_file(asset_path("assets/direction"));
    const KeyEditResult added = write_key(shipped, {kPilot, KeyTrackKind::position, {0.41f, 0.22f, 0}, 100});
    // Eighth in time order, after the two keys at 44; moved past the two at 176, its line follows theirs.
    const KeyEditResult moved = move_key(added.text, {kPilot, KeyTrackKind::position, 7}, 200.25f);
    ASSERT_EQ(moved.error, "");
    std::vector<std::string> expected = lines_of(shipped);
    expected[1322] = "12";
    expected.insert(expected.begin() + 1332, "  0.41000 0.22000 0.00000 200.2500");
    EXPECT_EQ(lines_of(moved.text), expected);
    EXPECT_NEAR(read_back(moved.text, kPilot).position_at(200.25f).x, 0.41f, 1e-6f);
    // Moved earlier, it follows the key at 0.
    EXPECT_EQ(lines_of(move_key(added.text, {kPilot, KeyTrackKind::position, 7}, 1).text).at(1324),
              "  0.41000 0.22000 0.00000 1.0000");
    // Removed where it now is (tenth), the file is the shipped one byte for byte.
    EXPECT_EQ(remove_key(moved.text, {kPilot, KeyTrackKind::position, 9}).text, shipped);
    EXPECT_EQ(remove_key(shipped, {kPilot, KeyTrackKind::scale, 11}).error, "entry 15 has no scale key 12");

    // The first pose key of camera 0: pose and second index as whole numbers the reader takes.
    const KeyEditResult pose = write_key(shipped, {0, KeyTrackKind::pose, {1, 0, 0}, 30});
    const Animation camera = read_back(pose.text, 0);
    ASSERT_EQ(camera.pose_keys.size(), 1u);
    EXPECT_EQ(camera.pose_at(30).later, 1);
}

TEST(DirectionWriter, TextThatDoesNotReadAndFailedWritesLeaveEverythingAsItWas) {
    EXPECT_EQ(write_key("2\na q 0 0 0 0\n", {1, KeyTrackKind::scale, {1}, 0}).error,
              "entry 1's position keys do not read");
    EXPECT_EQ(write_key("1\na q 1 0 0 0 x 0 0 0\n", {0, KeyTrackKind::position, {1, 1, 1}, 2}).error,
              "entry 0's position key 1 does not read");
    EXPECT_EQ(write_key("1\na q 0 0 0 0\n", {3, KeyTrackKind::scale, {1}, 0}).error, "the file has no entry 3");
    EXPECT_EQ(write_key("1\na q 4611686018427387904 0 0 0 0\n", {0, KeyTrackKind::scale, {1}, 0}).error,
              "entry 0's position keys do not read");

    write_file("kept_direction", "old");
    std::filesystem::create_directory("kept_direction.new");  // the new file cannot be made
    std::string error;
    EXPECT_FALSE(replace_file("kept_direction", "new", error));
    EXPECT_NE(error, "");
    EXPECT_EQ(read_file("kept_direction"), "old");
    std::filesystem::remove("kept_direction.new");
    EXPECT_TRUE(replace_file("kept_direction", "new", error));
    EXPECT_EQ(read_file("kept_direction"), "new");
}

TEST(DirectionWriter, ANewEntryFollowsTheLastOneAndOnlyTheCountChangesBeforeIt) {
    // A file with bytes after its last entry that the reader never reads.
    const std::string text = "2\na q 0 0 0 0\nbox assets/gfx/box\n1 0 0 0 0\n0 0 0\nleft over\n";
    NewEntry entry{"pallo", "assets/gfx/uusi/pallo", {0.5f, 0.1f, -1.1f}, 0.36667f};
    const KeyEditResult added = append_entry(text, entry);
    ASSERT_EQ(added.error, "");
    EXPECT_EQ(added.text, "3\na q 0 0 0 0\nbox assets/gfx/box\n1 0 0 0 0\n0 0 0\n"
                          "pallo assets/gfx/uusi/pallo\n1\n  0.50000 0.10000 -1.10000 0.0000\n0\n0\n1\n  0.36667 0.0000\n"
                          "left over\n");
    write_file("written_direction", added.text);
    std::vector<Animation> animations;
    std::vector<DirectionEntry> entries;
    ASSERT_EQ(read_direction_file("written_direction", animations, entries), ReadStatus::complete);
    EXPECT_EQ(entries.back(), (DirectionEntry{"pallo", "assets/gfx/uusi/pallo"}));
    EXPECT_FLOAT_EQ(animations.back().scale.value_at(0), 0.36667f);
    // Text the reader would stop in is refused, naming where.
    EXPECT_EQ(append_entry("2\na q 0 0 0 0\nbox assets/gfx/box\n1 0 0\n", entry).error, "entry 1's position keys do not read");
    EXPECT_EQ(append_entry("", entry).error, "the file does not begin with an entry count");
}

// A real file system whose reads and closes fail, as a network share's can:
// tests/support/faulty_folder.py mounted through FUSE for the test's length.
class FaultyFolder {
public:
    explicit FaultyFolder(const std::string& folder) : folder_(folder) {
        run_command("umount " + folder_);  // left mounted by a run that was killed
        std::filesystem::create_directory(folder_);
        server_ = spawn_process("/usr/bin/python3", {VELMORA_SOURCE_ROOT "/tests/support/faulty_folder.py", folder_}, {},
                                "faulty_folder.log");
        for (int i = 0; i < 100 && !mounted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~FaultyFolder() {
        run_command("umount " + folder_);
        if (wait_for_process(server_, 5000) < 0) kill_process(server_);
    }
    bool mounted() const { return std::filesystem::exists(folder_ + "/direction"); }

private:
    std::string folder_;
    pid_t server_ = -1;
};

TEST(DirectionWriter, FilesAreReadWholeAndReplacedWholeOrNotAtAll) {
    std::string text = "stale", why;
    std::filesystem::create_directories("a_folder");
    EXPECT_FALSE(read_whole_file("a_folder", text, why));
    EXPECT_EQ(why, "it is a folder");
    EXPECT_FALSE(read_whole_file("no_such_file", text, why));
    EXPECT_EQ(why, kNoSuchFile);
    EXPECT_EQ(text, "");

    const FaultyFolder share("share");
    ASSERT_TRUE(share.mounted()) << read_file("faulty_folder.log");
    text = "stale";
    EXPECT_FALSE(read_whole_file("share/unreadable", text, why));
    EXPECT_EQ(why, "reading it failed: Input/output error");
    EXPECT_EQ(text, "");
    // The bytes went out; only the close tells they did not arrive.
    std::string error;
    EXPECT_FALSE(replace_file("share/direction", "new\n", error));
    EXPECT_EQ(error, "cannot write 'share/direction.new': Input/output error");
    EXPECT_EQ(read_file("share/direction"), "old\n");
    EXPECT_FALSE(std::filesystem::exists("share/direction.new"));
}
