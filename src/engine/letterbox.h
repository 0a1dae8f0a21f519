// Where the picture lands in a window of another size (fullscreen at the
// desktop's mode when the display has no mode of the picture's size):
// scaled to fit with its aspect kept, centred, bars on the other sides.
#pragma once

struct Letterbox {
    int x = 0, y = 0;           // the picture's top left, window pixels from the window's top left
    int width = 0, height = 0;  // the picture's size in the window
};

// The largest box of the picture's aspect inside the window, centred.
Letterbox fit_picture(int picture_width, int picture_height, int window_width, int window_height);
// Maps a window pixel to the picture pixel drawn there, clamped to
// 0..picture_width-1 and 0..picture_height-1 (a bar maps to the nearest edge).
void window_to_picture(const Letterbox& box, int picture_width, int picture_height, int& x, int& y);
