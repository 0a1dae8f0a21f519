// Recording through a real ffmpeg: file names, the encoder process, what a
// killed or failing encoder leaves, signals, and the offline render's mux.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "demo/render.h"
#include "demo/timeline.h"
#include "engine/capture.h"
#include "engine/encoder_search.h"
#include "engine/encoder_process.h"
#include "engine/encoder_watch.h"
#include "base/log.h"
#include "platform/platform.h"
#include "support/files.h"
#include "support/process.h"
#include "support/log_capture.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder named after the running test, made the working directory
// while it lives.
class ScratchFolder {
public:
    // Builds the folder path as suite name, a dot and test name under the working directory in
    // force before the test, so every test gets its own folder beside the others.
    ScratchFolder() : previous_(fs::current_path()) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const fs::path folder = previous_ / (std::string(test->test_suite_name()) + "." + test->name());
        // Clears whatever an earlier run of the same test left, so checks such as the first free
        // capture name start from an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    // Only the working directory is restored; the folder and the recordings in it stay on disk
    // after the test.
    ~ScratchFolder() { fs::current_path(previous_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    fs::path previous_;
};

// Replaces PATH while it lives.
class PathOverride {
public:
    // An unset PATH is saved as the empty string, so the destructor sets PATH to "" rather than
    // leaving it unset.
    explicit PathOverride(const std::string& path) : previous_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        setenv("PATH", path.c_str(), 1);
    }
    ~PathOverride() { setenv("PATH", previous_.c_str(), 1); }
    PathOverride(const PathOverride&) = delete;
    PathOverride& operator=(const PathOverride&) = delete;

private:
    std::string previous_;
};

using Frame = std::vector<std::uint8_t>;

// Frame i of n: red grows to the right, green along the rows in memory,
// blue with the frame number. Rows are bottom first, as GL reads them.
Frame pattern_frame(int i, int n, int width, int height) {
    // The byte count is computed in size_t so large sizes such as 1280x1024x4 do not overflow int.
    Frame frame(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &frame[(static_cast<std::size_t>(y) * width + x) * 4];
            // Needs width and height of at least 2, since the ramps divide by width-1 and
            // height-1; with width 32, x=0 gives 0 and x=31 gives 255.
            pixel[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
            pixel[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            // Blue runs from 40 on the first frame to 210 on the last: with n=130, i=129 gives
            // 40+129*170/129=210; max(1, n-1) keeps a single frame (n=1) from dividing by zero.
            pixel[2] = static_cast<std::uint8_t>(40 + i * 170 / std::max(1, n - 1));
            pixel[3] = 255;
        }
    }
    return frame;
}

// The frame with its rows in the opposite order.
Frame flipped(const Frame& frame, int width, int height) {
    // Each row of width*4 bytes at y is copied to height-1-y, which undoes the encoder's vflip so
    // decoded frames can be compared directly with what was written.
    Frame result(frame.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&frame[static_cast<std::size_t>(y) * row], row, &result[(height - 1 - y) * row]);
    return result;
}

// Mean absolute difference of the colour channels.
double mean_difference(const Frame& a, const Frame& b) {
    // Sums |a-b| over red, green and blue only, and over the shorter of the two frames.
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // Every fourth byte is alpha, which decoding always returns as 255 and so says nothing
        // about the picture.
        if (i % 4 == 3) continue;
        sum += std::abs(int(a[i]) - int(b[i]));
        ++count;
    }
    // When nothing was compared (an empty frame) the result is 1e9, so an "is less than" check
    // fails instead of passing on zero.
    return count ? sum / double(count) : 1e9;
}

// key=value lines of one ffprobe query.
std::map<std::string, std::string> probe(const std::string& file, const std::string& query) {
    // The single quotes let file names with spaces through the shell; with noprint_wrappers every
    // answer is one key=value line.
    const auto run = run_command("ffprobe -v error " + query + " -of default=noprint_wrappers=1 '" + file + "'");
    std::map<std::string, std::string> values;
    std::istringstream lines(run.output);
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        // Lines without '=' are skipped, and a repeated key keeps its last value.
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    // The exit code sits among the answers as a string, so callers compare it with "0".
    values["exit_code"] = std::to_string(run.exit_code);
    return values;
}

std::map<std::string, std::string> probe_video(const std::string& file) {
    // -count_frames makes ffprobe decode the first video stream and report the frames it actually
    // read as nb_read_frames.
    return probe(file, "-count_frames -select_streams v:0 -show_entries "
                       "stream=codec_name,width,height,r_frame_rate,nb_read_frames");
}

// Every frame of the video, decoded to RGBA.
std::vector<Frame> decode_frames(const std::string& file, int width, int height) {
    // Passthrough hands out each stored frame once, with none repeated or dropped to fit a
    // constant rate, so the count equals the frames encoded; the raw result overwrites
    // decoded.rgba in the current folder.
    const auto run = run_command("ffmpeg -v error -i '" + file + "' -fps_mode passthrough -f rawvideo -pix_fmt rgba -y decoded.rgba");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const std::string bytes = read_file("decoded.rgba");
    const std::size_t size = static_cast<std::size_t>(width) * height * 4;
    std::vector<Frame> frames;
    // Only whole frames are cut from the bytes; a trailing part frame is dropped.
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
        frames.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size));
    return frames;
}

