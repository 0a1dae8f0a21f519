// MP3 decoding on Windows (ACM and the system's Layer-3 codec): the same
// samples, length and timing as the gapless decoders elsewhere. The MP3s
// and ffmpeg's decoding of the track come from music_files.sh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "media/mp3_decode.h"
#include "support/files.h"

namespace {

// Frame index of the loudest sample of the first channel.
std::size_t loudest_frame(const DecodedAudio& audio) {
    std::size_t best = 0;
    int best_value = -1;
    for (std::size_t frame = 0; frame < audio.frames(); ++frame) {
        const int value = std::abs(audio.samples[frame * static_cast<std::size_t>(audio.channels)]);
        if (value > best_value) best_value = value, best = frame;
    }
    return best;
}

}  // namespace

TEST(Mp3DecodeWindows, DelayAndPaddingAreRemovedSoLengthAndTimingMatchTheSource) {
    struct Case {
        const char* name;
        int rate, channels;
    };
    for (const Case& c : {Case{"click_vbr.mp3", 44100, 2}, Case{"click_mono.mp3", 22050, 1}}) {
        SCOPED_TRACE(c.name);
        const Mp3DecodeResult decoded = decode_mp3(c.name);
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        EXPECT_EQ(decoded.audio.sample_rate, c.rate);
        EXPECT_EQ(decoded.audio.channels, c.channels);
        EXPECT_EQ(decoded.audio.frames(), static_cast<std::size_t>(c.rate * 5 / 2));
        EXPECT_NEAR(static_cast<double>(loudest_frame(decoded.audio)) / c.rate, 1.000, 0.001);
    }
}

TEST(Mp3DecodeWindows, TheTrackMatchesAnotherGaplessDecoderSampleForSample) {
    const Mp3DecodeResult decoded = decode_mp3(VELMORA_SOURCE_ROOT "/assets/track.mp3");
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const std::string reference = read_file("track.raw");
    ASSERT_FALSE(reference.empty());
    ASSERT_EQ(decoded.audio.samples.size() * 2, reference.size()) << "a different length: delay or padding is wrong";
    EXPECT_NEAR(decoded.audio.seconds(), 193.715, 0.001);
    // Decoders round differently by a step or two; one sample out of place
    // would differ by thousands.
    int largest = 0;
    for (std::size_t i = 0; i < decoded.audio.samples.size(); ++i) {
        std::int16_t other = 0;
        std::memcpy(&other, reference.data() + 2 * i, 2);
        largest = std::max(largest, std::abs(decoded.audio.samples[i] - other));
    }
    EXPECT_LE(largest, 4);
}

TEST(Mp3DecodeWindows, CutFilesKeepWhatIsThereAndUnreadableOnesNameTheFile) {
    write_file("empty.mp3", "");
    write_file("text.mp3", std::string(5000, 'x') + "not an mpeg stream\n");
    // A file cut short decodes as far as it goes, with sound, no silence added.
    const std::string whole = read_file("click_vbr.mp3");
    write_file("cut.mp3", whole.substr(0, whole.size() * 3 / 4));
    const Mp3DecodeResult cut = decode_mp3("cut.mp3");
    ASSERT_TRUE(cut.ok()) << cut.error;
    EXPECT_GT(cut.audio.seconds(), 1.0);
    EXPECT_LT(cut.audio.seconds(), 2.5);
    int tail = 0;
    for (std::size_t i = cut.audio.samples.size() - 2000; i < cut.audio.samples.size(); ++i)
        tail = std::max(tail, std::abs(cut.audio.samples[i]));
    EXPECT_GT(tail, 500) << "the end is the tone, not silence";

    for (const char* name : {"missing.mp3", "empty.mp3", "text.mp3"}) {
        const Mp3DecodeResult decoded = decode_mp3(name);
        EXPECT_FALSE(decoded.ok()) << name;
        EXPECT_NE(decoded.error.find(std::string("'") + name + "'"), std::string::npos) << decoded.error;
        EXPECT_TRUE(decoded.audio.samples.empty()) << name;
    }
}
