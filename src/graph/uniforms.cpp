// Typed uniform setters and sampler uniforms.
#include "graph/image.h"
#include "gl/gl_loader.h"
#include "base/log.h"
#include "graph/log_sites.h"
#include "graph/node.h"
#include "graph/texture_binding.h"
#include "graph/types.h"

namespace {

// Makes the program current and finds the uniform among those the program
// declares; logs a missing uniform or a declared type other than expected
// (an int may also choose a sampler's texture unit). Returns the location,
// negative when missing.
GLint prepare_uniform(const Node& node, const char* uniform_name, GLenum expected, const char* sent, LogSite site) {
    glUseProgram(node.program);
    // A node whose build failed said so once; its uniforms go nowhere quietly.
    if (node.program == 0) return -1;
    const DeclaredUniform uniform = find_declared(node.declared.uniforms, uniform_name, {});
    if (uniform.location < 0) {
        log_warning(site, std::string("No uniform '") + uniform_name + "' found in " + node.name + ".");
        return uniform.location;
    }
    const bool int_for_sampler = expected == GL_INT && is_sampler_type(uniform.type);
    if (uniform.type != expected && !int_for_sampler)
        log_warning(site, std::string("Uniform '") + uniform_name + "' is of type " + glsl_type_name(uniform.type) +
                              ", trying to send " + sent + " instead.");
    return uniform.location;
}

}  // namespace

void Node::uniform(const char* uniform_name, float value) {
    const GLint location = prepare_uniform(*this, uniform_name, GL_FLOAT, "float", log_site::uniform_float);
    glUniform1f(location, value);
}

void Node::uniform(const char* uniform_name, std::int32_t value) {
    const GLint location = prepare_uniform(*this, uniform_name, GL_INT, "int", log_site::uniform_int);
    glUniform1i(location, value);
}

void Node::uniform(const char* uniform_name, Vector<3, float> value) {
    const GLint location =
        prepare_uniform(*this, uniform_name, GL_FLOAT_VEC3, "Vector<3, float>", log_site::uniform_vector3);
    glUniform3fv(location, 1, &value.x);
}

void Node::uniform(const char* uniform_name, const Matrix<4, float>& value) {
    const GLint location =
        prepare_uniform(*this, uniform_name, GL_FLOAT_MAT4, "Matrix<4, float>", log_site::uniform_matrix4);
    glUniformMatrix4fv(location, 1, GL_FALSE, value.elements);
}

void Node::texture(const char* uniform_name, const Image& image, int sampler) {
    glUseProgram(program);
    const GLint location = find_declared(declared.uniforms, uniform_name, {}).location;
    const GLuint64 handle = (sampler >= 0 && sampler < kSamplerCount) ? image.handles[sampler] : 0;
    log_line("image " + image.path + ": " + std::to_string(static_cast<std::int64_t>(handle)));
    if (location < 0 && program != 0)
        log_warning(log_site::missing_texture_uniform, std::string("No uniform '") + uniform_name + "' found in " + name + ".");
    if (texture_binding_mode() == TextureBindingMode::bindless) {
        glUniformHandleui64ARB(location, handle);
        return;
    }
    for (NodeTexture& recorded : textures) {
        if (recorded.name == uniform_name) {
            recorded.location = location;
            recorded.handle = handle;
            return;
        }
    }
    textures.push_back({uniform_name, location, handle});
}