// Creates an empty file, or empties an existing one.
void touch(const std::string& path) { std::ofstream(path, std::ios::binary) << ""; }

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search resumes one byte after each hit, so overlapping hits count: "aa" occurs twice in
    // "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Where a stream of the file ends: its start plus its duration.
double stream_end(const std::string& file, const std::string& stream) {
    const auto timing = probe(file, "-select_streams " + stream + " -show_entries stream=start_time,duration");
    // at() throws when ffprobe gave no start_time or duration, so a stream that is missing fails
    // the test loudly.
    return std::stod(timing.at("start_time")) + std::stod(timing.at("duration"));
}

// A track of silence until 2.5 s, then a loud tone, 6 s in all.
void make_test_track() {
    fs::create_directory("assets");
    // The backslash-escaped commas keep the expression's commas from splitting the filter's
    // options.
    const auto made = run_command("ffmpeg -v error -f lavfi -i 'aevalsrc=if(gte(t\\,2.5)\\,0.5*sin(2*PI*440*t)\\,0)"
                                  ":s=44100:d=6' -c:a libmp3lame -y assets/track.mp3");
    // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
    // even after a failed encode.
    ASSERT_EQ(made.exit_code, 0) << made.output;
}

// The words of text, split at each space: an argument list written out.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> list;
    std::istringstream stream(text);
    // Splits at any run of whitespace, so an expected command can only hold arguments that have no
    // spaces in them.
    for (std::string word; stream >> word;) list.push_back(word);
    return list;
}

std::string installed_ffmpeg() {
    // command -v prints the path of the ffmpeg the shell would run; the first line is kept, and
    // the result is empty when none is found.
    const auto run = run_command("command -v ffmpeg");
    return run.output.substr(0, run.output.find('\n'));
}

}  // namespace

TEST(CaptureFileName, TakesTheFirstFreeNumberFromOne) {
    ScratchFolder scratch;
    // A missing videos folder counts as no names taken.
    EXPECT_EQ(next_capture_file_name(), "videos/0001.mp4");  // no directory yet
    fs::create_directory("videos");
    touch("videos/0001.mp4");
    touch("videos/0002.mp4");
    EXPECT_EQ(next_capture_file_name(), "videos/0003.mp4");
    fs::remove("videos/0001.mp4");
    // A freed gap below the highest number is used before any higher number.
    EXPECT_EQ(next_capture_file_name(), "videos/0001.mp4");
    fs::create_symlink("nowhere.mp4", "videos/0001.mp4");  // a dangling link is still taken
    EXPECT_EQ(next_capture_file_name(), "videos/0003.mp4");
    touch("videos/0009.mp4");
    touch("videos/0010.mp4");
    touch("videos/0003.mp4");
    for (int i = 4; i <= 8; ++i) touch("videos/000" + std::to_string(i) + ".mp4");
    // With 0001 to 0010 all taken, the search must go on past 0009 to 0011.
    EXPECT_EQ(next_capture_file_name(), "videos/0011.mp4");  // the carry into the tens digit
}

TEST(CaptureFileName, WrapsToZeroThenStopsWhenEveryNameIsTaken) {
    ScratchFolder scratch;
    fs::create_directory("videos");
    char name[32];
    // Takes every name from 0001 to 9999, leaving only 0000.
    for (int i = 1; i <= 9999; ++i) {
        std::snprintf(name, sizeof name, "videos/%04d.mp4", i);
        touch(name);
    }
    EXPECT_EQ(next_capture_file_name(), "videos/0000.mp4");
    touch("videos/0000.mp4");
    LogCapture log;
    // With all ten thousand names taken the answer is empty, and exactly one error line is logged.
    EXPECT_EQ(next_capture_file_name(), "");
    EXPECT_EQ(log.text(), "ORVANE (capture) ERROR: No free capture file name: videos/0000.mp4 to videos/9999.mp4 "
                          "all exist.\n");
    // Without a free name, starting a capture gives no encoder.
    EXPECT_EQ(start_capture_encoder(32, 24), nullptr);
}

TEST(CaptureDirectory, IsMadeWhenMissingAndAFileInTheWayIsReported) {
    ScratchFolder scratch;
    EXPECT_TRUE(make_capture_directory());
    EXPECT_TRUE(fs::is_directory("videos"));
    // A directory that already exists counts as success.
    EXPECT_TRUE(make_capture_directory());  // already there
    fs::remove("videos");
    touch("videos");
    LogCapture log;
    // A plain file named videos blocks the directory; the failure is reported once and the capture
    // then refuses to start.
    EXPECT_FALSE(make_capture_directory());
    EXPECT_EQ(count_of(log.text(), "ORVANE (capture) ERROR: Cannot make the directory 'videos': "), 1u) << log.text();
    EXPECT_EQ(start_capture_encoder(32, 24), nullptr);
}

