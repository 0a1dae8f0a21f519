/*
 * Tests MP3 decoding on files encoded from a known WAV: a quiet 330 Hz tone with one loud click at
 * exactly one second, in stereo and mono, at constant and variable bit rates. Both decode_mp3 and
 * the platform music stream must give the source's frame count and place the click at one second.
 * The stream must also match the whole decode sample for sample after seeks. Unreadable files must
 * fail with an error that names the file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "media/mp3_decode.h"
#include "platform/platform.h"
#include "support/audio.h"
#include "support/files.h"

namespace {

// A quiet tone with one full-scale click at exactly one second.
std::vector<std::int16_t> tone_with_click(int rate, int channels, double seconds) {
    // A frame holds one sample per channel. At 44100 Hz for 2.5 s that is 110250 frames, and the
    // vector holds frames times channels values, interleaved.
    const int frames = static_cast<int>(std::lround(rate * seconds));
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        const double tone = 1500.0 * std::sin(2.0 * M_PI * 330.0 * i / rate);
        // i == rate marks the frame at exactly one second; 1500 + 26000 still fits in int16.
        const double click = i == rate ? 26000.0 : 0.0;
        for (int c = 0; c < channels; ++c) samples.push_back(static_cast<std::int16_t>(std::lround(tone + click)));
    }
    return samples;
}

// Frame index of the loudest sample of the first channel.
std::size_t loudest_frame(const DecodedAudio& audio) {
    std::size_t best = 0;
    int best_value = -1;
    for (std::size_t frame = 0; frame < audio.frames(); ++frame) {
        // Only channel 0 is scanned: frame f's first sample sits at f * channels.
        const int value = std::abs(audio.samples[frame * audio.channels]);
        // The strict > keeps the earliest frame when several are equally loud.
        if (value > best_value) best_value = value, best = frame;
    }
    return best;
}

// The count frames a stream gives from first on, next to the same frames of the whole decode.
void expect_stream_gives(platform::MusicStream* stream, const DecodedAudio& audio, long long first, std::size_t count) {
    SCOPED_TRACE("from frame " + std::to_string(first));
    std::vector<std::int16_t> read(count * audio.channels);
    std::size_t got = 0;
    while (got < count) {  // in runs of at most 1000, as a device asks
        const std::size_t run = std::min<std::size_t>(1000, count - got);
        const std::size_t n = platform::read_music_stream(stream, first + static_cast<long long>(got),
                                                          read.data() + got * audio.channels, run);
        got += n;
        // A short read means the stream ran out of frames, so the loop stops instead of asking
        // again.
        if (n < run) break;
    }
    const auto total = static_cast<long long>(audio.frames());
    // The expected count is what the decode has left from first, capped at count. For example,
    // starting at total - 10 with 100 asked for gives 10 frames.
    ASSERT_EQ(got, static_cast<std::size_t>(std::clamp(total - first, 0LL, static_cast<long long>(count))));
    read.resize(got * audio.channels);
    const auto from = audio.samples.begin() + first * audio.channels;
    EXPECT_TRUE(std::equal(read.begin(), read.end(), from));
}

}  // namespace

TEST(Mp3Decode, EncoderDelayIsRemovedSoLengthAndTimingMatchTheSource) {
    struct Case {
        int rate, channels;
        const char* options;
    };
    for (const Case& c : {Case{44100, 2, "-b 192"}, Case{44100, 2, "-V 2"}, Case{22050, 1, "-b 64"}}) {
        SCOPED_TRACE(c.options);
        const auto source = tone_with_click(c.rate, c.channels, 2.5);
        write_wav("click.wav", c.rate, c.channels, source);
        const auto lame = encode_mp3("click.wav", "click.mp3", c.options);
        ASSERT_EQ(lame.exit_code, 0) << lame.output;

        const Mp3DecodeResult decoded = decode_mp3("click.mp3");
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        EXPECT_EQ(decoded.audio.sample_rate, c.rate);
        EXPECT_EQ(decoded.audio.channels, c.channels);
        // source.size() / channels is the source's frame count, so any extra frames added by the
        // encoder must have been dropped.
        EXPECT_EQ(decoded.audio.frames(), source.size() / c.channels);
        const double click_seconds = static_cast<double>(loudest_frame(decoded.audio)) / c.rate;
        // A tolerance of 1 ms is about 44 frames at 44100 Hz and 22 at 22050.
        EXPECT_NEAR(click_seconds, 1.000, 0.001);

        // Decoded as it plays, from any frame, the same samples and length.
        platform::MusicStreamFormat format;
        std::string error;
        platform::MusicStream* stream = platform::open_music_stream("click.mp3", format, error);
        ASSERT_NE(stream, nullptr) << error;
        EXPECT_EQ(format.sample_rate, c.rate);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.frames, static_cast<long long>(decoded.audio.frames()));
        const long long total = format.frames;
        expect_stream_gives(stream, decoded.audio, 0, static_cast<std::size_t>(total));
        expect_stream_gives(stream, decoded.audio, 33333, 5000);  // a seek into a frame
        expect_stream_gives(stream, decoded.audio, 100, 3000);    // and back
        // Starting ten frames before the end checks the short read at the end of the stream.
        expect_stream_gives(stream, decoded.audio, total - 10, 100);
        platform::close_music_stream(stream);
    }
}

TEST(Mp3Decode, UnreadableFilesGiveAnErrorNamingTheFile) {
    write_file("empty.mp3", "");
    // Five thousand bytes of text come before the line, so the decoder has plenty to scan and no
    // valid frame to find.
    write_file("text.mp3", std::string(5000, 'x') + "not an mpeg stream\n");
    for (const char* name : {"missing.mp3", "empty.mp3", "text.mp3"}) {
        const Mp3DecodeResult decoded = decode_mp3(name);
        EXPECT_FALSE(decoded.ok()) << name;
        // The name must appear inside single quotes, as the messages quote it.
        EXPECT_NE(decoded.error.find(std::string("'") + name + "'"), std::string::npos) << decoded.error;
        EXPECT_TRUE(decoded.audio.samples.empty()) << name;
        platform::MusicStreamFormat format;
        std::string error;
        EXPECT_EQ(platform::open_music_stream(name, format, error), nullptr) << name;
        EXPECT_NE(error.find(std::string("'") + name + "'"), std::string::npos) << error;
    }
}
