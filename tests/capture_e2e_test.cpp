#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"

#include "engine/encoder_process.h"
#include "engine/screen_pass.h"
#include "graph/registry.h"
#include "support/files.h"
#include "support/gl_fixture.h"
#include "support/keys.h"
#include "support/process.h"
#include "support/log_capture.h"

namespace {

using Rgb = std::array<int, 3>;

constexpr int kFrameWidth = 64;  // the fixture's window
constexpr int kFrameHeight = 48;

// Fills "screen" with one colour for the next present.
void paint_screen(float red, float green, float blue) { node("clear").clear({red, green, blue, 1.0f}); }

int frame_count(const std::string& file) {
    const auto probe = run_command("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=nb_read_frames -of csv=p=0 " + file);
    return probe.exit_code == 0 ? std::atoi(probe.output.c_str()) : -1;
}

// The centre pixel of frame index of a video, as 8-bit RGB.
Rgb centre_of_frame(const std::string& file, int index) {
    const auto decoded = run_command("ffmpeg -v error -y -i " + file + " -vf \"select=eq(n\\," + std::to_string(index) +
                                     ")\" -vframes 1 -f rawvideo -pix_fmt rgb24 frame.raw");
    const std::string bytes = read_file("frame.raw");
    if (decoded.exit_code != 0 || bytes.size() < static_cast<std::size_t>(kFrameWidth * kFrameHeight * 3))
        return {-1, -1, -1};
    const std::size_t at = static_cast<std::size_t>((kFrameHeight / 2) * kFrameWidth + kFrameWidth / 2) * 3;
    return {static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]),
            static_cast<unsigned char>(bytes[at + 2])};
}

// ffprobe's values for entries of one stream ("v:0", "a:0"), one a line.
std::string probe_stream(const std::string& file, const std::string& stream, const std::string& entries) {
    return run_command("ffprobe -v error -select_streams " + stream + " -show_entries stream=" + entries +
                       " -of default=nw=1:nk=1 " + file).output;
}

// Root mean square of the mono sound of a video between two of its times, 0 to 1.
double loudness(const std::string& file, double from, double to) {
    run_command("ffmpeg -v error -y -i " + file + " -vn -f s16le -ac 1 -ar 44100 sound.raw");
    const std::string sound = read_file("sound.raw");
    double sum = 0;
    int count = 0;
    for (auto at = std::size_t(from * 44100) * 2; at + 1 < sound.size() && at < std::size_t(to * 44100) * 2; at += 2) {
        const auto value = static_cast<std::int16_t>(std::uint8_t(sound[at]) | (std::uint8_t(sound[at + 1]) << 8));
        sum += double(value) * value;
        ++count;
    }
    return count > 0 ? std::sqrt(sum / count) / 32768.0 : -1.0;
}

