// Choosing between the dialog, the demo and the informational options.
#include "app/run.h"

#include <cstdio>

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
    Engine engine(options.width, options.height, options.fullscreen ? DisplayMode::fullscreen : DisplayMode::windowed,
                  "Velmora", 32, 24);
    if (!engine.ready()) return 1;
    for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame)
        if (!engine.present()) break;
    return 0;
}
