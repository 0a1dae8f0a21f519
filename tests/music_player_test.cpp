/*
 * Checks the music player's clock against a generated three-second MP3: the reported duration,
 * clamped and refused seeks, play and pause, and the position with no output, with no usable
 * device, and with SDL's dummy driver feeding callbacks. Each test captures the log so the exact
 * lines the player prints can be compared. Timing checks bracket each position read between a
 * clock reading taken before and one taken after the call that could move it, so scheduling delays
 * widen the bounds instead of failing the test. song() builds the file lazily on first use, and
 * every test shares that one encoding.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>

#include "base/log.h"
#include "media/music_player.h"
#include "support/audio.h"
#include "support/log_capture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Matches the three seconds of samples written in song(), so duration() and the upper seek clamp
// are checked against it.
constexpr double kSongSeconds = 3.0;

// A real MP3 of exactly three seconds, made once per test program.
const std::string& song() {
    // The lambda runs once, on the first call, and later calls return the stored path; a failed
    // encode is reported in whichever test calls first, yet the path is still returned.
    static const std::string path = [] {
        std::vector<std::int16_t> samples;
        // 44100 frames a second for three seconds gives 132300 frames; each is pushed twice, once
        // per stereo channel, so the vector holds 264600 interleaved samples.
        for (int i = 0; i < 44100 * 3; ++i) {
            // A 220 Hz sine at amplitude 8000, well inside the int16 range of plus or minus 32767.
            const auto value = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2.0 * M_PI * 220.0 * i / 44100)));
            samples.push_back(value);
            samples.push_back(value);
        }
        write_wav("song.wav", 44100, 2, samples);
        // Encodes at a constant 128 kbit/s; the encoder's output is printed if its exit code is
        // not zero.
        const auto lame = encode_mp3("song.wav", "song.mp3", "-b 128");
        EXPECT_EQ(lame.exit_code, 0) << lame.output;
        return std::string("song.mp3");
    }();
    return path;
}

// Elapsed wall time in seconds as a double, read from the same steady clock the tests bracket
// positions with.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

TEST(MusicPlayer, ConstructionPrintsOneResultLineAndStartsStoppedAtZero) {
    LogCapture log;
    MusicPlayer music(song(), AudioOutput::none);
    EXPECT_EQ(log.text(), "Song succesfully rendered!\n");
    EXPECT_DOUBLE_EQ(music.duration(), kSongSeconds);
    EXPECT_EQ(music.position(), 0.0);
    EXPECT_FALSE(music.playing());

    log.clear();
    // A file that cannot be opened still constructs a player; it logs the failure line and reports
    // zero for both duration and position.
    MusicPlayer missing("no_such_track.mp3", AudioOutput::none);
    EXPECT_EQ(log.text(), "mp3 rendering failed :(\n");
    EXPECT_EQ(missing.duration(), 0.0);
    EXPECT_EQ(missing.position(), 0.0);
}

TEST(MusicPlayer, SeekClampsToTheTrackWhetherStoppedOrPlaying) {
    LogCapture log;
    MusicPlayer music(song(), AudioOutput::none);
    music.seek(1.5);
    EXPECT_EQ(music.position(), 1.5);
    music.seek(99.0);
    EXPECT_EQ(music.position(), kSongSeconds);
    music.seek(-2.0);
    EXPECT_EQ(music.position(), 0.0);
    music.seek(0.75);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // With no output and no play(), the position stays exactly where the seek left it, so exact
    // equality holds even after sleeping.
    EXPECT_EQ(music.position(), 0.75) << "a stopped player's clock stands still";
    EXPECT_FALSE(music.playing()) << "seeking does not start playback";

    music.play();
    music.seek(99.0);
    EXPECT_TRUE(music.playing()) << "seeking keeps playing";
    // While playing, the clamped position keeps running, so the check allows up to a second above
    // the end rather than exact equality.
    EXPECT_GE(music.position(), kSongSeconds);
    EXPECT_LT(music.position(), kSongSeconds + 1.0);
    music.seek(-5.0);
    const double after_backward_seek = music.position();
    EXPECT_GE(after_backward_seek, 0.0);
    EXPECT_LT(after_backward_seek, 1.0) << "a seek back moves the clock back";
}

// A NaN passes every clamp; refused, it leaves the clock where it was.
TEST(MusicPlayer, NonFiniteSeekIsRefused) {
    LogCapture log;
    MusicPlayer music(song(), AudioOutput::none);
    MusicPlayer missing("no_such_track.mp3", AudioOutput::none);
    for (MusicPlayer* player : {&music, &missing}) {
        player->seek(1.25);
        // HUGE_VAL is positive infinity; infinities are refused like NaN, not clamped to an end of
        // the track.
        for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
            player->seek(bad);
            EXPECT_EQ(player->position(), 1.25) << bad;
        }
        // Once playing, the clock runs on from 1.25 s and a NaN seek must not reset it; the
        // half-second window leaves room for slow scheduling.
        player->play();
        player->seek(std::nan(""));
        const double position = player->position();
        EXPECT_GE(position, 1.25);
        EXPECT_LT(position, 1.75);
    }
    // Only the NaN refusal line is checked, among all lines logged by both players.
    EXPECT_TRUE(log.has_line("music: seek to nan s refused; the clock stays where it was")) << log.text();
}

TEST(MusicPlayer, MissingTrackStillGivesARunningClockWithoutUpperClamp) {
    LogCapture log;
    // Asks for a real device, but with no decodable track no device is opened.
    MusicPlayer music("no_such_track.mp3", AudioOutput::device);
    EXPECT_FALSE(music.has_audio_device());
    // A missing track has zero duration, so only the lower clamp applies: 190.0 stays 190.0 while
    // -1.0 becomes 0.0.
    music.seek(190.0);
    EXPECT_EQ(music.position(), 190.0);
    music.seek(-1.0);
    EXPECT_EQ(music.position(), 0.0);
    music.seek(190.55);
    const auto before_play = Clock::now();
    music.play();
    const auto after_play = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // shortest counts from after play() returned and longest from before it was called; the
    // position read between them must lie between 190.55 plus each.
    const double shortest = seconds_since(after_play);
    const double position = music.position();
    const double longest = seconds_since(before_play);
    // Past beat 308 (190.6 s) the demo ends even without music.
    EXPECT_GE(position, 190.55 + shortest);
    EXPECT_LE(position, 190.55 + longest);
    EXPECT_GT(position * 1.6166666746139526, 308.0);
}

// SDL's dummy driver is refused for the demo's clock: with it as the only
// driver the player falls back to the steady clock from play().
TEST(MusicPlayer, WithoutAUsableDeviceTheClockIsSteadyFromPlay) {
    LogCapture log;
    // Set before construction so SDL picks the dummy driver, and removed right after so later
    // tests open their own driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MusicPlayer music(song(), AudioOutput::device);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(music.has_audio_device());
    // Exactly two lines: the render result, then the notice that the steady clock stands in for
    // the device.
    EXPECT_EQ(log.text(), "Song succesfully rendered!\n"
                          "music: no sound (the 'dummy' audio driver plays nothing); the demo keeps time by the clock\n");
    music.seek(0.5);
    const auto before_play = Clock::now();
    music.play();
    const auto after_play = Clock::now();
    double previous = 0.5;
    // Twenty reads two milliseconds apart; each must lie inside its bracket and not fall below the
    // read before it.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const double shortest = seconds_since(after_play);
        const double position = music.position();
        const double longest = seconds_since(before_play);
        EXPECT_GE(position, 0.5 + shortest);
        EXPECT_LE(position, 0.5 + longest);
        EXPECT_GE(position, previous);
        previous = position;
    }
}

// The callback path, on SDL's dummy driver chosen explicitly: the clock is
// interpolated between the 11.6 ms callbacks and never runs backwards.
TEST(MusicPlayer, CallbackClockIsMonotonicAndFine) {
    LogCapture log;
    MusicPlayer music(song(), AudioOutput::sdl_dummy);
    ASSERT_TRUE(music.has_audio_device());
    EXPECT_EQ(music.position(), 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(music.position(), 0.0) << "a stopped device does not move the clock";

    music.play();
    auto previous_time = Clock::now();
    // previous_time is taken before the first read, so the first step's wall time covers that
    // whole read.
    double previous = music.position();
    std::set<double> distinct;
    const auto start = Clock::now();
    // About 0.4 s at 11.6 ms per callback gives roughly 34 callbacks, while reads every 200
    // microseconds number far more; more than 100 distinct positions can only come from
    // interpolation between callbacks.
    while (seconds_since(start) < 0.4) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto read_from = Clock::now();
        const double position = music.position();
        const double wall = std::chrono::duration<double>(Clock::now() - previous_time).count();
        ASSERT_GE(position, previous) << "the clock went backwards";
        // A step may cover the time from the start of one read to the end of
        // the next, plus less than 2 ms of correction when a callback
        // re-anchors the clock.
        ASSERT_LT(position - previous - wall, 0.002) << "a jump of " << (position - previous) * 1000 << " ms";
        distinct.insert(position);
        previous = position;
        // The next step's wall time starts at the beginning of this read, so a whole read falls
        // inside the allowance.
        previous_time = read_from;
    }
    EXPECT_GT(previous, 0.1) << "the clock runs while playing";
    EXPECT_GT(distinct.size(), 100u) << "the clock moves between callbacks, not once per buffer";

    music.seek(2.0);
    EXPECT_TRUE(music.playing());
    // A seek while playing lands at the target at once and keeps running: after 100 ms the clock
    // is past 2.0 but below 2.5.
    EXPECT_GE(music.position(), 2.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double later = music.position();
    EXPECT_GT(later, 2.0);
    EXPECT_LT(later, 2.5);
    music.seek(0.25);
    EXPECT_GE(music.position(), 0.25);
    EXPECT_LT(music.position(), 0.5);
}

// SDL's audio stays up between players, yet each gets the driver it asks
// for: ALSA after the dummy driver, the dummy driver after ALSA.
TEST(MusicPlayer, EachOpenGetsTheDriverItAsksFor) {
    LogCapture log;
    { MusicPlayer first(song(), AudioOutput::sdl_dummy); }
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    { MusicPlayer system(song(), AudioOutput::device); }
    unsetenv("SDL_AUDIODRIVER");
    // No line mentioning the dummy driver means the ALSA player did not inherit the driver of the
    // player before it.
    EXPECT_EQ(log.text().find("'dummy'"), std::string::npos) << log.text();
    // After ALSA, asking for the dummy driver must again give an open device.
    MusicPlayer music(song(), AudioOutput::sdl_dummy);
    EXPECT_TRUE(music.has_audio_device());
}

// Pause holds the clock where it was heard; play goes on from there.
TEST(MusicPlayer, PauseHoldsThePositionAndPlayResumesFromIt) {
    LogCapture log;
    MusicPlayer music(song(), AudioOutput::sdl_dummy);
    ASSERT_TRUE(music.has_audio_device());
    music.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const double before = music.position();
    music.pause();
    const double held = music.position();
    EXPECT_FALSE(music.playing());
    EXPECT_GE(held, before);
    // Pausing keeps the position heard at that moment; it may have moved on since the read before,
    // but by less than 10 ms.
    EXPECT_LT(held, before + 0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(music.position(), held);
    const auto resumed = Clock::now();
    music.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double later = music.position();
    EXPECT_GT(later, held);
    // After resuming, the clock cannot have run longer than the wall time since play(), plus the 2
    // ms of callback correction allowed in the callback test.
    EXPECT_LE(later, held + seconds_since(resumed) + 0.002);
}
