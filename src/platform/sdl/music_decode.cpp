// MP3 to PCM through libmpg123, gapless, the whole file at once.
#include <mpg123.h>

#include <memory>

#include "platform/platform.h"

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

bool failure(const std::string& path, const std::string& reason, platform::Sound& sound, std::string& error) {
    sound = {};
    error = "couldn't decode '" + path + "': " + reason;
    return false;
}

// Accepts every rate and channel count the stream has, always as signed 16-bit.
void accept_any_rate_as_s16(mpg123_handle* handle) {
    mpg123_format_none(handle);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    for (std::size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

}  // namespace

namespace platform {

bool decode_music(const std::string& path, Sound& audio, std::string& error) {
    // Thread-safe and idempotent since libmpg123 1.27; kept for older builds.
    static const int init = mpg123_init();
    if (init != MPG123_OK) return failure(path, mpg123_plain_strerror(init), audio, error);

    int code = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &code));
    if (!handle) return failure(path, mpg123_plain_strerror(code), audio, error);
    mpg123_param(handle.get(), MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    accept_any_rate_as_s16(handle.get());
    if (mpg123_open(handle.get(), path.c_str()) != MPG123_OK)
        return failure(path, mpg123_strerror(handle.get()), audio, error);

    audio = {};
    std::vector<unsigned char> chunk(1 << 16);
    for (;;) {
        // The whole track takes seconds on a busy machine; Ctrl-C must not wait for it.
        if (termination_requested()) return failure(path, "interrupted", audio, error);
        std::size_t bytes = 0;
        const int status = mpg123_read(handle.get(), chunk.data(), chunk.size(), &bytes);
        if (status == MPG123_NEW_FORMAT || audio.channels == 0) {
            long rate = 0;
            int channels = 0, encoding = 0;
            if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) == MPG123_OK) {
                if (audio.channels != 0 && (rate != audio.sample_rate || channels != audio.channels))
                    return failure(path, "the stream changes its sample rate or channel count", audio, error);
                audio.sample_rate = static_cast<int>(rate);
                audio.channels = channels;
                // One block of the final size, not a doubling vector that briefly holds twice the track.
                const off_t length = mpg123_length(handle.get());
                if (audio.samples.empty() && length > 0)
                    audio.samples.reserve(static_cast<std::size_t>(length) * static_cast<std::size_t>(channels));
            }
        }
        const auto* first = reinterpret_cast<const std::int16_t*>(chunk.data());
        audio.samples.insert(audio.samples.end(), first, first + bytes / sizeof(std::int16_t));
        if (status == MPG123_DONE) break;
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
            if (audio.samples.empty()) return failure(path, mpg123_strerror(handle.get()), audio, error);
            break;  // a damaged tail: keep what decoded cleanly
        }
    }
    const std::size_t frames =
        audio.channels > 0 ? audio.samples.size() / static_cast<std::size_t>(audio.channels) : 0;
    if (audio.channels <= 0 || audio.sample_rate <= 0 || frames == 0)
        return failure(path, "no MPEG audio found", audio, error);
    audio.samples.resize(frames * static_cast<std::size_t>(audio.channels));
    return true;
}

}  // namespace platform

struct platform::MusicStream {
    Handle handle;
    int channels = 0;
    long long position = 0;  // the frame the next read gives
};

namespace {

platform::MusicStream* refuse(const std::string& path, const std::string& reason, std::string& error) {
    error = "couldn't decode '" + path + "': " + reason;
    return nullptr;
}

}  // namespace

namespace platform {

MusicStream* open_music_stream(const std::string& path, MusicStreamFormat& format, std::string& error) {
    format = {};
    static const int init = mpg123_init();
    if (init != MPG123_OK) return refuse(path, mpg123_plain_strerror(init), error);
    int code = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &code));
    if (!handle) return refuse(path, mpg123_plain_strerror(code), error);
    mpg123_param(handle.get(), MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // Enough frames decoded ahead of a seek target that it sounds exactly as
    // when played through (two, the default, leave the first samples off).
    mpg123_param(handle.get(), MPG123_PREFRAMES, 8, 0.0);
    accept_any_rate_as_s16(handle.get());
    if (mpg123_open(handle.get(), path.c_str()) != MPG123_OK)
        return refuse(path, mpg123_strerror(handle.get()), error);
    // The scan reads every frame header (no decoding): the exact length, and
    // the index that makes a seek land on its sample.
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_scan(handle.get()) != MPG123_OK ||
        mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK || mpg123_length(handle.get()) <= 0 ||
        rate <= 0 || channels <= 0)
        return refuse(path, "no MPEG audio found", error);
    format.sample_rate = static_cast<int>(rate);
    format.channels = channels;
    format.frames = mpg123_length(handle.get());
    return new MusicStream{std::move(handle), channels, 0};
}

std::size_t read_music_stream(MusicStream* stream, long long first, std::int16_t* out, std::size_t frames) {
    if (stream == nullptr || first < 0) return 0;
    if (first != stream->position) {
        if (mpg123_seek(stream->handle.get(), static_cast<off_t>(first), SEEK_SET) != static_cast<off_t>(first))
            return 0;
        stream->position = first;
    }
    const std::size_t frame_bytes = sizeof(std::int16_t) * static_cast<std::size_t>(stream->channels);
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    std::size_t done = 0;
    while (done < frames * frame_bytes) {
        std::size_t got = 0;
        const int status = mpg123_read(stream->handle.get(), bytes + done, frames * frame_bytes - done, &got);
        done += got;
        // The end, a damaged frame or a change of format: what decoded so far.
        if (status != MPG123_OK || got == 0) break;
    }
    const std::size_t decoded = done / frame_bytes;
    stream->position += static_cast<long long>(decoded);
    return decoded;
}

void close_music_stream(MusicStream* stream) { delete stream; }

}  // namespace platform
