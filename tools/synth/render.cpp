// Block renderer. Voices start at their exact sample inside a block, write
// into a scratch pair, and the mix table spreads that over the dry bus and
// the two effect sends. The kick's own notes drive the ducking envelope.
#include "render.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "dsp.h"
#include "effects.h"
#include "voices.h"

namespace synth {

namespace {

// Frames per block; the scratch arrays in render are this size, and the last block of the piece
// can be shorter, so every loop runs to frames rather than kBlock.
constexpr int kBlock = 256;

// One instrument's row of the mix table: the dry level and the two send levels multiply the voice
// after ducking, so a send of 0 keeps that instrument out of the effect.
struct Channel {
    double level;   // dry gain
    double reverb;  // send to the reverb
    double echo;    // send to the ping-pong echo
    double duck;    // how deep the kick pushes it down, 0..1
};

// The kick's own duck is 0, so the envelope its notes drive never lowers the kick itself. An
// instrument not listed falls through to all-zero gains and is rendered silent.
Channel channel_of(Instrument instrument) {
    switch (instrument) {
    case Instrument::kick: return {0.50, 0.0, 0.0, 0.0};
    case Instrument::snare: return {1.15, 0.30, 0.0, 0.0};
    case Instrument::clap: return {1.50, 0.28, 0.0, 0.0};
    case Instrument::hat: return {1.10, 0.05, 0.0, 0.0};
    case Instrument::open_hat: return {0.60, 0.10, 0.0, 0.35};
    case Instrument::crash: return {0.95, 0.25, 0.0, 0.0};
    case Instrument::stab: return {0.75, 0.25, 0.20, 0.5};
    case Instrument::bass: return {0.43, 0.0, 0.0, 0.7};
    case Instrument::arp: return {1.40, 0.22, 0.35, 0.45};
    case Instrument::lead: return {0.46, 0.22, 0.22, 0.2};
    case Instrument::bell: return {0.32, 0.45, 0.30, 0.15};
    case Instrument::pad: return {0.28, 0.40, 0.0, 0.55};
    case Instrument::riser: return {0.25, 0.45, 0.0, 0.0};
    }
    return {};
}

// 0 before and long after a kick, 1 a few milliseconds after it.
class Ducker {
public:
    // Keeps only the kick notes, in the order of arrangement.notes, with strength capped at 1;
    // fill walks them forward once, so it relies on that order being by start sample.
    explicit Ducker(const Arrangement& arrangement) {
        for (const Note& note : arrangement.notes)
            if (note.instrument == Instrument::kick) kicks_.push_back({note.start, std::min(1.0, note.amplitude)});
    }

