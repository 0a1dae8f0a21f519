// The engine's own corner of the render graph: the unit square, the image
// "screen" everything is drawn into, the node "final" that shows it on the
// window and the node "clear" that only clears it.
#pragma once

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
// Empties the whole registry: nodes, buffers, then images and samplers.
void free_registry();
