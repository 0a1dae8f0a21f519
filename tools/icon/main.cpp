// velmora_icon: the program's icon, the robot's head from the settings
// dialog's picture, as a square PNG.
//   velmora_icon <size: 128, 64 or 32> <out.png>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/program_icon.h"

int main(int argc, char** argv) {
    const std::string_view size_text = argc == 3 ? argv[1] : "";
    int size = size_text == "128" ? 128 : size_text == "64" ? 64 : size_text == "32" ? 32 : 0;
    if (size == 0) {
        std::fprintf(stderr, "usage: velmora_icon <size: 128, 64 or 32> <out.png>\n");
        return 2;
    }
    std::vector<std::uint8_t> icon = draw_program_icon(size);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), size, size, 32, size * 4, SDL_PIXELFORMAT_RGBA32);
    const bool saved = surface && IMG_SavePNG(surface, argv[2]) == 0;
    if (!saved) std::fprintf(stderr, "velmora_icon: cannot write '%s': %s\n", argv[2], SDL_GetError());
    SDL_FreeSurface(surface);
    return saved ? 0 : 1;
}
