// What a linked program declares (uniforms, vertex inputs, fragment outputs,
// blocks), read once when the program is built or rebuilt and kept with its
// node, so wiring, uniforms and runs never ask the driver. Where GL runs on
// a thread of its own, every call that returns a value waits for that
// thread to drain. The table answers exactly what the driver's own lookups
// by name would have answered for that program.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

// A default-block uniform: location -1 and type 0 when there is none.
struct DeclaredUniform {
    GLint location = -1;
    GLenum type = 0;
};

template <typename Value>
using DeclaredNames = std::map<std::string, Value, std::less<>>;

// Every name a lookup accepts: an array as "name", "name[0]" and each
// "name[i]", a block array's first block also without its "[0]".
struct ProgramInterface {
    DeclaredNames<DeclaredUniform> uniforms;  // default block only: block members have no location
    DeclaredNames<GLint> inputs;              // vertex-input locations
    DeclaredNames<GLint> outputs;             // fragment-output locations
    DeclaredNames<GLuint> storage_blocks;     // block indices
    DeclaredNames<GLuint> uniform_blocks;
};

// Reads everything program declares; empty for program 0.
ProgramInterface read_program_interface(GLuint program);

// The value kept for name, or absent when the program does not declare it.
template <typename Value>
Value find_declared(const DeclaredNames<Value>& names, std::string_view name, Value absent) {
    const auto found = names.find(name);
    return found == names.end() ? absent : found->second;
}
