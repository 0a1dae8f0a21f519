// Feeding the encoder process: each frame with its share of the sound, and
// the lines that say what went wrong. The process and its pipes are the
// platform's; both pipes take what fits without waiting, so while a frame
// waits for room the sound keeps flowing, which the encoder may need first
// to move on.
#include "engine/encoder_process.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/log.h"
#include "base/utf8_path.h"
#include "engine/encoder_search.h"

namespace {

// The encoder reads raw sound in packets of this many samples, and while it
// starts up it waits for one whole packet before it reads on in the frames.
constexpr long kSoundPacketSamples = 1024;

// Sample frames of sound owed once frames frames are written: their share,
// but at least the first packet, which the encoder reads before it goes past
// the first frame (more than one frame's sound only above ~86 frames per
// second).
long long sound_frames_for(const EncoderSound& sound, long frames) {
    const auto share = std::llround(static_cast<double>(frames) * sound.sample_rate / sound.frames_per_second);
    return std::max<long long>(share, kSoundPacketSamples);
}

// Where the encoder's messages are, for a line that ends with the log; said
// only while the log exists, so no line points at a removed one.
std::string messages_in(const std::string& log_file) {
    std::error_code error;
    return std::filesystem::exists(utf8_path(log_file), error) ? "; its messages are in '" + log_file + "'." : ".";
}

}  // namespace

EncoderProcess::EncoderProcess(const std::vector<std::string>& arguments, std::string log_file, EncoderSound sound)
    : log_file_(std::move(log_file)), sound_(std::move(sound)) {
    if (arguments.empty()) {
        log_error(kCaptureLogSite, "Cannot start the encoder: no program given.");
        return;
    }
    output_file_ = arguments.back();
    platform::ProcessStart report;
    process_ = platform::start_process(arguments, log_file_, sound_.present(), report);
    if (!report.log_file_error.empty())
        log_error(kCaptureLogSite, "Cannot write the encoder log '" + log_file_ + "': " + report.log_file_error +
                                ". The encoder's messages are dropped.");
    if (!process_) {
        log_error(kCaptureLogSite, "Cannot start the encoder '" + arguments[0] + "': " + report.why +
                                (report.program_missing
                                     ? ". " + encoder_search_text() + ". Install ffmpeg or place it at one of those."
                                     : "."));
        return;
    }
    frames_open_ = true;
    sound_open_ = sound_.present();
}

EncoderProcess::~EncoderProcess() { close(); }

bool EncoderProcess::write(const void* data, std::size_t size, double sound_shift) {
    if (!running()) return false;
    if (sound_open_) queue_sound(frames_written_ + 1, sound_shift);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string error;
    while (size > 0) {
        if (!send_sound()) return false;
        const long written = platform::write_pipe(process_, platform::Pipe::frames, bytes, size, error);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
        } else if (written == 0) {
            platform::wait_for_pipes(process_, true, sound_unsent());
        } else {
            fail(error);
            return false;
        }
    }
    if (!send_sound()) return false;
    ++frames_written_;
    return true;
}

