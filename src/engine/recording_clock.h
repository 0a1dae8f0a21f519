// The clock of a live recording: which video frames each presented picture
// fills. The video runs at a fixed rate on the demo's time, not on presents,
// so it lasts as long as the demo time it spans at any present rate; paused
// time adds nothing, and a jump in demo time (a seek, a loop) is a cut.
#pragma once

#include <limits>

// The demo time of the picture the next present shows, set by the demo.
struct PresentTime {
    double seconds = std::numeric_limits<double>::quiet_NaN();  // NaN: not told; one frame per present
    bool paused = false;  // the demo stands still: the picture adds no time
    bool cut = false;     // the time jumped since the last present (a seek or a loop)
};

struct RecordingClock {
    double fps = 60;
    bool paced = false;    // by demo time; otherwise one frame per present
    bool started = false;  // a picture was presented since the recording began
    double video = 0;      // video seconds at which the last presented picture starts
    double shift = 0;      // demo seconds minus video seconds since the last cut or pause
    double last_demo = 0;  // demo seconds of the last presented picture
    double last_step = 0;  // its demo time since the picture before, when played through
    bool paused = false;   // the last presented picture was a paused one
};

RecordingClock start_recording_clock(double fps, bool paced);
// Moves the clock to the picture about to be presented and returns the video
// seconds at which it starts.
double clock_present(RecordingClock& clock, const PresentTime& time);
// Video seconds at which the last presented picture ends: a recording
// stopped now lasts this long.
double clock_end(const RecordingClock& clock);
// Video frames that start before video seconds seconds.
long frames_before(const RecordingClock& clock, double seconds);
