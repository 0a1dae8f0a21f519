#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "engine/hud.h"
#include "support/files.h"
#include "support/picture_files.h"
#include "support/process.h"
#include "support/scene.h"

namespace {

std::string headless(const std::string& arguments) {
    return "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + velmora_executable() + " " + arguments;
}

std::string probe(const std::string& file, const std::string& entries, const std::string& stream = "v:0") {
    return run_command("ffprobe -v error -count_frames -select_streams " + stream + " -show_entries " + entries +
                       " -of csv=p=0 " + file)
        .output;
}

// Where a stream of the file ends: its start plus its duration.
double stream_end(const std::string& file, const std::string& stream) {
    const std::string timing = run_command("ffprobe -v error -select_streams " + stream +
                                           " -show_entries stream=start_time,duration -of csv=p=0 " + file)
                                   .output;
    const auto comma = timing.find(',');
    return comma == std::string::npos ? -1.0 : std::stod(timing) + std::stod(timing.substr(comma + 1));
}

class DemoProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_test_scene("demo.direction");
        const auto track = run_command("ffmpeg -v error -y -f lavfi -i sine=frequency=220:duration=20 "
                                       "-ac 2 -ar 44100 -c:a libmp3lame -b:a 128k assets/track.mp3");
        ASSERT_EQ(track.exit_code, 0) << track.output;
        std::filesystem::remove_all("videos");
    }
};

}  // namespace

TEST_F(DemoProgramTest, HeadlessFramesRunTheWholeGraphCleanly) {
    const auto run = run_command(headless("--resolution 64x48 --windowed --frames 20"));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Song succesfully rendered!"), std::string::npos);
}

TEST_F(DemoProgramTest, OfflineRenderWritesEveryFrameWithTheMusic) {
    const auto run = run_command(headless("--render out.mp4 --resolution 64x48 --from 0 --to 8"));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("render: wrote 297 frames"), std::string::npos) << run.output;
    EXPECT_EQ(probe("out.mp4", "stream=width,height,r_frame_rate,nb_read_frames"), "64,48,60/1,297\n");
    EXPECT_EQ(probe("out.mp4", "stream=codec_type", "a:0"), "audio\n");
    // Not one flat colour: the first frame shows the scene's layers.
    const auto decoded = run_command("ffmpeg -v error -y -i out.mp4 -vframes 1 -f rawvideo -pix_fmt rgb24 first.raw");
    ASSERT_EQ(decoded.exit_code, 0);
    const std::string pixels = read_file("first.raw");
    ASSERT_EQ(pixels.size(), 64u * 48u * 3u);
    EXPECT_NE(pixels.find_first_not_of(pixels.substr(0, 3)), std::string::npos);
    int distinct = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 3) distinct += pixels.compare(i, 3, pixels, 0, 3) != 0;
    EXPECT_GT(distinct, 64 * 48 / 10);

    // --frames stops the render early; the sound stops with it.
    const auto limited = run_command(headless("--render limited.mp4 --resolution 64x48 --from 0 --to 8 --frames 30"));
    ASSERT_EQ(limited.exit_code, 0) << limited.output;
    EXPECT_EQ(probe("limited.mp4", "stream=nb_read_frames"), "30\n");
    EXPECT_NEAR(stream_end("limited.mp4", "a:0"), 0.5, 1.0 / 60);
}

// At one frame a second the last picture still lasts its frame: the file
// holds every frame the render counts. Music that ends inside the range is
// said once, before the frames.
TEST_F(DemoProgramTest, SlowRenderHoldsEveryFrameItCountsOverMusicThatEndsEarly) {
    const auto track = run_command("ffmpeg -v error -y -f lavfi -i sine=frequency=220:duration=3 -ac 2 -ar 44100 "
                                   "-c:a libmp3lame assets/track.mp3");
    ASSERT_EQ(track.exit_code, 0) << track.output;
    const auto run = run_command(headless("--render slow.mp4 --resolution 160x90 --fps 1 --from 0 --to 8"));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("render: wrote 5 frames (5.0 s of video)"), std::string::npos) << run.output;
    EXPECT_EQ(probe("slow.mp4", "stream=nb_read_frames"), "5\n");
    const auto said = run.output.find("render: the music ends at 3.00 s (beat 4.85); 'slow.mp4' is silent from "
                                      "3.00 s on.\n");
    EXPECT_LT(said, run.output.find("render: frame")) << run.output;
}

