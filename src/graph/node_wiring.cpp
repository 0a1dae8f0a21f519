// Wiring a node to buffers and images by the names its shader declares.
#include <algorithm>

#include "gl/gl_loader.h"
#include "base/log.h"
#include "graph/log_sites.h"
#include "graph/node.h"
#include "graph/registry.h"
#include "graph/types.h"

namespace {

bool is_depth_format(ImageFormat format) { return format <= 2; }

// The attribute's entry, replacing what it fetched from before.
void remember_vertex_input(std::vector<VertexInput>& inputs, GLuint attribute, GLuint buffer) {
    for (VertexInput& input : inputs) {
        if (input.attribute != attribute) continue;
        input.buffer = buffer;
        return;
    }
    inputs.push_back({attribute, buffer});
}

}  // namespace

void Node::input(const char* input_name, const Buffer& buffer) {
    if (index_buffer == 0) count = buffer.count;
    if (buffer.components < 0) log_error(log_site::input_buffer_type, "Unrecognized buffer type used in direct Node::input.");
    // A node whose build failed said so once and has no vertex array to wire.
    if (program == 0) return;
    const GLint location = find_declared(declared.inputs, input_name, -1);
    if (location < 0) {
        log_warning(log_site::missing_input, std::string("No input '") + input_name + "' in '" + name + "'.");
        return;
    }
    const GLuint attribute = static_cast<GLuint>(location);
    glBindVertexArray(vertex_array);
    glEnableVertexArrayAttrib(vertex_array, attribute);
    glBindVertexBuffer(attribute, buffer.id, 0, buffer.stride);
    remember_vertex_input(vertex_inputs, attribute, buffer.id);
    if (buffer.integer)
        glVertexAttribIFormat(attribute, buffer.components, buffer.component_type, 0);
    else
        glVertexAttribFormat(attribute, buffer.components, buffer.component_type, GL_FALSE, 0);
}

void Node::output(const char* output_name, const Image& image) {
    width = image.width;
    height = image.height;
    if (program == 0) return;  // a failed build has no framebuffer to attach to
    if (is_depth_format(image.format)) {
        glNamedFramebufferTexture(framebuffer, GL_DEPTH_ATTACHMENT, image.texture, 0);
        return;
    }
    const GLint location = find_declared(declared.outputs, output_name, -1);
    // A location the draw-buffer table cannot hold is refused like a missing output.
    if (location < 0 || static_cast<std::size_t>(location) >= draw_buffers.size()) {
        log_error(log_site::missing_output, std::string("No output '") + output_name + "' in '" + name + "'.");
        return;
    }
    const GLenum attachment = color_attachment(static_cast<unsigned>(location));
    draw_buffers[static_cast<std::size_t>(location)] = attachment;
    glNamedFramebufferTexture(framebuffer, attachment, image.texture, 0);
    glNamedFramebufferDrawBuffers(framebuffer, static_cast<GLsizei>(draw_buffers.size()), draw_buffers.data());
}

void Node::storage(const char* block_name, const Buffer& buffer) {
    const GLuint block = find_declared(declared.storage_blocks, block_name, GL_INVALID_INDEX);
    // A block the program lacks still takes its binding point.
    if (block != GL_INVALID_INDEX)
        glShaderStorageBlockBinding(program, block, static_cast<GLuint>(storage_blocks.size()));
    storage_blocks.push_back({block_name, buffer.id, false, false});
    find_storage_access(storage_blocks.back());
}

void Node::find_storage_access(StorageBlock& block) const {
    block.read = declared.storage_blocks.contains(block.name);
    const bool readonly = std::find(readonly_blocks.begin(), readonly_blocks.end(), block.name) != readonly_blocks.end();
    block.written = block.read && !readonly;
}
