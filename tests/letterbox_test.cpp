// The letterbox box for pictures wider and narrower than the display, and
// window pixels mapped back to picture pixels, bars included.
#include <gtest/gtest.h>

#include <vector>

#include "engine/letterbox.h"

namespace {

std::vector<int> fields(const Letterbox& box) { return {box.x, box.y, box.width, box.height}; }

std::vector<int> picture_pixel(const Letterbox& box, int x, int y) {
    window_to_picture(box, 640, 480, x, y);
    return {x, y};
}

}  // namespace

TEST(Letterbox, ScalesToTheNarrowerSideCentredWithTheAspectKept) {
    EXPECT_EQ(fields(fit_picture(640, 480, 1920, 1080)), std::vector<int>({240, 0, 1440, 1080}));   // bars at the sides
    EXPECT_EQ(fields(fit_picture(1920, 1080, 1280, 1024)), std::vector<int>({0, 152, 1280, 720}));  // top and bottom
    EXPECT_EQ(fields(fit_picture(640, 360, 1366, 768)), std::vector<int>({0, 0, 1365, 768}));       // 1366 is not 16:9
    EXPECT_EQ(fields(fit_picture(1280, 720, 1920, 1080)), std::vector<int>({0, 0, 1920, 1080}));
    EXPECT_EQ(fields(fit_picture(8192, 8192, 16384, 8192)), std::vector<int>({4096, 0, 8192, 8192}));  // no overflow
}

TEST(Letterbox, WindowPixelsMapToThePicturePixelDrawnThereAndBarsToTheEdge) {
    const Letterbox box = fit_picture(640, 480, 1920, 1080);
    EXPECT_EQ(picture_pixel(box, 240, 0), std::vector<int>({0, 0}));
    EXPECT_EQ(picture_pixel(box, 242, 2), std::vector<int>({0, 0}));  // 2.25 window pixels a picture pixel
    EXPECT_EQ(picture_pixel(box, 243, 3), std::vector<int>({1, 1}));
    EXPECT_EQ(picture_pixel(box, 960, 540), std::vector<int>({320, 240}));
    EXPECT_EQ(picture_pixel(box, 1679, 1079), std::vector<int>({639, 479}));
    EXPECT_EQ(picture_pixel(box, 0, 500), std::vector<int>({0, 222}));      // left bar
    EXPECT_EQ(picture_pixel(box, 1919, -4), std::vector<int>({639, 0}));    // right bar, above the window
    EXPECT_EQ(picture_pixel(Letterbox{}, 10, 10), std::vector<int>({0, 0}));  // no box yet
}
