// Crops the head out of the dialog picture and halves it, each pixel the
// mean of four, until it has the size asked for.
#include "app/program_icon.h"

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

std::vector<std::uint8_t> draw_program_icon(int size) {
    if (size != 128 && size != 64 && size != 32 && size != 16) return {};
    const std::vector<std::uint8_t> picture = draw_dialog_picture();
    std::vector<std::uint8_t> icon(static_cast<std::size_t>(kCropSize) * kCropSize * 4);
    for (int y = 0; y < kCropSize; ++y)
        for (int x = 0; x < kCropSize * 4; ++x)
            icon[static_cast<std::size_t>(y) * kCropSize * 4 + x] =
                picture[(static_cast<std::size_t>(kCropTop + y) * kDialogPictureWidth + kCropLeft) * 4 + x];
    for (int current = kCropSize; current > size; current /= 2) icon = halve(icon, current);
    return icon;
}
