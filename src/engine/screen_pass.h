// The engine's own corner of the render graph: the unit square, the image
// "screen" everything is drawn into, the node "final" that shows it on the
// window and the node "clear" that only clears it.
#pragma once

// Registers the unit square, "screen" (width x height, four floats),
// "final" and "clear" from "assets/shaders/final.glsl", wires them, clears
// "screen" and clears the window once.
void build_screen_pass(int width, int height);
// Draws "screen" into the window's back buffer through "final".
void show_screen();
// Clears "screen" to the near-black (0.01, 0.01, 0.01, 0).
void clear_screen();
// Empties the whole registry: nodes, buffers, then images and samplers.
void free_registry();