TEST(CaptureEncoder, WritesEveryFrameFlippedAtSixtyFramesPerSecond) {
    ScratchFolder scratch;
    constexpr int kWidth = 32, kHeight = 24, kFrames = 130;
    // Plain pipe() leaves both ends open across exec, as the existing comment describes.
    int inheritable[2];
    ASSERT_EQ(pipe(inheritable), 0);  // a descriptor some library forgot to mark close-on-exec
    LogCapture log;
    auto encoder = start_capture_encoder(kWidth, kHeight);  // also makes the missing "videos"
    ASSERT_NE(encoder, nullptr) << log.text();
    EXPECT_EQ(log.text(), "ORVANE: Capturing to 'videos/0001.mp4'.\n");
    // The encoder leading its own process group means a signal sent to our group, as Ctrl-C sends,
    // does not reach it.
    EXPECT_EQ(getpgid(encoder->pid()), encoder->pid());  // a process group of its own
    // Once our write end is closed, the read end sees end of file only if no other process holds a
    // copy of the write end.
    close(inheritable[1]);
    fcntl(inheritable[0], F_SETFL, O_NONBLOCK);
    char byte = 0;
    // A non-blocking read gives 0 at end of file; if the encoder had inherited the write end it
    // would give -1 instead.
    EXPECT_EQ(read(inheritable[0], &byte, 1), 0) << "the encoder holds our descriptors";
    close(inheritable[0]);
    std::vector<Frame> written;
    for (int i = 0; i < kFrames; ++i) {
        written.push_back(pattern_frame(i, kFrames, kWidth, kHeight));
        ASSERT_TRUE(encoder->write(written.back().data(), written.back().size()));
    }
    // close() returns the encoder's exit code, 0 after a clean finish, and the log file holds
    // ffmpeg's own messages for diagnosis.
    EXPECT_EQ(encoder->close(), 0) << read_file("videos/0001.mp4.log");
    EXPECT_FALSE(encoder->running());
    EXPECT_NE(read_file("videos/0001.mp4.log").find("libx264"), std::string::npos);  // its messages went there
    // The finished recording now takes 0001, so the next name is 0002.
    EXPECT_EQ(next_capture_file_name(), "videos/0002.mp4");

    const auto video = probe_video("videos/0001.mp4");
    EXPECT_EQ(video.at("exit_code"), "0");
    EXPECT_EQ(video.at("codec_name"), "h264");
    EXPECT_EQ(video.at("width"), "32");
    EXPECT_EQ(video.at("height"), "24");
    EXPECT_EQ(video.at("r_frame_rate"), "60/1");
    EXPECT_EQ(video.at("nb_read_frames"), std::to_string(kFrames));

    const auto frames = decode_frames("videos/0001.mp4", kWidth, kHeight);
    ASSERT_EQ(frames.size(), std::size_t(kFrames));
    // Only the first and last frames are checked pixel by pixel; the 4.0 bound leaves room for
    // lossy H.264 while the unflipped frame must differ by more than 30.
    for (int i : {0, kFrames - 1}) {
        const Frame expected = flipped(written[i], kWidth, kHeight);
        EXPECT_LT(mean_difference(frames[i], expected), 4.0) << "frame " << i;
        EXPECT_GT(mean_difference(frames[i], written[i]), 30.0) << "frame " << i << " is not flipped";
    }
    // Blue is 40 on the first frame and 210 on the last, a mean of about 170/3, or 57, across
    // three channels, so swapped or repeated frames fail.
    EXPECT_GT(mean_difference(frames.front(), frames.back()), 30.0);  // frames kept their order

    // A keyframe each second starts a fragment: that is what survives a kill.
    const auto keys = run_command("ffprobe -v error -select_streams v:0 -show_entries frame=key_frame -of csv=p=0 "
                                  "videos/0001.mp4");
    std::vector<std::string> key_flags;
    std::istringstream lines(keys.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) key_flags.push_back(line.substr(0, 1));  // "1," when side data follows
    ASSERT_EQ(key_flags.size(), std::size_t(kFrames));
    // At 60 frames per second, frames 0, 60 and 120 fall on whole seconds.
    EXPECT_EQ(key_flags[0], "1");
    EXPECT_EQ(key_flags[60], "1");
    EXPECT_EQ(key_flags[120], "1");
    // A raw byte search for the fragment box type; at least three hits are expected across the 130
    // frames.
    EXPECT_GE(count_of(read_file("videos/0001.mp4"), "moof"), 3u);
}

TEST(CaptureEncoder, MissingEncoderSaysSoOnceAndStaysOff) {
    ScratchFolder scratch;
    const std::string ffmpeg = installed_ffmpeg();
    // The installed ffmpeg is looked up before PATH is emptied, since it is linked in later.
    ASSERT_FALSE(ffmpeg.empty());
    fs::create_directory("empty");
    {
        // PATH then names only an empty folder, so no ffmpeg can be found there.
        PathOverride path(fs::absolute("empty").string());
        LogCapture log;
        EXPECT_EQ(start_capture_encoder(32, 24), nullptr);
        const std::string beside = platform::executable_folder();
        EXPECT_EQ(log.text(), "ORVANE (capture) ERROR: Cannot start the encoder 'ffmpeg': No such file or directory. "
                              "Looked at 'ffmpeg/ffmpeg', '" + beside + "/ffmpeg/ffmpeg' and '" + beside +
                                  "/ffmpeg', then on PATH. Install ffmpeg or place it at one of those.\n");
        // A failed start leaves no log file, and the capture name stays free.
        EXPECT_FALSE(fs::exists("videos/0001.mp4.log"));
        EXPECT_EQ(next_capture_file_name(), "videos/0001.mp4");

        log.clear();
        // An encoder built directly with a program that cannot start is not running, refuses
        // writes, returns -1 from close() and logs nothing beyond the one start error.
        EncoderProcess encoder(capture_encoder_arguments(32, 24, "videos/0001.mp4"), "videos/0001.mp4.log");
        EXPECT_FALSE(encoder.running());
        const Frame frame = pattern_frame(0, 1, 32, 24);
        EXPECT_FALSE(encoder.write(frame.data(), frame.size()));
        EXPECT_EQ(encoder.close(), -1);
        EXPECT_EQ(count_of(log.text(), "\n"), 1u) << log.text();

        // The encoder beside the program is found without PATH.
        fs::create_directory("ffmpeg");
        // The relative link lies in the scratch folder, which is the working directory, so it is
        // the first place searched.
        fs::create_symlink(ffmpeg, "ffmpeg/ffmpeg");
        EXPECT_EQ(encoder_program(), "ffmpeg/ffmpeg");
        log.clear();
        auto found = start_capture_encoder(32, 24);
        ASSERT_NE(found, nullptr) << log.text();
        // The program found becomes the first argument of every command built afterwards.
        EXPECT_EQ(capture_encoder_arguments(32, 24, "x.mp4").front(), "ffmpeg/ffmpeg");
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(found->write(frame.data(), frame.size()));
        EXPECT_EQ(found->close(), 0);
    }
    // Probing happens after the block, once PATH is restored, because ffprobe is found through
    // PATH.
    EXPECT_EQ(probe_video("videos/0001.mp4").at("nb_read_frames"), "3");
}

