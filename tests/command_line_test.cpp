/*
 * Tests the command-line parser through a helper that feeds it word lists as a real argv, then
 * checks the parsed options, the error text and whether usage is shown. Cases cover defaults,
 * sizes and window mode, malformed values, loop and beat ranges, options that need or forbid a
 * render, file watching and the render container. Two cases test the resolution scanners on their
 * own: a lenient one that reports how many numbers it read, and a strict one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/settings.h"

namespace {

// Taking the vector by value lets the program name go in front without touching the caller's list,
// so the tested words start at index 1 as in a real argv.
CommandLineResult parse(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "velmora");
    return parse_command_line(static_cast<int>(arguments.size()), arguments.data());
}

}  // namespace

// With nothing given the dialog is shown and frames stays at -1, the value these tests read as
// unset.
TEST(CommandLine, NoArgumentsShowsTheDialog) {
    const auto result = parse({});
    EXPECT_TRUE(result.error.empty());
    EXPECT_TRUE(result.options.show_dialog);
    EXPECT_EQ(result.options.frames, -1);
}

// Giving any of size, window mode or a frame count is enough to skip the dialog.
TEST(CommandLine, SizeModeAndFramesSkipTheDialog) {
    const auto result = parse({"--resolution", "64x48", "--windowed", "--frames", "3"});
    ASSERT_TRUE(result.error.empty()) << result.error;
    EXPECT_FALSE(result.options.show_dialog);
    EXPECT_EQ(result.options.width, 64);
    EXPECT_EQ(result.options.height, 48);
    EXPECT_FALSE(result.options.fullscreen);
    EXPECT_EQ(result.options.frames, 3);
    EXPECT_TRUE(parse({"--fullscreen"}).options.fullscreen);
}

TEST(CommandLine, BadResolutionsAreRefused) {
    // Each text breaks one rule: a zero or negative side, a missing side or 'x', a stray
    // character, or a third number.
    for (const char* text : {"0x720", "1280x0", "-5x5", "1280", "1280x", "x720", "12a0x720", "1280x720x3", "abc"}) {
        const auto result = parse({"--resolution", text});
        EXPECT_FALSE(result.error.empty()) << text;
    }
    EXPECT_FALSE(parse({"--resolution"}).error.empty());
    EXPECT_FALSE(parse({"--frames", "many"}).error.empty());
    EXPECT_FALSE(parse({"--bogus"}).error.empty());
}

// The lenient scan returns how many numbers it read and ignores trailing text, so "1600" yields 1
// and "1600x900 please" yields 2.
TEST(Settings, ScanTakesWhatParsesLikeTheDialog) {
    int width = 0, height = 0;
    EXPECT_EQ(scan_resolution("1920x1080", width, height), 2);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);

    width = height = 0;
    EXPECT_EQ(scan_resolution("1600", width, height), 1);
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 0);

    width = height = 0;
    EXPECT_EQ(scan_resolution("1600x900 please", width, height), 2);
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 900);

    width = height = 0;
    EXPECT_EQ(scan_resolution("WxH (write your own)", width, height), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    EXPECT_EQ(scan_resolution("", width, height), 0);

    // Too large for an int: the largest int, which the size check refuses, never a wrapped value.
    EXPECT_EQ(scan_resolution("99999999999x720", width, height), 2);
    EXPECT_EQ(width, INT_MAX);
    // The strict parser also caps an oversized height at INT_MAX and still returns true.
    EXPECT_TRUE(parse_resolution_strictly("720x99999999999", width, height));
    EXPECT_EQ(height, INT_MAX);
}

TEST(CommandLine, LoopAndHudForTheAuthor) {
    const auto result = parse({"--from", "60", "--loop", "64:72.5", "--hud"});
    ASSERT_TRUE(result.error.empty()) << result.error;
    EXPECT_EQ(result.options.from_beat, 60.0);
    EXPECT_EQ(result.options.loop_from, 64.0);
    EXPECT_EQ(result.options.loop_to, 72.5);
    EXPECT_TRUE(result.options.hud);
    // A loop needs exactly two numbers, the first at least 0 and below the second, so "64:64" and
    // "72:64" fail.
    for (const char* range : {"72:64", "64:64", "-4:8", "64", "64:", ":72", "a:b", "64:72:80"})
        EXPECT_FALSE(parse({"--loop", range}).error.empty()) << range;
    EXPECT_FALSE(parse({"--loop"}).error.empty());
    EXPECT_FALSE(parse({"--render", "out.mp4", "--loop", "64:72"}).error.empty());  // real time only
    EXPECT_TRUE(parse({"--render", "out.mp4", "--hud"}).error.empty());
    EXPECT_TRUE(parse({"--render", "out.mkv", "--lossless"}).options.lossless);
    EXPECT_FALSE(parse({"--lossless"}).error.empty());  // a render only
}

TEST(CommandLine, NoWatchTurnsReloadOffAndKeepsTheDialog) {
    EXPECT_TRUE(parse({}).options.watch);
    const auto result = parse({"--no-watch"});
    ASSERT_TRUE(result.error.empty()) << result.error;
    EXPECT_FALSE(result.options.watch);
    EXPECT_TRUE(result.options.show_dialog);
}

// --from must lie in [0, 308) and --to may reach 308 but must come after --from; a wrong value is
// reported without showing usage.
TEST(CommandLine, BeatsOutsideTheDemoAreRefusedNamingTheLimit) {
    const std::vector<std::pair<std::vector<const char*>, const char*>> refused = {
        {{"--from", "400"}, "308"},         {{"--from", "308"}, "308"},
        {{"--from", "-1"}, "beat 0"},       {{"--to", "309"}, "308"},
        {{"--from", "64", "--to", "64"}, "after --from 64"}, {{"--render", "out.mp4", "--from", "400"}, "308"}};
    for (const auto& [arguments, named] : refused) {
        const auto result = parse(arguments);
        EXPECT_NE(result.error.find(named), std::string::npos) << arguments[1] << ": " << result.error;
        EXPECT_FALSE(result.show_usage) << result.error;  // the line was understood; a value is wrong
    }
    EXPECT_TRUE(parse({"--from", "300.5", "--to", "308"}).error.empty());
    // The loop's end is checked against the same 308 limit.
    EXPECT_NE(parse({"--loop", "300:309"}).error.find("308"), std::string::npos);
    EXPECT_TRUE(parse({"--bogus"}).show_usage);
}

// Only the last path component's extension counts, in any case, so "cuts.v2/out.mov" passes and
// "cuts.mp4/out" fails.
TEST(CommandLine, RenderNeedsAContainerThatTakesH264AndAac) {
    for (const char* file : {"out.mp4", "out.MKV", "cuts.v2/out.mov"})
        EXPECT_TRUE(parse({"--render", file}).error.empty()) << file;
    for (const char* file : {"out.webm", "out.avi", "out", "cuts.mp4/out"}) {
        const auto result = parse({"--render", file});
        EXPECT_NE(result.error.find(".mp4, .mkv or .mov"), std::string::npos) << file << ": " << result.error;
        EXPECT_FALSE(result.show_usage);
    }
}
