// The recording clock: demo time in, video time out.
#include "engine/recording_clock.h"

#include <algorithm>
#include <cmath>

namespace {

// A cut keeps the picture before it for as long as the step before it (the
// music played on until the jump), but never for long.
constexpr double kLongestCutStep = 0.25;  // seconds

// How long the last presented picture stays when no later one ends it: its
// step, cut to kLongestCutStep, yet never below one frame, so a video of
// fewer than 4 frames a second still holds it.
double held_step(const RecordingClock& clock) {
    return std::min(clock.last_step, std::max(kLongestCutStep, 1.0 / clock.fps));
}

}  // namespace

RecordingClock start_recording_clock(double fps, bool paced) {
    RecordingClock clock;
    clock.fps = fps;
    clock.paced = paced;
    return clock;
}

double clock_present(RecordingClock& clock, const PresentTime& time) {
    const bool told = clock.paced && std::isfinite(time.seconds);
    if (!clock.started) {
        clock.started = true;
        clock.video = 0;
        clock.shift = told ? time.seconds : 0;
        clock.last_demo = clock.shift;
        clock.last_step = 1.0 / clock.fps;
        clock.paused = told && time.paused;
        return clock.video;
    }
    if (!told) {
        clock.video += 1.0 / clock.fps;
        clock.last_step = 1.0 / clock.fps;
        return clock.video;
    }
    const double step = time.seconds - clock.last_demo;
    const bool was_paused = clock.paused;
    const bool cut = time.cut || step < 0;
    clock.last_demo = time.seconds;
    clock.paused = time.paused;
    if (!cut && !(was_paused && time.paused)) {
        // Played through (into a pause too, up to where it stopped): video
        // time follows demo time exactly, so the sound under it stays one
        // unbroken stretch of the music.
        clock.video = time.seconds - clock.shift;
        clock.last_step = step;
        return clock.video;
    }
    // A picture that played before a cut stays about one present.
    if (cut && !was_paused) clock.video += held_step(clock);
    clock.shift = time.seconds - clock.video;
    return clock.video;
}

double clock_end(const RecordingClock& clock) {
    if (!clock.started || clock.paused) return clock.video;
    return clock.video + held_step(clock);
}

long frames_before(const RecordingClock& clock, double seconds) {
    return static_cast<long>(std::llround(seconds * clock.fps));
}
