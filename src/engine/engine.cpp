// Engine construction, display modes and destruction.
#include "engine/engine.h"

#include <cstdlib>

#include "base/log.h"
#include "gl/gl_loader.h"
#include "gl/render_limit.h"
#include "engine/message_box.h"
#include "engine/screen_pass.h"
#include "graph/texture_check.h"

namespace {

platform::WindowMode window_mode(DisplayMode mode) {
    switch (mode) {
        case DisplayMode::fullscreen: return platform::WindowMode::fullscreen;
        case DisplayMode::windowed: return platform::WindowMode::windowed;
        default: return platform::WindowMode::hidden;
    }
}

std::string size_text(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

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

    if (!load_gl_entry_points().complete()) {
        report_missing_gl();
        log_line("ERROR: couldn't load all OpenGL functions");
        log_line("");
        return;
    }
    gl_loaded_ = true;
    choose_texture_binding();

    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_PROGRAM_POINT_SIZE);
    clear_window(width, height);  // the window's first content
    platform::swap_buffers(window);

    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    glGenBuffers(1, &pack_buffer);

    build_screen_pass(width, height);

    set_display_mode(display_mode);
    platform::start_picture_decoding();
    ready_ = true;
    present();
}

// Creates the hidden window of exactly width x height and its 4.5 core
// context; logs the system's reason on failure.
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
    platform::WindowRequest request;
    request.width = width;
    request.height = height;
    request.title = title;
    request.colour_bits = colour_bits;
    request.depth_bits = depth_bits;
    platform::OpenFailure failure = platform::OpenFailure::none;
    std::string why;
    window = platform::open_window(request, failure, why);
    switch (failure) {
        case platform::OpenFailure::none: return true;
        case platform::OpenFailure::video_system: log_line("ORVANE: couldn't start the video system: " + why); break;
        case platform::OpenFailure::window: log_line("ORVANE: couldn't create the window: " + why); break;
        case platform::OpenFailure::context:
            log_line("ORVANE: couldn't create an OpenGL 4.5 core context: " + why);
            // The user learns it as from a driver that lacks a function.
            report_missing_gl();
            break;
    }
    return false;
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
    display_mode = mode;
    platform::set_window_mode(window, window_mode(mode));
    letterbox = {};
    if (gl_loaded_) stop_letterbox();
    if (mode == DisplayMode::windowed) {
        int area_width = 0, area_height = 0;
        if (!platform::window_fits_work_area(window, area_width, area_height))
            log_line("ORVANE: the " + size_text(width, height) + " window and its title bar do not fit the " +
                     size_text(area_width, area_height) + " work area; placed at its top left.");
    }
    if (mode != DisplayMode::fullscreen) return;
    // Without a mode of our size the window covers the display at its own mode.
    int drawable_width = 0, drawable_height = 0;
    platform::drawable_size(window, drawable_width, drawable_height);
    if ((drawable_width == width && drawable_height == height) || drawable_width <= 0 || drawable_height <= 0)
        return;
    letterbox = fit_picture(width, height, drawable_width, drawable_height);
    if (gl_loaded_) start_letterbox(letterbox, drawable_width, drawable_height);
    log_line("ORVANE: the display has no " + size_text(width, height) + " mode: fullscreen at the desktop's " +
             size_text(drawable_width, drawable_height) + ", the picture scaled to " +
             size_text(letterbox.width, letterbox.height) + " between black bars.");
}

void Engine::toggle_fullscreen() {
    set_display_mode(display_mode == DisplayMode::fullscreen ? DisplayMode::windowed : DisplayMode::fullscreen);
}

Engine::~Engine() { shut_down(); }

void Engine::shut_down() {
    if (gl_loaded_) {
        stop_capture();
        platform::close_music_stream(recording_music_);
        recording_music_ = nullptr;
        glDeleteBuffers(1, &pack_buffer);
        pack_buffer = 0;
        free_hud(hud);
    }
    if (gl_loaded_) free_registry();
    if (ready_) platform::stop_picture_decoding();
    // Both restore the desktop mode; at Ctrl-C or SIGTERM the process ends
    // without waiting for the driver to finish drawing what nobody will see.
    if (platform::termination_requested())
        platform::leave_window_to_exit(window);
    else
        platform::close_window(window);  // then releases the context
    window = nullptr;
    gl_loaded_ = ready_ = false;
    pixels.clear();
    pixels.shrink_to_fit();
}
