// Finds where the demo shows what lies behind its scenery: draws the demo on
// its frame clock, one frame every STEP beats from FROM to TO, with "screen"
// and the two camera images cleared to a colour no art makes, and reports
// each frame where that colour covers more than a handful of pixels: its
// share of the picture, the camera passage and where in the frame it lies.
// Exits 1 when any frame shows it.
//   scenery_coverage WIDTH HEIGHT STEP [FROM [TO]]
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "demo/timeline.h"
#include "engine/screen_pass.h"
#include "graph/registry.h"

namespace {

// Far brighter than any picture or shader gives, so a pixel where it still
// outweighs what was drawn over it is one no layer covers.
constexpr Vector<4, float> kBare{0.0f, 64.0f, 0.0f, 0.0f};
// A pixel is bare when the colour makes up more than half of it.
constexpr float kBareGreen = kBare.y * 0.5f;
// Up to this share of the frame bare is an edge's antialiasing, not a gap.
constexpr double kHandful = 0.0005;

struct Picture {
    int width, height;
    std::vector<float> rgba;
    bool bare(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 1] > kBareGreen; }
};

Picture read_image(const char* name, int width, int height) {
    Picture picture{width, height, std::vector<float>(static_cast<std::size_t>(width) * height * 4)};
    glGetTextureImage(image(name).texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(picture.rgba.size() * 4),
                      picture.rgba.data());
    return picture;
}

// The bare pixels of the frame just composed: how many, how many of them
// come from each camera's image, and their bounds (top row 0).
struct Bare {
    int pixels = 0, camera[2] = {0, 0};
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

Bare find_bare(int width, int height, bool two_cameras) {
    const Picture screen = read_image("screen", width, height);
    Picture primary{}, secondary{};
    if (two_cameras) {
        primary = read_image("primary", width, height);
        secondary = read_image("secondary", width, height);
    }
    Bare bare;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!screen.bare(x, y)) continue;
            ++bare.pixels;
            if (two_cameras) {
                bare.camera[0] += primary.bare(x, y);
                bare.camera[1] += secondary.bare(x, y);
            }
            const int row = height - 1 - y;  // GL's rows run bottom up
            bare.left = std::min(bare.left, x), bare.right = std::max(bare.right, x);
            bare.top = std::min(bare.top, row), bare.bottom = std::max(bare.bottom, row);
        }
    return bare;
}

std::string percent(int pixels, int total) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * pixels / total);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: scenery_coverage WIDTH HEIGHT STEP [FROM [TO]]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const double step = std::atof(argv[3]);
    const double from = argc > 4 ? std::atof(argv[4]) : 0.0;
    const double to = argc > 5 ? std::atof(argv[5]) : kLastBeat;
    if (width <= 0 || height <= 0 || step <= 0.0) {
        std::fprintf(stderr, "scenery_coverage: bad size or step\n");
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    Engine engine(width, height, DisplayMode::hidden, "scenery_coverage", 32, 24);
    if (!engine.ready()) return 1;
    engine.scene_clear = kBare;
    clear_screen(kBare);
    DemoScene scene(engine);
    if (!build_demo_graph(scene)) return 1;

    const int total = width * height;
    int frames = 0, bare_frames = 0;
    for (long k = 0;; ++k) {
        const double beat = from + static_cast<double>(k) * step;
        if (beat > to) break;
        const float t = static_cast<float>(beat);
        compose_frame(scene, t);
        const PoseBlend cameras = scene.animations[4].pose_at(t);
        const bool two_cameras = scene.camera_mode == CameraMode::two_cameras;
        const Bare bare = find_bare(width, height, two_cameras);
        ++frames;
        if (bare.pixels > kHandful * total) {
            ++bare_frames;
            const std::string passage = two_cameras ? "two cameras, camera 0 " + percent(bare.camera[0], total) +
                                                          ", camera 1 " + percent(bare.camera[1], total)
                                                    : "one camera, camera " + std::to_string(cameras.later);
            std::printf("beat %7.2f: %6s bare (%s), x %d-%d y %d-%d of %dx%d\n", beat,
                        percent(bare.pixels, total).c_str(), passage.c_str(), bare.left, bare.right, bare.top,
                        bare.bottom, width, height);
        }
        engine.present();
    }
    glDeleteTextures(1, &scene.noise);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%d of %d frames (beats %g to %g every %g) show the background; %.0f s\n", bare_frames, frames,
                from, to, step, seconds);
    return bare_frames == 0 ? 0 : 1;
}
