// Renewing the texture handles nodes hold.
#include "graph/texture_renewal.h"

#include "gl/gl_loader.h"
#include "graph/registry.h"
#include "graph/texture_binding.h"

namespace {

// The new handle for an old one; 0 when old is none of the image's.
GLuint64 renewed(GLuint64 old, const GLuint64 (&old_handles)[kSamplerCount], const Image& image) {
    if (old == 0) return 0;
    for (int i = 0; i < kSamplerCount; ++i)
        if (old_handles[i] == old) return image.handles[i];
    return 0;
}

// Bindless: the handles are the values of the program's sampler uniforms.
int renew_uniforms(GLuint program, const GLuint64 (&old_handles)[kSamplerCount], const Image& image) {
    GLint active = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &active);
    int changed = 0;
    for (GLint index = 0; index < active; ++index) {
        const GLenum properties[] = {GL_BLOCK_INDEX, GL_TYPE, GL_LOCATION};
        GLint values[3] = {-1, 0, -1};
        glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(index), 3, properties, 3, nullptr, values);
        if (values[0] != -1 || values[2] < 0 || !carried_as_handle(static_cast<GLenum>(values[1]), TextureBindingMode::bindless))
            continue;
        GLuint64 handle = 0;
        glGetUniformui64vNV(program, values[2], &handle);
        if (const GLuint64 fresh = renewed(handle, old_handles, image); fresh != 0) {
            glProgramUniformHandleui64ARB(program, values[2], fresh);
            ++changed;
        }
    }
    return changed;
}

}  // namespace

int renew_texture_handles(const GLuint64 (&old_handles)[kSamplerCount], const Image& image) {
    int changed = 0;
    for_each_node([&](const std::string&, Node& record) {
        if (texture_binding_mode() == TextureBindingMode::bindless) {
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
