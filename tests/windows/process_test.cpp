// The Windows encoder process, files and termination requests under Wine:
// frames and sound through the real pipes into a real ffmpeg (the Linux
// one, reached through encoder_relay as ffmpeg\ffmpeg.exe), a missing
// program, a reader that is gone, arguments as the child reads them, UTF-8
// names, and Ctrl-Break through the console handler. The test program is
// its own child for the cases that need a Windows one (--child-...).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/asset_path.h"
#include "engine/capture.h"
#include "engine/encoder_process.h"
#include "platform/platform.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace {

std::string self() { return platform::executable_folder() + "\\process_test.exe"; }

// Waits up to 20 s for text to show in the file.
bool file_shows(const std::string& file, const std::string& text) {
    for (int i = 0; i < 2000; ++i, ::Sleep(10))
        if (read_file(file).find(text) != std::string::npos) return true;
    return false;
}

TEST(WindowsProcess, FramesAndSoundReachARealEncoder) {
    ASSERT_TRUE(platform::make_folder("ffmpeg"));
    ASSERT_TRUE(::CopyFileA(VELMORA_ENCODER_RELAY, "ffmpeg\\ffmpeg.exe", FALSE));
    constexpr int kWidth = 96, kHeight = 54, kFrames = 120;  // 2.4 MiB: more than the pipe holds
    EncoderSound sound{48000, 2, 60, {}};
    for (int i = 0; i < 2 * 96000; ++i) sound.samples.push_back(static_cast<std::int16_t>(i * 7));
    const std::vector<std::string> arguments = {
        "ffmpeg", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", "96x54", "-r", "60", "-i", "-",
        "-f", "s16le", "-ar", "48000", "-ac", "2", "-i", kEncoderSoundInput,
        "-map", "1:a", "-f", "s16le", "-y", "sound.out", "-map", "0:v", "-f", "rawvideo", "-y", "frames.out"};
    std::string sent;
    {
        EncoderProcess encoder(arguments, "encoder.log", sound);
        ASSERT_TRUE(encoder.running());
        std::vector<unsigned char> frame(kWidth * kHeight * 4);
        for (int f = 0; f < kFrames; ++f) {
            for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 3 + f);
            ASSERT_TRUE(encoder.write(frame.data(), frame.size()));
            sent.append(frame.begin(), frame.end());
        }
        EXPECT_EQ(encoder.close(), 0) << read_file("encoder.log");
    }
    EXPECT_TRUE(read_file("frames.out") == sent) << read_file("frames.out").size() << " bytes of " << sent.size();
    // 120 frames at 60 per second carry two seconds of sound.
    EXPECT_TRUE(read_file("sound.out") ==
                std::string(reinterpret_cast<const char*>(sound.samples.data()), sound.samples.size() * 2));
}

TEST(WindowsProcess, MissingProgramAndUnwritableLog) {
    platform::ProcessStart report;
    EXPECT_EQ(platform::start_process({"velmora-no-such-encoder", "-i", "-"}, "missing.log", true, report), nullptr);
    EXPECT_TRUE(report.program_missing);
    EXPECT_FALSE(report.why.empty());
    EXPECT_FALSE(platform::path_exists("missing.log"));

    platform::Process* child =
        platform::start_process({self(), "--child-exit"}, "no-such-folder\\x.log", false, report);
    ASSERT_NE(child, nullptr) << report.why;
    EXPECT_FALSE(report.log_file_error.empty());
    EXPECT_EQ(platform::finish_process(child).exit_code, 3);
}

TEST(WindowsProcess, AReaderThatIsGoneGivesMinusOne) {
    platform::ProcessStart report;
    platform::Process* child = platform::start_process({self(), "--child-exit"}, "gone.log", true, report);
    ASSERT_NE(child, nullptr) << report.why;
    EXPECT_GT(platform::process_id(child), 0);
    const std::vector<char> block(1 << 16);
    std::string error;
    long frames = 0, sound = 0;
    for (int i = 0; i < 100000 && frames >= 0; ++i) {
        frames = platform::write_pipe(child, platform::Pipe::frames, block.data(), block.size(), error);
        if (frames == 0) platform::wait_for_pipes(child, true, false);
    }
    EXPECT_EQ(frames, -1);
    EXPECT_FALSE(error.empty());
    // The sound pipe it never opened fails too, once it has ended.
    for (int i = 0; i < 100000 && sound >= 0; ++i) {
        sound = platform::write_pipe(child, platform::Pipe::sound, block.data(), block.size(), error);
        if (sound == 0) platform::wait_for_pipes(child, false, true);
    }
    EXPECT_EQ(sound, -1);
    const platform::ProcessEnd end = platform::finish_process(child);
    EXPECT_TRUE(end.waited);
    EXPECT_EQ(end.exit_code, 3);
}

