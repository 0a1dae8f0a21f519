// The largest picture the GPU can render: a side may not exceed the smaller
// of GL_MAX_TEXTURE_SIZE and GL_MAX_VIEWPORT_DIMS, since "screen" and the
// demo's targets are textures of the window's size drawn with one viewport.
#pragma once

// Every OpenGL 4.5 context renders at least this much a side.
inline constexpr int kLeastRenderSizeLimit = 16384;

// The limit of the current context (any version); 0 when none is current.
int current_render_size_limit();

// The limit as far as width x height needs it: sizes within
// kLeastRenderSizeLimit ask nothing; larger ones open a hidden 1x1 window
// with a 4.5 core context to ask the driver. 0 when that context fails.
int render_size_limit(int width, int height);
