// Process-wide pointers for the 758 GL entry points the engine may use
// (OpenGL 1.2 to 4.5, ARB_bindless_texture, the NV 64-bit integer uniform
// functions), fetched once after the context is made current. Code calls
// them by their GL names; OpenGL 1.0/1.1 functions come from libGL directly.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <span>
#include <string_view>
#include <vector>

#define GL_ENTRY_POINT(result, name, parameters) extern result(APIENTRY* orvane_##name) parameters;
#include "gl/gl_entry_points.inc"
#undef GL_ENTRY_POINT

#include "gl/gl_entry_point_names.h"

using GlProcLookup = void* (*)(const char* name);

// What a load found lacking: the entry points the driver did not give, in
// loading order, and whether the context is below OpenGL 4.5 core.
struct GlLoadResult {
    std::vector<const char*> missing;
    bool below_core_45 = false;

    bool complete() const { return missing.empty() && !below_core_45; }
};

// Fetches every entry point through lookup (the platform's gl_proc_address
// when none is given), then tests them in the same order and the context
// for OpenGL 4.5 core. Says nothing: the caller tells the user. Mesa answers
// every name, so the version test is what refuses an older context there.
GlLoadResult load_gl_entry_points(GlProcLookup lookup = nullptr);

// Replaces the lookup used when load_gl_entry_points is given none (tests
// stand in for a driver that lacks a function); null restores the platform's.
void set_gl_proc_lookup(GlProcLookup lookup);

// The entry-point names in loading order.
std::span<const char* const> gl_entry_point_names();

// True when the current context lists the extension.
bool gl_extension_supported(std::string_view name);

// True when real bindless texture handles can be used: the driver lists
// GL_ARB_bindless_texture and one of the extensions that carry the 64-bit
// integer uniform functions.
bool gl_bindless_textures_supported();
