// The engine's own corner of the render graph: the unit square, the image
// "screen" everything is drawn into, the node "final" that shows it on the
// window (or, letterboxed, into a target of the picture's size that is then
// scaled into the window) and the node "clear" that only clears it.
#pragma once

#include "engine/letterbox.h"
#include "gl/gl_loader.h"
#include "math/vector.h"

// The near-black every frame starts from: the window, "screen" and the
// demo's own targets.
inline constexpr Vector<4, float> kClearColor{0.01f, 0.01f, 0.01f, 0.0f};

// Registers the unit square, "screen" (width x height, four floats),
// "final" and "clear" from "assets/shaders/final.glsl", wires them, clears
// "screen" and clears the window once.
void build_screen_pass(int width, int height);
// Draws "screen" into the window's back buffer through "final".
void show_screen();
// Clears "screen" to color.
void clear_screen(Vector<4, float> color = kClearColor);
// Clears the window's width x height back buffer to kClearColor, depth 1.
void clear_window(int width, int height);
// While the window is not the picture's size (fullscreen at the desktop's
// mode), "final" draws into a target of the picture's size and the window's
// colour encoding, which show_letterboxed scales into box of the
// window_width x window_height back buffer between black bars. Stopping
// sends "final" to the window again.
void start_letterbox(const Letterbox& box, int window_width, int window_height);
void stop_letterbox();
// The framebuffer the picture is shown in, where the overlay draws and a
// recording reads: the window's (0), or the letterbox target.
GLuint picture_framebuffer();
// Scales the letterbox target into the window; nothing while not letterboxed.
void show_letterboxed();
// Empties the whole registry: nodes, buffers, then images and samplers.
void free_registry();
