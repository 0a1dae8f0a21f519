// The music player on a real sound device: a private PulseAudio server with
// a null sink, started once for this program. What the sink plays is
// recorded from its monitor, so the clock is checked against the samples
// the sink itself played, not against the player's own arithmetic.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "base/log.h"
#include "media/music_player.h"
#include "support/audio.h"
#include "support/process.h"
#include "support/scene.h"
#include "support/sound_server.h"
#include "support/log_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr double kFirstBurst = 0.3;  // seconds into the track
constexpr double kBurstSpacing = 0.3;
constexpr int kBursts = 9;

SoundServer* server = nullptr;

class SoundServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        server = new SoundServer;
        if (server->running()) server->use_in_this_process();
        unsetenv("SDL_AUDIODRIVER");
    }
    void TearDown() override {
        delete server;
        server = nullptr;
    }
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Three seconds of silence with a 30 ms tone burst every 0.3 s, as an MP3.
const std::string& burst_song() {
    static const std::string path = [] {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(kRate) * 3 * 2, 0);
        for (int k = 0; k < kBursts; ++k) {
            const int start = static_cast<int>(std::lround((kFirstBurst + k * kBurstSpacing) * kRate));
            for (int i = 0; i < kRate * 3 / 100; ++i) {
                const auto value = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(2.0 * M_PI * 1000.0 * i / kRate)));
                samples[2 * static_cast<std::size_t>(start + i)] = value;
                samples[2 * static_cast<std::size_t>(start + i) + 1] = value;
            }
        }
        write_wav("bursts.wav", kRate, 2, samples);
        const auto lame = encode_mp3("bursts.wav", "bursts.mp3", "-b 192");
        EXPECT_EQ(lame.exit_code, 0) << lame.output;
        return std::string("bursts.mp3");
    }();
    return path;
}

// The player's position and how much of the monitor recording had arrived.
struct Reading {
    Clock::time_point time;  // just before the position was read
    double position;
    std::uintmax_t recorded_bytes;
    Clock::time_point read_until = Clock::now();  // just after
};

// The player's position at time, between the two readings around it.
double position_at(const std::vector<Reading>& readings, Clock::time_point time) {
    const auto after = std::find_if(readings.begin(), readings.end(), [&](const Reading& r) { return r.time >= time; });
    if (after == readings.begin() || after == readings.end()) return NAN;
    const Reading& before = *(after - 1);
    return before.position + seconds(time - before.time) / seconds(after->time - before.time) *
                                 (after->position - before.position);
}

// When each burst began to play at the sink: the reading at which its first
// loud sample had arrived, less the samples that had arrived after it.
std::vector<Clock::time_point> burst_onsets(const std::vector<Reading>& readings) {
    std::ifstream in("monitor.raw", std::ios::binary);
    std::vector<std::int16_t> left;
    for (std::int16_t pair[2]; in.read(reinterpret_cast<char*>(pair), sizeof pair);) left.push_back(pair[0]);
    std::vector<Clock::time_point> onsets;
    long long quiet = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (std::abs(left[i]) < 3000) {
            ++quiet;
            continue;
        }
        if (quiet > kRate / 10) {
            const auto arrived = std::find_if(readings.begin(), readings.end(),
                                              [&](const Reading& r) { return r.recorded_bytes > 4 * i; });
            if (arrived == readings.end()) break;  // it arrived after the last reading
            const double later = static_cast<double>(arrived->recorded_bytes / 4 - i) / kRate;
            onsets.push_back(arrived->time -
                             std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(later)));
        }
        quiet = 0;
    }
    return onsets;
}

std::uintmax_t recorded_bytes() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size("monitor.raw", error);
    return error ? 0 : size;
}

}  // namespace

TEST(MusicDevice, ClockFollowsTheSamplesTheSinkPlays) {
    ASSERT_TRUE(server->running()) << server->error();
    const pid_t recorder = spawn_process("parec",
                                         {"-d", server->sink() + ".monitor", "--raw", "--format=s16le",
                                          "--rate=44100", "--channels=2", "--latency-msec=1"},
                                         {}, "monitor.raw");
    ASSERT_GT(recorder, 0) << "couldn't start parec";
    LogCapture log;
    MusicPlayer music(burst_song(), AudioOutput::device);
    ASSERT_TRUE(music.has_audio_device()) << log.text();
    EXPECT_EQ(log.text(), "Song succesfully rendered!\n");

    music.seek(0.0);
    music.play();
    std::vector<Reading> readings{{Clock::now(), music.position(), recorded_bytes()}};
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (readings.back().position < kFirstBurst + kBurstSpacing * (kBursts - 0.5) && Clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const Reading now{Clock::now(), music.position(), recorded_bytes()};
        const Reading& previous = readings.back();
        ASSERT_GE(now.position, previous.position) << "the clock went backwards";
        // A step covers at most the time from the start of one reading to
        // the end of the next, plus less than 2 ms of correction when the
        // device re-anchors the clock.
        ASSERT_LT(now.position - previous.position - seconds(now.read_until - previous.time), 0.002)
            << "a jump of " << (now.position - previous.position) * 1000 << " ms at " << now.position << " s";
        readings.push_back(now);
    }
    kill_process(recorder);

    const std::vector<Clock::time_point> onsets = burst_onsets(readings);
    ASSERT_EQ(onsets.size(), static_cast<std::size_t>(kBursts)) << "bursts the sink played";
    double worst = 0.0, sum = 0.0;
    for (int k = 0; k < kBursts; ++k) {
        const double error = position_at(readings, onsets[static_cast<std::size_t>(k)]) - (kFirstBurst + k * kBurstSpacing);
        EXPECT_LT(std::abs(error), 0.030) << "burst " << k << ": the clock is off by " << error * 1000 << " ms";
        worst = std::max(worst, std::abs(error));
        sum += error;
    }
    std::printf("clock against the sink: mean %+.2f ms, worst %.2f ms over %d bursts\n", sum / kBursts * 1000,
                worst * 1000, kBursts);
}