void EncoderProcess::queue_sound(long frames, double shift) {
    const long long target = sound_frames_for(sound_, frames);
    if (target <= sound_queued_) return;
    // What the pipe took is dropped, so the queue holds only what it has not.
    const std::size_t sent = unsent_from_ / sizeof(std::int16_t);
    unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<long>(sent));
    unsent_from_ -= sent * sizeof(std::int16_t);

    const auto channels = static_cast<std::size_t>(sound_.channels);
    long long count = target - sound_queued_;
    const std::size_t at = unsent_.size();
    unsent_.resize(at + static_cast<std::size_t>(count) * channels, 0);  // silence where no music is
    std::int16_t* out = unsent_.data() + at;
    long long first = sound_queued_ + std::llround(shift * sound_.sample_rate);
    long long video_first = sound_queued_;  // where out lies in the recording
    sound_queued_ = target;
    if (first < 0) {
        const long long before = std::min(-first, count);
        out += static_cast<std::size_t>(before) * channels;
        first += before;
        video_first += before;
        count -= before;
    }
    if (count <= 0) return;
    if (sound_.stream != nullptr) {
        const auto decoded =
            static_cast<long long>(platform::read_music_stream(sound_.stream, first, out, static_cast<std::size_t>(count)));
        const long long music_left = std::clamp(sound_.stream_frames - first, 0LL, count);
        if (sound_fault_told_) return;
        const auto seconds = [this](long long frames) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", static_cast<double>(frames) / sound_.sample_rate);
            return std::string(text);
        };
        // Short of the music's end, a stretch that did not decode is silence: said once.
        if (decoded < music_left) {
            sound_fault_told_ = true;
            log_warning(kCaptureLogSite, "The music did not decode at " + seconds(first + decoded) + " s; '" +
                                             output_file_ + "' has silence there.");
        } else if (music_left < count) {
            // The demo plays on past the music's end: silence from there, said once.
            sound_fault_told_ = true;
            log_line("ORVANE: The music ends at " + seconds(sound_.stream_frames) + " s; '" + output_file_ +
                     "' is silent from " + seconds(video_first + music_left) + " s of its video.");
        }
        return;
    }
    const auto recorded = static_cast<long long>(sound_.samples.size() / channels);
    const long long available = std::clamp(recorded - first, 0LL, count);
    if (available > 0)
        std::copy_n(sound_.samples.begin() + static_cast<long>(static_cast<std::size_t>(first) * channels),
                    static_cast<std::size_t>(available) * channels, out);
}

bool EncoderProcess::sound_unsent() const {
    return sound_open_ && unsent_from_ < unsent_.size() * sizeof(std::int16_t);
}

bool EncoderProcess::send_sound() {
    const auto* bytes = reinterpret_cast<const unsigned char*>(unsent_.data());
    std::string error;
    while (sound_unsent()) {
        const long written = platform::write_pipe(process_, platform::Pipe::sound, bytes + unsent_from_,
                                                  unsent_.size() * sizeof(std::int16_t) - unsent_from_, error);
        if (written > 0) {
            unsent_from_ += static_cast<std::size_t>(written);
        } else if (written == 0) {
            return true;  // the rest goes with a later frame, or at close
        } else {
            fail(error);
            return false;
        }
    }
    return true;
}

void EncoderProcess::fail(const std::string& error) {
    if (broken_) return;
    broken_ = true;
    if (report_failures_)
        log_error(kCaptureLogSite, "The encoder stopped reading frames for '" + output_file_ + "' (" + error + ")" +
                                messages_in(log_file_));
}

int EncoderProcess::close() {
    if (!process_) return exit_code_;
    platform::close_pipe(process_, platform::Pipe::frames);
    frames_open_ = false;
    // The frames end first: the encoder may not take the rest of the sound
    // before it has seen the end of the frames.
    if (sound_open_) {
        while (!broken_ && sound_unsent() && send_sound())
            if (sound_unsent()) platform::wait_for_pipes(process_, false, true);
        platform::close_pipe(process_, platform::Pipe::sound);
        sound_open_ = false;
    }
    const platform::ProcessEnd end = platform::finish_process(process_);
    process_ = nullptr;
    if (!end.waited) {
        log_error(kCaptureLogSite, "Cannot wait for the encoder of '" + output_file_ + "': " + end.why + ".");
        return exit_code_;
    }
    exit_code_ = end.exit_code;
    if (!report_failures_) return exit_code_;
    if (end.signal != 0)
        log_error(kCaptureLogSite, "The encoder of '" + output_file_ + "' was ended by signal " + std::to_string(end.signal) +
                                messages_in(log_file_));
    else if (exit_code_ > 0)
        log_error(kCaptureLogSite, "The encoder of '" + output_file_ + "' exited with code " + std::to_string(exit_code_) +
                                messages_in(log_file_));
    return exit_code_;
}
