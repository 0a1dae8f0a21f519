// The shared effects every part can send to: a stereo reverb (parallel
// damped combs into series all-passes) and a ping-pong echo. Both work on
// blocks and keep their state between blocks.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "dsp.h"

namespace synth {

class Reverb {
public:
    Reverb(double sample_rate, double room, double damping, double predelay_seconds);
    // Replaces out with the reverb of in, frames long.
    void process(const float* in_left, const float* in_right, float* out_left, float* out_right, int frames);

private:
    struct Comb {
        std::vector<float> line;
        std::size_t index = 0;
        float store = 0.0f;
        float run(float in, float feedback, float damping);
    };
    struct Allpass {
        std::vector<float> line;
        std::size_t index = 0;
        float run(float in);
    };
    std::array<Comb, 8> combs_left_, combs_right_;
    std::array<Allpass, 4> allpasses_left_, allpasses_right_;
    std::vector<float> predelay_;
    std::size_t predelay_index_ = 0;
    Svf high_, low_;
    float feedback_, damping_;
};

class PingPongDelay {
public:
    PingPongDelay(double sample_rate, double delay_seconds, double feedback);
    // Replaces out with the echoes of in, frames long.
    void process(const float* in_left, const float* in_right, float* out_left, float* out_right, int frames);

private:
    std::vector<float> left_, right_;
    std::size_t index_ = 0;
    double feedback_;
    Svf tone_left_, tone_right_, low_cut_left_, low_cut_right_;
};

}  // namespace synth
