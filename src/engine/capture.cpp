// Capture file names, the "videos" directory and the encoder command lines.
// Names are checked for existence, not readability: a file we cannot read
// is still taken, and the encoder's overwrite option must never reach it.
#include "engine/capture.h"

#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "base/utf8_path.h"
#include "engine/video_folder.h"

namespace {

constexpr LogSite kCapture{"capture", 0};

// Fragments start at each keyframe and every completed one is playable on
// its own; packets are flushed as written. The moov box waits for the first
// fragment so it can carry the edit list that starts B-frame video at time
// 0 (without it the picture would lag the sound by two frames).
const std::vector<std::string> kFragmentedOutput = {
    "-movflags", "+frag_keyframe+empty_moov+delay_moov+default_base_moof", "-flush_packets", "1"};

// 9999 becomes 0000; otherwise the rightmost digit that is not '9' goes up.
void increment(char (&digits)[5]) {
    for (int i = 3; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
}

// Any directory entry counts, even a dangling link.
bool name_taken(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(utf8_path(name), error));
}

// "videos/0001.mp4" on Linux, "videos\0001.mp4" on Windows.
std::string file_in(const std::string& folder, const std::string& name) {
    return utf8_string(utf8_path(folder) / utf8_path(name));
}

std::string size_text(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

}  // namespace

std::string next_capture_file_name() {
    const std::string folder = capture_directory();
    char counter[5] = "0000";
    for (int tried = 0; tried < 10000; ++tried) {
        increment(counter);
        std::string name = file_in(folder, std::string(counter) + ".mp4");
        if (!name_taken(name)) return name;
    }
    log_error(kCapture,
              "No free capture file name: " + file_in(folder, "0000.mp4") + " to " + file_in(folder, "9999.mp4") +
                  " all exist.");
    return {};
}

bool make_capture_directory() {
    const std::string folder = capture_directory();
    if (folder != "videos")
        log_warning(kCapture, "Cannot write 'videos' in the working directory: recordings go to '" + folder + "'.");
    std::error_code error;
    std::filesystem::create_directories(utf8_path(folder), error);
    std::error_code ignored;  // error keeps why making it failed
    if (std::filesystem::is_directory(utf8_path(folder), ignored)) return true;
    log_error(kCapture, "Cannot make the directory '" + folder + "': " +
                            (error ? error.message() : "a file of that name is in the way") + ".");
    return false;
}

std::string encoder_program() {
    std::error_code error;
    return std::filesystem::exists("ffmpeg/ffmpeg", error) ? "ffmpeg/ffmpeg" : "ffmpeg";
}

std::vector<std::string> capture_encoder_arguments(int width, int height, const std::string& file_name) {
    std::vector<std::string> arguments = {
        encoder_program(), "-r", "60", "-f", "rawvideo", "-pix_fmt", "rgba", "-s", size_text(width, height),
        "-i", "-", "-cpu-used", "10", "-preset", "fast", "-y", "-crf", "16", "-b:v", "2M", "-vf", "vflip",
        "-r", "60", "-g", "60"};
    append(arguments, kFragmentedOutput);
    arguments.push_back(file_name);
    return arguments;
}

std::vector<std::string> fragmented_mp4_options() { return kFragmentedOutput; }

std::unique_ptr<EncoderProcess> start_capture_encoder(int width, int height) {
    if (!make_capture_directory()) return nullptr;
    const std::string name = next_capture_file_name();
    if (name.empty()) return nullptr;
    auto encoder = std::make_unique<EncoderProcess>(capture_encoder_arguments(width, height, name), name + ".log");
    if (!encoder->running()) return nullptr;
    log_line("ORVANE: Capturing to '" + name + "'.");
    return encoder;
}
