// Draws the demo's frames at the given beats through the real engine and
// demo code, one after another as the frame loop would, and writes each as
// the window shows it into PREFIX<beat>.ppm (binary RGB, top row first).
// Built for both systems so their pictures can be compared.
//   frame_shot WIDTH HEIGHT PREFIX BEAT...
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "engine/screen_pass.h"

namespace {

bool write_ppm(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    // GL's rows run bottom up.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) std::fwrite(&rgba[(static_cast<std::size_t>(y) * width + x) * 4], 1, 3, file);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: frame_shot WIDTH HEIGHT PREFIX BEAT...\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    Engine engine(width, height, DisplayMode::hidden, "frame_shot", 32, 24);
    if (!engine.ready()) return 1;
    DemoScene scene(engine);
    if (!build_demo_graph(scene)) return 1;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    int status = 0;
    for (int i = 4; i < argc; ++i) {
        compose_frame(scene, std::strtof(argv[i], nullptr));
        show_screen();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const std::string path = std::string(argv[3]) + argv[i] + ".ppm";
        if (!write_ppm(path, width, height, pixels)) {
            std::fprintf(stderr, "frame_shot: can't write '%s'\n", path.c_str());
            status = 1;
        }
        engine.present();
    }
    glDeleteTextures(1, &scene.noise);
    return status;
}
