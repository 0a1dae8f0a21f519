// Reading the render size limit, from the current context or a probe.
#include "engine/render_limit.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>

// Takes the smallest of GL_MAX_TEXTURE_SIZE and both GL_MAX_VIEWPORT_DIMS values, since a picture
// must fit all three; with no current SDL GL context it queries nothing and returns 0.
int current_render_size_limit() {
    if (!SDL_GL_GetCurrentContext()) return 0;
    GLint texture = 0;
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return std::min({texture, viewport[0], viewport[1]});
}

int render_size_limit(int width, int height) {
    // Sizes within the guaranteed minimum skip the probe: 3840x2160 returns kLeastRenderSizeLimit
    // at once, while 20000x100 opens a context to ask.
    if (width <= kLeastRenderSizeLimit && height <= kLeastRenderSizeLimit) return kLeastRenderSizeLimit;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // A hidden 1x1 window is enough, since the limits belong to the context, not to the window's
    // size.
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    int limit = 0;
    if (context) {
        SDL_GL_MakeCurrent(window, context);
        limit = current_render_size_limit();
        // The probe context is unbound before it is deleted, and the window goes after its
        // context.
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }
    if (window) SDL_DestroyWindow(window);
    // Balances the one SDL_InitSubSystem above; the early return on its failure skips this.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return limit;
}
