#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "base/log.h"
#include "demo/author_overlay.h"
#include "graph/shader_include.h"
#include "graph/node.h"
#include "graph/registry.h"
#include "support/files.h"
#include "support/gl_fixture.h"
#include "support/keys.h"
#include "support/process.h"

namespace {

constexpr const char* kGoodShader = R"(
#ifdef vertex
void main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); }
#endif
#ifdef fragment
out vec4 out_color;
void main() { out_color = vec4(1.0); }
#endif
)";

// Grey (linear 0.5) in "screen" for the next present.
void paint_grey() { node("clear").clear({0.5f, 0.5f, 0.5f, 1.0f}); }

// The 8-bit red of pixel (x, row from the top) of the first frame of a video.
int first_frame_red(const std::string& file, int x, int row, int width) {
    const auto decoded = run_command("ffmpeg -v error -y -i " + file + " -vframes 1 -f rawvideo -pix_fmt rgb24 f.raw");
    const std::string bytes = read_file("f.raw");
    const std::size_t at = static_cast<std::size_t>(row * width + x) * 3;
    return decoded.exit_code == 0 && at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : -1;
}

}  // namespace

using HudTest = GlTest;

// At this size a cell is 6x9 pixels; the text starts at x 2 and its first
// glyph row is y 45 (counted from the bottom), so "L" fills x 2 from y 45
// down to 39 and its foot runs along y 39 to x 6.
TEST_F(HudTest, TabShowsUprightTextInTheWindowButNotInARecording) {
    engine->hud.lines = {"L"};
    push_key(SDLK_TAB, SDL_SCANCODE_TAB);
    push_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    std::filesystem::remove_all("videos");
    paint_grey();
    ASSERT_TRUE(engine->present());  // Tab and Enter act at its end
    ASSERT_TRUE(engine->hud.shown);
    ASSERT_TRUE(engine->capturing());
    paint_grey();
    ASSERT_TRUE(engine->present());

    const float grey = read_window_pixel(40, 10).x;
    EXPECT_NEAR(grey, 0.5f, 0.05f);
    for (const auto& [x, y] : {std::pair{2, 45}, {2, 42}, {2, 39}, {6, 39}})
        EXPECT_GT(read_window_pixel(x, y).x, 0.8f) << x << "," << y;  // lit
    for (const auto& [x, y] : {std::pair{4, 45}, {6, 42}, {7, 39}, {2, 46}})
        EXPECT_LT(read_window_pixel(x, y).x, 0.3f) << x << "," << y;  // the panel's dark

    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    engine->stop_capture();
    // The recording holds the picture without the overlay: grey where the "L" is.
    EXPECT_NEAR(first_frame_red("videos/0001.mp4", 2, kHeight - 1 - 42, kWidth), 188, 12);  // 0.5 encoded as sRGB
}

TEST_F(HudTest, TheLastShaderErrorShowsUntilTheShaderBuildsAgain) {
    write_file("broken.glsl", kGoodShader);
    make_node("broken", "broken.glsl");
    write_file("broken.glsl", std::string(kGoodShader) + "\n#ifdef fragment\nnot glsl;\n#endif\n");
    reload_shaders();
    const std::string error = last_shader_error();
    EXPECT_EQ(error.rfind("broken.glsl:11(", 0), 0u) << error;  // the file and the driver's line of "not glsl;"

    const std::vector<std::string> lines = overlay_lines(66.5f, {{"theme", 64.0f}}, nullptr, CameraMode::two_cameras,
                                                         OverlayClock{}, error);
    EXPECT_EQ(lines[0], "beat   66.50  bar  17.3  theme");
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[4].rfind("shader: broken.glsl:11(", 0), 0u) << lines[4];

    write_file("broken.glsl", kGoodShader);
    reload_shaders();
    EXPECT_EQ(last_shader_error(), "");
}

// This window shows 10 columns and 5 rows of the panel: a longer line wraps
// instead of being cut, and a notice keeps the last row however many lines
// (the node costs last) would fill the panel. Row r's glyphs start at y 45 - 9r.
TEST_F(HudTest, LongLinesWrapAndANoticeAlwaysShows) {
    engine->hud.shown = true;
    engine->hud.lines = {"            L"};
    paint_grey();
    ASSERT_TRUE(engine->present());
    EXPECT_GT(read_window_pixel(2, 36).x, 0.8f);  // the "L" begins the second row

    engine->hud.lines = std::vector<std::string>(kHudRows, " ");
    show_notice(engine->hud, "L");
    paint_grey();
    ASSERT_TRUE(engine->present());
    EXPECT_GT(read_window_pixel(2, 9).x, 0.8f);  // the notice, on the fifth row

    // A band over the bottom 9 rows: the panel keeps above it, the notice on
    // the fourth row, and the band's box is drawn there.
    engine->hud.reserved_bottom = 9;
    engine->hud.boxes = {{0, kHeight - 9, kWidth, 9, {1.0f, 0.0f, 0.0f, 1.0f}}};
    paint_grey();
    ASSERT_TRUE(engine->present());
    EXPECT_GT(read_window_pixel(2, 18).x, 0.8f);
    const auto band = read_window_pixel(30, 4);
    EXPECT_GT(band.x, 0.8f);
    EXPECT_LT(band.y, 0.2f);
}

// The GPU time of a frame from the timing ring (read when its slot comes
// round again), and the CPU clock; the GL calls valid. A grey frame may
// take no measurable GPU time: the wait is bounded by time, not frames.
TEST_F(HudTest, OverlayClockMeasuresFramesOnTheGpuAndTheCpu) {
    OverlayClock clock;
    set_node_timing(true);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (clock.gpu_ms == 0.0 && std::chrono::steady_clock::now() < give_up) {
        begin_timed_frame();
        begin_overlay_frame(clock, true);
        paint_grey();
        ASSERT_TRUE(engine->present());
        end_timed_frame();
        end_overlay_frame(clock);
    }
    EXPECT_GT(clock.gpu_ms, 0.0);
    EXPECT_GT(clock.cpu_ms, 0.0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    set_node_timing(false);
}
