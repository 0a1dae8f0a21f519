// The program's icon: the robot's head from the settings dialog's picture,
// cropped to a square and halved down to the size asked for. Pure code, so
// the Linux icons and the Windows icon resource come from the same pixels.
#pragma once

#include <cstdint>
#include <vector>

// The icon as opaque RGBA bytes, top row first, size x size pixels; size is
// 256, 128, 64, 48, 32 or 16 (any other size gives an empty vector).
std::vector<std::uint8_t> draw_program_icon(int size);
