// Reading the render size limit, from the current context or a probe.
#include "gl/render_limit.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>

#include "platform/platform.h"

// Takes the smallest of GL_MAX_TEXTURE_SIZE and both GL_MAX_VIEWPORT_DIMS values, so the result
// fits every limit at once; with no current context it asks nothing and returns 0.
int current_render_size_limit() {
    if (!platform::gl_context_current()) return 0;
    GLint texture = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return std::min({texture, viewport[0], viewport[1]});
}

int render_size_limit(int width, int height) {
    // Sizes within the guaranteed minimum return it at once: 8000x4000 asks nothing.
    if (width <= kLeastRenderSizeLimit && height <= kLeastRenderSizeLimit) return kLeastRenderSizeLimit;
    platform::WindowRequest probe;
    probe.width = probe.height = 1;
    platform::OpenFailure failure = platform::OpenFailure::none;
    std::string why;
    // The failure kind and reason go unused; any failure gives 0. The limit is read from whatever
    // context is current once the probe is open.
    platform::Window* window = platform::open_window(probe, failure, why);
    if (!window) return 0;
    const int limit = current_render_size_limit();
    platform::close_window(window);
    return limit;
}
