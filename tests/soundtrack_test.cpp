/*
 * Checks the committed soundtrack against the demo. The sections file must hold bar-aligned
 * sections that all start before the demo ends. The MP3 must be 44.1 kHz stereo, long enough and
 * at most −1 dBFS. Within the section named theme, a kick must start within 5 ms of each bar.
 * Kicks are found by sliding a low-passed copy of the synthesiser's own kick over a low-passed
 * mono mix of the track and keeping the best normalised match.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "media/mp3_decode.h"
#include "score.h"
#include "voices.h"

// The committed soundtrack, decoded exactly as the demo decodes it.
namespace {

constexpr double kTempo = 97.0;
// At 97 beats a minute a beat lasts 60/97 ≈ 0.6186 s, so beat 308 falls at about 190.52 s.
constexpr double kDemoEndSeconds = 190.6;  // beat 308 lies just before this

const std::string kTrack = std::string(VELMORA_SOURCE_ROOT) + "/assets/track.mp3";
const std::string kSections = std::string(VELMORA_SOURCE_ROOT) + "/tools/synth/track.sections";

const Mp3DecodeResult& track() {
    // A function-local static, so the first test to call this decodes the file and the later tests
    // reuse the result.
    static const Mp3DecodeResult decoded = decode_mp3(kTrack);
    return decoded;
}

// A 200 Hz low-pass, where the kick lives and hats and snares fall away.
class LowPass {
public:
    explicit LowPass(int rate) {
        // Second-order Butterworth coefficients by the bilinear transform; the numerator is b0,
        // 2·b0, b0, which run uses directly, and the gain at DC works out to exactly 1.
        const double k = std::tan(M_PI * 200.0 / rate);
        const double norm = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
        b0_ = k * k * norm;
        a1_ = 2.0 * (k * k - 1.0) * norm;
        a2_ = (1.0 - std::sqrt(2.0) * k + k * k) * norm;
    }
    double run(double x) {
        // Transposed direct form II: z1_ and z2_ carry state from one sample to the next, so one
        // filter object must see its samples in order.
        const double y = b0_ * x + z1_;
        z1_ = 2.0 * b0_ * x - a1_ * y + z2_;
        z2_ = b0_ * x - a2_ * y;
        return y;
    }

private:
    double b0_, a1_, a2_, z1_ = 0.0, z2_ = 0.0;
};

std::vector<double> low_band(const DecodedAudio& audio) {
    LowPass filter(audio.sample_rate);
    std::vector<double> out(audio.frames());
    for (std::size_t n = 0; n < audio.frames(); ++n) {
        double x = 0.0;
        for (int c = 0; c < audio.channels; ++c) x += audio.samples[n * audio.channels + c];
        // Summing the channels and dividing by channels·32768 gives a mono signal in about −1..1,
        // the scale of the kick template.
        out[n] = filter.run(x / (audio.channels * 32768.0));
    }
    return out;
}

// The first 80 ms of the synthesiser's kick, through the same low-pass.
std::vector<double> kick_template() {
    synth::Note note;
    note.instrument = synth::Instrument::kick;
    const auto voice = synth::make_voice(note);
    std::vector<float> left(synth::kSampleRate * 80 / 1000, 0.0f), right(left.size(), 0.0f);
    voice->render(left.data(), right.data(), static_cast<int>(left.size()));
    // The template passes through the same filter as the track, so both carry the same filter
    // delay and the matched onset is not shifted by it.
    LowPass filter(synth::kSampleRate);
    std::vector<double> out;
    for (std::size_t n = 0; n < left.size(); ++n) out.push_back(filter.run(0.5 * (left[n] + right[n])));
    return out;
}

// Where, within 60 ms of seconds, the kick starts: the lag at which the low
// band matches the kick best (normalised correlation, so loud bass elsewhere
// in the window cannot win).
double kick_onset_near(const std::vector<double>& low, const std::vector<double>& kick, int rate, double seconds) {
    const long long centre = std::llround(seconds * rate);
    // At 44100 Hz reach is 2646 samples, so 5293 starts are tried; starts whose template would run
    // past either end of the track are skipped.
    const long long reach = rate * 60 / 1000;
    double best = -1.0;
    long long best_start = -1;
    for (long long start = centre - reach; start <= centre + reach; ++start) {
        if (start < 0 || start + static_cast<long long>(kick.size()) > static_cast<long long>(low.size())) continue;
        double product = 0.0, energy = 0.0;
        for (std::size_t k = 0; k < kick.size(); ++k) {
            product += low[start + k] * kick[k];
            energy += low[start + k] * low[start + k];
        }
        // The template's energy is the same at every lag, so dividing by the window's root energy
        // alone ranks lags by how closely their shape matches.
        const double score = energy > 0.0 ? product / std::sqrt(energy) : 0.0;
        if (score > best) best = score, best_start = start;
    }
    return static_cast<double>(best_start) / rate;
}

}  // namespace

TEST(Soundtrack, SectionsFileHasAtLeastSixBarAlignedSectionsWithinTheDemo) {
    const synth::SectionsResult sections = synth::read_sections(kSections);
    ASSERT_TRUE(sections.ok()) << sections.error;
    ASSERT_GE(sections.sections.size(), 6u);
    EXPECT_EQ(sections.sections.front().first_beat, 0);
    for (const synth::SectionMark& mark : sections.sections) {
        // A multiple of 4 means the section starts on a bar.
        EXPECT_EQ(mark.first_beat % 4, 0) << mark.name;
        EXPECT_LT(mark.first_beat, 308) << mark.name;
    }
}

TEST(Soundtrack, TrackIsStereo44100LongerThanTheDemoAndNeverClips) {
    ASSERT_TRUE(track().ok()) << track().error;
    const DecodedAudio& audio = track().audio;
    EXPECT_EQ(audio.sample_rate, 44100);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_GE(audio.seconds(), kDemoEndSeconds);
    const auto loudest = std::max_element(audio.samples.begin(), audio.samples.end(),
                                          [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
    // At most -1 dBFS at the samples (the true peak is checked when the track is made).
    EXPECT_LE(std::abs(*loudest), static_cast<int>(32768 * std::pow(10.0, -1.0 / 20.0)));
}

TEST(Soundtrack, KickLandsOnEveryBarOfTheFirstThemeWithinFiveMilliseconds) {
    ASSERT_TRUE(track().ok()) << track().error;
    const synth::SectionsResult sections = synth::read_sections(kSections);
    ASSERT_TRUE(sections.ok()) << sections.error;
    const auto theme = std::find_if(sections.sections.begin(), sections.sections.end(),
                                    [](const synth::SectionMark& mark) { return mark.name == "theme"; });
    ASSERT_NE(theme, sections.sections.end());
    // The theme ends where the next section begins, so it cannot be the last section.
    ASSERT_NE(theme + 1, sections.sections.end());

    const DecodedAudio& audio = track().audio;
    const std::vector<double> low = low_band(audio);
    const std::vector<double> kick = kick_template();
    int bars = 0;
    for (int beat = theme->first_beat; beat < (theme + 1)->first_beat; beat += 4, ++bars) {
        const double expected = beat * 60.0 / kTempo;
        const double onset = kick_onset_near(low, kick, audio.sample_rate, expected);
        // 5 ms is about 220 samples at 44100 Hz; for example, the bar at beat 4 is expected at
        // 240/97 ≈ 2.474 s.
        EXPECT_NEAR(onset, expected, 0.005) << "beat " << beat;
    }
    // Eight bars means the theme spans at least 32 beats.
    EXPECT_GE(bars, 8);
}