TEST(CaptureEncoder, EarlyExitBreaksThePipeWithoutKillingUs) {
    ScratchFolder scratch;
    // With the default action, a SIGPIPE reaching this process on the broken pipe would kill the
    // test rather than fail it.
    std::signal(SIGPIPE, SIG_DFL);  // the encoder must ignore it for us
    LogCapture log;
    // An unknown input format makes ffmpeg exit without reading stdin, so writes soon hit a pipe
    // with no reader.
    EncoderProcess encoder({"ffmpeg", "-f", "no_such_format", "-i", "-", "out.mp4"}, "out.mp4.log");
    ASSERT_TRUE(encoder.running());
    const Frame frame(256 * 256 * 4, 128);  // more than the pipe holds
    int failed_at = -1;
    // Up to 200 frames are written, stopping at the first write that fails.
    for (int i = 0; i < 200 && failed_at < 0; ++i)
        if (!encoder.write(frame.data(), frame.size())) failed_at = i;
    ASSERT_GE(failed_at, 0);
    EXPECT_FALSE(encoder.running());
    // After the failure the encoder stays stopped, and later writes fail without logging again.
    EXPECT_FALSE(encoder.write(frame.data(), frame.size()));
    EXPECT_EQ(count_of(log.text(), "ORVANE (capture) ERROR: The encoder stopped reading frames for 'out.mp4' "
                                   "(Broken pipe); its messages are in 'out.mp4.log'.\n"),
              1u)
        << log.text();
    // The exit code is kept: a second close() returns the same value and logs nothing more,
    // leaving exactly two lines in all.
    const int code = encoder.close();
    EXPECT_NE(code, 0);
    EXPECT_EQ(encoder.close(), code);
    EXPECT_EQ(count_of(log.text(), "ORVANE (capture) ERROR: The encoder of 'out.mp4' exited with code "), 1u);
    EXPECT_EQ(count_of(log.text(), "\n"), 2u) << log.text();
    // ffmpeg's own complaint about the format lands in the log file named in the error.
    EXPECT_NE(read_file("out.mp4.log").find("no_such_format"), std::string::npos);
}

// Music that stops decoding (its file cut short after it was opened), or
// simply ends while the recording goes on, leaves silence in the recording
// and one line that says where.
TEST(CaptureEncoder, SilenceWhereTheMusicStopsIsSaidOnce) {
    ScratchFolder scratch;
    make_test_track();
    // The copy stays whole while the original is cut, so one track ends normally and the other
    // breaks off.
    fs::copy_file("assets/track.mp3", "whole.mp3");
    for (const std::string name : {"cut", "whole"}) {
        const std::string track = name == "cut" ? "assets/track.mp3" : "whole.mp3";
        platform::MusicStreamFormat format;
        std::string error;
        // The stream is opened while the file is complete, so opening succeeds and only the later
        // decoding runs short.
        platform::MusicStream* stream = platform::open_music_stream(track, format, error);
        ASSERT_NE(stream, nullptr) << error;
        // Halving the file ends the decodable audio at roughly its middle, well before 6 s.
        if (name == "cut") fs::resize_file(track, fs::file_size(track) / 2);
        EncoderSound sound;
        sound.sample_rate = format.sample_rate;
        sound.channels = format.channels;
        sound.stream = stream;
        sound.stream_frames = format.frames;
        const std::string video = name + ".mp4";
        LogCapture log;
        {
            // 7.5 s of frames over the 6 s track.
            EncoderProcess encoder(capture_encoder_arguments(32, 24, video, sound), video + ".log", sound);
            const Frame frame(32 * 24 * 4, 200);
            // 450 frames at 60 per second are 7.5 s of video, 1.5 s past the end of the track.
            for (int i = 0; i < 450; ++i) ASSERT_TRUE(encoder.write(frame.data(), frame.size()));
            EXPECT_EQ(encoder.close(), 0);
        }
        platform::close_music_stream(stream);
        // Each case logs exactly one line, a warning for the cut track and a plain note for the
        // whole one.
        EXPECT_EQ(count_of(log.text(), "\n"), 1u) << log.text();
        if (name == "cut") {
            EXPECT_EQ(count_of(log.text(), "ORVANE (capture) WARNING: The music did not decode at "), 1u) << log.text();
            EXPECT_NE(log.text().find(" s; 'cut.mp4' has silence there.\n"), std::string::npos) << log.text();
        } else {
            EXPECT_EQ(log.text(), "ORVANE: The music ends at 6.00 s; 'whole.mp4' is silent from 6.00 s of its video.\n");
        }
    }
}

