// The start-up check of the texture-binding mode: a 2x2 picture of known
// texels is drawn through a node in the chosen mode and read back, so a
// driver whose bindless handles do not work falls back to bound texture
// units for the run instead of showing wrong or black pictures.
#pragma once

#include <string>

#include "graph/texture_binding.h"

struct TextureCheck {
    bool passed = false;
    std::string failure;  // what went wrong, for the log line
};

// Draws and reads back the check picture in the current mode. Leaves no GL
// objects, registry entries, bindings or GL errors behind, pass or fail.
TextureCheck check_texture_binding();

// Chooses the mode (GL_ARB_bindless_texture, or VELMORA_TEXTURE_BINDING=bound
// or =bindless), checks it and logs one line: the mode in use, or why
// bindless handles were given up for bound texture units. Returns the mode.
TextureBindingMode start_texture_binding();
// The same for what was asked ("bound", "bindless" or empty) and whether
// the driver lists the extension.
TextureBindingMode start_texture_binding(const std::string& asked, bool bindless_supported);