// A copy of the program with a stand-in ffmpeg beside it, started from
// another folder with no ffmpeg on PATH, hands its frames to that one; with
// none beside it either, the error names every place looked at.
TEST_F(DemoProgramTest, TheEncoderBesideTheProgramIsFoundFromAnotherFolder) {
    namespace fs = std::filesystem;
    fs::remove_all("elsewhere");
    fs::create_directory("elsewhere");
    fs::copy_file(velmora_executable(), "elsewhere/velmora");
    const std::string beside = fs::canonical("elsewhere").string();
    write_file("elsewhere/ffmpeg", "#!/bin/sh\necho \"$@\" >" + fs::absolute("ffmpeg_ran").string() + "\nexit 3\n");
    fs::permissions("elsewhere/ffmpeg", fs::perms::owner_all);
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy PATH=/nonexistent elsewhere/velmora "
                                "--render out.mp4 --resolution 64x36 --fps 10 --from 0 --to 1";
    const auto found = run_command(command);
    EXPECT_NE(read_file("ffmpeg_ran").find("-f rawvideo"), std::string::npos) << found.output;
    // Its failure is one line that says what the file keeps, nothing to contradict it.
    EXPECT_NE(found.output.find("ERROR: Recording 'out.mp4' failed: exited with code 3. "),
              std::string::npos)
        << found.output;
    EXPECT_EQ(found.output.find("ERROR"), found.output.rfind("ERROR")) << found.output;
    fs::remove("elsewhere/ffmpeg");
    const auto missing = run_command(command);
    EXPECT_NE(missing.exit_code, 0);
    EXPECT_NE(missing.output.find("Cannot start the encoder 'ffmpeg': No such file or directory. Looked at "
                                  "'ffmpeg/ffmpeg', '" + beside + "/ffmpeg/ffmpeg' and '" + beside +
                                  "/ffmpeg', then on PATH. Install ffmpeg or place it at one of those."),
              std::string::npos)
        << missing.output;
}

TEST_F(DemoProgramTest, WithoutTheLayerThatGlowsTheDemoRunsClean) {
    // The graph makes the bloom images itself; no layer has to.
    std::string direction = read_file("assets/direction");
    direction.replace(direction.find("vahtimestari assets/gfx/popotit/vahtimestari"), 44,
                      "testbox assets/gfx/testbox");
    write_file("assets/direction", direction);
    const auto run = run_command(headless("--resolution 64x48 --windowed --frames 2"));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
}

