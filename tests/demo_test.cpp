/*
 * Checks the demo scene against a live GL context from GlTest: building its graph, composing
 * frames at chosen beats, and the frame-time and recording paths. Each test gets a fresh DemoScene
 * on the fixture's engine after a test direction file is written. Most tests call build_demo_graph
 * first, then read textures, buffers and uniforms back through the registry lookups node, buffer
 * and image. TearDown frees the scene's noise texture before the scene and the context go. The
 * recording test replaces the engine with a small hidden one and needs SDL key injection and
 * ffmpeg, so it is left out on Windows.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "demo/demo.h"
#include "demo/camera.h"
#include "demo/emission.h"
#include "demo/frame_times.h"
#include "demo/particles.h"
#include "demo/timeline.h"
#include "demo/render.h"
#include "media/music_player.h"
#include "base/log.h"
#include "engine/screen_pass.h"
#include "graph/registry.h"
#include "support/files.h"
#include "support/environment.h"
#include "support/gl_fixture.h"
#include "support/scene.h"
#include "support/log_capture.h"
#ifndef _WIN32  // the recording test presses keys through SDL and runs ffmpeg
#include "support/keys.h"
#include "support/process.h"
#endif

namespace {

// Reads one float uniform of the named node's program. When the name has no location, the GL query
// writes nothing and the -1 start value comes back.
float uniform_float(const char* node_name, const char* uniform_name) {
    const GLuint program = node(node_name).program;
    float value = -1.0f;
    glGetUniformfv(program, glGetUniformLocation(program, uniform_name), &value);
    return value;
}

// Reads all 16 floats of a matrix uniform straight into the Matrix4's elements.
Matrix4 uniform_matrix(const char* node_name, const char* uniform_name) {
    const GLuint program = node(node_name).program;
    Matrix4 value;
    glGetUniformfv(program, glGetUniformLocation(program, uniform_name), value.elements);
    return value;
}

// Fourth components of particle slots [first, first + count).
std::vector<float> particle_w(int first, int count) {
    // Each slot is one four-float vector, 16 bytes, so slot first starts at byte first * 16.
    std::vector<Vector<4, float>> positions(static_cast<std::size_t>(count));
    // The barrier makes shader writes to the particle buffer visible to the read-back that
    // follows.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    glGetNamedBufferSubData(buffer("particle.pos").id, static_cast<GLintptr>(first) * 16, count * 16, positions.data());
    std::vector<float> w;
    for (const auto& position : positions) w.push_back(position.w);
    return w;
}

class DemoTest : public GlTest {
protected:
    // The test scene is written before the DemoScene is made, so every later build_demo_graph call
    // reads it.
    void SetUp() override {
        GlTest::SetUp();
        write_test_scene("demo.direction");
        scene = std::make_unique<DemoScene>(*engine);
    }
    // The noise texture is deleted while the context still exists, that is, before
    // GlTest::TearDown; a zero name means build never made one.
    void TearDown() override {
        if (scene && scene->noise != 0) glDeleteTextures(1, &scene->noise);
        scene.reset();
        GlTest::TearDown();
    }
    std::unique_ptr<DemoScene> scene;
};

}  // namespace

TEST_F(DemoTest, GraphBuildsWithoutWarnings) {
    LogCapture log;
    ASSERT_TRUE(build_demo_graph(*scene));
    EXPECT_EQ(log.text().find("WARNING"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    EXPECT_EQ(scene->layers.size(), 3u);
    EXPECT_NE(scene->noise, 0u);
    EXPECT_EQ(node("particles.simulate").groups[0], 4096u);
    EXPECT_EQ(node("particles.draw").count, kParticleCount);
    EXPECT_EQ(node("particles.draw").mode, static_cast<GLenum>(GL_POINTS));
    // Animation 4 gets the screen's height-to-width ratio, and animation 6 a square one.
    EXPECT_FLOAT_EQ(scene->animations[4].aspect, static_cast<float>(kHeight) / kWidth);
    EXPECT_FLOAT_EQ(scene->animations[6].aspect, 1.0f);
    // A w of -1 marks a slot not yet emitted; the emission test relies on the same mark.
    EXPECT_EQ(particle_w(0, 1)[0], -1.0f);

    // "clearer" clears both camera images at once.
    node("clearer").clear({0.01f, 0.01f, 0.01f, 0.0f});
    // "clearer" was given red 0.01, so texel (5, 5) of each camera image must carry it to within
    // 1e-6.
    for (const char* name : {"primary", "secondary"}) {
        float texel[4] = {};
        glGetTextureSubImage(image(name).texture, 0, 5, 5, 0, 1, 1, 1, GL_RGBA, GL_FLOAT, sizeof texel, texel);
        EXPECT_NEAR(texel[0], 0.01f, 1e-6f) << name;
    }
}

// The texture and the particle buffers hold exactly what the standard
// library draws, slab by slab, and the engine goes on from there.
TEST_F(DemoTest, NoiseAndParticlesAreTheStandardNumbersInOrder) {
    // Pending errors are drained so the check after the build sees only errors the build raised.
    while (glGetError() != GL_NO_ERROR) {
    }
    ASSERT_TRUE(build_demo_graph(*scene));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A default-seeded generator mirrors the scene's; next maps each uniform_unit value u to 2u -
    // 1.
    std::mt19937 reference;
    const auto next = [&reference] { return 2.0f * uniform_unit(reference) - 1.0f; };
    // One z-slice of the noise texture: kNoiseSize squared texels of four floats each.
    const std::size_t slice_floats = static_cast<std::size_t>(kNoiseSize) * kNoiseSize * 4;
    std::vector<float> expected(slice_floats), got(slice_floats);
    for (int z = 0; z < kNoiseSize; ++z) {
        for (std::size_t i = 0; i < slice_floats; ++i) {
            const float u = next();
            // Every fourth float (alpha) is squeezed towards one: u = -1 gives 0.6 and u = 1 gives
            // 1.0.
            expected[i] = (i % 4 == 3) ? u * 0.2f + 0.8f : u;
        }
        glGetTextureSubImage(scene->noise, 0, 0, 0, z, kNoiseSize, kNoiseSize, 1, GL_RGBA, GL_FLOAT,
                             static_cast<GLsizei>(slice_floats * 4), got.data());
        // memcmp demands bit-exact floats, and the ASSERT stops at the first slice that differs.
        ASSERT_EQ(std::memcmp(expected.data(), got.data(), slice_floats * 4), 0) << "slice " << z;
    }
    // Positions are drawn first, then velocities, continuing the same sequence after the noise.
    std::vector<Vector<4, float>> vectors(kParticleCount);
    for (const char* name : {"particle.pos", "particle.vel"}) {
        glGetNamedBufferSubData(buffer(name).id, 0, kParticleCount * 16, vectors.data());
        for (std::size_t i = 0; i < vectors.size(); ++i) {
            const float a = next(), b = next(), c = next();
            // The second of each three draws lands in z and the third in y.
            ASSERT_TRUE(vectors[i].x == a && vectors[i].y == c && vectors[i].z == b) << name << " " << i;
        }
        // Positions start unemitted (w = -1), and velocities carry w = 1.
        EXPECT_EQ(vectors[0].w, std::string(name) == "particle.pos" ? -1.0f : 1.0f);
    }
    // Equal generator states show the scene drew exactly as many numbers as the reference did.
    EXPECT_EQ(scene->rng, reference);
    // The upload must leave no pixel-unpack buffer bound behind it.
    GLint unpack = -1;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpack);
    EXPECT_EQ(unpack, 0);
}

TEST_F(DemoTest, CamerasAreChosenByThePoseTrackAndReportedOnChange) {
    ASSERT_TRUE(build_demo_graph(*scene));
    // Capture starts after the build, so only the frames' camera messages are compared.
    LogCapture log;
    compose_frame(*scene, 2.0f);  // camera 0 alone, as at the start: nothing printed
    EXPECT_EQ(scene->camera_mode, CameraMode::one_camera);
    compose_frame(*scene, 6.0f);  // from camera 0 to 1, halfway
    EXPECT_EQ(scene->camera_mode, CameraMode::two_cameras);
    // The fade scale grows linearly over the change: 0.5 at beat 6 and 0.75 at beat 7.
    EXPECT_FLOAT_EQ(uniform_float("kori_fade", "scale"), 0.5f);
    compose_frame(*scene, 7.0f);
    EXPECT_FLOAT_EQ(uniform_float("kori_fade", "scale"), 0.75f);
    compose_frame(*scene, 10.0f);  // camera 1 alone: layers and particles use camera 1
    EXPECT_EQ(scene->camera_mode, CameraMode::one_camera);
    // With no shake offset, camera 1 at beat 10 is what the particle pass must draw with.
    const Matrix4 camera_1 = shaken_camera(scene->animations[4], 10.0f, {0.0f, 0.0f});
    const Matrix4 particle_camera = uniform_matrix("particles.draw", "object_to_clip");
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(particle_camera.elements[i], camera_1.elements[i], 1e-6f) << i;
    compose_frame(*scene, 11.0f);
    compose_frame(*scene, 15.0f);  // back towards camera 0, three quarters there
    EXPECT_FLOAT_EQ(uniform_float("kori_fade", "scale"), 0.25f);
    // Only changes are reported: beat 2 prints nothing, 6 and 10 each print a line, 11 prints
    // nothing, and 15 prints the change back.
    EXPECT_EQ(log.text(),
              "TWO CAMERAS (0, 1\n"
              "SINGLE CAMERA (1, 1\n"
              "TWO CAMERAS (1, 0\n");
}

// Where no layer draws, a frame shows the engine's scene clear colour, with
// one camera or two: the check of what the scenery covers relies on it. The
// second one-camera frame starts from what the first left behind.
TEST_F(DemoTest, FramesStartFromTheSceneClearColour) {
    ASSERT_TRUE(build_demo_graph(*scene));
    // A green of 64 can come from no layer, so any pixel showing it was never drawn over.
    const Vector<4, float> bare{0.0f, 64.0f, 0.0f, 0.0f};
    engine->scene_clear = bare;
    // The screen starts from the clear colour too, so the first frame's corner cannot pass by
    // accident.
    clear_screen(bare);
    const auto corner_green = [](const char* name) {
        float texel[4] = {};
        glGetTextureSubImage(image(name).texture, 0, 1, 1, 0, 1, 1, 1, GL_RGBA, GL_FLOAT, sizeof texel, texel);
        return texel[1];
    };
    // Both beats use one camera; the present between them makes the second frame start from what
    // the first left.
    for (const float t : {2.0f, 3.0f}) {
        compose_frame(*scene, t);
        EXPECT_EQ(corner_green("screen"), bare.y) << "beat " << t;
        engine->present();
    }
    // Beat 6 uses two cameras, so both camera images must show the clear colour at the corner.
    compose_frame(*scene, 6.0f);
    EXPECT_EQ(corner_green("primary"), bare.y);
    EXPECT_EQ(corner_green("secondary"), bare.y);
}

// Nothing of the graph hangs on a layer: with no layer that writes bloom
// and none that reads the basket's picture, it builds and draws.
TEST_F(DemoTest, ADirectionWithoutTheGlowingLayerOrTheBasketStartsAndDraws) {
    const std::string text = read_file("assets/direction");
    // The first two characters are replaced by the count 10, the records before the pilotti entry
    // are kept, and one testbox entry is added after them.
    write_file("assets/direction", "10" + text.substr(2, text.find("pilotti assets/") - 2) +
                                       "testbox assets/gfx/testbox\n1 0.5 0.3 0 0\n0\n0\n1 0.3 0\n");
    LogCapture log;
    ASSERT_TRUE(build_demo_graph(*scene));
    compose_frame(*scene, 1.0f);
    compose_frame(*scene, 9.0f);  // two cameras and the cross-fade
    // The testbox is then the only layer the graph holds.
    EXPECT_EQ(scene->layers.size(), 1u);
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
}

TEST_F(DemoTest, ParticlesAreEmittedIntoTheRing) {
    ASSERT_TRUE(build_demo_graph(*scene));
    compose_frame(*scene, 1.0f);  // emitter 1 emits 0.05 x 10000, emitter 3 a negative rate
    // 0.05 x 10000 gives 500 slots at beat 1, and the negative rate adds none.
    EXPECT_EQ(scene->first_to_emit, 500);
    compose_frame(*scene, 1.5f);
    // Half a beat later another 500 slots are filled, so slots 0 to 999 are emitted and slot 1000
    // still holds -1.
    EXPECT_EQ(scene->first_to_emit, 1000);
    const std::vector<float> emitted = particle_w(0, 1000);
    for (float w : emitted) EXPECT_GE(w, 0.0f);
    EXPECT_EQ(particle_w(1000, 1)[0], -1.0f);
    // The emitter buffer holds this frame's four emitters.
    Vector<4, float> emitters[4];
    glGetNamedBufferSubData(buffer("emitters").id, 0, sizeof emitters, emitters);
    EXPECT_FLOAT_EQ(emitters[1].x, 0.2f);
    EXPECT_FLOAT_EQ(emitters[0].w, 0.1f);
}

TEST_F(DemoTest, GradingFollowsRecordsOneToThree) {
    ASSERT_TRUE(build_demo_graph(*scene));
    compose_frame(*scene, 3.0f);
    const GLuint program = node("final").program;
    float gain[3] = {}, lift[3] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "gain"), gain);
    glGetUniformfv(program, glGetUniformLocation(program, "lift"), lift);
    // At beat 3 records one to three give a red gain of 1 and a blue lift of 0, and the shader's
    // time is the beat.
    EXPECT_EQ(gain[0], 1.0f);
    EXPECT_EQ(lift[2], 0.0f);
    EXPECT_FLOAT_EQ(uniform_float("final", "time"), 3.0f);
}

TEST_F(DemoTest, TooFewRecordsStopWithAClearError) {
    write_file("assets/direction", "2\na q 0 0 0 0\npilotti assets/gfx/popotit/pilotti 0 0 0 0\n");
    LogCapture log;
    EXPECT_FALSE(build_demo_graph(*scene));
    // Two records fall short of the nine the demo reads; the error names the count and what the
    // nine are for.
    EXPECT_TRUE(log.has_line("ORVANE (demo) ERROR: 'assets/direction' has 2 records; the demo needs at least 9 (two "
                             "cameras, grading and four emitters)."))
        << log.text();
}

TEST_F(DemoTest, FrameTimesAreSummedUpOnlyWhenAskedFor) {
    set_environment("VELMORA_FRAME_TIMES", "0");
    FrameTimes off = start_frame_times();
    begin_frame(off);
    end_frame(off);
    // With the variable at "0" nothing is gathered, so the summary is empty.
    EXPECT_EQ(frame_time_summary(off), "");
    set_environment("VELMORA_FRAME_TIMES", "1");
    FrameTimes on = start_frame_times();
    set_node_timing(true);
    for (int i = 0; i < 11; ++i) {  // more frames than queries in flight
        begin_timed_frame();
        begin_frame(on);
        glClear(GL_COLOR_BUFFER_BIT);
        end_timed_frame();
        end_frame(on);
    }
    const std::string summary = frame_time_summary(on);
    // All 11 frames reach the GPU total, even though the loop runs past the number of queries in
    // flight.
    EXPECT_EQ(frame_gpu_times().total, 11u);
    set_node_timing(false);
    unset_environment("VELMORA_FRAME_TIMES");
    // The summary must begin with the frame count and the GPU median, followed by a CPU median.
    EXPECT_EQ(summary.rfind("frame times over 11 frames: GPU p50 ", 0), 0u) << summary;
    EXPECT_NE(summary.find(" ms; CPU p50 "), std::string::npos) << summary;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

#ifndef _WIN32
// Enter, five seconds of the demo, Enter, at 64x36: uncapped and at 20
// presents a second (the observer waits out each frame's share), the
// recording lasts as long as the demo time it spans, within 2 frames.
TEST_F(DemoTest, RecordingLastsAsLongAsTheDemoTimeAtAnyPresentRate) {
    scene.reset();
    engine.reset();  // one at a time
    engine = std::make_unique<Engine>(64, 36, DisplayMode::hidden, "test", 32, 24);
    scene = std::make_unique<DemoScene>(*engine);
    ASSERT_TRUE(build_demo_graph(*scene));
    // A 20-second 440 Hz tone is encoded to kMusicFile so the player has music to run through.
    ASSERT_EQ(run_command("ffmpeg -v error -f lavfi -i sine=f=440:d=20 -c:a libmp3lame -y " + std::string(kMusicFile))
                  .exit_code, 0);
    // Old recordings are removed so the two captures come out as videos/0001.mp4 and 0002.mp4.
    std::filesystem::remove_all("videos");
    MusicPlayer music(kMusicFile, AudioOutput::none);
    DemoOptions options;
    options.display_mode = DisplayMode::hidden;
    int number = 0;
    // Rate 0 presents as fast as possible; rate 20 sleeps until the next 50000 microsecond step
    // before each present.
    for (const double rate : {0.0, 20.0}) {
        using Clock = std::chrono::steady_clock;
        Clock::time_point next = Clock::now();
        float first = -1, last = -1, before_last = -1;
        long frames = 0;
        play_in_real_time(*scene, options, music, [&](float beat) {
            if (rate > 0) std::this_thread::sleep_until(next += std::chrono::microseconds(long(1e6 / rate)));
            // The first present only starts recording; the beat of the second is the first one
            // recorded.
            if (frames++ == 0) push_key(SDLK_RETURN, SDL_SCANCODE_RETURN);  // recorded from the next picture on
            else if (first < 0) first = beat;
            before_last = last;
            last = beat;
            // Escape is pressed once five seconds of demo time have passed since the first
            // recorded beat.
            if (first >= 0 && seconds_at(beat) - seconds_at(first) >= 5.0) push_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
        });
        ASSERT_TRUE(engine->capturing());
        EXPECT_EQ(engine->stop_capture(), 0);
        const std::string file = "videos/000" + std::to_string(++number) + ".mp4";
        // Up to when the last picture gave way: about one present after it.
        const double spanned = seconds_at(last) - seconds_at(first) + (seconds_at(last) - seconds_at(before_last));
        const auto probe = run_command("ffprobe -v error -count_frames -show_entries "
                                       "stream=codec_name,pix_fmt,nb_read_frames,duration -of compact " + file);
        std::printf("%s presents a second: %ld presents over %.3f s of demo time\n%s",
                    rate > 0 ? "20" : "uncapped", frames, spanned, probe.output.c_str());
        const auto video = run_command("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                       "stream=nb_read_frames -of csv=p=0 " + file);
        // Frames are counted at 60 a second and must match the span to within two frames.
        EXPECT_NEAR(std::atoi(video.output.c_str()) / 60.0, spanned, 2 / 60.0) << probe.output;
        EXPECT_NE(probe.output.find("codec_name=aac"), std::string::npos);
        EXPECT_NE(probe.output.find("pix_fmt=yuv420p"), std::string::npos);
    }
}
#endif
