// The encoder watch: incremental log reading, the growth check, and a small
// reader of fragmented MP4 boxes.
#include "engine/encoder_watch.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/utf8_path.h"

namespace {

using Clock = std::chrono::steady_clock;

// A missing or unreadable file counts as size 0, so an output not yet created looks like one that
// has not grown, and a missing log looks empty.
std::uintmax_t size_of(const std::string& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(utf8_path(file), error);
    return error ? 0 : size;
}

// Reads count bytes as an unsigned big-endian number, the byte order of MP4 box fields; count may
// be at most 8.
std::uint64_t big_endian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// Samples of track 1 listed by the trun boxes inside one moof's content.
long samples_in_moof(const std::vector<unsigned char>& moof) {
    long samples = 0;
    // Each box starts with a 4-byte size and then a 4-byte type. A size below 8, or one that runs
    // past the content, ends the walk and keeps what was counted so far.
    for (std::size_t at = 0; at + 8 <= moof.size();) {
        const auto size = static_cast<std::size_t>(big_endian(&moof[at], 4));
        if (size < 8 || at + size > moof.size()) break;
        if (std::equal(&moof[at + 4], &moof[at + 8], "traf")) {
            std::uint64_t track = 0;
            long runs = 0;
            // Each inner box needs 16 bytes because the field at offset 12 is read. That field is
            // the track id in tfhd and the sample count in trun, both after the version and flags.
            for (std::size_t in = at + 8; in + 16 <= at + size;) {
                const auto inner = static_cast<std::size_t>(big_endian(&moof[in], 4));
                if (inner < 8 || in + inner > at + size) break;
                if (std::equal(&moof[in + 4], &moof[in + 8], "tfhd")) track = big_endian(&moof[in + 12], 4);
                if (std::equal(&moof[in + 4], &moof[in + 8], "trun")) runs += static_cast<long>(big_endian(&moof[in + 12], 4));
                in += inner;
            }
            // Only a traf whose tfhd names track 1 adds its runs; a traf with no tfhd leaves track
            // at 0 and counts nothing.
            if (track == 1) samples += runs;
        }
        at += size;
    }
    return samples;
}

}  // namespace

EncoderWatch watch_encoder(std::string output_file, std::string log_file, double fps) {
    EncoderWatch watch;
    watch.output_file = std::move(output_file);
    watch.log_file = std::move(log_file);
    watch.fps = fps;
    return watch;
}

bool encoder_failed(EncoderWatch& watch, long frames) {
    const Clock::time_point now = Clock::now();
    // Calls inside the 100 ms window return false without touching the disk.
    if (now < watch.next_check) return false;
    watch.next_check = now + std::chrono::milliseconds(100);
    const std::uintmax_t log_size = size_of(watch.log_file);
    if (log_size > watch.log_read) {
        std::ifstream log(utf8_path(watch.log_file), std::ios::binary);
        // From the start of the last line seen: a line may have arrived in halves.
        const std::uintmax_t from = watch.log_read > 256 ? watch.log_read - 256 : 0;
        log.seekg(static_cast<std::streamoff>(from));
        // For example, with log_read at 1000 and a 1300-byte log, the read starts at 744 and
        // covers 556 bytes.
        std::string text(static_cast<std::size_t>(log_size - from), '\0');
        log.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(log.gcount()));
        // This uses the bytes actually read, so a short read is read again at the next look
        // instead of being skipped.
        watch.log_read = from + text.size();
        // The first reason found is kept; later reads never replace it.
        if (watch.reason.empty()) watch.reason = encoder_failure_reason(text);
        if (!watch.reason.empty()) return true;
    }
    const std::uintmax_t file_size = size_of(watch.output_file);
    // A frame count lower than the one at the last growth restarts the baseline, so the difference
    // below never goes negative.
    if (file_size != watch.file_size || frames < watch.frames_at_growth) {
        watch.file_size = file_size;
        watch.frames_at_growth = frames;
    }
    // A fragment is due every half second of video: two seconds without one,
    // plus what the pipe may hold, is a stalled encoder.
    watch.stalled = frames - watch.frames_at_growth > static_cast<long>(2 * watch.fps) + 16;
    return watch.stalled;
}

