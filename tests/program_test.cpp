/*
 * Runs the built executable as a child process through run_command and checks its exit code and
 * its output, which includes standard error. offscreen prefixes SDL environment settings so a run
 * needs no display or sound card. The cases cover a clean headless run, usage and size refusals
 * with exit code 2, and render mistakes reported in one line before anything loads. They also
 * cover audio and video startup failures, help and version output, and a missing OpenGL 4.5
 * context.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/process.h"

namespace {

// Assignments ahead of the command apply to that run only; the offscreen video and dummy audio
// drivers let it start without display or sound hardware.
std::string offscreen(const std::string& arguments) {
    return "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + velmora_executable() + " " + arguments;
}

}  // namespace

TEST(Program, HeadlessRunPrintsTheBannerAndExitsCleanly) {
    const auto run = run_command(offscreen("--resolution 64x64 --windowed --frames 3"));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_NE(run.output.find("Welcome to ORVANE.\n\ngl  4.5"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
}

TEST(Program, BadResolutionGivesUsageAndExitCodeTwo) {
    // Zero width, no height, letters and a negative width each end as a usage error before the
    // banner.
    for (const char* resolution : {"0x64", "64", "axb", "-3x4"}) {
        const auto run = run_command(offscreen(std::string("--resolution ") + resolution + " --frames 1"));
        EXPECT_EQ(run.exit_code, 2) << resolution;
        EXPECT_NE(run.output.find("usage: velmora"), std::string::npos);
        EXPECT_EQ(run.output.find("Welcome to ORVANE."), std::string::npos);
    }
}

TEST(Program, SizesBeyondWhatTheGpuRendersAreRefusedBeforeTheDemo) {
    for (const char* arguments : {"--resolution 99999x720 --windowed", "--resolution 99999999999x720 --frames 1",
                                  "--render refused.mp4 --resolution 720x99999999999"}) {
        // env is needed after timeout because the shell only treats assignments at the start of a
        // command as environment settings; timeout ends a run still going after 60 seconds.
        const auto run = run_command("timeout 60 env " + offscreen(arguments));
        EXPECT_EQ(run.exit_code, 2) << arguments;
        EXPECT_NE(run.output.find("velmora: Too large: at most "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Welcome to ORVANE."), std::string::npos) << run.output;
    }
}

TEST(Program, RenderMistakesEndInOneLineBeforeAnythingLoads) {
    struct Case {
        const char* arguments;
        const char* named;
    };
    std::filesystem::create_directory("taken.mp4");
    // Each case names text the one-line message must contain; the last three only require 308
    // somewhere in it.
    for (const Case& mistake : {Case{"--render /nonexistent/dir/x.mp4", "'/nonexistent/dir'"},
                                Case{"--render /proc/x.mp4", "the folder '/proc' is not writable"},
                                Case{"--render taken.mp4", "'taken.mp4' is a folder"},
                                Case{"--render refused.webm", ".mp4, .mkv or .mov"},
                                Case{"--render refused.mp4 --from 400", "308"},
                                Case{"--render refused.mp4 --from 300 --to 309", "308"},
                                Case{"--resolution 64x64 --windowed --from 400", "308"}}) {
        const auto run = run_command("timeout 60 env " + offscreen(mistake.arguments));
        EXPECT_EQ(run.exit_code, 2) << mistake.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(mistake.named), std::string::npos) << run.output;
        // Exactly one newline: the message alone, with no banner or library output before it.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
    // No file whose name starts with 'refused' may be left, so refused renders create no output
    // file.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_NE(entry.path().filename().string().rfind("refused", 0), 0u) << "left behind: " << entry.path();
}

TEST(Program, NoSoundCardIsSaidOnceInOurOwnWords) {
    // No sound server to find: SDL falls back to ALSA, which finds no card here.
    const auto run = run_command("PULSE_SERVER=unix:/nonexistent SDL_VIDEODRIVER=offscreen " + velmora_executable() +
                                 " --resolution 64x64 --windowed --frames 2");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // When a sound device did open, the no-sound message never appears and there is nothing to
    // check.
    if (run.output.find("music: no sound") == std::string::npos) GTEST_SKIP() << "a sound device opened here";
    EXPECT_EQ(run.output.find("ALSA lib"), std::string::npos) << run.output;
}

TEST(Program, MissingVideoDriverFailsWithSdlsReason) {
    const auto run = run_command("SDL_VIDEODRIVER=no_such_driver " + velmora_executable() +
                                 " --resolution 64x64 --windowed --frames 1");
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.output.find("ORVANE: couldn't start the video system: "), std::string::npos) << run.output;
}

TEST(Program, ADisplayThatDoesNotAnswerEndsTheRunInsteadOfDrawingNowhere) {
    // env -u drops the variables that could reach a working display, and DISPLAY points at one
    // nothing answers. SDL then ends up on its offscreen driver, which the program must notice
    // before exiting with 1.
    const auto run = run_command("timeout 60 env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:65000 "
                                 "SDL_AUDIODRIVER=dummy " + velmora_executable() +
                                 " --resolution 64x48 --windowed --frames 1");
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("ORVANE: couldn't start the video system: no display answered (SDL fell back to its "
                              "offscreen driver)"),
              std::string::npos)
        << run.output;
}

TEST(Program, HelpAndVersion) {
    const auto help = run_command(velmora_executable() + " --help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.output.find("--resolution"), std::string::npos);
    const auto version = run_command(velmora_executable() + " --version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.output.rfind("velmora ", 0), 0u);
}

TEST(Program, NoFourFiveContextShowsTheLoadersBoxAndEnds) {
    // Mesa's version override reports GL 4.3, so creating the 4.5 core context fails and the run
    // exits with 1.
    const auto run = run_command("timeout 60 env MESA_GL_VERSION_OVERRIDE=4.3 " +
                                 offscreen("--resolution 64x64 --windowed --frames 1"));
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_NE(run.output.find("ORVANE: couldn't create an OpenGL 4.5 core context: "), std::string::npos) << run.output;
    // No display here: the box's text goes to standard error.
    EXPECT_NE(run.output.find("OpenGL function missing: Couldn't load OpenGL 4.5, bindless_texture and "
                              "gpu_shader_int64!"),
              std::string::npos)
        << run.output;
}
