// The author's overlay: lines of text over the picture in the window, drawn
// by the engine after the final pass from the built-in 5x7 font, on a dark
// panel at the top left, and under it whatever boxes and short labels its
// owner lays over the picture (the edit mode's timeline band). Its program is built in, so a broken shader file
// can never hide the overlay that reports it. Drawn after the frame is read
// back for a recording unless burned_in asks for it in the recording too.
#pragma once

#include <GL/gl.h>

#include <chrono>
#include <string>
#include <vector>

// The panel holds at most this many characters a row and rows, fewer where
// the window is too small to show them whole. A longer line wraps; rows
// past the last are dropped, the notice's last of all.
inline constexpr int kHudColumns = 64;
inline constexpr int kHudRows = 12;
// Labels past this many are not drawn; each shows at most kHudColumns characters.
inline constexpr int kHudLabels = 16;

// A filled rectangle in window pixels from the top left, colour RGBA.
struct HudBox {
    int x = 0, y = 0, width = 0, height = 0;
    float color[4] = {};
};
// One line of text whose top left cell starts at window pixel (x, y).
struct HudLabel {
    int x = 0, y = 0;
    std::string text;
};

struct Hud {
    bool shown = false;      // Tab toggles it
    bool burned_in = false;  // also in the frames read back for a recording
    std::vector<std::string> lines;
    // A message shown under the lines, even with the overlay hidden, until
    // then; the last lines (the node costs) give up their rows to it.
    std::string notice;
    std::chrono::steady_clock::time_point notice_until{};
    // Drawn in order under the panel whether or not it is shown, labels last.
    std::vector<HudBox> boxes;
    std::vector<HudLabel> labels;
    int reserved_bottom = 0;  // window rows at the bottom the panel stays above (the boxes' band)
    // GL objects, made on the first draw; 0 until then and after free_hud.
    GLuint program = 0, vertex_array = 0, font = 0, text = 0;
    // The program's uniform locations, read once when it links.
    GLint corners = -1, top_left = -1, scale = -1, first_row = -1, fill = -1, ink = -1;
};

// The window pixels a side of one character cell for a window this high
// (1 up to 799 rows, 2 up to 1199, and so on).
int hud_scale(int window_height);
// The rectangle (left, bottom, width, height in window pixels, y up) the
// panel covers at most, whatever its text: its region of the picture, above
// the reserved rows at the bottom.
void hud_bounds(int window_width, int window_height, int bounds[4], int reserved_bottom = 0);
// Draws the boxes and labels, and the lines when shown, into the picture (picture_framebuffer()),
// making the GL objects on first use; leaves blending, the program, the
// vertex array and the texture units it used as it found them unset. Logs once and stays
// hidden when its program fails to build (a driver fault).
void draw_hud(Hud& hud, int window_width, int window_height);
// Shows text as the notice for ten seconds.
void show_notice(Hud& hud, std::string text);
// Deletes the GL objects; harmless twice.
void free_hud(Hud& hud);
