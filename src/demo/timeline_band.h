// The timeline band's geometry: where the band, its beat ruler and its four
// key rows (position, pose, rotation, scale) lie in a window, which beat a
// pixel column shows and which key mark the pointer is on. Pure arithmetic
// on window pixels (y down from the top), no scene and no GL.
#pragma once

#include <cstddef>

#include "demo/direction_writer.h"

inline constexpr float kBandFirstAcross = 16.0f;  // beats across the window at first
inline constexpr float kBandLeastAcross = 4.0f, kBandMostAcross = 308.0f;
inline constexpr int kKeyReach = 4;  // pixels either side of a mark that still hit it

// The band as shown: the window's size, the beat at its centre column and the beats across it.
struct BandView {
    int width = 0, height = 0;
    float centre = 0.0f;
    float across = kBandFirstAcross;
};

// What a window row of the band is.
enum class BandPart { outside, ruler, keys };

// The top row of the band: it covers the bottom quarter of the window.
int band_top(int height);
// The part of the band at window row y; for keys, track is the row's list.
BandPart band_part(const BandView& view, int y, KeyTrackKind& track);
// The rows [first, last] of a list's key row.
void track_rows(const BandView& view, KeyTrackKind track, int& first, int& last);
// The ruler's rows [first, last].
void ruler_rows(const BandView& view, int& first, int& last);
// The beat at the left edge of pixel column x.
float beat_at(const BandView& view, int x);
// The pixel column of beat (rounded down); far outside the window for a beat far outside it.
int column_of(const BandView& view, float beat);
// beat on the nearest quarter beat; free leaves it as it is.
float snapped(float beat, bool free);
// Beats across after notches of the wheel (away from the user zooms in), kept in 4 to 308.
float zoomed(float across, int notches);

// The key of count (beats in time order from time_of(i)) whose mark is
// nearest column x and within kKeyReach pixels of it; -1 when none is.
template <typename TimeOf>
int key_under(const BandView& view, int x, std::size_t count, TimeOf time_of) {
    int best = -1, best_distance = kKeyReach + 1;
    for (std::size_t i = 0; i < count; ++i) {
        const int distance = column_of(view, time_of(i)) - x;
        const int away = distance < 0 ? -distance : distance;
        if (away < best_distance) {
            best = static_cast<int>(i);
            best_distance = away;
        }
    }
    return best;
}
