#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "media/mp3_decode.h"
#include "support/audio.h"
#include "support/files.h"

namespace {

// A quiet tone with one full-scale click at exactly one second.
std::vector<std::int16_t> tone_with_click(int rate, int channels, double seconds) {
    const int frames = static_cast<int>(std::lround(rate * seconds));
    std::vector<std::int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        const double tone = 1500.0 * std::sin(2.0 * M_PI * 330.0 * i / rate);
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
        const int value = std::abs(audio.samples[frame * audio.channels]);
        if (value > best_value) best_value = value, best = frame;
    }
    return best;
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
        EXPECT_EQ(decoded.audio.frames(), source.size() / c.channels);
        const double click_seconds = static_cast<double>(loudest_frame(decoded.audio)) / c.rate;
        EXPECT_NEAR(click_seconds, 1.000, 0.001);
    }
}

TEST(Mp3Decode, UnreadableFilesGiveAnErrorNamingTheFile) {
    write_file("empty.mp3", "");
    write_file("text.mp3", std::string(5000, 'x') + "not an mpeg stream\n");
    for (const char* name : {"missing.mp3", "empty.mp3", "text.mp3"}) {
        const Mp3DecodeResult decoded = decode_mp3(name);
        EXPECT_FALSE(decoded.ok()) << name;
        EXPECT_NE(decoded.error.find(std::string("'") + name + "'"), std::string::npos) << decoded.error;
        EXPECT_TRUE(decoded.audio.samples.empty()) << name;
    }
}
