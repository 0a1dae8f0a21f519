// The screen image, the final pass and the registry shutdown.
#include "engine/screen_pass.h"

#include <cstdint>
#include <vector>

#include "gl/gl_loader.h"
#include "graph/registry.h"

void build_screen_pass(int width, int height) {
    const std::vector<Vector<2, float>> corners = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const std::vector<std::uint32_t> triangles = {0, 1, 2, 0, 2, 3};
    make_buffer("unit_square.positions", corners);
    const Buffer& indices = make_buffer("unit_square.indices", triangles);
    Image& screen = make_image("screen", width, height, kFormatRgba32f);
    Node& final_pass = make_node("final", "assets/shaders/final.glsl");
    Node& clear = make_node("clear", "assets/shaders/final.glsl");

    clear.output("out_color", screen);

    final_pass.index_buffer = indices.id;
    final_pass.count = indices.count;
    final_pass.input("position", buffer("unit_square.positions"));
    final_pass.texture("image", screen, nearest);
    if (final_pass.framebuffer != 0) glDeleteFramebuffers(1, &final_pass.framebuffer);
    final_pass.framebuffer = 0;
    final_pass.width = width;
    final_pass.height = height;
    final_pass.draw_buffers = {GL_COLOR_ATTACHMENT0};

    // The first frame starts from the clear colour like every other one.
    clear_screen();
    clear_window(width, height);
}

void show_screen() { node("final").run(); }

void clear_screen(Vector<4, float> color) { node("clear").clear(color); }

void clear_window(int width, int height) {
    glClearColor(kClearColor.x, kClearColor.y, kClearColor.z, kClearColor.w);
    glClearDepth(1.0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void free_registry() {
    free_nodes();
    free_buffers();
    free_images();
}