bool recording_failed(EncoderWatch& watch, int exit_code) {
    // The whole log is read once here. The added "\n" completes a last line with no line break,
    // which encoder_failure_reason would otherwise skip as unfinished.
    if (watch.reason.empty()) {
        std::ifstream log(utf8_path(watch.log_file), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        watch.reason = encoder_failure_reason(text + "\n");
    }
    return exit_code != 0 || watch.stalled || !watch.reason.empty();
}

std::string encoder_failure_reason(const std::string& log_text) {
    static const char* const kFailures[] = {"av_interleaved_write_frame(): ", "Error writing trailer", "Error closing file",
                                            "Error submitting", "Error muxing"};
    std::size_t at = 0;
    while (at < log_text.size()) {
        // Either '\r' or '\n' ends a line; the empty line between a "\r\n" pair matches nothing.
        std::size_t end = log_text.find_first_of("\r\n", at);
        if (end == std::string::npos) break;  // an unfinished line waits for the next look
        const std::string line = log_text.substr(at, end - at);
        at = end + 1;
        for (const char* failure : kFailures) {
            if (line.find(failure) == std::string::npos) continue;
            // The reason is the text after the last ": ". For example,
            // "av_interleaved_write_frame(): No space left on device" gives "No space left on
            // device". The first matching line wins.
            const auto colon = line.rfind(": ");
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return {};
}

long mp4_frames_kept(const std::string& file) {
    std::ifstream in(utf8_path(file), std::ios::binary);
    const std::uintmax_t total = size_of(file);
    long kept = 0, pending = 0;
    std::uintmax_t at = 0;
    unsigned char header[16];
    while (at + 8 <= total && in.seekg(static_cast<std::streamoff>(at)) && in.read(reinterpret_cast<char*>(header), 8)) {
        std::uintmax_t size = big_endian(header, 4), header_size = 8;
        // Size 1 means a 64-bit size follows the type, and size 0 means the box runs to the end of
        // the file.
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(header + 8), 8)) break;
            size = big_endian(header + 8, 8);
            header_size = 16;
        } else if (size == 0) {
            size = total - at;
        }
        if (size < header_size || at + size > total) break;  // cut short: not kept
        const std::string type(reinterpret_cast<char*>(header + 4), 4);
        // A moof's sample count stays pending until an mdat follows, so a fragment whose media
        // data is missing is not counted. A second moof before any mdat replaces the pending
        // count.
        if (type == "moof") {
            std::vector<unsigned char> content(static_cast<std::size_t>(size - header_size));
            if (!in.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()))) break;
            pending = samples_in_moof(content);
        } else if (type == "mdat") {
            kept += pending;
            pending = 0;
        }
        at += size;
    }
    return kept;
}

std::string failed_recording_line(EncoderWatch& watch, int exit_code) {
    std::error_code ignored;
    std::string reason = watch.reason;
    // A full disk may not even take the encoder's log line.
    const auto space = std::filesystem::space(utf8_path(watch.output_file).parent_path(), ignored);
    // (A file system of no size at all, such as /proc, is not full.)
    if (reason.empty() && !ignored && space.capacity > 0 && space.available == 0) reason = "No space left on device";
    // For example, exit code 143 gives "ended by signal 15".
    if (reason.empty())
        reason = exit_code > 128 ? "ended by signal " + std::to_string(exit_code - 128)
                 : exit_code > 0 ? "exited with code " + std::to_string(exit_code)
                                 : "stopped writing the file";
    std::string line = "Recording '" + watch.output_file + "' failed: " + reason + ".";
    const long frames = mp4_frames_kept(watch.output_file);
    // For example, 300 frames at 60 fps reads " It keeps 5.0 s (300 frames)".
    if (frames > 0) {
        char kept[96];
        std::snprintf(kept, sizeof kept, " It keeps %.1f s (%ld frames)", static_cast<double>(frames) / watch.fps,
                      frames);
        line += kept;
    } else {
        // Only an empty regular file is removed; a non-empty file with no complete fragment stays
        // on disk.
        if (std::filesystem::is_regular_file(utf8_path(watch.output_file), ignored) && size_of(watch.output_file) == 0)
            std::filesystem::remove(utf8_path(watch.output_file), ignored);
        line += " Nothing of it plays";
    }
    // An empty log is removed so the line never names it; a missing log also reads as size 0, and
    // its failed removal only sets ignored.
    if (size_of(watch.log_file) == 0) {
        std::filesystem::remove(utf8_path(watch.log_file), ignored);
        return line + ".";
    }
    return line + "; the encoder's messages are in '" + watch.log_file + "'.";
}
