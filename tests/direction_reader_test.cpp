// Reading the choreography file into records and entry names.
#include <gtest/gtest.h>

#include <filesystem>

#include "demo/direction_reader.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace {

// Holds the two lists read_direction_file fills; they are kept between reads, so a test can see
// that a read replaces them.
struct Direction {
    std::vector<Animation> animations;
    std::vector<DirectionEntry> entries;

    ReadStatus read(const std::string& file) { return read_direction_file(file, animations, entries); }
};

}  // namespace

TEST(DirectionFile, EveryEntryGetsItsRecordAndKeysInTimeOrder) {
    LogCapture log;
    Direction direction;
    // The sample reads completely and logs nothing, giving three entries with one record each.
    ASSERT_EQ(direction.read(test_data("direction/sample")), ReadStatus::complete);
    EXPECT_EQ(log.text(), "");
    ASSERT_EQ(direction.animations.size(), 3u);
    ASSERT_EQ(direction.entries.size(), 3u);
    // Placeholders get their record like any other entry; the caller decides about layers.
    EXPECT_EQ(direction.entries[0].name, "a");
    EXPECT_EQ(direction.entries[0].path, "q");
    EXPECT_EQ(direction.entries[1].name, "pilotti");
    EXPECT_EQ(direction.entries[1].path, "assets/gfx/popotit/pilotti");
    EXPECT_EQ(direction.entries[2].name, "a");
    EXPECT_EQ(direction.entries[2].path, "r");

    // The first entry has a single position key and empty pose, rotation and scale tracks.
    const Animation& first = direction.animations[0];
    ASSERT_EQ(first.position_keys.size(), 1u);
    EXPECT_TRUE(first.pose_keys.empty() && first.rotation.keys.empty() && first.scale.keys.empty());

    const Animation& pilot = direction.animations[1];
    ASSERT_EQ(pilot.position_keys.size(), 2u);  // given at 8 then 4
    // Keys are sorted by time: the key at 4 (x 3, y 4) comes before the key at 8 (x 1).
    EXPECT_EQ(pilot.position_keys[0].time, 4.0f);
    EXPECT_EQ(pilot.position_keys[0].x, 3.0f);
    EXPECT_EQ(pilot.position_keys[0].y, 4.0f);
    EXPECT_EQ(pilot.position_keys[1].time, 8.0f);
    EXPECT_EQ(pilot.position_keys[1].x, 1.0f);
    ASSERT_EQ(pilot.pose_keys.size(), 2u);
    // Pose keys keep pose, second index, blend and time separately, also sorted by time (2 before
    // 6).
    EXPECT_EQ(pilot.pose_keys[0].pose, 1);
    EXPECT_EQ(pilot.pose_keys[0].second_index, 0);
    EXPECT_EQ(pilot.pose_keys[0].blend, 0.25f);
    EXPECT_EQ(pilot.pose_keys[0].time, 2.0f);
    EXPECT_EQ(pilot.pose_keys[1].pose, 0);
    EXPECT_EQ(pilot.pose_keys[1].second_index, 5);
    EXPECT_EQ(pilot.pose_keys[1].time, 6.0f);
    ASSERT_EQ(pilot.rotation.keys.size(), 1u);
    EXPECT_EQ(pilot.rotation.keys[0].value, 0.5f);
    EXPECT_EQ(pilot.rotation.keys[0].time, 3.0f);
    ASSERT_EQ(pilot.scale.keys.size(), 1u);
    EXPECT_EQ(pilot.scale.keys[0].value, 2.0f);
    EXPECT_EQ(pilot.scale.keys[0].time, 0.0f);
    EXPECT_EQ(pilot.scale.default_value, 0.0f);  // pivots are set later, by layers and cameras

    // Reading again replaces what the lists held.
    ASSERT_EQ(direction.read(write_file("one", "1 a q 0 0 0 0")), ReadStatus::complete);
    EXPECT_EQ(direction.animations.size(), 1u);
    EXPECT_EQ(direction.entries.size(), 1u);
    // The single entry read again has no position keys, so nothing remains from the earlier read.
    EXPECT_TRUE(direction.animations[0].position_keys.empty());
}

