// The music player on Windows: DirectShow plays assets/track.mp3 and is
// the clock, on the test session's PulseAudio server (a null sink). A file
// DirectShow cannot play, or no sound server (NoSoundServer, run by its own
// CTest entry without one), leaves the steady clock.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/log.h"
#include "media/music_player.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kTrack = VELMORA_SOURCE_ROOT "/assets/track.mp3";

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Reads the clock every millisecond for seconds; it never runs backwards
// and gains what the wall clock gained, within a tolerance.
void expect_clock_follows_time(MusicPlayer& music, double seconds) {
    const double from = music.position();
    const auto start = Clock::now();
    double previous = from;
    while (seconds_since(start) < seconds) {
        sleep_ms(1);
        const double position = music.position();
        ASSERT_GE(position, previous) << "the clock went backwards";
        previous = position;
    }
    EXPECT_NEAR(previous - from, seconds_since(start), 0.1);
}

// A player that could not open its file runs the steady clock from play().
void expect_steady_clock(MusicPlayer& music) {
    EXPECT_FALSE(music.has_audio_device());
    EXPECT_EQ(music.position(), 0.0);
    music.play();
    expect_clock_follows_time(music, 0.15);
}

}  // namespace

TEST(DirectShowTrack, PlaysOnTheSystemClockThatNeverRunsBackwards) {
    LogCapture log;
    MusicPlayer music(kTrack);
    EXPECT_EQ(log.text(), "Song succesfully rendered!\n");
    ASSERT_TRUE(music.has_audio_device());
    EXPECT_NEAR(music.duration(), 193.715, 0.01);
    EXPECT_EQ(music.position(), 0.0);
    sleep_ms(50);
    EXPECT_EQ(music.position(), 0.0) << "a stopped track does not move the clock";

    // Seeks land exactly, clamped to the track, whether stopped or playing.
    music.seek(1.5);
    EXPECT_EQ(music.position(), 1.5);
    music.seek(1e6);
    EXPECT_EQ(music.position(), music.duration());
    music.seek(-3.0);
    EXPECT_EQ(music.position(), 0.0);
    EXPECT_FALSE(music.playing());

    music.play();
    expect_clock_follows_time(music, 0.4);
    music.seek(100.0);
    const double after_seek = music.position();
    EXPECT_GE(after_seek, 100.0);
    EXPECT_LT(after_seek, 100.1);
    EXPECT_TRUE(music.playing());
    expect_clock_follows_time(music, 0.3);
    music.seek(-1.0);
    EXPECT_LT(music.position(), 0.1);
}

// The demo decodes the track while it builds its graph; the player then
// plays the file that was decoded.
TEST(DirectShowTrack, PastTheEndTheClockRunsOnSoTheDemoStillEnds) {
    MusicPlayer music(decode_mp3(kTrack));
    ASSERT_TRUE(music.has_audio_device());
    music.seek(music.duration() - 0.1);
    music.play();
    sleep_ms(300);
    expect_clock_follows_time(music, 0.2);
    EXPECT_GT(music.position(), music.duration());
}

// The second the one line about the end of file names; -1 when none.
double end_said(const std::string& log, const std::string& file) {
    const std::string line = "music: '" + file + "' ends at ";
    const std::size_t at = log.find(line);
    if (at == std::string::npos || log.find(" s; the demo keeps time by the clock from there\n", at) == std::string::npos)
        return -1.0;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "said twice:\n" << log;
    return std::stod(log.substr(at + line.size()));
}

// The track's first 300,000 bytes hold about 10.8 s of sound. Followed by
// zeros (a file damaged partway) DirectShow takes the stated 193.7 s as its
// length; alone (a track shorter than the demo) it is sought past its end,
// as the demo does from a late beat. Either way the clock runs on.
TEST(DirectShowTrack, PastWhereTheSoundEndsTheClockRunsOnAndOneLineSaysWhere) {
    const std::string sound = read_file(kTrack).substr(0, 300000);
    write_file("damaged.mp3", sound + std::string(5000000, '\0'));
    LogCapture log;
    MusicPlayer damaged("damaged.mp3");
    ASSERT_TRUE(damaged.has_audio_device()) << log.text();
    EXPECT_NEAR(damaged.duration(), 193.7, 0.1);
    damaged.seek(9.8);
    damaged.play();
    const auto start = Clock::now();
    while (damaged.position() < 11.5 && seconds_since(start) < 6.0) sleep_ms(10);
    EXPECT_GE(damaged.position(), 11.5) << "the clock stopped where the sound ended";
    EXPECT_NEAR(end_said(log.text(), "damaged.mp3"), 10.75, 0.15) << log.text();

    write_file("short.mp3", sound);
    log.clear();
    MusicPlayer shorter("short.mp3");
    ASSERT_LT(shorter.duration(), 11.0);
    shorter.set_least_length(20.0);
    shorter.seek(15.0);
    EXPECT_EQ(shorter.position(), 15.0);
    shorter.play();
    sleep_ms(300);
    EXPECT_NEAR(shorter.position(), 15.3, 0.1);
    EXPECT_NEAR(end_said(log.text(), "short.mp3"), shorter.duration(), 0.01) << log.text();
}

TEST(DirectShowTrack, AFileThatIsNotSoundLeavesTheSteadyClock) {
    write_file("text.mp3", std::string(5000, 'x') + "not an mpeg stream\n");
    LogCapture log;
    MusicPlayer music("text.mp3");
    EXPECT_TRUE(log.has_line("mp3 rendering failed :(")) << log.text();
    EXPECT_NE(log.text().find("music: no sound (DirectShow could not play 'text.mp3'"), std::string::npos) << log.text();
    expect_steady_clock(music);

    log.clear();
    MusicPlayer missing("no_such_track.mp3");
    EXPECT_NE(log.text().find("'no_such_track.mp3'"), std::string::npos) << log.text();
    expect_steady_clock(missing);
}

TEST(NoSoundServer, TheGraphCannotBeBuiltAndTheSteadyClockRuns) {
    LogCapture log;
    MusicPlayer music(kTrack);
    EXPECT_TRUE(log.has_line("mp3 rendering failed :(")) << log.text();
    EXPECT_NE(log.text().find("(0x80040218)"), std::string::npos) << log.text();
    expect_steady_clock(music);
}
