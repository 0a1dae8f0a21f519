// The timeline band's rows and columns.
#include "demo/timeline_band.h"

#include <algorithm>
#include <cmath>

namespace {

// zoomed divides the beats across by this factor once per notch, so 16 beats across after one
// notch away from the user become 12.8.
constexpr float kZoomStep = 1.25f;  // beats across per wheel notch

// With a window 720 rows high, the band is 180 rows, the ruler 36 and each key row (180 - 36) / 4
// = 36. Integer division drops any remainder.
int band_height(int height) { return height / 4; }
// The ruler takes the band's top fifth; the four rows share the rest.
int ruler_height(int height) { return band_height(height) / 5; }
int row_height(int height) { return (band_height(height) - ruler_height(height)) / 4; }

}  // namespace

int band_top(int height) { return height - band_height(height); }

void ruler_rows(const BandView& view, int& first, int& last) {
    first = band_top(view.height);
    // At 730 rows the band starts at 730 - 182 = 548, and the ruler's 182 / 5 = 36 rows end at row
    // 583.
    last = first + ruler_height(view.height) - 1;
}

void track_rows(const BandView& view, KeyTrackKind track, int& first, int& last) {
    const int row = static_cast<int>(track);
    // Key rows stack under the ruler in the order of the enum's values.
    first = band_top(view.height) + ruler_height(view.height) + row * row_height(view.height);
    // The last row takes the pixels the division leaves over.
    last = track == KeyTrackKind::scale ? view.height - 1 : first + row_height(view.height) - 1;
}

BandPart band_part(const BandView& view, int y, KeyTrackKind& track) {
    int first = 0, last = 0;
    ruler_rows(view, first, last);
    // Rows above the band, rows at or past the window's bottom, and every row of a window with no
    // height are outside.
    if (y < first || y >= view.height || view.height <= 0) return BandPart::outside;
    if (y <= last) return BandPart::ruler;
    // Scale is not tested here: any row past rotation's last belongs to it, since track_rows runs
    // its rows to the window's bottom.
    for (const KeyTrackKind kind : {KeyTrackKind::position, KeyTrackKind::pose, KeyTrackKind::rotation}) {
        track_rows(view, kind, first, last);
        if (y <= last) {
            track = kind;
            return BandPart::keys;
        }
    }
    track = KeyTrackKind::scale;
    return BandPart::keys;
}

float beat_at(const BandView& view, int x) {
    // Column width / 2 shows centre and each column spans across / width beats. At width 800,
    // across 16 and centre 100, column 0 begins at beat 100 - 400 * 16 / 800 = 92.
    return view.centre + static_cast<float>(x - view.width / 2) * view.across / static_cast<float>(view.width);
}

int column_of(const BandView& view, float beat) {
    // The inverse of beat_at, worked in double. The clamp keeps the conversion to int in range:
    // beat 92 above gives column 0, while beat 1e9 gives 1000000.
    const double column = view.width / 2 + static_cast<double>(beat - view.centre) * view.width / view.across;
    return static_cast<int>(std::floor(std::clamp(column, -1e6, 1e6)));
}

// Rounded in quarters: 3.13 is 12.52 quarters, rounded to 13, so 3.25.
float snapped(float beat, bool free) { return free ? beat : std::round(beat * 4.0f) / 4.0f; }

float zoomed(float across, int notches) {
    return std::clamp(across * std::pow(kZoomStep, static_cast<float>(-notches)), kBandLeastAcross, kBandMostAcross);
}
