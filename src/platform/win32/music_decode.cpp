// MP3 to PCM through the Audio Compression Manager and the system's MPEG
// Layer-3 codec, the whole file at once. ACM decodes frames and nothing
// more, so the file's framing is read here: the ID3v2 tag is skipped, the
// frames are found, and the Xing or Info frame with its LAME tag (encoder
// delay and padding) is read, not decoded. As on every other back end, the
// result starts at sample 0 of what was encoded and has its length.
#include "platform/win32/media_path.h"

#include <mmsystem.h>  // what WIN32_LEAN_AND_MEAN leaves out and ACM needs
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace {

// A synthesis filter bank's decoder delay: every MPEG audio decoder's
// output lags the encoder's input by this many samples.
constexpr long long kDecoderDelay = 529;

struct Frame {
    std::size_t offset = 0, size = 0;
    int rate = 0, channels = 0, samples = 0;
    int kilobits = 0;
    bool mpeg1 = false;
};

// A Layer III frame header at byte at, with its whole frame inside the data.
bool read_frame(const std::vector<std::uint8_t>& data, std::size_t at, Frame& frame) {
    static const int kKilobits[2][15] = {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static const int kRates[3] = {44100, 48000, 32000};
    if (at + 4 > data.size()) return false;
    const std::uint8_t* p = data.data() + at;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = (p[1] >> 1) & 3;    // 1: Layer III
    const int bitrate_index = p[2] >> 4;
    const int rate_index = (p[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3) return false;
    frame.mpeg1 = version == 3;
    frame.kilobits = kKilobits[frame.mpeg1][bitrate_index];
    frame.rate = kRates[rate_index] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    frame.channels = (p[3] >> 6) == 3 ? 1 : 2;
    frame.samples = frame.mpeg1 ? 1152 : 576;
    frame.size = static_cast<std::size_t>((frame.mpeg1 ? 144000 : 72000) * frame.kilobits / frame.rate + ((p[2] >> 1) & 1));
    frame.offset = at;
    return at + frame.size <= data.size();
}

// The bytes after an ID3v2 tag at the start of the file.
std::size_t after_id3v2(const std::vector<std::uint8_t>& data) {
    if (data.size() < 10 || std::memcmp(data.data(), "ID3", 3) != 0) return 0;
    const std::size_t size = (std::size_t{data[6]} & 0x7F) << 21 | (std::size_t{data[7]} & 0x7F) << 14 |
                             (std::size_t{data[8]} & 0x7F) << 7 | (std::size_t{data[9]} & 0x7F);
    return 10 + size + ((data[5] & 0x10) ? 10 : 0);
}

// What the first frame says when it is a Xing, Info or VBRI frame, which
// holds no sound.
struct TagFrame {
    bool is_tag = false;
    bool has_gap_info = false;  // a LAME tag says delay and padding
    long long frames = -1;      // the stream's frame count when the tag gives it
    long long delay = 0, padding = 0;
};

std::uint32_t big_endian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

TagFrame read_tag_frame(const std::vector<std::uint8_t>& data, const Frame& frame) {
    TagFrame tag;
    const std::uint8_t* p = data.data() + frame.offset;
    // Offsets inside the frame, checked against its size before each read.
    auto holds = [&](std::size_t at, const char* text) {
        return at + 4 <= frame.size && std::memcmp(p + at, text, 4) == 0;
    };
    if (holds(36, "VBRI")) {
        tag.is_tag = true;
        return tag;
    }
    const std::size_t xing = 4 + (frame.mpeg1 ? (frame.channels == 1 ? 17 : 32) : (frame.channels == 1 ? 9 : 17));
    if (xing + 8 > frame.size || (!holds(xing, "Xing") && !holds(xing, "Info"))) return tag;
    tag.is_tag = true;
    const std::uint32_t flags = big_endian(p + xing + 4);
    std::size_t field = xing + 8;
    if ((flags & 1) && field + 4 <= frame.size) tag.frames = big_endian(p + field), field += 4;
    if (flags & 2) field += 4;    // byte count
    if (flags & 4) field += 100;  // seek table
    if (flags & 8) field += 4;    // quality
    // The LAME tag: a 9-byte encoder name, then delay and padding, 12 bits
    // each, 21 bytes in.
    if (field + 24 <= frame.size && (holds(field, "LAME") || holds(field, "Lavc") || holds(field, "Lavf"))) {
        const std::uint8_t* gap = p + field + 21;
        tag.delay = (gap[0] << 4) | (gap[1] >> 4);
        tag.padding = ((gap[1] & 0x0F) << 8) | gap[2];
        tag.has_gap_info = true;
    }
    return tag;
}

// Every frame of the stream. After a damaged stretch a header counts only
// when the frame after it starts where it ends (or the data does), so a
// stray sync pattern in a trailing tag is not taken for sound.
std::vector<Frame> find_frames(const std::vector<std::uint8_t>& data) {
    std::vector<Frame> frames;
    std::size_t at = after_id3v2(data);
    bool in_step = false;
    while (at + 4 <= data.size()) {
        Frame frame, next;
        const bool found = read_frame(data, at, frame) &&
                           (frames.empty() || (frame.rate == frames[0].rate && frame.channels == frames[0].channels));
        const bool trusted = found && (in_step || frame.offset + frame.size == data.size() ||
                                       read_frame(data, frame.offset + frame.size, next));
        if (!trusted) {
            ++at;
            in_step = false;
            continue;
        }
        frames.push_back(frame);
        at += frame.size;
        in_step = true;
    }
    return frames;
}

bool read_whole_file(const std::string& path, std::vector<std::uint8_t>& data, std::string& reason) {
    const std::wstring wide = platform::media::wide_path(path);
    FILE* file = wide.empty() ? nullptr : _wfopen(wide.c_str(), L"rb");
    if (!file) {
        reason = wide.empty() ? "the name is not UTF-8" : "it cannot be opened";
        return false;
    }
    std::uint8_t chunk[1 << 16];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) data.insert(data.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) reason = "it cannot be read";
    return !failed;
}

struct StreamCloser {
    void operator()(HACMSTREAM__* stream) const { acmStreamClose(stream, 0); }
};

// Decodes the frames' bytes, in order, with the system's MP3 codec.
bool decode_frames(const std::vector<std::uint8_t>& data, const std::vector<Frame>& frames, std::size_t first,
                   std::vector<std::int16_t>& samples, std::string& reason) {
    const Frame& format = frames[first];
    MPEGLAYER3WAVEFORMAT mp3{};
    mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.wfx.nChannels = static_cast<WORD>(format.channels);
    mp3.wfx.nSamplesPerSec = static_cast<DWORD>(format.rate);
    mp3.wfx.nAvgBytesPerSec = static_cast<DWORD>(format.kilobits * 1000 / 8);
    mp3.wfx.nBlockAlign = 1;
    mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3.wID = MPEGLAYER3_ID_MPEG;
    mp3.fdwFlags = MPEGLAYER3_FLAG_PADDING_OFF;
    mp3.nBlockSize = static_cast<WORD>(format.size);
    mp3.nFramesPerBlock = 1;
    mp3.nCodecDelay = 0;
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = mp3.wfx.nChannels;
    pcm.nSamplesPerSec = mp3.wfx.nSamplesPerSec;
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = static_cast<WORD>(2 * format.channels);
    pcm.nAvgBytesPerSec = pcm.nSamplesPerSec * pcm.nBlockAlign;
    HACMSTREAM opened = nullptr;
    const MMRESULT open = acmStreamOpen(&opened, nullptr, &mp3.wfx, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
    if (open != MMSYSERR_NOERROR) {
        reason = "the system has no MP3 decoder for " + std::to_string(format.rate) + " Hz (ACM error " + std::to_string(open) + ")";
        return false;
    }
    const std::unique_ptr<HACMSTREAM__, StreamCloser> stream(opened);

    // A few dozen frames a call; what the codec leaves unread goes first next time.
    constexpr std::size_t kFramesPerCall = 32;
    std::vector<std::uint8_t> input, output;
    for (std::size_t next = first; next < frames.size() || !input.empty();) {
        const std::size_t batch_end = std::min(frames.size(), next + kFramesPerCall);
        for (; next < batch_end; ++next)
            input.insert(input.end(), data.begin() + static_cast<std::ptrdiff_t>(frames[next].offset),
                         data.begin() + static_cast<std::ptrdiff_t>(frames[next].offset + frames[next].size));
        const bool last = next == frames.size();
        // Room for every frame handed over so far and one held back from before.
        output.assign((kFramesPerCall * 2 + 2) * static_cast<std::size_t>(format.samples * format.channels) * 2, 0);
        ACMSTREAMHEADER header{};
        header.cbStruct = sizeof header;
        header.pbSrc = input.data();
        header.cbSrcLength = static_cast<DWORD>(input.size());
        header.pbDst = output.data();
        header.cbDstLength = static_cast<DWORD>(output.size());
        if (acmStreamPrepareHeader(stream.get(), &header, 0) != MMSYSERR_NOERROR) {
            reason = "the MP3 decoder refused its buffers";
            return false;
        }
        const DWORD flags = (next <= first + kFramesPerCall ? ACM_STREAMCONVERTF_START : 0) | (last ? ACM_STREAMCONVERTF_END : 0);
        const MMRESULT converted = acmStreamConvert(stream.get(), &header, flags);
        acmStreamUnprepareHeader(stream.get(), &header, 0);
        if (converted != MMSYSERR_NOERROR) {
            reason = "the MP3 decoder failed (ACM error " + std::to_string(converted) + ")";
            return false;
        }
        const auto* pcm_samples = reinterpret_cast<const std::int16_t*>(output.data());
        samples.insert(samples.end(), pcm_samples, pcm_samples + header.cbDstLengthUsed / 2);
        const std::size_t used = std::min<std::size_t>(header.cbSrcLengthUsed, input.size());
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(used));
        if (last && (used == 0 || input.size() < 4)) break;  // nothing more will come out
    }
    return true;
}

bool failure(const std::string& path, const std::string& reason, platform::Sound& sound, std::string& error) {
    sound = {};
    error = "couldn't decode '" + path + "': " + reason;
    return false;
}

}  // namespace

namespace platform {

bool decode_music(const std::string& path, Sound& sound, std::string& error) {
    sound = {};
    std::vector<std::uint8_t> data;
    std::string reason;
    if (!read_whole_file(path, data, reason)) return failure(path, reason, sound, error);
    const std::vector<Frame> frames = find_frames(data);
    if (frames.empty()) return failure(path, "no MPEG audio found", sound, error);
    const TagFrame tag = read_tag_frame(data, frames[0]);
    const std::size_t first = tag.is_tag ? 1 : 0;
    if (first == frames.size()) return failure(path, "no MPEG audio found", sound, error);

    std::vector<std::int16_t> decoded;
    if (!decode_frames(data, frames, first, decoded, reason)) return failure(path, reason, sound, error);
    const int channels = frames[first].channels;
    const long long spf = frames[first].samples;
    const long long decoded_frames = static_cast<long long>(decoded.size()) / channels;
    // Without a LAME tag the stream is what the decoder gives; with one,
    // the decoder delay and the encoder's delay go at the start and its
    // padding at the end, and the length is what was encoded.
    long long begin = 0, length = decoded_frames;
    if (tag.has_gap_info) {
        // A file cut short lost its padded end: it keeps what is there.
        const long long found = static_cast<long long>(frames.size() - first);
        const bool whole = tag.frames <= 0 || tag.frames <= found;
        const long long stream_frames = whole && tag.frames > 0 ? tag.frames : found;
        begin = tag.delay + kDecoderDelay;
        length = std::max(0LL, stream_frames * spf - tag.delay - (whole ? tag.padding : 0));
    }
    if (length <= 0 || begin >= decoded_frames) return failure(path, "no MPEG audio found", sound, error);
    sound.sample_rate = frames[first].rate;
    sound.channels = channels;
    // A decoder that keeps the last frame's tail gives a little less: silence.
    sound.samples.assign(static_cast<std::size_t>(length * channels), 0);
    const long long kept = std::min(length, decoded_frames - begin);
    std::copy_n(decoded.begin() + static_cast<std::ptrdiff_t>(begin * channels), static_cast<std::size_t>(kept * channels),
                sound.samples.begin());
    return true;
}

}  // namespace platform
