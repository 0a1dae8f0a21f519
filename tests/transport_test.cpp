#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "base/log.h"
#include "demo/demo.h"
#include "demo/timeline.h"
#include "demo/transport.h"
#include "media/music_player.h"
#include "support/gl_fixture.h"
#include "support/keys.h"
#include "support/scene.h"
#include "support/log_capture.h"

namespace {

// The test scene and the real-time loop on the steady clock (the scene has
// no track: nothing caps the clock but the demo's own end), keys injected
// through SDL's queue as a user's would arrive.
class RealTimeKeysTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        write_test_scene("demo.direction");
        std::ofstream("assets/sections") << "intro 0\ntheme 64\n";
        scene = std::make_unique<DemoScene>(*engine);
        ASSERT_TRUE(build_demo_graph(*scene));
        music = std::make_unique<MusicPlayer>("assets/track.mp3", AudioOutput::none);
    }
    void TearDown() override {
        if (scene && scene->noise != 0) glDeleteTextures(1, &scene->noise);
        music.reset();
        scene.reset();
        GlTest::TearDown();
    }
    // The beat of every frame, with on_frame called as it is read, before the frame is drawn.
    std::vector<float> play(DemoOptions options, const std::function<void(std::size_t frame)>& on_frame) {
        std::vector<float> beats;
        play_in_real_time(*scene, options, *music, [&](float beat) {
            beats.push_back(beat);
            on_frame(beats.size() - 1);
        });
        return beats;
    }
    std::unique_ptr<DemoScene> scene;
    std::unique_ptr<MusicPlayer> music;
};

void press(SDL_Keycode key, SDL_Scancode scancode) { push_key(key, scancode); }

}  // namespace

TEST_F(RealTimeKeysTest, SpaceHoldsBeatAndPictureThenRightStepsOneBarWithinAFrame) {
    DemoOptions options;
    options.frames = 48;
    std::vector<unsigned char> held_first, held_last;
    const std::vector<float> beats = play(options, [&](std::size_t frame) {
        if (frame == 4 || frame == 38) press(SDLK_SPACE, SDL_SCANCODE_SPACE);
        // The window shows the frame presented before this call: from the
        // first paused one, drawn at the paused beat, on.
        if (frame == 6) held_first = read_window_rgba8(kWidth, kHeight);
        if (frame == 37) held_last = read_window_rgba8(kWidth, kHeight);
        if (frame == 42) press(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
    });
    ASSERT_EQ(beats.size(), 48u);
    for (std::size_t frame = 6; frame <= 36; ++frame) EXPECT_EQ(beats[frame], beats[5]) << frame;
    EXPECT_EQ(held_first, held_last);
    EXPECT_GT(beats[40], beats[39]);  // playing again
    const float step = beats[43] - beats[42];
    EXPECT_GE(step, 4.0f);
    EXPECT_LT(step, 4.5f);
}

TEST_F(RealTimeKeysTest, LoopWrapsTheMusicAndTheBeatTogether) {
    DemoOptions options;
    options.frames = 600;
    options.from_beat = 71.0;
    options.loop_from = 64.0;
    options.loop_to = 72.0;
    std::vector<float> music_beats;
    std::size_t wrapped = 0;
    const std::vector<float> beats = play(options, [&](std::size_t frame) {
        music_beats.push_back(beats_at(music->position()));
        if (wrapped == 0 && frame > 0 && music_beats[frame] < music_beats[frame - 1]) wrapped = frame;
        if (wrapped != 0 && frame == wrapped + 5) press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    });
    ASSERT_NE(wrapped, 0u);
    EXPECT_GE(beats.front(), 71.0f);
    EXPECT_LT(beats[wrapped - 1], 72.0f);
    EXPECT_GE(beats[wrapped], 64.0f);
    EXPECT_LT(beats[wrapped], 64.5f);
    for (std::size_t frame = 0; frame < beats.size(); ++frame)
        EXPECT_NEAR(beats[frame], music_beats[frame], 0.05f) << frame;
}

// The keys' moves, one after another, on the steady clock while stopped.
TEST(TimeKeys, StepsJumpsLoopsAndClampsMoveTheMusic) {
    MusicPlayer music("no_such_track.mp3", AudioOutput::none);
    Transport transport = start_transport(music, 66.0, 0.0, 0.0);
    music.pause();
    transport.sections = {{"intro", 0.0f}, {"build", 32.0f}, {"theme", 64.0f}, {"break", 128.0f}};
    std::string said;
    auto after = [&](int key) {
        bool keys[256] = {};
        keys[key] = true;
        said = apply_time_keys(transport, keys, music);
        return beats_at(music.position());
    };
    EXPECT_NEAR(after(0x25), 62.0f, 1e-3f);   // Left: a bar back
    EXPECT_NEAR(after(0x22), 64.0f, 1e-3f);   // Page Down: the next section
    EXPECT_NEAR(after(0x21), 32.0f, 1e-3f);   // Page Up: the one before
    EXPECT_NEAR(after('4'), 128.0f, 1e-3f);   // the fourth section
    EXPECT_EQ(said, "");
    EXPECT_NEAR(after('9'), 128.0f, 1e-3f);   // there is no ninth, and the user is told
    EXPECT_EQ(said, "no section 9 to go to: 'assets/sections' names 4.");
    EXPECT_NEAR(after(0x22), 128.0f, 1e-3f);  // nor a section after the last
    after('L');
    EXPECT_TRUE(transport.looping);
    EXPECT_EQ(transport.loop_from, 128.0f);
    EXPECT_EQ(transport.loop_to, kLastBeat);  // the last section runs to the end
    EXPECT_NEAR(after(0x24), 0.0f, 1e-3f);    // Home, out of the loop, ends it
    EXPECT_FALSE(transport.looping);
    EXPECT_NEAR(after(0x25), 0.0f, 1e-3f);    // clamped at the start
    after('3');
    after('L');
    EXPECT_EQ(transport.loop_to, 128.0f);
    after('L');
    EXPECT_FALSE(transport.looping);
    music.seek(seconds_at(306.0));
    EXPECT_NEAR(after(0x27), kLastBeat, 1e-3f);  // clamped at the end
    EXPECT_FALSE(start_transport(music, 0.0, 310.0, 320.0).looping);  // past the end: nothing to loop
}

TEST(SectionsFile, BadLinesAreReportedWithTheirNumberAndTheRestUsed) {
    LogCapture log;
    const std::vector<Section> sections = parse_sections(
        "# marks\nintro 0\n\nbuild x\ntheme 64 # the tune\nlate 500\nback 32\nbreak 128 extra\nrise 160\n",
        "assets/sections");
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[1].name, "theme");
    EXPECT_EQ(sections[2].first_beat, 160.0f);
    for (int line : {4, 6, 7, 8})
        EXPECT_NE(log.text().find("ORVANE (sections) ERROR: 'assets/sections' line " + std::to_string(line) + ": "),
                  std::string::npos)
            << line << "\n" << log.text();
    EXPECT_EQ(section_at(sections, 63.9f), 0);
    EXPECT_EQ(section_at(sections, 64.0f), 1);
    EXPECT_EQ(section_at({{"late", 8.0f}}, 2.0f), -1);
    EXPECT_TRUE(read_sections("assets/no_sections").empty());
}
