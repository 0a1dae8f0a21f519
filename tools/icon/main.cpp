// velmora_icon: the program's icon, the robot's head from the settings
// dialog's picture, as a square PNG.
//   velmora_icon <size: 128, 64 or 32> <out.png>
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/dialog_picture.h"

namespace {

// The head, its ears and antenna fill this square of the dialog picture.
constexpr int kCropLeft = 36, kCropTop = 16, kCropSize = 128;

// Halves a square RGBA picture, each pixel the mean of four.
std::vector<std::uint8_t> halve(const std::vector<std::uint8_t>& rgba, int size) {
    const int half = size / 2;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(half) * half * 4);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += rgba[((static_cast<std::size_t>(2 * y + dy) * size) + 2 * x + dx) * 4 + c];
                out[(static_cast<std::size_t>(y) * half + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view size_text = argc == 3 ? argv[1] : "";
    int size = size_text == "128" ? 128 : size_text == "64" ? 64 : size_text == "32" ? 32 : 0;
    if (size == 0) {
        std::fprintf(stderr, "usage: velmora_icon <size: 128, 64 or 32> <out.png>\n");
        return 2;
    }
    const std::vector<std::uint8_t> picture = draw_dialog_picture();
    std::vector<std::uint8_t> icon(static_cast<std::size_t>(kCropSize) * kCropSize * 4);
    for (int y = 0; y < kCropSize; ++y)
        for (int x = 0; x < kCropSize * 4; ++x)
            icon[static_cast<std::size_t>(y) * kCropSize * 4 + x] =
                picture[(static_cast<std::size_t>(kCropTop + y) * kDialogPictureWidth + kCropLeft) * 4 + x];
    for (int current = kCropSize; current > size; current /= 2) icon = halve(icon, current);

    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), size, size, 32, size * 4, SDL_PIXELFORMAT_RGBA32);
    const bool saved = surface && IMG_SavePNG(surface, argv[2]) == 0;
    if (!saved) std::fprintf(stderr, "velmora_icon: cannot write '%s': %s\n", argv[2], SDL_GetError());
    SDL_FreeSurface(surface);
    return saved ? 0 : 1;
}
