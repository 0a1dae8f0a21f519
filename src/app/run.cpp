// Choosing between the dialog, the demo, an offline render and the
// informational options, and ending cleanly when a resource is missing.
#include "app/run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/dialog_picture.h"
#include "app/error_box.h"
#include "app/settings.h"
#include "demo/demo.h"
#include "base/log.h"
#include "base/utf8_path.h"
#include "gl/render_limit.h"
#include "platform/platform.h"
#include "graph/registry.h"

namespace {

constexpr LogSite kRunLogSite{"velmora", 0};

// The demo with the chosen settings; a lookup of a resource nobody
// registered ends it with the name of what was missing (the Engine, a
// local of the demo, restores the display on the way out). Ctrl-C or
// SIGTERM, in loading, the demo or a render, ends it as the signal would
// have, once the Engine has finished a recording and closed its window.
int run_demo(const DemoOptions& options) {
    int exit_code = 1;
    try {
        exit_code = demo_main(options);
    } catch (const MissingResource& missing) {
        log_error(kRunLogSite, "the demo needs the " + missing.kind() + " '" + missing.name() +
                                   "', which no asset registered (" + missing.what() + ").");
    }
    if (const int signal_number = platform::termination_signal()) return 128 + signal_number;
    return exit_code;
}

// False, after saying what the limit is, when the GPU cannot render a
// picture of this size; asked before the Engine allocates anything for it.
bool size_renders(int width, int height) {
    const int limit = render_size_limit(width, height);
    // Without a probe context the Engine reports why it can't open one.
    if (limit == 0 || (width <= limit && height <= limit)) return true;
    std::fprintf(stderr, "velmora: %s\n", size_limit_note(limit).c_str());
    return false;
}

// False, after saying why, when the render's file is a folder or its folder
// is missing or not writable; asked before anything loads, so no file is
// left behind.
bool render_folder_writable(const std::string& file) {
    const std::filesystem::path parent = utf8_path(file).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : utf8_string(parent);
    std::error_code error;
    if (std::filesystem::is_directory(utf8_path(file), error)) {
        std::fprintf(stderr, "velmora: '%s' is a folder, not a video file to write\n", file.c_str());
        return false;
    }
    if (!std::filesystem::is_directory(utf8_path(folder), error)) {
        std::fprintf(stderr, "velmora: no folder '%s' to write '%s' into\n", folder.c_str(), file.c_str());
        return false;
    }
    if (!platform::folder_writable(folder)) {
        std::fprintf(stderr, "velmora: the folder '%s' is not writable, so '%s' can't be written\n", folder.c_str(),
                     file.c_str());
        return false;
    }
    return true;
}

}  // namespace

platform::DialogRequest settings_dialog_request() {
    platform::DialogRequest request;
    request.picture = draw_dialog_picture();
    request.picture_width = kDialogPictureWidth;
    request.picture_height = kDialogPictureHeight;
    request.refuse_size = [](const std::string& text, int& width, int& height) {
        scan_resolution(text, width, height);
        // A dialog drawing with GL has its own context current here, from the
        // driver the demo will use; without one, what every 4.5 context renders.
        int limit = current_render_size_limit();
        if (limit <= 0) limit = kLeastRenderSizeLimit;
        return size_refusal(width, height, limit);
    };
    return request;
}

int run_program(const CommandLine& options) {
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("velmora %s\n", VELMORA_VERSION);
        return 0;
    }
    DemoOptions demo;
    demo.width = options.width;
    demo.height = options.height;
    demo.display_mode = options.fullscreen ? DisplayMode::fullscreen : DisplayMode::windowed;
    demo.frames = options.frames;
    demo.from_beat = options.from_beat;
    demo.loop_from = options.loop_from;
    demo.loop_to = options.loop_to;
    demo.hud = options.hud;
    demo.watch = options.watch;
    demo.edit = options.edit;
    if (!options.render_path.empty()) {
        if (!render_folder_writable(options.render_path)) return 2;
        // An offline render needs no display: draw offscreen unless told otherwise.
        platform::prefer_offscreen_video();
        demo.display_mode = DisplayMode::hidden;
        demo.render_path = options.render_path;
        demo.fps = options.fps;
        demo.lossless = options.lossless;
        demo.from_beat = options.from_beat;
        demo.to_beat = options.to_beat;
        if (!size_renders(demo.width, demo.height)) return 2;
        return run_demo(demo);
    }
    if (options.show_dialog) {
        constexpr const char* kWithoutDialog =
            "pass --resolution WxH and --windowed or --fullscreen to start without it";
        if (!platform::display_available()) {
            std::fprintf(stderr, "velmora: no display for the settings dialog; %s\n", kWithoutDialog);
            return 1;
        }
        platform::DialogChoice choice;
        std::string why;
        if (!platform::run_settings_dialog(settings_dialog_request(), choice, why)) {
            std::fprintf(stderr, "velmora: couldn't open the settings dialog: %s\n", why.c_str());
            std::fprintf(stderr, "velmora: %s\n", kWithoutDialog);
            return 1;
        }
        // Ctrl-C or SIGTERM closed the dialog: end as the signal would have.
        if (const int signal_number = platform::termination_signal()) return 128 + signal_number;
        if (!choice.start) return 0;
        demo.width = choice.width;
        demo.height = choice.height;
        demo.display_mode = choice.fullscreen ? DisplayMode::fullscreen : DisplayMode::windowed;
    } else if (!size_renders(demo.width, demo.height)) {
        return 2;
    }
    const int exit_code = run_demo(demo);
    if (exit_code != 0) explain_failed_start();
    return exit_code;
}
