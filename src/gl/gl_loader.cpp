// Fetching and testing the GL entry points, and the context capability test.
#include "gl/gl_loader.h"

#include "platform/platform.h"

// Each line of the entry-point list defines one pointer with the orvane_ prefix, null until
// loaded; the list is included three times so pointers, names and slots share one order.
#define GL_ENTRY_POINT(result, name, parameters) result(APIENTRY* orvane_##name) parameters = nullptr;
#include "gl/gl_entry_points.inc"
#undef GL_ENTRY_POINT

namespace {

// The names as strings; kNames[i] names the pointer behind kSlots[i].
constexpr const char* kNames[] = {
#define GL_ENTRY_POINT(result, name, parameters) #name,
#include "gl/gl_entry_points.inc"
#undef GL_ENTRY_POINT
};

// The pointers in the same order as kNames, as untyped slots.
void** const kSlots[] = {
#define GL_ENTRY_POINT(result, name, parameters) reinterpret_cast<void**>(&orvane_##name),
#include "gl/gl_entry_points.inc"
#undef GL_ENTRY_POINT
};

// Fails the build if the list's length drifts from the 758 the header states.
static_assert(std::size(kNames) == 758);

GlProcLookup default_lookup = platform::gl_proc_address;

bool context_is_core_45() {
    GLint major = 0, minor = 0, profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Version 4.5 or later: 4.6 passes, 4.4 and 3.3 fail; a compatibility profile fails whatever
    // its version.
    const bool at_least_45 = major > 4 || (major == 4 && minor >= 5);
    return at_least_45 && (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
}

}  // namespace

GlLoadResult load_gl_entry_points(GlProcLookup lookup) {
    if (!lookup) lookup = default_lookup;
    GlLoadResult result;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        *kSlots[i] = lookup(kNames[i]);
        if (*kSlots[i] == nullptr) result.missing.push_back(kNames[i]);
    }
    result.below_core_45 = !context_is_core_45();
    return result;
}

void set_gl_proc_lookup(GlProcLookup lookup) { default_lookup = lookup ? lookup : platform::gl_proc_address; }

std::span<const char* const> gl_entry_point_names() { return kNames; }

// Walks the indexed extension list one name at a time, as core profiles give no single
// GL_EXTENSIONS string; only an exact match counts.
bool gl_extension_supported(std::string_view name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && name == extension) return true;
    }
    return false;
}

bool gl_bindless_textures_supported() {
    return gl_extension_supported("GL_ARB_bindless_texture") &&
           (gl_extension_supported("GL_NV_gpu_shader5") || gl_extension_supported("GL_AMD_gpu_shader_int64"));
}