// A picture whose header claims 16384x16384 pixels in its 150-odd bytes is
// named and refused from its header: the run's peak memory stays within 64
// MB of the same run with the honest picture (a decoder that believed it
// took a gigabyte before reading a row).
TEST_F(DemoProgramTest, APictureThatClaimsMoreThanItsFileHoldsIsNamedAndCostsNoMemory) {
    const auto peak_of_run = [](std::string& output) {
        const pid_t child = spawn_process(velmora_executable(), {"--resolution", "64x48", "--windowed", "--frames", "2"},
                                          {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, "run.log");
        long peak_kb = 0;
        EXPECT_EQ(wait_for_process(child, 120000, &peak_kb), 0) << read_file("run.log");
        output = read_file("run.log");
        return peak_kb / 1024;
    };
    std::string honest_output, lying_output;
    const long honest = peak_of_run(honest_output);
    const std::string png = read_file("assets/gfx/popotit/vahtimestari.png");
    write_file("assets/gfx/popotit/vahtimestari.png", png_claiming(png, 16384, 16384));
    const long lying = peak_of_run(lying_output);
    EXPECT_NE(lying_output.find("ORVANE (image:250) ERROR: Image 'assets/gfx/popotit/vahtimestari.png' couldn't be "
                                "loaded: its header claims 16384x16384 pixels, more than its " +
                                std::to_string(png.size()) + " bytes can hold\n"),
              std::string::npos)
        << lying_output;
    EXPECT_LE(lying, honest + 64) << "peak memory " << lying << " MB against " << honest << " MB";
}

TEST_F(DemoProgramTest, InterruptedRenderLeavesACompleteFileAndKilledOneAReadableFile) {
    const std::vector<std::string> environment = {"SDL_VIDEODRIVER=offscreen"};
    const pid_t interrupted = spawn_process(velmora_executable(),
                                            {"--render", "interrupted.mp4", "--resolution", "64x48"}, environment,
                                            "interrupted.log");
    ASSERT_GT(interrupted, 0);
    // Let it get well into the frames before SIGTERM.
    for (int i = 0; i < 300 && read_file("interrupted.log").find("render: frame") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(interrupted, SIGTERM);
    const int interrupted_code = wait_for_process(interrupted, 60000);
    EXPECT_EQ(interrupted_code, 143);
    const std::string log = read_file("interrupted.log");
    std::smatch wrote;
    ASSERT_TRUE(std::regex_search(log, wrote,
                                  std::regex("\nrender: interrupted after ([0-9]+) of 11431 frames; "
                                             "'interrupted\\.mp4' holds ([0-9]+\\.[0-9]) s of video and sound\n")))
        << log;
    EXPECT_GT(std::stoi(wrote[1]), 0);
    EXPECT_NEAR(std::stod(wrote[2]), std::stoi(wrote[1]) / 60.0, 0.051);
    EXPECT_EQ(probe("interrupted.mp4", "stream=nb_read_frames"), std::string(wrote[1]) + "\n");
    // The sound ends with the last frame, not where the whole render would have.
    EXPECT_NEAR(stream_end("interrupted.mp4", "a:0"), std::stod(wrote[1]) / 60.0, 1.0 / 60);

    const pid_t killed = spawn_process(velmora_executable(), {"--render", "killed.mp4", "--resolution", "64x48"},
                                       environment, "killed.log");
    ASSERT_GT(killed, 0);
    for (int i = 0; i < 300 && read_file("killed.log").find("render: frame") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill_process(killed);
    // The encoder, in its own process group, sees the pipe close and finishes.
    std::string frames;
    for (int i = 0; i < 100; ++i) {
        frames = probe("killed.mp4", "stream=nb_read_frames");
        if (!frames.empty() && std::atoi(frames.c_str()) > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_GT(std::atoi(frames.c_str()), 0) << read_file("killed.log");
}

// Ctrl-C and SIGTERM end loading at the next step and the demo at its next
// frame, with the signal's exit code. The bound is loose for a shared
// machine; what it took is printed.
TEST_F(DemoProgramTest, SignalsEndLoadingAndTheDemoWithTheirExitCodes) {
    const std::vector<std::string> environment = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    for (const bool loading : {true, false}) {
        const int signal_number = loading ? SIGTERM : SIGINT;
        const std::string log_file = loading ? "loading.log" : "running.log";
        const pid_t demo = spawn_process(velmora_executable(), {"--resolution", "640x360", "--windowed", "--frames",
                                                                "100000"}, environment, log_file);
        ASSERT_GT(demo, 0);
        const std::string wanted = loading ? "Welcome to ORVANE." : "Song succesfully";
        for (int i = 0; i < 3000 && read_file(log_file).find(wanted) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto sent = std::chrono::steady_clock::now();
        kill(demo, signal_number);
        const int exit_code = wait_for_process(demo, 20000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        if (exit_code < 0) kill_process(demo);
        const std::string log = read_file(log_file);
        EXPECT_EQ(exit_code, 128 + signal_number) << log;
        // Ended while loading, the demo never started its music.
        EXPECT_EQ(log.find("Song succesfully") == std::string::npos, loading) << log;
        EXPECT_LT(seconds, 10.0);
        std::printf("%s: signal to exit %.3f s\n", loading ? "loading" : "demo", seconds);
    }
}

// Burned in by --hud, the overlay changes its own region of the frames;
// elsewhere only the encoder's noise differs (its 16-pixel blocks along the
// edge aside), far below what the overlay's text changes.
TEST_F(DemoProgramTest, RenderWithHudDiffersFromOneWithoutInTheOverlayOnly) {
    constexpr int kWidth = 480, kHeight = 180, kBlock = 16, kFrames = 10;  // one beat at 15 frames a second
    std::string frames[2];
    for (int hud = 0; hud < 2; ++hud) {
        const std::string video = hud ? "hud.mp4" : "plain.mp4";
        const auto run = run_command(headless("--render " + video + (hud ? " --hud" : "") +
                                              " --from 8.5 --to 9.5 --resolution 480x180 --fps 15"));
        ASSERT_EQ(run.exit_code, 0) << run.output;
        const auto decode =
            run_command("ffmpeg -v error -y -i " + video + " -f rawvideo -pix_fmt rgb24 " + video + ".raw");
        ASSERT_EQ(decode.exit_code, 0) << decode.output;
        frames[hud] = read_file(video + ".raw");
        ASSERT_EQ(frames[hud].size(), std::size_t{kFrames} * kWidth * kHeight * 3);
    }
    int bounds[4];
    hud_bounds(kWidth, kHeight, bounds);
    const int right = bounds[0] + bounds[2], bottom_row = kHeight - bounds[1];  // rows counted from the top
    int outside_max = 0;
    long inside_changed = 0, outside_sum = 0, outside_count = 0;
    for (std::size_t i = 0; i < frames[0].size(); i += 3) {
        const int pixel = static_cast<int>(i / 3 % (kWidth * kHeight));
        const int x = pixel % kWidth, row = pixel / kWidth;
        int difference = 0;
        for (std::size_t c = i; c < i + 3; ++c)
            difference = std::max(difference, std::abs(static_cast<unsigned char>(frames[0][c]) -
                                                       static_cast<unsigned char>(frames[1][c])));
        if (x < right && row < bottom_row) {
            inside_changed += difference > 48;
        } else if (x >= right + kBlock || row >= bottom_row + kBlock) {
            outside_max = std::max(outside_max, difference);
            outside_sum += difference;
            ++outside_count;
        }
    }
    EXPECT_GT(inside_changed, kFrames * 500);  // four lines of text a frame
    EXPECT_LE(outside_max, 16);
    EXPECT_LT(static_cast<double>(outside_sum) / static_cast<double>(outside_count), 1.5);
}

TEST_F(DemoProgramTest, SavedShaderReloadsWhileTheDemoRunsUnlessWatchingIsOff) {
    const std::string reloaded = "ORVANE: Reloading 'assets/shaders/kori.glsl'.";
    auto waited = std::chrono::milliseconds(0);
    for (const bool watching : {true, false}) {
        std::vector<std::string> arguments = {"--resolution", "96x54", "--windowed", "--frames", "100000"};
        if (!watching) arguments.push_back("--no-watch");
        const std::string log_file = watching ? "watching.log" : "not_watching.log";
        const pid_t demo = spawn_process(velmora_executable(), arguments,
                                         {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, log_file);
        ASSERT_GT(demo, 0);
        // The frame loop has begun once the music is there.
        for (int i = 0; i < 500 && read_file(log_file).find("Song succesfully") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        write_file("assets/shaders/kori.glsl", read_file("assets/shaders/kori.glsl") + "// saved\n");
        // Without watching, wait twice as long as the reload took with it.
        const auto saved = std::chrono::steady_clock::now();
        while (watching ? read_file(log_file).find(reloaded) == std::string::npos
                        : std::chrono::steady_clock::now() - saved < 2 * waited + std::chrono::milliseconds(500)) {
            if (std::chrono::steady_clock::now() - saved > std::chrono::seconds(30)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - saved);
        kill(demo, SIGINT);
        EXPECT_NE(wait_for_process(demo, 30000), -1);
        const std::string log = read_file(log_file);
        EXPECT_EQ(log.find(reloaded) != std::string::npos, watching) << log;
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    }
}