TEST(CaptureEncoder, SignalsDuringABlockedWriteLoseNoBytes) {
    ScratchFolder scratch;
    // A handler without SA_RESTART (SDL's own are installed that way) makes
    // a blocked write return early: interrupted or with part of the frame.
    struct sigaction action {};
    // The empty handler with sa_flags left at zero installs no SA_RESTART, so each signal can cut
    // a blocked write short.
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    sigaction(SIGALRM, &action, &previous);
    // SIGALRM then fires every millisecond, many times during each frame's write.
    itimerval every_millisecond{{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every_millisecond, nullptr);

    // Each frame is 256*192*4 = 196608 bytes, large enough for writes to block and so be
    // interrupted.
    constexpr int kWidth = 256, kHeight = 192, kFrames = 60;
    LogCapture log;
    EncoderProcess encoder(capture_encoder_arguments(kWidth, kHeight, "interrupted.mp4"), "interrupted.mp4.log");
    bool written = encoder.running();
    for (int i = 0; i < kFrames && written; ++i) {
        const Frame frame = pattern_frame(i, kFrames, kWidth, kHeight);
        written = encoder.write(frame.data(), frame.size());
    }
    // The encoder is closed while the timer still runs, so close() too is tested under signals.
    const int code = encoder.close();
    itimerval stop{};
    // The timer is stopped and the old handler restored so later tests run free of SIGALRM.
    setitimer(ITIMER_REAL, &stop, nullptr);
    sigaction(SIGALRM, &previous, nullptr);

    EXPECT_TRUE(written) << log.text();
    EXPECT_EQ(code, 0) << log.text();
    // No log line at all: interrupted and partial writes are neither reported nor lost.
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(probe_video("interrupted.mp4").at("nb_read_frames"), std::to_string(kFrames));
}

// A recording fed in real time and killed 1 s and 5 s in plays, and holds
// all but the last half second of what was handed over.
TEST(CaptureEncoder, KilledEncoderLeavesAPlayableFileMissingAtMostHalfASecond) {
    ScratchFolder scratch;
    constexpr int kWidth = 64, kHeight = 36;
    for (const int seconds : {1, 5}) {
        // The first pass records to 0001 and the second to 0002, since the killed file stays in
        // place.
        std::unique_ptr<EncoderProcess> encoder = start_capture_encoder(kWidth, kHeight);
        ASSERT_TRUE(encoder && encoder->running());
        const auto started = std::chrono::steady_clock::now();
        long handed = 0;
        while (handed < seconds * 60L) {
            // Frame k is handed over at k/60 s after the start, so frame 30 goes at 0.5 s, as a
            // live capture would feed it.
            std::this_thread::sleep_until(started + std::chrono::microseconds(handed * 1000000 / 60));
            const Frame frame = pattern_frame(static_cast<int>(handed % 60), 60, kWidth, kHeight);
            ASSERT_TRUE(encoder->write(frame.data(), frame.size()));
            ++handed;
        }
        // SIGKILL leaves ffmpeg no chance to finish the file, so only fragments already written
        // survive.
        ASSERT_EQ(kill(encoder->pid(), SIGKILL), 0);
        const std::string file = encoder->output_file();
        // A death by signal is reported as 128 plus the signal number, 137 for SIGKILL.
        EXPECT_EQ(encoder->close(), 128 + SIGKILL);
        const auto video = probe_video(file);
        ASSERT_EQ(video.at("exit_code"), "0") << file;
        const long kept = std::stol(video.at("nb_read_frames"));
        std::printf("killed after %d s: %ld of %ld frames kept\n", seconds, kept, handed);
        // Losing at most 30 frames means at most half a second at 60 frames per second, the span
        // of the 500000 µs fragments.
        EXPECT_GE(kept, handed - 30) << file;
        EXPECT_LE(kept, handed);
        // mp4_frames_kept must count the same frames ffprobe decoded.
        EXPECT_EQ(mp4_frames_kept(file), kept);
    }
}

TEST(CaptureEncoder, CtrlCInTheTerminalLeavesTheEncoderRunning) {
    ScratchFolder scratch;
    // The child stands for the demo as the terminal's foreground group:
    // Ctrl-C signals the whole group.
    EXPECT_EXIT(
        {
            setpgid(0, 0);
            platform::install_termination_handlers();
            EncoderProcess encoder(capture_encoder_arguments(32, 24, "ctrl_c.mp4"), "ctrl_c.mp4.log");
            bool written = encoder.running();
            for (int i = 0; i < 40 && written; ++i) {
                if (i == 20) {
                    // kill with pid 0 signals every process in the caller's group; the encoder
                    // leads its own group and so is spared.
                    kill(0, SIGINT);
                    // The pause gives an encoder that did get the signal time to exit, so the
                    // following writes would fail.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
                const Frame frame = pattern_frame(i, 40, 32, 24);
                written = encoder.write(frame.data(), frame.size());
            }
            const int code = encoder.close();
            std::_Exit(written && code == 0 && platform::termination_requested() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The forked child shares the scratch folder as its working directory, so its file is read
    // here.
    EXPECT_EQ(probe_video("ctrl_c.mp4").at("nb_read_frames"), "40");
}

TEST(Termination, SignalsSetTheFlagWhicheverSideOfSdlInitTheyAreInstalled) {
    // Each EXPECT_EXIT block runs in its own child process, so the handlers and SDL state of one
    // case do not carry into the next.
    EXPECT_EXIT(
        {
            platform::install_termination_handlers();
            SDL_Init(SDL_INIT_EVENTS);  // keeps handlers that are not the default
            raise(SIGTERM);
            const bool requested = platform::termination_requested();
            SDL_PumpEvents();
            const bool sdl_quit = SDL_HasEvent(SDL_QUIT);
            SDL_Quit();
            std::_Exit(requested && !sdl_quit ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            SDL_Init(SDL_INIT_EVENTS);
            platform::install_termination_handlers();
            SDL_Quit();  // removes only SDL's own handlers
            raise(SIGINT);
            std::_Exit(platform::termination_requested() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            platform::install_termination_handlers();
            raise(SIGINT);
            if (!platform::termination_requested()) std::_Exit(1);
            raise(SIGINT);  // the second one ends a run that is stuck
            std::_Exit(2);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

// Every encoder command, exactly: the live capture's at any size, and the
// render's with and without sound, at even and odd sizes and frame rates.
TEST(EncoderArguments, StayExactlyAsTheEncoderHasAlwaysBeenCalled) {
    // With no ffmpeg/ffmpeg in the folder the program name stays plain "ffmpeg".
    ScratchFolder scratch;  // no ffmpeg/ffmpeg here
    // Fragments of 500000 µs are half a second each, written out as soon as they are made.
    const std::string fragmented = "-frag_duration 500000 -movflags +frag_keyframe+empty_moov+delay_moov+default_base_moof -flush_packets 1";
    // Live: always 4:2:0, an odd size padded to even, the music at 60 frames per second.
    EXPECT_EQ(capture_encoder_arguments(32, 24, "videos/0001.mp4"),
              words("ffmpeg -f rawvideo -pix_fmt rgba -s 32x24 -r 60 -i - -c:v libx264 -preset fast -tune zerolatency "
                    "-crf 16 -b:v 2M -pix_fmt yuv420p -vf vflip -r 60 -g 30 -y " + fragmented + " videos/0001.mp4"));
    EncoderSound music;
    music.sample_rate = 44100;
    music.channels = 2;
    // The 33x25 size gains a pad filter up to 34x26, and the sound is read from a second input and
    // mapped beside the video.
    EXPECT_EQ(capture_encoder_arguments(33, 25, "videos/0002.mp4", music),
              words("ffmpeg -f rawvideo -pix_fmt rgba -s 33x25 -r 60 -thread_queue_size 8 -i - -probesize 32 "
                    "-analyzeduration 0 -f s16le -ar 44100 -ac 2 -i " + std::string(kEncoderSoundInput) +
                    " -map 0:v:0 -map 1:a:0 -c:v libx264 -preset fast -tune zerolatency -crf 16 -b:v 2M -pix_fmt yuv420p "
                    "-vf vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2 -r 60 -g 30 -c:a aac -b:a 192k -y " + fragmented +
                    " videos/0002.mp4"));

    const auto render = [](const char* file, int width, int height, double fps) {
        RenderEncoding encoding;
        encoding.file = file;
        encoding.width = width;
        encoding.height = height;
        encoding.fps = fps;
        return encoding;
    };
    RenderEncoding even = render("even.mp4", 64, 48, 60);
    EXPECT_EQ(render_encoder_arguments(even, EncoderSound{}),
              words("ffmpeg -f rawvideo -pix_fmt rgba -s 64x48 -r 60 -i - -c:v libx264 -preset fast -tune zerolatency -crf 16 -b:v 2M "
                    "-pix_fmt yuv420p -vf vflip -r 60 -g 30 -y " + fragmented + " even.mp4"));
    const RenderEncoding odd = render("odd.mp4", 33, 24, 29.97);
    // An odd render size drops -pix_fmt yuv420p and gets no pad; -g is half the rate rounded:
    // 14.985 becomes 15, as 60 gives 30 and 240 gives 120.
    EXPECT_EQ(render_encoder_arguments(odd, EncoderSound{}),
              words("ffmpeg -f rawvideo -pix_fmt rgba -s 33x24 -r 29.97 -i - -c:v libx264 -preset fast -tune zerolatency -crf 16 "
                    "-b:v 2M -vf vflip -r 29.97 -g 15 -y " + fragmented + " odd.mp4"));

    const std::string sound_input = kEncoderSoundInput;
    EncoderSound stereo;
    stereo.sample_rate = 44100;
    stereo.channels = 2;
    // The sound's frames_per_second is set to the video's rate here, as it is again for the 240
    // frames-per-second case.
    even.fps = stereo.frames_per_second = 30;
    EXPECT_EQ(render_encoder_arguments(even, stereo),
              words("ffmpeg -f rawvideo -pix_fmt rgba -s 64x48 -r 30 -thread_queue_size 8 -i - -probesize 32 "
                    "-analyzeduration 0 -f s16le -ar 44100 -ac 2 -i " + sound_input + " -map 0:v:0 -map 1:a:0 "
                    "-c:v libx264 -preset fast -tune zerolatency -crf 16 -b:v 2M -pix_fmt yuv420p -vf vflip -r 30 -g 15 "
                    "-c:a aac -b:a 192k -y " + fragmented + " even.mp4"));
    EncoderSound mono;
    mono.sample_rate = 48000;
    mono.channels = 1;
    const RenderEncoding fast = render("fast.mp4", 1280, 1023, 240);
    mono.frames_per_second = fast.fps;
    // At 240 frames per second the queue for the video input is 24 rather than 8, and the odd
    // height 1023 again drops yuv420p.
    EXPECT_EQ(render_encoder_arguments(fast, mono),
              words("ffmpeg -f rawvideo -pix_fmt rgba -s 1280x1023 -r 240 -thread_queue_size 24 -i - -probesize 32 "
                    "-analyzeduration 0 -f s16le -ar 48000 -ac 1 -i " + sound_input + " -map 0:v:0 -map 1:a:0 "
                    "-c:v libx264 -preset fast -tune zerolatency -crf 16 -b:v 2M -vf vflip -r 240 -g 120 -c:a aac -b:a 192k -y " +
                    fragmented + " fast.mp4"));
}

// Every range takes its frames from the one clock of the whole render, so
// ranges that meet, on a frame or between two, share out the whole one.
TEST(Render, RangesTakeTheWholeRendersFramesNoneDoubledOrMissed) {
    // A range holds the frames whose beat lies before its end: frame 296 is still before beat 8
    // and frame 297 is not, so beats 0 to 8 give 297 frames.
    EXPECT_EQ(render_frame_count(0, 8, 60), 297);  // 4.948 s
    EXPECT_LT(render_frame_beat(60, 296), 8.0);
    EXPECT_GE(render_frame_beat(60, 297), 8.0);
    // A range starts at the first frame whose beat is at or after its start.
    EXPECT_EQ(render_first_frame(3.0, 60), 112);  // beat 3 lies between frames 111 and 112
    // Cuts between two frames, exactly on frame 150, and at beat 5.5 all split the 297 frames with
    // none lost or counted twice.
    for (const double cut : {3.0, render_frame_beat(60, 150), 5.5})
        EXPECT_EQ(render_frame_count(0, cut, 60) + render_frame_count(cut, 8, 60), 297) << cut;
    EXPECT_EQ(render_first_frame(render_frame_beat(60, 150), 60), 150);
    // One second of beats gives 60 frames at 60 per second.
    EXPECT_EQ(render_frame_count(3.0, 3.0 + kBeatsPerSecond, 60), 60);
    // Empty and reversed ranges give no frames rather than a negative count.
    EXPECT_EQ(render_frame_count(8, 8, 60), 0);
    EXPECT_EQ(render_frame_count(8, 4, 60), 0);
    EXPECT_EQ(render_frame_count(0, 308, 60), 11431);
}

TEST(Render, MuxesTheMusicFromTheSameStart) {
    ScratchFolder scratch;
    // Silence until 2.5 s, then a loud tone: a render from 2 s must be
    // silent for half a second, then sound.
    make_test_track();

    constexpr int kWidth = 32, kHeight = 24;
    // Two seconds of track time expressed in beats, the unit a render range takes.
    const double from = 2.0 * kBeatsPerSecond;
    const RenderEncoding encoding = render_encoding("render.mp4", kWidth, kHeight, 30, from, from + 1.5 * kBeatsPerSecond);
    // 1.5 s at 30 frames per second gives 45 frames.
    ASSERT_EQ(encoding.frame_count, 45);
    ASSERT_FALSE(encoding.audio_file.empty());
    const auto encoder = start_render_encoder(encoding);
    for (int i = 0; i < encoding.frame_count; ++i) {
        const Frame frame = pattern_frame(i, int(encoding.frame_count), kWidth, kHeight);
        ASSERT_TRUE(encoder->write(frame.data(), frame.size()));
    }
    ASSERT_EQ(encoder->close(), 0) << read_file("render.mp4.log");

    const auto streams = run_command("ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 render.mp4");
    EXPECT_EQ(streams.output, "h264,video\naac,audio\n");
    const auto video = probe_video("render.mp4");
    EXPECT_EQ(video.at("nb_read_frames"), "45");
    EXPECT_EQ(video.at("r_frame_rate"), "30/1");
    const double duration = std::stod(probe("render.mp4", "-show_entries format=duration").at("duration"));
    EXPECT_NEAR(duration, 1.5, 0.05);
    const auto video_timing = probe("render.mp4", "-select_streams v:0 -show_entries stream=start_time,duration");
    EXPECT_EQ(video_timing.at("start_time"), "0.000000");  // not delayed behind the sound by B-frames
    EXPECT_NEAR(std::stod(video_timing.at("duration")), 1.5, 0.001);
    const auto audio_timing = probe("render.mp4", "-select_streams a:0 -show_entries stream=start_time,duration");
    // Sound may start up to 0.03 s late, since the existing comment allows one frame of encoder
    // priming.
    EXPECT_NEAR(std::stod(audio_timing.at("start_time")), 0.0, 0.03);  // at most one frame of encoder priming
    EXPECT_NEAR(std::stod(audio_timing.at("duration")), 1.5, 0.05);
    // The sound ends within one video frame, 1/30 s, of the video's end.
    EXPECT_NEAR(stream_end("render.mp4", "a:0"), 1.5, 1.0 / 30);

    const auto frames = decode_frames("render.mp4", kWidth, kHeight);
    ASSERT_EQ(frames.size(), 45u);
    // The first decoded frame must match the flipped pattern within 6.0.
    EXPECT_LT(mean_difference(frames.front(), flipped(pattern_frame(0, 45, kWidth, kHeight), kWidth, kHeight)), 6.0);

    // The tone starts half a second in, as it does 2.5 s into the track.
    ASSERT_EQ(run_command("ffmpeg -v error -i render.mp4 -vn -f s16le -ac 1 -ar 44100 -y sound.raw").exit_code, 0);
    const std::string sound = read_file("sound.raw");
    // 1.3 s of mono 16-bit samples is 44100*2*13/10 bytes, enough for both windows below.
    ASSERT_GE(sound.size(), std::size_t(44100 * 2 * 13 / 10));
    const auto loudness = [&sound](double from_seconds, double to_seconds) {
        double sum = 0;
        int samples = 0;
        for (auto at = std::size_t(from_seconds * 44100) * 2; at < std::size_t(to_seconds * 44100) * 2; at += 2) {
            // The two bytes are joined low byte first, as s16le stores them, then read as signed.
            const auto value = static_cast<std::int16_t>(std::uint8_t(sound[at]) | (std::uint8_t(sound[at + 1]) << 8));
            sum += double(value) * value;
            ++samples;
        }
        // RMS over full scale: a sine of amplitude 0.5 gives about 0.354, above 0.2, and silence
        // gives near 0.
        return std::sqrt(sum / samples) / 32768.0;
    };
    // Both windows keep clear of the tone's start at 0.5 s, so the onset does not count toward
    // either.
    EXPECT_LT(loudness(0.05, 0.48), 0.01);
    EXPECT_GT(loudness(0.52, 1.2), 0.2);
}

// A lossless render gives back every pixel, at an odd size too, as H.264
// that ffprobe reads, with the music.
TEST(Render, LosslessKeepsEveryPixel) {
    ScratchFolder scratch;
    make_test_track();
    constexpr int kWidth = 33, kHeight = 17, kFrames = 12;
    RenderEncoding encoding = render_encoding("master.mkv", kWidth, kHeight, 24, 0, 1);
    encoding.lossless = true;
    const auto encoder = start_render_encoder(encoding);
    std::vector<Frame> sent;
    for (int i = 0; i < kFrames; ++i) {
        Frame frame = pattern_frame(i, kFrames, kWidth, kHeight);
        // XOR noise in the red channel makes neighbouring pixels differ, so only a truly lossless
        // encode gives them all back.
        for (std::size_t k = 0; k < frame.size(); k += 4) frame[k] = static_cast<std::uint8_t>(frame[k] ^ (k * 7 + i));
        ASSERT_TRUE(encoder->write(frame.data(), frame.size()));
        // The encoder flips the rows, so the expected frames are flipped copies of what was sent.
        sent.push_back(flipped(frame, kWidth, kHeight));
    }
    ASSERT_EQ(encoder->close(), 0) << read_file("master.mkv.log");
    const auto streams = run_command("ffprobe -v error -show_entries stream=codec_name,profile -of csv=p=0 master.mkv");
    // Lossless output uses the High 4:4:4 Predictive profile, beside AAC-LC sound.
    EXPECT_EQ(streams.output, "h264,High 4:4:4 Predictive\naac,LC\n");
    const auto frames = decode_frames("master.mkv", kWidth, kHeight);
    ASSERT_EQ(frames.size(), sent.size());
    // Every colour byte must come back exact, a mean difference of zero.
    for (int i = 0; i < kFrames; ++i) EXPECT_EQ(mean_difference(frames[i], sent[i]), 0.0) << "frame " << i;
}

// A render that stops early ends its sound with the last frame delivered.
// At 240 frames per second, with frames too large for the encoder to probe
// more than one, its start-up wait for sound must not stall it either.
TEST(Render, SoundEndsWithTheLastFrameDelivered) {
    ScratchFolder scratch;
    make_test_track();
    constexpr int kWidth = 1280, kHeight = 1024, kFrames = 30;
    const RenderEncoding encoding = render_encoding("early.mp4", kWidth, kHeight, 240, 0, 8);
    // The range holds more than four times the 30 frames sent, so the render stops well before its
    // planned end.
    ASSERT_GT(encoding.frame_count, 4 * kFrames);
    const auto encoder = start_render_encoder(encoding);
    for (int i = 0; i < kFrames; ++i) {
        const Frame frame = pattern_frame(i, kFrames, kWidth, kHeight);
        ASSERT_TRUE(encoder->write(frame.data(), frame.size()));
    }
    ASSERT_EQ(encoder->close(), 0) << read_file("early.mp4.log");
    EXPECT_EQ(probe_video("early.mp4").at("nb_read_frames"), std::to_string(kFrames));
    // The video ends at the last delivered frame, 30/240 = 0.125 s, not at the planned end.
    EXPECT_NEAR(stream_end("early.mp4", "v:0"), kFrames / 240.0, 1e-6);
    // The sound ends within one frame, 1/240 s, of the video's end.
    EXPECT_NEAR(stream_end("early.mp4", "a:0"), kFrames / 240.0, 1.0 / 240);
    EXPECT_GE(count_of(read_file("early.mp4"), "moof"), 1u);  // fragmented like a capture
}
