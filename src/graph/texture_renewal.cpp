// Renewing the texture handles nodes hold.
#include "graph/texture_renewal.h"

#include "gl/gl_loader.h"
#include "graph/registry.h"
#include "graph/texture_binding.h"

namespace {

// The new handle for an old one; 0 when old is none of the image's.
GLuint64 renewed(GLuint64 old, const GLuint64 (&old_handles)[kSamplerCount], const Image& image) {
    // Zero means no handle: a null uniform value or an empty recorded texture is never matched,
    // even if an image slot holds 0.
    if (old == 0) return 0;
    // Slot i of old_handles maps to slot i of image.handles, so each sampler keeps the same shared
    // sampler after renewal.
    for (int i = 0; i < kSamplerCount; ++i)
        if (old_handles[i] == old) return image.handles[i];
    return 0;
}

// Bindless: the handles are the values of the program's sampler uniforms;
// visit(location, handle) for each.
template <typename Visit>
void for_each_sampler_value(GLuint program, Visit visit) {
    GLint active = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &active);
    for (GLint index = 0; index < active; ++index) {
        const GLenum properties[] = {GL_BLOCK_INDEX, GL_TYPE, GL_LOCATION};
        GLint values[3] = {-1, 0, -1};
        glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(index), 3, properties, 3, nullptr, values);
        // Skips uniforms that sit in a block (block index other than -1), that have no location,
        // or whose type is not carried as a handle in bindless mode.
        if (values[0] != -1 || values[2] < 0 || !carried_as_handle(static_cast<GLenum>(values[1]), TextureBindingMode::bindless))
            continue;
        GLuint64 handle = 0;
        glGetUniformui64vNV(program, values[2], &handle);
        visit(values[2], handle);
    }
}

int renew_uniforms(GLuint program, const GLuint64 (&old_handles)[kSamplerCount], const Image& image) {
    int changed = 0;
    for_each_sampler_value(program, [&](GLint location, GLuint64 handle) {
        // Uniforms whose value matches none of the old handles are left alone and are not counted.
        if (const GLuint64 fresh = renewed(handle, old_handles, image); fresh != 0) {
            glProgramUniformHandleui64ARB(program, location, fresh);
            ++changed;
        }
    });
    return changed;
}

}  // namespace

int renew_texture_handles(const GLuint64 (&old_handles)[kSamplerCount], const Image& image) {
    int changed = 0;
    for_each_node([&](const std::string&, Node& record) {
        // In bindless mode only the program's uniforms are renewed; record.textures is left as it
        // is.
        if (texture_binding_mode() == TextureBindingMode::bindless) {
            // A node without a program has no uniforms to renew and counts nothing.
            if (record.program != 0) changed += renew_uniforms(record.program, old_handles, image);
            return;
        }
        for (NodeTexture& recorded : record.textures)
            if (const GLuint64 fresh = renewed(recorded.handle, old_handles, image); fresh != 0) {
                recorded.handle = fresh;
                ++changed;
            }
    });
    return changed;
}

int texture_handle_users(const Image& image) {
    // Passing image.handles as the old handles turns renewed into a membership test: it is nonzero
    // exactly when a nonzero handle is one of image's own.
    const auto shows = [&](GLuint64 handle) { return renewed(handle, image.handles, image) != 0; };
    int users = 0;
    for_each_node([&](const std::string&, Node& record) {
        if (texture_binding_mode() == TextureBindingMode::bindless) {
            // Each matching uniform adds one, so a node that samples the image through two
            // uniforms counts twice.
            if (record.program != 0) for_each_sampler_value(record.program, [&](GLint, GLuint64 handle) { users += shows(handle); });
            return;
        }
        for (const NodeTexture& recorded : record.textures) users += shows(recorded.handle);
    });
    return users;
}
