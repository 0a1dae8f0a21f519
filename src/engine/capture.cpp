// Capture file names, the "videos" directory and the encoder command lines.
// Names are checked for existence, not readability: a file we cannot read
// is still taken, and the encoder's overwrite option must never reach it.
#include "engine/capture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "base/utf8_path.h"
#include "engine/encoder_search.h"
#include "engine/video_folder.h"

namespace {

// A fragment is cut at each keyframe and after at most half a second of
// video, and every completed one is playable on its own; packets are flushed
// as written, so a killed encoder loses at most the last half second. The
// moov box waits for the first fragment so it can carry the edit list that
// starts the video at time 0.
const std::vector<std::string> kFragmentedOutput = {
    "-frag_duration", "500000", "-movflags", "+frag_keyframe+empty_moov+delay_moov+default_base_moof",
    "-flush_packets", "1"};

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

// The shortest decimal text that reads back as value ("60", "29.97").
std::string decimal(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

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
    log_error(kCaptureLogSite,
              "No free capture file name: " + file_in(folder, "0000.mp4") + " to " + file_in(folder, "9999.mp4") +
                  " all exist.");
    return {};
}

bool make_capture_directory() {
    const std::string folder = capture_directory();
    if (folder != "videos")
        log_warning(kCaptureLogSite, "Cannot write 'videos' in the working directory: recordings go to '" + folder + "'.");
    std::error_code error;
    std::filesystem::create_directories(utf8_path(folder), error);
    std::error_code ignored;  // error keeps why making it failed
    if (std::filesystem::is_directory(utf8_path(folder), ignored)) return true;
    log_error(kCaptureLogSite, "Cannot make the directory '" + folder + "': " +
                            (error ? error.message() : "a file of that name is in the way") + ".");
    return false;
}

std::vector<std::string> encoder_arguments(const EncoderSettings& settings) {
    const std::string fps = decimal(settings.fps);
    const bool sound = settings.sample_rate > 0;
    const bool even = settings.width % 2 == 0 && settings.height % 2 == 0;
    std::vector<std::string> arguments = {encoder_program(), "-f", "rawvideo", "-pix_fmt", "rgba", "-s",
                                          size_text(settings.width, settings.height), "-r", fps};
    if (sound) {
        // The encoder takes the next frame only once it holds the sound up to
        // the frames it has encoded, a packet at a time: a tenth of a second
        // of frames queued keeps that wait from ever reaching back to us, at
        // any frame rate. Probing the sound would wait for seconds of it.
        const long queued = std::max(8L, std::lround(std::ceil(settings.fps / 10)));
        append(arguments, {"-thread_queue_size", std::to_string(queued), "-i", "-", "-probesize", "32",
                           "-analyzeduration", "0", "-f", "s16le", "-ar", std::to_string(settings.sample_rate), "-ac",
                           std::to_string(settings.channels), "-i", kEncoderSoundInput, "-map", "0:v:0", "-map",
                           "1:a:0"});
    } else {
        append(arguments, {"-i", "-"});
    }
    // No look-ahead, B-frames or frame threads: each frame is encoded as it
    // arrives, so what was handed over reaches the file within a fragment.
    if (settings.lossless && !settings.live) {
        // The RGB encoder takes the pixels as they are: no 4:2:0, any size.
        append(arguments, {"-c:v", "libx264rgb", "-preset", "fast", "-tune", "zerolatency", "-qp", "0",
                           "-pix_fmt", "rgb24"});
    } else {
        append(arguments, {"-c:v", "libx264", "-preset", "fast", "-tune", "zerolatency", "-crf", "16", "-b:v", "2M"});
        // 4:2:0 plays everywhere but needs even sizes: a live recording gets
        // one black row or column on an odd side; a render leaves the format
        // to the encoder then.
        if (even || settings.live) append(arguments, {"-pix_fmt", "yuv420p"});
    }
    const std::string filters = even || !settings.live ? "vflip" : "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2";
    const long keyframe_interval = std::max(1L, std::lround(settings.fps / 2));
    append(arguments, {"-vf", filters, "-r", fps, "-g", std::to_string(keyframe_interval)});
    // No length limit: the sound comes with the frames and ends with them.
    if (sound) append(arguments, {"-c:a", "aac", "-b:a", "192k"});
    arguments.push_back("-y");
    append(arguments, kFragmentedOutput);
    arguments.push_back(settings.file);
    return arguments;
}

std::vector<std::string> capture_encoder_arguments(int width, int height, const std::string& file_name,
                                                   const EncoderSound& sound) {
    EncoderSettings settings;
    settings.width = width;
    settings.height = height;
    if (sound.present()) {
        settings.sample_rate = sound.sample_rate;
        settings.channels = sound.channels;
    }
    settings.fps = kLiveCaptureFps;
    settings.live = true;
    settings.file = file_name;
    return encoder_arguments(settings);
}

std::unique_ptr<EncoderProcess> start_capture_encoder(int width, int height, EncoderSound sound) {
    if (!make_capture_directory()) return nullptr;
    const std::string name = next_capture_file_name();
    if (name.empty()) return nullptr;
    auto encoder =
        std::make_unique<EncoderProcess>(capture_encoder_arguments(width, height, name, sound), name + ".log", sound);
    if (!encoder->running()) return nullptr;
    log_line("ORVANE: Capturing to '" + name + "'.");
    return encoder;
}