TEST(WindowsProcess, ArgumentsArriveAsGiven) {
    const std::vector<std::string> words = {"two words", "quote\"inside", "trailing\\", "a\\\\b\\\"c", "",
                                            "liukuhihna_päädyt", "J\u00fcrgen \u00d6berg \u52d5\u753b", "tab\there"};
    std::vector<std::string> arguments = {self(), "--child-echo"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    platform::ProcessStart report;
    platform::Process* child = platform::start_process(arguments, "echo.log", false, report);
    ASSERT_NE(child, nullptr) << report.why;
    EXPECT_EQ(platform::finish_process(child).exit_code, 0);
    std::string expected;
    for (const std::string& word : words) expected += "[" + word + "]\n";
    EXPECT_EQ(read_file("echo.log"), expected);
}

TEST(WindowsFiles, Utf8NamesAndFolders) {
    const std::string folder = "kansio_päädyt";
    EXPECT_TRUE(platform::make_folder(folder));
    EXPECT_TRUE(platform::make_folder(folder));  // there already
    EXPECT_TRUE(platform::path_exists(folder));
    EXPECT_TRUE(platform::folder_writable(folder));
    EXPECT_FALSE(platform::folder_writable("no-such-folder"));
    EXPECT_FALSE(platform::make_folder("no-such-folder\\inner"));
    EXPECT_TRUE(platform::path_exists(self()));
    ::SetEnvironmentVariableW(L"VELMORA_TEST_VALUE", L"p\u00e4\u00e4dyt");
    EXPECT_EQ(platform::environment("VELMORA_TEST_VALUE"), "päädyt");
    EXPECT_EQ(platform::environment("VELMORA_TEST_UNSET"), "");
    // Found from a working directory without assets: through the build tree
    // the executable lies in.
    const std::string shader = asset_path("assets/shaders/liukuhihna_päädyt.glsl");
    EXPECT_NE(shader, "assets/shaders/liukuhihna_päädyt.glsl");
    EXPECT_TRUE(platform::path_exists(shader)) << shader;
}

TEST(WindowsFiles, CaptureNamesUseBackslashes) {
    ASSERT_TRUE(make_capture_directory());
    ::DeleteFileA("videos\\0001.mp4");
    EXPECT_EQ(next_capture_file_name(), "videos\\0001.mp4");
    write_file("videos\\0001.mp4", "");
    EXPECT_EQ(next_capture_file_name(), "videos\\0002.mp4");
}

// A working directory nobody can write (Linux's /proc: not even root, as
// the tests run) records under the user's Videos folder, saying so.
TEST(WindowsFiles, AnUnwritableWorkingDirectoryRecordsUnderTheUsersVideos) {
    const std::string expected = platform::environment("USERPROFILE") + "\\Videos\\Velmora";
    wchar_t before[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(::SetCurrentDirectoryW(L"Z:\\proc"));
    LogCapture log;
    const bool made = make_capture_directory();
    const std::string name = next_capture_file_name();
    ::SetCurrentDirectoryW(before);
    EXPECT_TRUE(made);
    EXPECT_TRUE(log.has_line("ORVANE (capture) WARNING: Cannot write 'videos' in the working directory: "
                             "recordings go to '" + expected + "'."))
        << log.text();
    EXPECT_EQ(name, expected + "\\0001.mp4");
    EXPECT_TRUE(platform::path_exists(expected));
}

// Wine turns a SIGINT to its process into CTRL_C_EVENT for the console
// handlers, as a Ctrl-C in a terminal does (GenerateConsoleCtrlEvent fails
// there: ERROR_INVALID_ACCESS). The child says its Linux process id.
void interrupt(const std::string& unix_pid) {
    std::wstring command = L"kill -INT " + std::wstring(unix_pid.begin(), unix_pid.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};  // Wine gives no handle for a Linux program
    ASSERT_TRUE(::CreateProcessW(L"Z:\\bin\\kill", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &info));
}

TEST(WindowsTermination, FirstCtrlCSetsTheFlagTheSecondEnds) {
    platform::ProcessStart report;
    platform::Process* child = platform::start_process({self(), "--child-ctrl"}, "ctrl.log", false, report);
    ASSERT_NE(child, nullptr) << report.why;
    ASSERT_TRUE(file_shows("ctrl.log", "\n"));
    const std::string ready = read_file("ctrl.log");
    ASSERT_EQ(ready.rfind("ready ", 0), 0u) << ready;
    const std::string unix_pid = ready.substr(6, ready.size() - 7);
    // Only ever this test's own child.
    ASSERT_NE(read_file("Z:\\proc\\" + unix_pid + "\\cmdline").find("process_test.exe"), std::string::npos);
    interrupt(unix_pid);
    EXPECT_TRUE(file_shows("ctrl.log", "signal 2\n")) << read_file("ctrl.log");
    interrupt(unix_pid);
    // Ended by the system's handler (Wine exits with 0 there, Windows with
    // STATUS_CONTROL_C_EXIT) before the child's 20 s wait was over.
    EXPECT_TRUE(platform::finish_process(child).waited);
    EXPECT_EQ(read_file("ctrl.log"), ready + "signal 2\n");
}

// The child's parts: exits at once with 3; prints its arguments as the
// program reads them (platform::command_line_arguments); waits for a
// termination request.
int child(const std::string& mode, int argc, char** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    if (mode == "--child-exit") return 3;
    if (mode == "--child-echo") {
        const std::vector<std::string> arguments = platform::command_line_arguments(argc, argv);
        for (std::size_t i = 2; i < arguments.size(); ++i) std::printf("[%s]\n", arguments[i].c_str());
        return 0;
    }
    platform::install_termination_handlers();
    // This Windows process's Linux id under Wine: Wine passes a system call
    // made here straight to Linux (getpid is 39), while a file such as
    // /proc/self is opened by the wineserver and would name that.
    long unix_pid = 0;
    asm volatile("syscall" : "=a"(unix_pid) : "a"(39L) : "rcx", "r11", "memory");
    std::printf("ready %ld\n", unix_pid);
    std::fflush(stdout);
    for (int i = 0; i < 2000 && !platform::termination_requested(); ++i) ::Sleep(10);
    std::printf("signal %d\n", platform::termination_signal());
    std::fflush(stdout);
    ::Sleep(20000);  // the second one ends the process before this does
    std::printf("survived\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strncmp(argv[1], "--child-", 8) == 0) return child(argv[1], argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
