// The letterbox rectangle and the mapping of window pixels back to the picture.
#include "engine/letterbox.h"

#include <algorithm>
#include <cstdint>

Letterbox fit_picture(int picture_width, int picture_height, int window_width, int window_height) {
    Letterbox box;
    // A zero or negative picture size returns the all-zero box.
    if (picture_width <= 0 || picture_height <= 0) return box;
    // Compared in 64 bits: 8K by 8K sizes overflow 32.
    const std::int64_t wide = std::int64_t{window_width} * picture_height;
    const std::int64_t tall = std::int64_t{window_height} * picture_width;
    // The window is at least as wide as the picture's aspect, so the height fills and the bars go
    // left and right. For example, 1920x1080 in 1600x1200 gives wide 1,728,000 below tall
    // 2,304,000, so width 1600, height 900 and y 150.
    if (wide >= tall) {
        box.height = window_height;
        box.width = static_cast<int>(tall / picture_height);
    } else {
        box.width = window_width;
        box.height = static_cast<int>(wide / picture_width);
    }
    box.x = (window_width - box.width) / 2;
    box.y = (window_height - box.height) / 2;
    return box;
}

namespace {

int to_picture(int at, int start, int extent, int picture_extent) {
    if (extent <= 0) return 0;
    // Scales the offset into the box, truncating toward zero; points in a bar fall outside
    // 0..picture_extent-1 and the clamp brings them to the nearest edge.
    const std::int64_t pixel = (std::int64_t{at} - start) * picture_extent / extent;
    return static_cast<int>(std::clamp<std::int64_t>(pixel, 0, picture_extent - 1));
}

}  // namespace

void window_to_picture(const Letterbox& box, int picture_width, int picture_height, int& x, int& y) {
    x = to_picture(x, box.x, box.width, picture_width);
    y = to_picture(y, box.y, box.height, picture_height);
}
