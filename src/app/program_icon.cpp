// Crops the head out of the dialog picture and halves it, each pixel the
// mean of four, until it has the size asked for; 256 doubles each pixel and
// 48 is the mean of the areas each pixel covers (128 x 3 / 8).
#include "app/program_icon.h"

#include "app/dialog_picture.h"

namespace {

// The head, its ears and antenna fill this square of the dialog picture.
constexpr int kCropLeft = 36, kCropTop = 16, kCropSize = 128;

// Shrinks a square RGBA picture by block, each pixel the mean of block x block.
std::vector<std::uint8_t> mean_of_blocks(const std::vector<std::uint8_t>& rgba, int size, int block) {
    const int out_size = size / block, count = block * block;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(out_size) * out_size * 4);
    for (int y = 0; y < out_size; ++y)
        for (int x = 0; x < out_size; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < block; ++dy)
                    for (int dx = 0; dx < block; ++dx)
                        sum += rgba[((static_cast<std::size_t>(block * y + dy) * size) + block * x + dx) * 4 + c];
                out[(static_cast<std::size_t>(y) * out_size + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + count / 2) / count);
            }
    return out;
}

// Grows a square RGBA picture by factor, each pixel repeated factor x factor.
std::vector<std::uint8_t> repeat_pixels(const std::vector<std::uint8_t>& rgba, int size, int factor) {
    const int out_size = size * factor;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(out_size) * out_size * 4);
    for (int y = 0; y < out_size; ++y)
        for (int x = 0; x < out_size; ++x)
            for (int c = 0; c < 4; ++c)
                out[(static_cast<std::size_t>(y) * out_size + x) * 4 + c] =
                    rgba[(static_cast<std::size_t>(y / factor) * size + x / factor) * 4 + c];
    return out;
}

}  // namespace

std::vector<std::uint8_t> draw_program_icon(int size) {
    if (size != 256 && size != 128 && size != 64 && size != 48 && size != 32 && size != 16) return {};
    const std::vector<std::uint8_t> picture = draw_dialog_picture();
    std::vector<std::uint8_t> icon(static_cast<std::size_t>(kCropSize) * kCropSize * 4);
    for (int y = 0; y < kCropSize; ++y)
        for (int x = 0; x < kCropSize * 4; ++x)
            icon[static_cast<std::size_t>(y) * kCropSize * 4 + x] =
                picture[(static_cast<std::size_t>(kCropTop + y) * kDialogPictureWidth + kCropLeft) * 4 + x];
    if (size == 256) return repeat_pixels(icon, kCropSize, 2);
    if (size == 48) return mean_of_blocks(repeat_pixels(icon, kCropSize, 3), kCropSize * 3, 8);
    for (int current = kCropSize; current > size; current /= 2) icon = mean_of_blocks(icon, current, 2);
    return icon;
}
