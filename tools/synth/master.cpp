// Metering and limiting. The limiter's gain at a sample is the smallest gain
// any sample of the next look-ahead window needs, released slowly and then
// averaged over the window, so it is already down when the peak arrives.
#include "master.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>

#include "dsp.h"

namespace synth {

namespace {

constexpr int kTaps = 16;       // interpolation taps per oversampled phase
constexpr int kLookahead = 96;  // samples, about 2 ms
constexpr double kReleaseSeconds = 0.12;

struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0.0, z2 = 0.0;
    double run(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages for any sample rate, from their analogue prototypes.
std::array<Biquad, 2> k_weighting(double rate) {
    double k = std::tan(kPi * 1681.974450955533 / rate);
    const double q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    const Biquad shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                       2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    k = std::tan(kPi * 38.13547087602444 / rate);
    const double q2 = 0.5003270373238773;
    a0 = 1.0 + k / q2 + k * k;
    const Biquad high{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q2 + k * k) / a0};
    return {shelf, high};
}

// Windowed-sinc coefficients for the points a quarter, half and three
// quarters of the way from sample n to n + 1.
const std::array<std::array<double, kTaps>, 3>& interpolation_taps() {
    static const auto taps = [] {
        std::array<std::array<double, kTaps>, 3> result{};
        for (int phase = 1; phase <= 3; ++phase) {
            for (int k = 0; k < kTaps; ++k) {
                const double x = (k - (kTaps / 2 - 1)) - phase / 4.0;  // offset of tap k from the point
                const double sinc = std::sin(kPi * x) / (kPi * x);
                const double window = 0.42 + 0.5 * std::cos(kPi * x / (kTaps / 2)) + 0.08 * std::cos(2.0 * kPi * x / (kTaps / 2));
                result[phase - 1][k] = sinc * window;
            }
        }
        return result;
    }();
    return taps;
}

// Per frame: the largest magnitude at the frame and the three points after it, over both channels.
std::vector<float> frame_peaks(const StereoBuffer& audio) {
    const auto& taps = interpolation_taps();
    const std::size_t frames = audio.frames();
    std::vector<float> peaks(frames, 0.0f);
    for (const std::vector<float>* channel : {&audio.left, &audio.right}) {
        const std::vector<float>& x = *channel;
        for (std::size_t n = 0; n < frames; ++n) {
            double peak = std::fabs(x[n]);
            const long long first = static_cast<long long>(n) - (kTaps / 2 - 1);
            if (first >= 0 && first + kTaps <= static_cast<long long>(frames)) {
                for (const auto& phase : taps) {
                    double value = 0.0;
                    for (int k = 0; k < kTaps; ++k) value += phase[k] * x[first + k];
                    peak = std::max(peak, std::fabs(value));
                }
            }
            peaks[n] = std::max(peaks[n], static_cast<float>(peak));
        }
    }
    return peaks;
}

// The limiter's gain per frame for input already scaled by gain.
std::vector<float> limiter_gain(const std::vector<float>& peaks, double gain, double ceiling) {
    const std::size_t frames = peaks.size();
    std::vector<double> needed(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        const double peak = peaks[n] * gain;
        needed[n] = peak > ceiling ? ceiling / peak : 1.0;
    }
    // Smallest need over [n, n + kLookahead), by a monotonic queue.
    std::vector<double> held(frames);
    std::deque<std::size_t> window;
    for (std::size_t i = frames; i-- > 0;) {
        while (!window.empty() && needed[window.back()] >= needed[i]) window.pop_back();
        window.push_back(i);
        while (window.front() >= i + kLookahead) window.pop_front();
        held[i] = needed[window.front()];
    }
    const double release = 1.0 - std::exp(-1.0 / (kReleaseSeconds * kSampleRate));
    std::vector<float> result(frames);
    if (frames == 0) return result;
    // Before the first sample the gain is already what the first window needs,
    // so a peak on sample 0 is caught too.
    double envelope = held[0], sum = kLookahead * held[0];
    std::vector<double> recent(kLookahead, held[0]);
    for (std::size_t n = 0; n < frames; ++n) {
        envelope = held[n] < envelope ? held[n] : envelope + (held[n] - envelope) * release;
        double& slot = recent[n % kLookahead];
        sum += envelope - slot;
        slot = envelope;
        result[n] = static_cast<float>(sum / kLookahead);
    }
    return result;
}

StereoBuffer apply(const StereoBuffer& audio, const std::vector<float>& limiter, double gain) {
    StereoBuffer out;
    out.left.resize(audio.frames());
    out.right.resize(audio.frames());
    for (std::size_t n = 0; n < audio.frames(); ++n) {
        const double g = gain * limiter[n];
        out.left[n] = static_cast<float>(audio.left[n] * g);
        out.right[n] = static_cast<float>(audio.right[n] * g);
    }
    return out;
}

}  // namespace

double integrated_loudness(const StereoBuffer& audio) {
    const std::size_t block = static_cast<std::size_t>(0.4 * kSampleRate);
    const std::size_t hop = block / 4;
    const std::size_t frames = audio.frames();
    // Squared K-weighted samples summed over both channels, per hop.
    std::vector<double> hop_energy(frames / hop + 1, 0.0);
    for (const std::vector<float>* channel : {&audio.left, &audio.right}) {
        auto filters = k_weighting(kSampleRate);
        for (std::size_t n = 0; n < frames; ++n) {
            const double y = filters[1].run(filters[0].run((*channel)[n]));
            hop_energy[n / hop] += y * y;
        }
    }
    std::vector<double> blocks;
    for (std::size_t h = 0; (h + 4) * hop <= frames; ++h)
        blocks.push_back((hop_energy[h] + hop_energy[h + 1] + hop_energy[h + 2] + hop_energy[h + 3]) / block);
    auto loudness = [](double energy) { return -0.691 + 10.0 * std::log10(energy); };
    auto gated_mean = [&](double gate) {
        double sum = 0.0;
        std::size_t count = 0;
        for (double energy : blocks)
            if (energy > 0.0 && loudness(energy) > gate) sum += energy, ++count;
        return count ? sum / count : 0.0;
    };
    const double absolute = gated_mean(-70.0);
    if (absolute <= 0.0) return -std::numeric_limits<double>::infinity();
    return loudness(gated_mean(loudness(absolute) - 10.0));
}

double true_peak(const StereoBuffer& audio) {
    const std::vector<float> peaks = frame_peaks(audio);
    return peaks.empty() ? 0.0 : *std::max_element(peaks.begin(), peaks.end());
}

double sample_peak(const StereoBuffer& audio) {
    double peak = 0.0;
    for (const std::vector<float>* channel : {&audio.left, &audio.right})
        for (float value : *channel) peak = std::max(peak, static_cast<double>(std::fabs(value)));
    return peak;
}

MasterReport master(StereoBuffer& audio, const MasterTarget& target) {
    const double ceiling = std::pow(10.0, target.ceiling_dbtp / 20.0);
    const std::vector<float> peaks = frame_peaks(audio);
    double gain = 1.0;
    StereoBuffer out;
    // The limiter takes back some of each gain step, so approach the target in a few rounds.
    for (int round = 0; round < 8; ++round) {
        out = apply(audio, limiter_gain(peaks, gain, ceiling), gain);
        const double loudness = integrated_loudness(out);
        if (!std::isfinite(loudness) || std::fabs(loudness - target.loudness_lufs) < 0.02) break;
        gain *= std::pow(10.0, (target.loudness_lufs - loudness) / 20.0);
    }
    // Gain that moves between samples can lift a peak a hair; trim it.
    double peak = true_peak(out);
    if (peak > ceiling) {
        const auto trim = static_cast<float>(ceiling / peak);
        for (std::size_t n = 0; n < out.frames(); ++n) {
            out.left[n] *= trim;
            out.right[n] *= trim;
        }
        peak *= trim;
    }
    audio = std::move(out);
    MasterReport report;
    report.gain_db = 20.0 * std::log10(gain);
    report.loudness_lufs = integrated_loudness(audio);
    report.true_peak_dbtp = 20.0 * std::log10(std::max(peak, 1e-12));
    return report;
}

}  // namespace synth
