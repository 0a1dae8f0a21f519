// Demo time: beats of the track from the music clock, and the end of the demo.
#pragma once

// Beats per second of the 97 BPM track, exactly. The offline render steps
// frames by this ratio so the music cut from a beat stays under its frame
// however long the render runs.
inline constexpr double kBeatsPerSecond = 97.0 / 60.0;
// The demo ends after this beat.
inline constexpr float kLastBeat = 308.0f;

// Beat time of a music position, for the real-time loop: the product in
// double, then rounded to float.
float beats_at(double seconds);
// The music position at which beats_at gives beat: where a seek to a beat goes.
double seconds_at(double beat);
