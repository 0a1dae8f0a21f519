// Reading a program's declarations through the program-interface queries.
#include "graph/program_interface.h"

#include <algorithm>
#include <vector>

#include "gl/gl_loader.h"

namespace {

// Calls visit(name, index) for every active resource of the interface.
template <typename Visit>
void each_resource(GLuint program, GLenum resources, Visit visit) {
    GLint count = 0, longest = 0;
    glGetProgramInterfaceiv(program, resources, GL_ACTIVE_RESOURCES, &count);
    glGetProgramInterfaceiv(program, resources, GL_MAX_NAME_LENGTH, &longest);
    // A program with no resources of this kind reports a longest name of 0, so the buffer still
    // gets one byte and name.data() stays usable; the reported length counts the terminator, so
    // every name fits.
    std::vector<char> name(static_cast<std::size_t>(std::max(longest, 1)));
    for (GLint index = 0; index < count; ++index) {
        GLsizei length = 0;
        glGetProgramResourceName(program, resources, static_cast<GLuint>(index), static_cast<GLsizei>(name.size()),
                                 &length, name.data());
        // The length written excludes the terminator and is clamped at 0, so the string never
        // takes the terminator or reads past what GL wrote; the index passed on is the one
        // glGetProgramResourceiv takes.
        visit(std::string(name.data(), static_cast<std::size_t>(std::max(length, 0))), static_cast<GLuint>(index));
    }
}

// GL names an array after its first element; a lookup also takes the bare name.
bool names_first_element(const std::string& name) { return name.ends_with("[0]"); }

// Adds name at location and, for an array of size elements, the bare name
// and every other element at the location the driver gives it.
template <typename Value, typename Make>
void add_located(DeclaredNames<Value>& names, GLuint program, GLenum resources, const std::string& name,
                 GLint location, GLint size, Make make) {
    // emplace keeps an entry already present. For "weights[0]" at location 4 with size 3, this
    // adds "weights[0]" and "weights" at 4, then asks the driver for "weights[1]" and
    // "weights[2]".
    names.emplace(name, make(location));
    if (!names_first_element(name)) return;
    const std::string base = name.substr(0, name.size() - 3);
    names.emplace(base, make(location));
    // Later elements are looked up by name instead of being taken as location plus i, and any
    // element the driver gives no location is left out of the table.
    for (GLint i = 1; i < size; ++i) {
        const std::string element = base + "[" + std::to_string(i) + "]";
        const GLint at = glGetProgramResourceLocation(program, resources, element.c_str());
        if (at >= 0) names.emplace(element, make(at));
    }
}

DeclaredNames<DeclaredUniform> read_uniforms(GLuint program) {
    DeclaredNames<DeclaredUniform> uniforms;
    each_resource(program, GL_UNIFORM, [&](const std::string& name, GLuint index) {
        const GLenum properties[] = {GL_BLOCK_INDEX, GL_TYPE, GL_LOCATION, GL_ARRAY_SIZE};
        // The defaults stand for "default block, no location, not an array"; the order of values
        // follows the properties above, from index 0 to 3.
        GLint values[4] = {-1, 0, -1, 1};
        glGetProgramResourceiv(program, GL_UNIFORM, index, 4, properties, 4, nullptr, values);
        if (values[0] != -1 || values[2] < 0) return;  // in a block, or an atomic counter: no location
        const auto type = static_cast<GLenum>(values[1]);
        add_located(uniforms, program, GL_UNIFORM, name, values[2], values[3],
                    [type](GLint location) { return DeclaredUniform{location, type}; });
    });
    return uniforms;
}

DeclaredNames<GLint> read_locations(GLuint program, GLenum resources) {
    DeclaredNames<GLint> locations;
    each_resource(program, resources, [&](const std::string& name, GLuint index) {
        const GLenum properties[] = {GL_LOCATION, GL_ARRAY_SIZE};
        GLint values[2] = {-1, 1};
        glGetProgramResourceiv(program, resources, index, 2, properties, 2, nullptr, values);
        if (values[0] < 0) return;  // built-in variables have none
        // A non-array reports size 1, so add_located adds only the name itself.
        add_located(locations, program, resources, name, values[0], values[1], [](GLint location) { return location; });
    });
    return locations;
}

DeclaredNames<GLuint> read_blocks(GLuint program, GLenum resources) {
    DeclaredNames<GLuint> blocks;
    each_resource(program, resources, [&](const std::string& name, GLuint index) {
        // A block array reports each element as its own resource, so "Lights[1]" comes through
        // each_resource; only the first element also gets its bare name, with the same index.
        blocks.emplace(name, index);
        if (names_first_element(name)) blocks.emplace(name.substr(0, name.size() - 3), index);
    });
    return blocks;
}

}  // namespace

ProgramInterface read_program_interface(GLuint program) {
    ProgramInterface declared;
    // A failed build passes 0; returning the empty tables here makes every find_declared give its
    // absent value without querying GL.
    if (program == 0) return declared;
    declared.uniforms = read_uniforms(program);
    declared.inputs = read_locations(program, GL_PROGRAM_INPUT);
    declared.outputs = read_locations(program, GL_PROGRAM_OUTPUT);
    declared.storage_blocks = read_blocks(program, GL_SHADER_STORAGE_BLOCK);
    declared.uniform_blocks = read_blocks(program, GL_UNIFORM_BLOCK);
    return declared;
}