    // Each frame advances past every kick at or before it and shapes the envelope from the latest
    // one: a 4 ms linear rise, then an exponential fall with a 90 ms time constant. 2 ms after a
    // kick the depth is 0.5, and 94 ms after it exp(-1), about 0.37. Calls must cover rising,
    // contiguous sample ranges, as next_ never moves back.
    void fill(long long first, int frames, float* out) {
        for (int i = 0; i < frames; ++i) {
            const long long sample = first + i;
            while (next_ < kicks_.size() && kicks_[next_].start <= sample) last_ = kicks_[next_++];
            const double since = static_cast<double>(sample - last_.start) / kSampleRate;
            double depth = 0.0;
            // last_.start stays -1 until the first kick is passed, which keeps the depth 0 before
            // it.
            if (last_.start >= 0 && since >= 0.0)
                depth = since < 0.004 ? since / 0.004 : std::exp(-(since - 0.004) / 0.09);
            out[i] = static_cast<float>(depth * last_.strength);
        }
    }

private:
    struct Kick {
        long long start = -1;
        double strength = 0.0;
    };
    std::vector<Kick> kicks_;
    std::size_t next_ = 0;
    Kick last_;
};

// The last second of the tail fades to silence so the file ends cleanly.
void fade_out_tail(StereoBuffer& out, const Arrangement& arrangement) {
    // The fade spans the tail after the music, capped at one second; with no tail the count is 0
    // or less and nothing is faded.
    const long long fade = std::min<long long>(kSampleRate, arrangement.total_samples - arrangement.music_samples);
    for (long long i = 0; i < fade; ++i) {
        const auto n = static_cast<std::size_t>(arrangement.total_samples - fade + i);
        // A raised cosine over i+1, so the final sample reaches gain 0. With fade 4 the gains are
        // about 0.85, 0.5, 0.15 and 0.
        const auto gain = static_cast<float>(0.5 + 0.5 * std::cos(kPi * static_cast<double>(i + 1) / static_cast<double>(fade)));
        out.left[n] *= gain;
        out.right[n] *= gain;
    }
}

// A started note: the voice is owned here and reset once it reports its end, and start is the
// absolute sample where it begins.
struct Playing {
    std::unique_ptr<Voice> voice;
    Channel channel;
    long long start;
};

}  // namespace

StereoBuffer render(const Arrangement& arrangement) {
    const auto total = static_cast<std::size_t>(arrangement.total_samples);
    StereoBuffer out;
    out.left.assign(total, 0.0f);
    out.right.assign(total, 0.0f);

    // The echo time is three quarters of a beat; at 120 beats per minute a beat is 0.5 s and the
    // echo 0.375 s.
    const double beat_seconds = 60.0 / arrangement.tempo;
    Reverb reverb(kSampleRate, 0.86, 0.35, 0.024);
    PingPongDelay echo(kSampleRate, 0.75 * beat_seconds, 0.38);
    Ducker ducker(arrangement);
    Svf sub_left, sub_right;
    for (Svf* filter : {&sub_left, &sub_right}) filter->set(24.0, 0.7071, kSampleRate);

    std::vector<Playing> playing;
    std::size_t next_note = 0;
    float voice_left[kBlock], voice_right[kBlock], duck[kBlock];
    float send_left[kBlock], send_right[kBlock], echo_left[kBlock], echo_right[kBlock];
    float wet_left[kBlock], wet_right[kBlock];

    // Each block starts the notes that begin before its end, mixes all playing voices into the dry
    // bus and both sends, runs the echo, feeds part of it into the reverb send, runs the reverb,
    // and writes the high-passed sum straight into out.
    for (std::size_t first = 0; first < total; first += kBlock) {
        const int frames = static_cast<int>(std::min<std::size_t>(kBlock, total - first));
        const auto block_end = static_cast<long long>(first) + frames;
        // Notes must be ordered by start: the first one that starts at or after block_end stops
        // the scan until a later block.
        while (next_note < arrangement.notes.size() && arrangement.notes[next_note].start < block_end) {
            const Note& note = arrangement.notes[next_note++];
            playing.push_back({make_voice(note), channel_of(note.instrument), note.start});
        }
        ducker.fill(static_cast<long long>(first), frames, duck);
        float* dry_left = out.left.data() + first;
        float* dry_right = out.right.data() + first;
        std::fill_n(send_left, frames, 0.0f);
        std::fill_n(send_right, frames, 0.0f);
        std::fill_n(echo_left, frames, 0.0f);
        std::fill_n(echo_right, frames, 0.0f);

        for (Playing& p : playing) {
            // Where the voice begins inside this block; voices started in earlier blocks begin at
            // 0. With first 512 and start 600 the offset is 88 and the voice renders the remaining
            // 168 frames.
            const int offset = static_cast<int>(std::max<long long>(0, p.start - static_cast<long long>(first)));
            // The scratch pair is cleared for each voice because voices add into it.
            std::fill_n(voice_left, frames, 0.0f);
            std::fill_n(voice_right, frames, 0.0f);
            // A voice that reports its end is reset, but its last samples are still mixed below;
            // the reset marks it for removal after the loop.
            if (!p.voice->render(voice_left + offset, voice_right + offset, frames - offset)) p.voice.reset();
            const Channel& c = p.channel;
            for (int i = offset; i < frames; ++i) {
                // With duck 0.7 and envelope 1 the voice keeps 0.3 of its level; instruments with
                // duck 0 are untouched.
                const float gain = static_cast<float>(1.0 - c.duck * duck[i]);
                const float l = voice_left[i] * gain, r = voice_right[i] * gain;
                dry_left[i] += l * static_cast<float>(c.level);
                dry_right[i] += r * static_cast<float>(c.level);
                send_left[i] += l * static_cast<float>(c.reverb);
                send_right[i] += r * static_cast<float>(c.reverb);
                echo_left[i] += l * static_cast<float>(c.echo);
                echo_right[i] += r * static_cast<float>(c.echo);
            }
        }
        // Finished voices are removed only after the loop so the range-for over playing stays
        // valid.
        playing.erase(std::remove_if(playing.begin(), playing.end(), [](const Playing& p) { return !p.voice; }),
                      playing.end());

        // The echo runs before the reverb so its output can join the reverb send; wet_left and
        // wet_right are then reused for the reverb's output.
        echo.process(echo_left, echo_right, wet_left, wet_right, frames);
        for (int i = 0; i < frames; ++i) {
            dry_left[i] += 0.8f * wet_left[i];
            dry_right[i] += 0.8f * wet_right[i];
            // The echoes ring through the room as well.
            send_left[i] += 0.25f * wet_left[i];
            send_right[i] += 0.25f * wet_right[i];
        }
        reverb.process(send_left, send_right, wet_left, wet_right, frames);
        for (int i = 0; i < frames; ++i) {
            // dry_left points into out, so the high-passed sum of dry and reverb is the block's
            // final value.
            dry_left[i] = static_cast<float>(sub_left.highpass(dry_left[i] + wet_left[i]));
            dry_right[i] = static_cast<float>(sub_right.highpass(dry_right[i] + wet_right[i]));
        }
    }
    // The tail fade runs on the whole buffer after the last block.
    fade_out_tail(out, arrangement);
    return out;
}

}  // namespace synth