TEST(DirectionFile, MissingFileHasNoEntries) {
    LogCapture log;
    Direction direction;
    // The lists are filled beforehand to show that a failed read empties them.
    direction.animations.resize(2);
    EXPECT_EQ(direction.read("no/such/direction"), ReadStatus::missing);
    EXPECT_TRUE(direction.animations.empty());
    EXPECT_TRUE(direction.entries.empty());
    EXPECT_EQ(log.text(),
              "ORVANE (direction) ERROR: Direction file 'no/such/direction' couldn't be read (no such file); "
              "there are no entries.\n");
    // A folder is no file, not an empty one.
    log.clear();
    std::filesystem::create_directories("a_folder");
    // A folder counts as missing, with its own reason in the message.
    EXPECT_EQ(direction.read("a_folder"), ReadStatus::missing);
    EXPECT_EQ(log.text(),
              "ORVANE (direction) ERROR: Direction file 'a_folder' couldn't be read (it is a folder); there are no "
              "entries.\n");
}

TEST(DirectionFile, BadFilesStopAtTheFaultAndLaterEntriesStayNameless) {
    LogCapture log;
    Direction direction;
    EXPECT_EQ(direction.read(write_file("bad", "3\n"
                                               "a q\n0 0 0 0\n"
                                               "kori assets/kori\n1 1 2 3 4\n2 1 0 0.5 2 0 0 x 6\n0 0\n"
                                               "tail path 0 0 0 0\n")),
              ReadStatus::partial);
    EXPECT_EQ(log.text(),
              "ORVANE (direction) ERROR: Direction file 'bad' line 6: expected the blend of pose key 1 in entry 1 "
              "('kori'), found 'x'.\n");
    // Both lists still have three items, sized by the entry count even though only entries 0 and 1
    // were read.
    ASSERT_EQ(direction.animations.size(), 3u);
    ASSERT_EQ(direction.entries.size(), 3u);
    EXPECT_EQ(direction.entries[1].name, "kori");
    EXPECT_EQ(direction.entries[1].path, "assets/kori");
    // Entry 1 keeps its position key and the one complete pose key, but no rotation keys.
    EXPECT_EQ(direction.animations[1].position_keys.size(), 1u);
    ASSERT_EQ(direction.animations[1].pose_keys.size(), 1u);  // the key cut short is not added
    EXPECT_EQ(direction.animations[1].pose_keys[0].time, 2.0f);
    EXPECT_TRUE(direction.animations[1].rotation.keys.empty());
    // Entry 2 was never reached, so its name and path stay empty.
    EXPECT_EQ(direction.entries[2].name, "");
    EXPECT_EQ(direction.entries[2].path, "");

    // One bad text: the expected message, the number of entries both lists must hold, and the
    // first entry's name.
    struct Case {
        const char* text;
        const char* message;
        std::size_t entries;
        const char* first_name;
    };
    const Case cases[] = {
        {"-2\n", "line 1: expected an entry count from 0 to 0, found '-2'.", 0, ""},
        {"1000 a q 0 0 0 0", "line 1: expected an entry count from 0 to 1, found '1000'.", 0, ""},
        {"1 a q 50 1 2 3 4 0 0 0",
         "line 1: expected a position key count from 0 to 1 in entry 0 ('a'), found '50'.", 1, "a"},
        {"1 a q 0 0 1 1.0 2.0",
         "line 1: expected a scale key count from 0 to 0 in entry 0 ('a'), found the end of the file.", 1, "a"},
        {"1 a q 0 1 1.5 2 0.5 1 0 0", "line 1: expected the pose of pose key 0 in entry 0 ('a'), found '1.5'.", 1, "a"},
        {"3\nalpha qqqqq 0 0 0 0\nbeta rrrrr 0 0 0 0\n",
         "line 4: expected the name of entry 2, found the end of the file.", 3, "alpha"},
        {"1\nlonely_name_without_path",
         "line 2: expected the path of entry 0 ('lonely_name_without_path'), found the end of the file.", 1, ""},
        {"1 \x01\x02 q 1 0.00 0.00 0.00",
         "line 1: expected the time of position key 0 in entry 0 ('?" "?'), found the end of the file.", 1,
         "\x01\x02"},
    };
    // Every case reads into the same lists, so the size checks also show that each read replaced
    // the previous one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture one;
        EXPECT_EQ(direction.read(write_file("bad", c.text)), ReadStatus::partial);
        EXPECT_EQ(one.text(), "ORVANE (direction) ERROR: Direction file 'bad' " + std::string(c.message) + "\n");
        EXPECT_EQ(direction.animations.size(), c.entries);
        ASSERT_EQ(direction.entries.size(), c.entries);
        // The first name is checked only when an entry exists.
        if (c.entries > 0) {
            EXPECT_EQ(direction.entries[0].name, c.first_name);
        }
    }
}