// Waits until a killed child has closed its descriptors (a zombie, not yet reaped).
bool wait_until_dead(pid_t child) {
    for (int i = 0; i < 500; ++i) {
        const std::string stat = read_file("/proc/" + std::to_string(child) + "/stat");
        const auto state = stat.rfind(')');
        if (state != std::string::npos && stat.compare(state, 3, ") Z") == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Waits until a file holds something (an encoder's first log line).
bool wait_for_words(const std::string& file) {
    for (int i = 0; i < 500; ++i) {
        std::error_code error;
        if (std::filesystem::file_size(file, error) > 0 && !error) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

using CaptureEndToEndTest = GlTest;

TEST_F(CaptureEndToEndTest, EnterTwiceRecordsThePresentedFramesIntoNumberedFiles) {
    std::filesystem::remove_all("videos");
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(engine->present());  // Enter starts the capture at the end of this present
    ASSERT_TRUE(engine->capturing());
    const float colours[5][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    for (int frame = 0; frame < 5; ++frame) {
        paint_screen(colours[frame][0], colours[frame][1], colours[frame][2]);
        if (frame == 4) push_key(SDLK_RETURN, SDL_SCANCODE_RETURN);  // and stops it in the fifth
        ASSERT_TRUE(engine->present());
    }
    EXPECT_FALSE(engine->capturing());
    ASSERT_TRUE(std::filesystem::exists("videos/0001.mp4"));
    EXPECT_EQ(frame_count("videos/0001.mp4"), 5);
    // Every presented picture, in order, the right way up: red first, white last.
    const Rgb first = centre_of_frame("videos/0001.mp4", 0);
    EXPECT_GT(first[0], 200);
    EXPECT_LT(first[1], 60);
    const Rgb third = centre_of_frame("videos/0001.mp4", 2);
    EXPECT_GT(third[2], 200);
    EXPECT_LT(third[0], 60);
    const Rgb last = centre_of_frame("videos/0001.mp4", 4);
    EXPECT_GT(last[1], 200);
    EXPECT_GT(last[2], 200);

    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(engine->present());
    paint_screen(0, 1, 1);
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(engine->present());
    EXPECT_EQ(frame_count("videos/0002.mp4"), 1);
}

// A live recording told the demo time: at 240 and at 10 presents a second
// it lasts as long as the demo time played, pause left out, a jump back a
// cut; its sound is the music at each frame's time, its video 4:2:0.
TEST_F(CaptureEndToEndTest, LiveRecordingLastsAsLongAsTheDemoTimePlayedWithItsMusic) {
    std::filesystem::remove_all("videos");
    // Silent until 1 s, then a loud tone.
    ASSERT_EQ(run_command("ffmpeg -v error -f lavfi -i 'aevalsrc=if(gte(t\\,1)\\,0.5*sin(2*PI*440*t)\\,0):s=44100:d=4' "
                          "-c:a libmp3lame -y track.mp3").exit_code, 0);
    engine->music_file = "track.mp3";
    int number = 0;
    for (const double rate : {240.0, 10.0}) {
        double t = 0.5;
        const auto play = [&](double seconds, bool cut) {
            for (int k = 0; k < std::lround(seconds * rate); ++k, t += 1 / rate) {
                engine->present_time = {t, false, cut && k == 0};
                ASSERT_TRUE(engine->present());
            }
        };
        engine->start_capture();
        ASSERT_TRUE(engine->capturing());
        const std::string file = engine->encoder->output_file();
        play(1.0, false);  // demo 0.5 to 1.5
        for (int k = 0; k < 20; ++k) {
            engine->present_time = {t, true, false};
            ASSERT_TRUE(engine->present());
        }
        play(0.5, false);  // 1.5 to 2.0
        t = 0.5;
        play(0.5, true);  // back to 0.5 to 1.0
        LogCapture log;
        EXPECT_EQ(engine->stop_capture(), 0);
        EXPECT_EQ(file, "videos/000" + std::to_string(++number) + ".mp4");
        EXPECT_TRUE(log.has_line("ORVANE: Captured 2.00 s to '" + file + "'.")) << log.text();
        EXPECT_NEAR(frame_count(file), 120, 2) << rate;
        EXPECT_EQ(probe_stream(file, "v:0", "pix_fmt"), "yuv420p\n");
        const double sound_length = std::stod(probe_stream(file, "a:0", "duration"));
        EXPECT_NEAR(sound_length, 2.0, 0.05) << rate;
        EXPECT_LT(loudness(file, 0.05, 0.45), 0.01) << rate;   // demo 0.55 to 0.95
        EXPECT_GT(loudness(file, 0.55, 1.45), 0.2) << rate;    // 1.05 to 1.5, then 1.5 to 1.95
        EXPECT_LT(loudness(file, 1.55, 1.95), 0.01) << rate;   // after the cut: 0.55 to 0.95
    }
    EXPECT_EQ(read_file("videos/0001.mp4.log").find("has not been used"), std::string::npos);
}

TEST_F(CaptureEndToEndTest, LeavingWhileRecordingFinishesTheFile) {
    std::filesystem::remove_all("videos");
    engine->start_capture();
    ASSERT_TRUE(engine->capturing());
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(engine->present());
    engine.reset();  // the Engine's destructor stops the capture
    EXPECT_EQ(frame_count("videos/0001.mp4"), 3);
}

TEST_F(CaptureEndToEndTest, MissingEncoderKeepsCaptureOff) {
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    setenv("PATH", "/nonexistent", 1);
    engine->start_capture();
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(engine->capturing());
    EXPECT_TRUE(engine->present());
}

// ffmpeg dies after the last good delivery: the next present, or stopping
// (Enter, quit, the destructor, the end of a render), ends the recording
// once, with the encoder's status.
TEST_F(CaptureEndToEndTest, EncoderThatDiesEndsTheRecordingOnceWithItsStatus) {
    std::filesystem::remove_all("videos");
    for (const bool stopped : {false, true}) {
        engine->start_capture();
        ASSERT_TRUE(engine->capturing());
        const std::string name = engine->encoder->output_file();
        ASSERT_TRUE(engine->present());
        ASSERT_TRUE(engine->present());  // one frame delivered, the next one read back
        // Killed once it has said something, so its log is kept and named.
        ASSERT_TRUE(wait_for_words(name + ".log"));
        ASSERT_EQ(kill(engine->encoder->pid(), SIGKILL), 0);
        ASSERT_TRUE(wait_until_dead(engine->encoder->pid()));
        LogCapture log;
        if (stopped) {
            EXPECT_EQ(engine->stop_capture(), 128 + SIGKILL);
        } else {
            // The next presents end it by themselves (on a loaded machine the
            // broken pipe may show a present later).
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (engine->capturing() && std::chrono::steady_clock::now() < until) EXPECT_TRUE(engine->present());
            EXPECT_FALSE(engine->capturing());
            EXPECT_EQ(engine->stop_capture(), 0);
        }
        EXPECT_FALSE(engine->capturing());
        // The broken pipe and the signal are told in the one line, not before it.
        EXPECT_EQ(log.text(), "ORVANE (capture) ERROR: Recording '" + name + "' failed: ended by signal 9. "
                              "Nothing of it plays; the encoder's messages are in '" + name + ".log'.\n");
        EXPECT_NE(engine->hud.notice.find("ended by signal 9"), std::string::npos);
        EXPECT_TRUE(engine->present());
    }
}

// A small tmpfs as the videos folder, left with free bytes; unmounted after.
struct SmallDisk {
    bool mounted = false;
    explicit SmallDisk(std::uintmax_t free) {
        std::filesystem::remove_all("videos");
        std::filesystem::create_directory("videos");
        mounted = run_command("mount -t tmpfs -o size=64k tmpfs videos 2>&1").exit_code == 0;
        if (!mounted) return;
        const auto space = std::filesystem::space("videos");
        run_command("head -c " + std::to_string(space.available - free) + " /dev/zero > videos/filler");
    }
    ~SmallDisk() {
        if (mounted) run_command("umount videos");
    }
};

bool full() { return std::filesystem::space("videos").available == 0; }

// The disk fills while recording: within a second the recording ends and
// says which file, what it keeps and the encoder's reason; a recording that
// fails at its start leaves no empty video or log.
TEST_F(CaptureEndToEndTest, FullDiskEndsTheRecordingWithinASecondAndSaysWhy) {
    {
        // 12 KB cut the file 2 bytes short of a fragment's end, which
        // ffmpeg 5.1 then cannot open at all.
        SmallDisk disk(16 * 1024);
        if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
        LogCapture log;
        engine->start_capture();
        ASSERT_TRUE(engine->capturing());
        const auto started = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point filled{};
        for (int frame = 0; engine->capturing() && std::chrono::steady_clock::now() - started < std::chrono::seconds(30);
             ++frame) {
            paint_screen((frame * 37 % 256) / 255.0f, (frame * 91 % 256) / 255.0f, (frame % 2) * 1.0f);
            ASSERT_TRUE(engine->present());
            if (filled == std::chrono::steady_clock::time_point{} && full()) filled = std::chrono::steady_clock::now();
        }
        ASSERT_FALSE(engine->capturing()) << "the disk never filled";
        ASSERT_NE(filled, std::chrono::steady_clock::time_point{});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - filled).count();
        std::printf("full disk to the message: %.2f s\n", seconds);
        EXPECT_LT(seconds, 1.0);
        EXPECT_NE(log.text().find("ORVANE (capture) ERROR: Recording 'videos/0001.mp4' failed: No space left on "
                                  "device. It keeps "),
                  std::string::npos)
            << log.text();
        EXPECT_NE(engine->hud.notice.find("No space left on device"), std::string::npos);
        EXPECT_GT(frame_count("videos/0001.mp4"), 0);
    }
    {
        SmallDisk disk(0);
        LogCapture log;
        engine->start_capture();
        for (int frame = 0; engine->capturing() && frame < 600; ++frame) ASSERT_TRUE(engine->present());
        EXPECT_FALSE(engine->capturing());
        EXPECT_FALSE(std::filesystem::exists("videos/0001.mp4"));
        EXPECT_FALSE(std::filesystem::exists("videos/0001.mp4.log"));
        EXPECT_TRUE(log.has_line("ORVANE (capture) ERROR: Recording 'videos/0001.mp4' failed: No space left on "
                                 "device. Nothing of it plays.")) << log.text();
    }
}

// Encoders that keep reading every frame: one says in its log that a write
// failed, one writes nothing anywhere, one writes each frame to its file.
// The watch ends the first within a second of its log line, the second once
// the file has not grown for two seconds of video, each in one line, and
// leaves the third alone.
TEST_F(CaptureEndToEndTest, WatchEndsAnEncoderThatReadsOnButStopsWriting) {
    std::filesystem::remove_all("videos");
    std::filesystem::create_directory("videos");
    // Presents until the recording ends or frames were presented; returns the
    // frames presented and when the log first held something.
    const auto record = [&](const std::string& script, const std::string& file, int frames,
                            std::chrono::steady_clock::time_point& said) {
        engine->start_capture(
            std::make_unique<EncoderProcess>(std::vector<std::string>{"sh", "-c", script, "sh", file}, file + ".log"),
            10);
        EXPECT_TRUE(engine->capturing());
        int presented = 0;
        for (; engine->capturing() && presented < frames; ++presented) {
            EXPECT_TRUE(engine->present());
            std::error_code error;
            if (said == std::chrono::steady_clock::time_point{} && std::filesystem::file_size(file + ".log", error) > 0)
                said = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return presented;
    };
    std::chrono::steady_clock::time_point said{};
    {
        LogCapture log;
        record("head -c 40000 >/dev/null; echo '[mp4 @ 0x5f0] av_interleaved_write_frame(): No space left on device' "
               ">&2; exec cat >/dev/null",
               "videos/full.mp4", 500, said);
        EXPECT_FALSE(engine->capturing());
        ASSERT_NE(said, std::chrono::steady_clock::time_point{});
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - said).count(), 1.0);
        const std::string line = "Recording 'videos/full.mp4' failed: No space left on device. Nothing of it plays; "
                                 "the encoder's messages are in 'videos/full.mp4.log'.";
        EXPECT_EQ(log.text(), "ORVANE (capture) ERROR: " + line + "\n");
        EXPECT_EQ(engine->hud.notice, line);
    }
    {
        LogCapture log;
        said = {};
        const int presented = record("exec cat >/dev/null", "videos/silent.mp4", 500, said);
        EXPECT_FALSE(engine->capturing());
        EXPECT_GT(presented, 2 * 10);  // not before two seconds of video went in
        EXPECT_EQ(log.text(), "ORVANE (capture) ERROR: Recording 'videos/silent.mp4' failed: stopped writing the "
                              "file. Nothing of it plays.\n");
        EXPECT_FALSE(std::filesystem::exists("videos/silent.mp4.log"));  // empty, so removed
    }
    {
        LogCapture log;
        EXPECT_EQ(record("exec cat >\"$1\"", "videos/growing.mp4", 80, said), 80);
        EXPECT_TRUE(engine->capturing());
        EXPECT_EQ(engine->stop_capture(), 0);
        EXPECT_EQ(log.text(), "");
    }
    {
        // Only the last write fails and the encoder still exits 0: a failure all the same.
        LogCapture log;
        record("cat >\"$1\"; echo \"Error closing file $1: No space left on device\" >&2; exit 0",
               "videos/closing.mp4", 5, said);
        EXPECT_NE(engine->stop_capture(), 0);
        EXPECT_NE(log.text().find("Recording 'videos/closing.mp4' failed: No space left on device."), std::string::npos)
            << log.text();
    }
}
