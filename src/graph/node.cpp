// Node construction and shader reload with uniform carry-over.
#include "graph/node.h"

#include <algorithm>

#include "gl/gl_loader.h"
#include "base/log.h"
#include "graph/log_sites.h"
#include "graph/texture_binding.h"
#include "graph/types.h"

namespace {

// The name buffer for carry_uniforms; GL cuts a longer uniform name to fit it, terminator
// included.
constexpr GLsizei kScratchBytes = 10000;

// Draw-buffer tables longer than GL_MAX_DRAW_BUFFERS cannot be applied.
GLint draw_buffer_slots() {
    GLint attachments = 0, draw_buffers = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &draw_buffers);
    // The table gets the smaller of the two limits: with 8 colour attachments and 8 draw buffers a
    // node gets 8 entries, one per fragment-output location.
    return std::min(attachments, draw_buffers);
}

// Copies one uniform's value from program `from` to program `to`; false for
// types that cannot be carried over.
bool carry_value(GLuint from, GLint from_location, GLuint to, GLint to_location, GLenum type) {
    // Sixteen elements hold the largest type carried, a 4x4 matrix. Each call reads and writes a
    // single type, so one zeroed buffer serves them all.
    union {
        GLint ints[16];
        GLuint uints[16];
        GLfloat floats[16];
        GLuint64 handle;
    } value{};
    // Each case reads the old value with the glGetUniform call of its base type and writes it with
    // the matching glProgramUniform call, so neither program has to be current. Matrices are read
    // column-major and written untransposed, so they arrive unchanged.
    switch (type) {
        case GL_INT:
            glGetUniformiv(from, from_location, value.ints);
            glProgramUniform1iv(to, to_location, 1, value.ints);
            return true;
        case GL_UNSIGNED_INT:
            glGetUniformuiv(from, from_location, value.uints);
            glProgramUniform1uiv(to, to_location, 1, value.uints);
            return true;
        case GL_FLOAT: glGetUniformfv(from, from_location, value.floats); glProgramUniform1fv(to, to_location, 1, value.floats); return true;
        case GL_FLOAT_VEC2: glGetUniformfv(from, from_location, value.floats); glProgramUniform2fv(to, to_location, 1, value.floats); return true;
        case GL_FLOAT_VEC3: glGetUniformfv(from, from_location, value.floats); glProgramUniform3fv(to, to_location, 1, value.floats); return true;
        case GL_FLOAT_VEC4: glGetUniformfv(from, from_location, value.floats); glProgramUniform4fv(to, to_location, 1, value.floats); return true;
        case GL_INT_VEC2: glGetUniformiv(from, from_location, value.ints); glProgramUniform2iv(to, to_location, 1, value.ints); return true;
        case GL_INT_VEC3: glGetUniformiv(from, from_location, value.ints); glProgramUniform3iv(to, to_location, 1, value.ints); return true;
        case GL_INT_VEC4: glGetUniformiv(from, from_location, value.ints); glProgramUniform4iv(to, to_location, 1, value.ints); return true;
        case GL_FLOAT_MAT2: glGetUniformfv(from, from_location, value.floats); glProgramUniformMatrix2fv(to, to_location, 1, GL_FALSE, value.floats); return true;
        case GL_FLOAT_MAT3: glGetUniformfv(from, from_location, value.floats); glProgramUniformMatrix3fv(to, to_location, 1, GL_FALSE, value.floats); return true;
        case GL_FLOAT_MAT4: glGetUniformfv(from, from_location, value.floats); glProgramUniformMatrix4fv(to, to_location, 1, GL_FALSE, value.floats); return true;
        default: break;
    }
    // This test must stay ahead of the sampler tests below: in bindless mode a sampler holds a
    // 64-bit handle, and carrying it as an int unit would lose it.
    if (carried_as_handle(type, texture_binding_mode())) {
        glGetUniformui64vNV(from, from_location, &value.handle);
        glProgramUniformHandleui64vARB(to, to_location, 1, &value.handle);
        return true;
    }
    // Bound 2D samplers are set again from the node's recorded textures at
    // every run; any other sampler holds a texture unit, an int.
    if (type == GL_SAMPLER_2D) return true;
    if (is_sampler_type(type)) {
        glGetUniformiv(from, from_location, value.ints);
        glProgramUniform1iv(to, to_location, 1, value.ints);
        return true;
    }
    // Any type not matched above keeps the new program's default value, and the caller logs a
    // warning.
    return false;
}

