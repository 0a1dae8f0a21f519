// Beat arithmetic of the real-time loop.
#include "demo/timeline.h"

namespace {

// The real-time loop keeps multiplying by the float value of 97/60
// (1.6166666746139526), as the demo has always been timed: the beat shown at
// a given music position, and so the frame on which beat 308 ends the run,
// stay exactly what the choreography was made and checked against. The
// difference from the exact ratio is under a microsecond of music over the
// whole track.
constexpr double kRealTimeBeatsPerSecond = static_cast<float>(kBeatsPerSecond);
static_assert(kRealTimeBeatsPerSecond == 1.6166666746139526);

}  // namespace

float beats_at(double seconds) { return static_cast<float>(seconds * kRealTimeBeatsPerSecond); }

double seconds_at(double beat) { return beat / kRealTimeBeatsPerSecond; }
