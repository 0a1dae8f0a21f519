// The screen image, the final pass and the registry shutdown.
#include "engine/screen_pass.h"

#include <cstdint>
#include <vector>

#include "gl/gl_loader.h"
#include "graph/registry.h"

namespace {

// The letterbox's framebuffer and renderbuffer, and the box and window size show_letterboxed blits
// into; framebuffer 0 means not letterboxed.
struct LetterboxTarget {
    GLuint framebuffer = 0, colour = 0;
    Letterbox box;
    int window_width = 0, window_height = 0;
};

// A function-local static, so the one target lives for the whole process and is built on first
// use.
LetterboxTarget& letterbox_target() {
    static LetterboxTarget target;
    return target;
}

// Reads the default framebuffer's back-left colour encoding; GL_LINEAR stays if the query writes
// nothing.
bool window_is_srgb() {
    GLint encoding = GL_LINEAR;
    glGetNamedFramebufferAttachmentParameteriv(0, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    return encoding == GL_SRGB;
}

}  // namespace

void build_screen_pass(int width, int height) {
    // Four clip-space corners drawn as the triangles 0,1,2 and 0,2,3 cover the whole viewport.
    const std::vector<Vector<2, float>> corners = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const std::vector<std::uint32_t> triangles = {0, 1, 2, 0, 2, 3};
    make_buffer("unit_square.positions", corners);
    const Buffer& indices = make_buffer("unit_square.indices", triangles);
    Image& screen = make_image("screen", width, height, kFormatRgba32f);
    Node& final_pass = make_node("final", "assets/shaders/final.glsl");
    Node& clear = make_node("clear", "assets/shaders/final.glsl");

    // "clear" only ever targets "screen"; clear_screen uses it for its clear and nothing else.
    clear.output("out_color", screen);

    final_pass.index_buffer = indices.id;
    final_pass.count = indices.count;
    final_pass.input("position", buffer("unit_square.positions"));
    final_pass.texture("image", screen, nearest);
    // Any framebuffer "final" holds is deleted and reset to 0, so it draws to the window's default
    // framebuffer at width x height.
    if (final_pass.framebuffer != 0) glDeleteFramebuffers(1, &final_pass.framebuffer);
    final_pass.framebuffer = 0;
    final_pass.width = width;
    final_pass.height = height;
    final_pass.draw_buffers = {GL_COLOR_ATTACHMENT0};

    // The first frame starts from the clear colour like every other one.
    clear_screen();
    clear_window(width, height);
}

// Runs "final", which samples "screen" nearest over the unit square into its framebuffer: the
// window, or the letterbox target while letterboxed.
void show_screen() { node("final").run(); }

void clear_screen(Vector<4, float> color) { node("clear").clear(color); }

// Binds framebuffer 0 so the clear reaches the window whatever was bound before; the viewport is
// left at width x height for later drawing.
void clear_window(int width, int height) {
    glClearColor(kClearColor.x, kClearColor.y, kClearColor.z, kClearColor.w);
    glClearDepth(1.0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void start_letterbox(const Letterbox& box, int window_width, int window_height) {
    // Any earlier target is freed first, so calling again with a new box or window size replaces
    // it rather than leaking it.
    stop_letterbox();
    LetterboxTarget& target = letterbox_target();
    Node& final_pass = node("final");
    // The window's encoding, so a recording reads the bytes the window would hold.
    glCreateRenderbuffers(1, &target.colour);
    // The target takes the picture's size (final's width x height), not the window's; the blit in
    // show_letterboxed does the scaling.
    glNamedRenderbufferStorage(target.colour, window_is_srgb() ? GL_SRGB8_ALPHA8 : GL_RGBA8, final_pass.width,
                               final_pass.height);
    glCreateFramebuffers(1, &target.framebuffer);
    glNamedFramebufferRenderbuffer(target.framebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.colour);
    glObjectLabel(GL_FRAMEBUFFER, target.framebuffer, -1, "final:letterbox");
    target.box = box;
    target.window_width = window_width;
    target.window_height = window_height;
    // From here "final" renders into the target instead of the window.
    final_pass.framebuffer = target.framebuffer;
}

void stop_letterbox() {
    LetterboxTarget& target = letterbox_target();
    if (target.framebuffer == 0) return;
    // "final" goes back to the window before the objects are deleted, so it never keeps a freed
    // name.
    node("final").framebuffer = 0;
    glDeleteFramebuffers(1, &target.framebuffer);
    glDeleteRenderbuffers(1, &target.colour);
    // Resetting puts framebuffer back to 0, which picture_framebuffer and show_letterboxed read as
    // not letterboxed.
    target = {};
}

GLuint picture_framebuffer() { return letterbox_target().framebuffer; }

void show_letterboxed() {
    const LetterboxTarget& target = letterbox_target();
    if (target.framebuffer == 0) return;
    const Node& final_pass = node("final");
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, target.window_width, target.window_height);
    // The bars around the box are black, not kClearColor.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL counts rows from the bottom.
    const int bottom = target.window_height - target.box.y - target.box.height;
    // Linear filtering smooths the scale from the picture's size to the box's size.
    glBlitNamedFramebuffer(target.framebuffer, 0, 0, 0, final_pass.width, final_pass.height, target.box.x, bottom,
                           target.box.x + target.box.width, bottom + target.box.height, GL_COLOR_BUFFER_BIT,
                           GL_LINEAR);
}

// The letterbox goes first, since it points "final" at its own framebuffer and owns GL objects
// outside the registry.
void free_registry() {
    stop_letterbox();
    free_nodes();
    free_buffers();
    free_images();
}