void carry_uniforms(GLuint from, GLuint to) {
    std::vector<char> scratch(kScratchBytes);
    GLint active = 0;
    glGetProgramInterfaceiv(from, GL_UNIFORM, GL_ACTIVE_RESOURCES, &active);
    for (GLint index = 0; index < active; ++index) {
        const GLenum properties[] = {GL_BLOCK_INDEX, GL_TYPE, GL_LOCATION};
        GLint values[3] = {-1, 0, -1};
        glGetProgramResourceiv(from, GL_UNIFORM, static_cast<GLuint>(index), 3, properties, 3, nullptr, values);
        // Uniforms inside a block live in the bound buffer, not in the program, so only
        // default-block uniforms (block index -1) are copied.
        if (values[0] != -1) continue;
        glGetProgramResourceName(from, GL_UNIFORM, static_cast<GLuint>(index), kScratchBytes, nullptr, scratch.data());
        const GLint to_location = glGetUniformLocation(to, scratch.data());
        // A uniform the new program no longer has is skipped without a message. Only a type
        // carry_value cannot copy is reported.
        if (to_location < 0) continue;
        const GLenum type = static_cast<GLenum>(values[1]);
        if (!carry_value(from, values[2], to, to_location, type))
            log_warning(log_site::reload_uniform_type, "Uniform type " + glsl_type_name(type) + " not supported.");
    }
}

}  // namespace

// In bound mode every uniform is carried by value or by unit, so nothing counts as a handle.
bool carried_as_handle(GLenum type, TextureBindingMode mode) {
    if (mode != TextureBindingMode::bindless) return false;
    return type == GL_UNSIGNED_INT64_ARB || is_sampler_type(type) || is_image_type(type);
}

Node::Node(std::string path_, std::string prelude_) : Node(build_program(path_, prelude_)) {
    // The delegated build has finished with path_ and prelude_ before they are moved. They are
    // kept even when that build failed, because reload rebuilds from them.
    path = std::move(path_);
    prelude = std::move(prelude_);
}

Node::Node(const ProgramBuild& build) {
    // A failed build creates no GL objects, and every field keeps its default.
    if (build.kind == node_failed) return;
    name = build.name;
    program = build.program;
    kind = build.kind;
    readonly_blocks = build.readonly_blocks;
    declared = read_program_interface(program);

    glGenFramebuffers(1, &framebuffer);
    // The bind makes the object exist: glGenFramebuffers only reserves a name until its first
    // bind, and glObjectLabel needs an existing object. Binding 0 afterwards restores the default
    // framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const std::string framebuffer_label = name + ":framebuffer";
    glObjectLabel(GL_FRAMEBUFFER, framebuffer, -1, framebuffer_label.c_str());

    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    glBindVertexArray(0);
    const std::string vertex_array_label = name + ":vertex array";
    glObjectLabel(GL_VERTEX_ARRAY, vertex_array, -1, vertex_array_label.c_str());

    // Every location starts as GL_NONE, so nothing is drawn until output fills in the entry for
    // its location.
    draw_buffers.assign(static_cast<std::size_t>(draw_buffer_slots()), GL_NONE);
}

void Node::reload() {
    const ProgramBuild build = build_program(path, prelude);
    // A failed rebuild changes nothing: the old program, its uniforms and its bindings stay in
    // use.
    if (build.kind == node_failed) return;
    glUseProgram(build.program);
    // Values are read from the old program before it is deleted. Program 0 means the first build
    // failed, so there is nothing to carry.
    if (program != 0) {
        carry_uniforms(program, build.program);
        glDeleteProgram(program);
    }
    program = build.program;
    readonly_blocks = build.readonly_blocks;
    // Block indices and uniform locations can change between builds, so the names are read again
    // before the bindings below are looked up.
    declared = read_program_interface(program);

    // Storage block i is bound to binding point i, the same index at which draw_or_dispatch binds
    // its buffer. A block the new program lacks gets no binding.
    for (std::size_t i = 0; i < storage_blocks.size(); ++i) {
        const GLuint block = find_declared(declared.storage_blocks, storage_blocks[i].name, GL_INVALID_INDEX);
        if (block != GL_INVALID_INDEX) glShaderStorageBlockBinding(program, block, static_cast<GLuint>(i));
        // The new source may drop a block, make it readonly or stop writing it, so the read and
        // written flags that drive barriers are worked out again.
        find_storage_access(storage_blocks[i]);
    }
    for (std::size_t j = 0; j < uniform_blocks.size(); ++j) {
        const GLuint block = find_declared(declared.uniform_blocks, uniform_blocks[j].first, GL_INVALID_INDEX);
        if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, static_cast<GLuint>(j));
    }
    // Each recorded texture looks its uniform up again. bind_recorded_textures skips any texture
    // whose location is negative.
    for (NodeTexture& recorded : textures) recorded.location = find_declared(declared.uniforms, recorded.name, {}).location;
}
