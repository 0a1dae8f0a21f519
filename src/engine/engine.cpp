// Engine construction, display modes and destruction.
#include "engine/engine.h"

#include <SDL_image.h>

#include <cstdlib>

#include "engine/log.h"
#include "engine/render_limit.h"
#include "engine/screen_pass.h"
#include "graph/texture_check.h"

namespace {

// The SDL pixel format of a display mode with the given colour depth.
Uint32 display_format(int colour_bits) {
    if (colour_bits <= 16) return SDL_PIXELFORMAT_RGB565;
    if (colour_bits <= 24) return SDL_PIXELFORMAT_RGB888;
    return SDL_PIXELFORMAT_ARGB8888;
}

}  // namespace

Engine::Engine(int width_, int height_, DisplayMode display_mode_, std::string title_, int colour_bits_,
               int depth_bits_)
    : width(width_),
      height(height_),
      colour_bits(colour_bits_),
      depth_bits(depth_bits_),
      display_mode(display_mode_),
      title(std::move(title_)) {
    if (!open_window()) return;
    log_banner();

    if (load_gl_entry_points() < 0) {
        log_line("ERROR: couldn't load all OpenGL functions");
        log_line("");
        return;
    }
    gl_loaded_ = true;
    choose_texture_binding();

    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_PROGRAM_POINT_SIZE);
    clear_window(width, height);  // the window's first content
    SDL_GL_SwapWindow(window);

    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    glGenBuffers(1, &pack_buffer);

    build_screen_pass(width, height);

    set_display_mode(display_mode);
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_TIF);
    ready_ = true;
    present();
}

// Creates the hidden window of exactly width x height and its 4.5 core
// context; logs SDL's reason on failure.
bool Engine::open_window() {
    if (width <= 0 || height <= 0) {
        log_line("ORVANE: can't open a " + std::to_string(width) + "x" + std::to_string(height) + " window.");
        return false;
    }
    // Before the window: its drawable, "screen" and the capture staging would follow its size.
    const int limit = render_size_limit(width, height);
    if (limit > 0 && (width > limit || height > limit)) {
        log_line("ORVANE: can't render a " + std::to_string(width) + "x" + std::to_string(height) +
                 " picture; this OpenGL renders at most " + std::to_string(limit) + "x" + std::to_string(limit) + ".");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_line(std::string("ORVANE: couldn't start the video system: ") + SDL_GetError());
        return false;
    }
    sdl_video_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth_bits);

    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        log_line(std::string("ORVANE: couldn't create the window: ") + SDL_GetError());
        return false;
    }
    gl_context = SDL_GL_CreateContext(window);
    if (!gl_context) {
        log_line(std::string("ORVANE: couldn't create an OpenGL 4.5 core context: ") + SDL_GetError());
        return false;
    }
    SDL_GL_MakeCurrent(window, gl_context);
    return true;
}

// Bindless handles where the driver has them and they pass the start-up
// check; VELMORA_TEXTURE_BINDING=bound forces texture units.
void Engine::choose_texture_binding() { bindless_ = start_texture_binding() == TextureBindingMode::bindless; }

void Engine::log_banner() {
    auto gl_string = [](GLenum name) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        return std::string(text ? text : "");
    };
    log_line("Welcome to ORVANE.");
    log_line("");
    log_line("gl  " + gl_string(GL_VERSION));
    log_line("on  " + gl_string(GL_RENDERER));
    log_line("by  " + gl_string(GL_VENDOR));
    log_line("sl  " + gl_string(GL_SHADING_LANGUAGE_VERSION));
    log_line("");
}

void Engine::set_display_mode(DisplayMode mode) {
    if (!window) return;
    const bool changed = display_mode != mode;
    display_mode = mode;
    SDL_HideWindow(window);
    switch (mode) {
        case DisplayMode::fullscreen: {
            SDL_ShowCursor(SDL_DISABLE);
            SDL_GL_SetSwapInterval(1);
            SDL_DisplayMode display{display_format(colour_bits), width, height, 0, nullptr};
            SDL_SetWindowBordered(window, SDL_FALSE);
            // At the display's corner, where the mode's picture begins: without
            // a window manager nobody else moves it there.
            SDL_Rect bounds{};
            SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds);
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowDisplayMode(window, &display);
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
            break;
        }
        case DisplayMode::windowed:
            SDL_ShowCursor(SDL_ENABLE);
            if (changed) leave_fullscreen();
            SDL_SetWindowBordered(window, SDL_TRUE);
            SDL_SetWindowResizable(window, SDL_FALSE);
            SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            break;
        case DisplayMode::hidden:
            if (changed) leave_fullscreen();
            break;
    }
    if (mode == DisplayMode::hidden) return;
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    // SDL applies the mode as the window shows and takes the closest larger
    // one when the display has no mode of our size; the picture would then
    // be drawn into a corner of a bigger drawable.
    int drawable_width = 0, drawable_height = 0;
    SDL_GL_GetDrawableSize(window, &drawable_width, &drawable_height);
    if (mode == DisplayMode::fullscreen && (drawable_width != width || drawable_height != height)) {
        log_line("ORVANE: the display has no " + std::to_string(width) + "x" + std::to_string(height) +
                 " mode (fullscreen gave " + std::to_string(drawable_width) + "x" + std::to_string(drawable_height) +
                 "); staying windowed.");
        set_display_mode(DisplayMode::windowed);
    }
}

// Restores the desktop mode and the window's own size, which SDL leaves at
// the fullscreen mode's size.
void Engine::leave_fullscreen() {
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, width, height);
}

void Engine::toggle_fullscreen() {
    set_display_mode(display_mode == DisplayMode::fullscreen ? DisplayMode::windowed : DisplayMode::fullscreen);
}

Engine::~Engine() { shut_down(); }

void Engine::shut_down() {
    if (gl_loaded_) {
        stop_capture();
        glDeleteBuffers(1, &pack_buffer);
        pack_buffer = 0;
    }
    SDL_ShowCursor(SDL_ENABLE);
    if (gl_loaded_) free_registry();
    if (ready_) IMG_Quit();
    if (window && display_mode == DisplayMode::fullscreen) SDL_SetWindowFullscreen(window, 0);
    if (gl_context) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(gl_context);
        gl_context = nullptr;
    }
    if (window) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (sdl_video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sdl_video_ = gl_loaded_ = ready_ = false;
    pixels.clear();
    pixels.shrink_to_fit();
}
