// Counting pointers for the loader's waiting entry points, and the libGL
// functions of the same kind interposed by name.
#include "support/driver_waits.h"

#include <dlfcn.h>

#include <string_view>
#include <type_traits>

#include "gl/gl_loader.h"

namespace {

// Counts keyed by GL function name, shared by the swapped loader pointers and the libGL functions
// below.
std::map<std::string, int> counted;
// note counts only while this is set; the constructor sets it and the destructor clears it.
bool counting = false;

void note(const char* name) {
    if (counting) ++counted[name];
}

// constexpr so that it can pick watch's template argument at compile time.
constexpr bool waits_for_driver(std::string_view name) {
    return name.starts_with("glGet") || name.starts_with("glIs") || name.starts_with("glCheck") ||
           name == "glClientWaitSync";
}

// The loader's pointer *slot, swapped for call while counting.
template <auto* slot, typename Pointer>
struct Counted;

// Takes the slot's function pointer type apart so that call has exactly its result and parameters;
// each slot gets its own instantiation, with its own real and name.
template <auto* slot, typename Result, typename... Arguments>
struct Counted<slot, Result(APIENTRY*)(Arguments...)> {
    static inline Result(APIENTRY* real)(Arguments...) = nullptr;
    static inline const char* name = nullptr;

    static Result APIENTRY call(Arguments... arguments) {
        note(name);
        return real(arguments...);
    }
    // Saves the loader's current pointer before putting call in its place; give_back restores that
    // saved pointer, so the two go in pairs.
    static void swap(const char* gl_name) {
        name = gl_name;
        real = *slot;
        *slot = call;
    }
    static void give_back() { *slot = real; }
};

// Swaps (or gives back) the pointer at slot when name waits for the driver;
// the others' counting functions are never made.
template <bool waits, auto* slot>
void watch(const char* name, bool on) {
    if constexpr (waits) {
        using Watched = Counted<slot, std::remove_reference_t<decltype(*slot)>>;
        on ? Watched::swap(name) : Watched::give_back();
    }
}

void watch_loader_pointers(bool on) {
// Each entry point in the list becomes one watch call on the address of its orvane_ pointer.
#define GL_ENTRY_POINT(result, name, parameters) watch<waits_for_driver(#name), &orvane_##name>(#name, on);
#include "gl/gl_entry_points.inc"
#undef GL_ENTRY_POINT
}

}  // namespace

// libGL's own functions: the engine's calls bind to these, which call libGL's.
#define COUNTED_LIBGL(result, name, parameters, arguments)                                            \
    extern "C" result GLAPIENTRY name parameters {                                                  \
        static const auto real = reinterpret_cast<result(GLAPIENTRY*) parameters>(dlsym(RTLD_NEXT, #name)); \
        note(#name);                                                                                  \
        return real arguments;                                                                        \
    }
// These definitions live in the test program, so the dynamic linker binds the engine's calls to
// them. dlsym with RTLD_NEXT finds the next definition of the name, libGL's, and looks it up once
// per function. Calls made while counting is off still pass through, uncounted.
COUNTED_LIBGL(GLenum, glGetError, (void), ())
COUNTED_LIBGL(void, glGetBooleanv, (GLenum pname, GLboolean* params), (pname, params))
COUNTED_LIBGL(void, glGetDoublev, (GLenum pname, GLdouble* params), (pname, params))
COUNTED_LIBGL(void, glGetFloatv, (GLenum pname, GLfloat* params), (pname, params))
COUNTED_LIBGL(void, glGetIntegerv, (GLenum pname, GLint* params), (pname, params))
COUNTED_LIBGL(const GLubyte*, glGetString, (GLenum name), (name))
COUNTED_LIBGL(void, glGetPointerv, (GLenum pname, GLvoid** params), (pname, params))
COUNTED_LIBGL(void, glGetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels),
              (target, level, format, type, pixels))
COUNTED_LIBGL(void, glGetTexParameterfv, (GLenum target, GLenum pname, GLfloat* params), (target, pname, params))
COUNTED_LIBGL(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint* params), (target, pname, params))
COUNTED_LIBGL(void, glGetTexLevelParameterfv, (GLenum target, GLint level, GLenum pname, GLfloat* params),
              (target, level, pname, params))
COUNTED_LIBGL(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint* params),
              (target, level, pname, params))
COUNTED_LIBGL(GLboolean, glIsEnabled, (GLenum cap), (cap))
COUNTED_LIBGL(GLboolean, glIsTexture, (GLuint texture), (texture))
COUNTED_LIBGL(void, glFinish, (void), ())
COUNTED_LIBGL(void, glReadPixels,
              (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels),
              (x, y, width, height, format, type, pixels))
#undef COUNTED_LIBGL

DriverWaitCount::DriverWaitCount() {
    // Counts start empty, and counting begins only after every pointer is swapped.
    counted.clear();
    watch_loader_pointers(true);
    counting = true;
}

DriverWaitCount::~DriverWaitCount() {
    // Counting stops before the pointers go back, the reverse of the constructor's order.
    counting = false;
    watch_loader_pointers(false);
}

// The map lives at namespace level, so this reference stays valid and keeps growing while counting
// goes on.
const std::map<std::string, int>& DriverWaitCount::calls() const { return counted; }

// Empties the counts only; the pointers stay swapped and counting stays on.
void DriverWaitCount::clear() { counted.clear(); }

std::string describe_calls(const std::map<std::string, int>& calls) {
    std::string text;
    // The map is ordered by name, so the text is alphabetical. A comma goes before every entry but
    // the first, and an empty map gives an empty string.
    for (const auto& [name, count] : calls) text += (text.empty() ? "" : ", ") + name + " " + std::to_string(count);
    return text;
}
