// velmora_art: writes every picture, mesh and pose file of the demo under
// <root>/assets, and the direction file from the soundtrack's sections.
//   velmora_art <repository root> <sections file>
#include <SDL2/SDL.h>

#include <cstdio>
#include <filesystem>

#include "art.h"
#include "choreography.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmora_art <repository root> <sections file>\n");
        return 2;
    }
    const Output out{argv[1]};
    for (const char* dir : {"assets/gfx/popotit", "assets/gfx/alus", "assets/gfx/taustat", "assets/gfx/randomtaustoi",
                            "assets/gfx/kasvit", "assets/gfx/logo"})
        std::filesystem::create_directories(out.file(dir));
    bool ok = true;
    for (auto make : {make_pilot, make_caretaker, make_ship, make_cabin, make_conveyor, make_flora, make_space, make_pad,
                      make_rain, make_bubbles, make_logo})
        ok = make(out) && ok;
    ok = write_direction(out.file("assets/direction"), argv[2]) && ok;
    return ok ? 0 : 1;
}
