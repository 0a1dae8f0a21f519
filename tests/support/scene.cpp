#include "support/scene.h"

#include <SDL_image.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "support/files.h"
#include "support/process.h"

// A PNG whose rows are listed top row first.
void write_png(const std::string& path, int width, int height, const std::vector<Rgba>& pixels) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch,
                    &pixels[static_cast<std::size_t>(y * width)], static_cast<std::size_t>(width) * 4);
    IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
}

void write_test_scene(const std::string& direction_name) {
    namespace fs = std::filesystem;
    fs::remove_all("assets");
    fs::copy(test_data("scene/assets"), "assets", fs::copy_options::recursive);
    fs::copy_file(test_data("scene/" + direction_name), "assets/direction");
    // The engine's own pass comes from the real tree: a scene is read whole from here.
    fs::copy_file(std::string(VELMORA_SOURCE_ROOT) + "/assets/shaders/final.glsl", "assets/shaders/final.glsl");

    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255};
    const Rgba grey{128, 128, 128, 255}, white{255, 255, 255, 255};
    // Quadrants of 4 x 4 texels, so filtering inside each stays one colour:
    // blue and yellow on top, red and green below.
    std::vector<Rgba> quadrants;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) quadrants.push_back(y < 4 ? (x < 4 ? blue : yellow) : (x < 4 ? red : green));
    write_png("assets/gfx/testbox.png", 8, 8, quadrants);
    write_png("assets/gfx/popotit/pilotti.png", 2, 2, {grey, grey, grey, grey});
    write_png("assets/gfx/popotit/pilotti_maski.png", 1, 1, {white});
    write_png("assets/gfx/popotit/vahtimestari.png", 2, 2, {green, green, green, green});
    write_png("assets/gfx/popotit/vahtimestari_bloom.png", 1, 1, {white});
    for (const char* window : {"ikkuna1", "ikkuna2", "ikkuna3"})
        write_png(std::string("assets/gfx/alus/") + window + ".png", 1, 1, {blue});
    write_png("assets/gfx/alus/kori.png", 2, 2, {yellow, yellow, yellow, yellow});
    const auto converted = run_command("ffmpeg -v error -y -i assets/gfx/alus/kori.png -pix_fmt rgb24 assets/gfx/alus/kori.tif");
    if (converted.exit_code != 0) throw std::runtime_error("ffmpeg could not write kori.tif: " + converted.output);
}
