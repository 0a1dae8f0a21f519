#include "support/scene.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/files.h"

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
    write_tiff("assets/gfx/alus/kori.tif", 2, 2, {yellow, yellow, yellow, yellow}, false);
}
