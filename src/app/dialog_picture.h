// The picture at the left of the settings dialog: a small robot under a
// night sky, drawn in code at start-up so the program needs no file for it.
// The same call always gives the same pixels.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kDialogPictureWidth = 200;
inline constexpr int kDialogPictureHeight = 300;

// The picture as opaque RGBA bytes, top row first, kDialogPictureWidth x
// kDialogPictureHeight pixels.
std::vector<std::uint8_t> draw_dialog_picture();