// A server that goes away mid-song stops the callbacks; the clock runs on.
TEST(MusicDevice, ClockRunsOnWhenTheServerGoes) {
    ASSERT_TRUE(server->running()) << server->error();
    LogCapture log;
    auto* own = new SoundServer("own_pulseaudio.log");
    ASSERT_TRUE(own->running()) << own->error();
    own->use_in_this_process();
    MusicPlayer music(burst_song(), AudioOutput::device);
    server->use_in_this_process();
    ASSERT_TRUE(music.has_audio_device()) << log.text();
    music.seek(1.0);
    music.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    delete own;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(music.has_audio_device());
    const double before = music.position();
    EXPECT_TRUE(log.has_line("music: the sound device went away; the demo keeps time by the clock")) << log.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(music.position(), before + 0.15);
}

// A server that takes the connection and never answers: the player gives
// up after 5 s and keeps time by the clock instead of waiting for ever.
TEST(MusicDevice, ServerThatNeverAnswersLeavesTheSteadyClock) {
    ASSERT_TRUE(server->running()) << server->error();
    const std::string path = std::filesystem::absolute("mute_server").string();
    std::filesystem::remove(path);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
    LogCapture log;
    MusicPlayer music(burst_song(), AudioOutput::device);
    server->use_in_this_process();
    close(listener);
    EXPECT_FALSE(music.has_audio_device());
    EXPECT_TRUE(log.has_line("music: no sound (the sound server did not answer within 5 s); the demo keeps time by "
                             "the clock"))
        << log.text();
}

// Played through its end, a track shorter than the demo leaves the clock
// running, and one line names the file and where its sound ended.
TEST(MusicDevice, PastTheEndOfAShortTrackTheClockRunsOn) {
    ASSERT_TRUE(server->running()) << server->error();
    LogCapture log;
    MusicPlayer music(burst_song(), AudioOutput::device);
    ASSERT_TRUE(music.has_audio_device()) << log.text();
    music.seek(2.8);
    music.play();
    // A sink waking from its idle sleep may take a while to play the first samples.
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (music.position() < 3.1 && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double past = music.position();
    ASSERT_GE(past, 3.1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_GT(music.position(), past + 0.15);
    EXPECT_EQ(log.text(), "Song succesfully rendered!\n"
                          "music: 'bursts.mp3' ends at 3.00 s; the demo keeps time by the clock from there\n");

    // Cut to half its bytes once it plays, its sound ends about halfway: said there.
    std::filesystem::copy_file(burst_song(), "cut.mp3", std::filesystem::copy_options::overwrite_existing);
    log.clear();
    MusicPlayer cut("cut.mp3", AudioOutput::device);
    std::filesystem::resize_file("cut.mp3", std::filesystem::file_size("cut.mp3") / 2);
    cut.seek(1.0);
    cut.play();
    const auto cut_give_up = Clock::now() + std::chrono::seconds(10);
    while (cut.position() < 2.0 && Clock::now() < cut_give_up) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(log.text().find("music: 'cut.mp3' ends at 1."), std::string::npos) << log.text();
}

// The demo over a three-second track, from beat 306: it starts there, not
// where the track ends, and ends by itself after beat 308.
TEST(MusicDevice, DemoOverAShortTrackEndsAtItsLastBeat) {
    ASSERT_TRUE(server->running()) << server->error();
    const auto here = std::filesystem::current_path();
    std::filesystem::create_directories("short_track");
    std::filesystem::current_path("short_track");
    write_test_scene("demo.direction");
    const auto track = run_command("ffmpeg -v error -y -f lavfi -i sine=frequency=220:duration=3 -ac 2 -ar 44100 "
                                   "-c:a libmp3lame assets/track.mp3");
    std::filesystem::current_path(here);
    ASSERT_EQ(track.exit_code, 0) << track.output;
    const ProcessResult run = run_command("cd short_track && SDL_VIDEODRIVER=offscreen timeout 60 '" +
                                          velmora_executable() + "' --resolution 64x36 --windowed --from 306 2>&1");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("music: 'assets/track.mp3' ends at 3.00 s; the demo keeps time by the clock from "
                              "there\n"),
              std::string::npos)
        << run.output;
}

// The demo itself finds the server and plays on it, with no "no sound" line.
TEST(MusicDevice, DemoPlaysOnTheServersSink) {
    ASSERT_TRUE(server->running()) << server->error();
    const ProcessResult run = run_command("SDL_VIDEODRIVER=offscreen '" + velmora_executable() +
                                          "' --resolution 96x54 --windowed --frames 3 2>&1");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Song succesfully rendered!"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("music: no sound"), std::string::npos) << run.output;
}
