// The Windows resource files the build draws: read back by SDL_image's own
// BMP and ICO decoders, they give exactly the pixels they were made from.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/dialog_picture.h"
#include "app/program_icon.h"
#include "dialog_resources/resource_images.h"

namespace {

// Decodes a file held in memory to RGBA bytes, top row first; empty when
// SDL_image refuses it.
std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& file, int& width, int& height) {
    SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1);
    SDL_Surface* rgba = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    std::vector<std::uint8_t> pixels;
    if (rgba) {
        width = rgba->w;
        height = rgba->h;
        for (int y = 0; y < rgba->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
            pixels.insert(pixels.end(), row, row + rgba->w * 4);
        }
    }
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
    return pixels;
}

TEST(DialogResources, BitmapAndIconDecodeToThePixelsTheyWereMadeFrom) {
    int width = 0, height = 0;
    const std::vector<std::uint8_t> picture = draw_dialog_picture();
    EXPECT_EQ(decode(encode_bmp(picture, kDialogPictureWidth, kDialogPictureHeight), width, height), picture);
    EXPECT_EQ(width, kDialogPictureWidth);
    EXPECT_EQ(height, kDialogPictureHeight);

    // Rows of 3 pixels need a byte of padding each; the colours tell rows and channels apart.
    const std::vector<std::uint8_t> small = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255,
                                             1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255};
    EXPECT_EQ(decode(encode_bmp(small, 3, 2), width, height), small);

    const std::vector<std::uint8_t> icon = draw_program_icon(16);
    ASSERT_EQ(icon.size(), 16u * 16u * 4u);
    EXPECT_EQ(decode(encode_ico({{icon, 16}}), width, height), icon);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
}

// The resource's icon: four images, each entry pointing at a header of its
// size, and each image (moved first, the one SDL_image reads) decoding to its pixels.
TEST(DialogResources, TheIconHoldsItsFourSizes) {
    std::vector<IconImage> images;
    for (int size : {16, 32, 48, 256}) {
        images.push_back({draw_program_icon(size), size});
        ASSERT_EQ(images.back().rgba.size(), static_cast<std::size_t>(size) * size * 4) << size;
    }
    const std::vector<std::uint8_t> file = encode_ico(images);
    auto u32 = [&](std::size_t at) { return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24; };
    ASSERT_EQ(file[4], 4);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::size_t entry = 6 + 16 * i;
        const int size = images[i].size;
        EXPECT_EQ(file[entry], size == 256 ? 0 : size);
        const std::size_t offset = u32(entry + 12);
        ASSERT_LE(offset + u32(entry + 8), file.size());
        EXPECT_EQ(u32(offset + 4), static_cast<unsigned>(size));
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::vector<IconImage> first_is_i = images;
        std::swap(first_is_i[0], first_is_i[i]);
        int width = 0, height = 0;
        EXPECT_EQ(decode(encode_ico(first_is_i), width, height), images[i].rgba) << images[i].size;
    }
}

}  // namespace
