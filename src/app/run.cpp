// Choosing between the dialog, the demo and the informational options.
#include "app/run.h"

#include <cstdio>
#include <optional>

#include "app/settings_dialog.h"
#include "engine/engine.h"

int run_program(const CommandLine& options) {
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("velmora %s\n", VELMORA_VERSION);
        return 0;
    }
    CommandLine chosen = options;
    if (options.show_dialog) {
        constexpr const char* kWithoutDialog =
            "pass --resolution WxH and --windowed or --fullscreen to start without it";
        if (!dialog_display_available()) {
            std::fprintf(stderr, "velmora: no display for the settings dialog; %s\n", kWithoutDialog);
            return 1;
        }
        const std::optional<Settings> settings = run_settings_dialog();
        if (!settings) {
            std::fprintf(stderr, "velmora: %s\n", kWithoutDialog);
            return 1;
        }
        if (!settings->start_requested) return 0;
        chosen.width = settings->width;
        chosen.height = settings->height;
        chosen.fullscreen = settings->fullscreen_requested;
    }
    Engine engine(chosen.width, chosen.height, chosen.fullscreen ? DisplayMode::fullscreen : DisplayMode::windowed,
                  "Velmora", 32, 24);
    if (!engine.ready()) return 1;
    for (long frame = 0; chosen.frames < 0 || frame < chosen.frames; ++frame)
        if (!engine.present()) break;
    return 0;
}
