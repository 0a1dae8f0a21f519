// velmora_art: writes every picture, mesh and pose file of the demo under
// <root>/assets, and the direction file from the soundtrack's sections.
//   velmora_art <repository root> <sections file> [--force]
// A direction file changed by hand since velmora_art wrote it is kept
// unless --force is given.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "art.h"
#include "choreography.h"

int main(int argc, char** argv) {
    const bool force = argc == 4 && std::strcmp(argv[3], "--force") == 0;
    if (argc < 3 || (argc > 3 && !force)) {
        std::fprintf(stderr, "usage: velmora_art <repository root> <sections file> [--force]\n");
        return 2;
    }
    const Output out{argv[1]};
    for (const char* dir : {"assets/gfx/popotit", "assets/gfx/alus", "assets/gfx/taustat", "assets/gfx/randomtaustoi",
                            "assets/gfx/kasvit", "assets/gfx/logo", "tools/art"})
        std::filesystem::create_directories(out.file(dir));
    bool ok = true;
    for (auto make : {make_pilot, make_caretaker, make_ship, make_cabin, make_conveyor, make_flora, make_space, make_pad,
                      make_rain, make_bubbles, make_logo})
        ok = make(out) && ok;
    ok = write_direction(out.file("assets/direction"), argv[2], out.file("tools/art/direction.written"), force) && ok;
    return ok ? 0 : 1;
}
