// Running a node: one draw or one dispatch, and clearing its targets.
#include "graph/image.h"
#include "gl/gl_loader.h"
#include "base/log.h"
#include "graph/buffer_writes.h"
#include "graph/log_sites.h"
#include "graph/node.h"
#include "graph/node_times.h"
#include "graph/texture_binding.h"

namespace {

// Bound mode: each recorded sampler gets its own unit, from 1 up (unit 0
// belongs to the 3D noise texture).
void bind_recorded_textures(const Node& node) {
    GLint unit = 1;
    for (const NodeTexture& recorded : node.textures) {
        // A texture with no location takes no unit, so units stay dense: for textures a (location
        // -1), b and c, b gets unit 1 and c gets unit 2.
        if (recorded.location < 0) continue;
        const BoundTexture bound = decode_texture_handle(recorded.handle);
        glBindTextureUnit(static_cast<GLuint>(unit), bound.texture);
        // The shared sampler object on the unit overrides the texture's own sampling parameters.
        glBindSampler(static_cast<GLuint>(unit), shared_sampler(bound.sampler_index));
        // glUniform1i writes to the current program. That is why draw_or_dispatch calls this only
        // after glUseProgram.
        glUniform1i(recorded.location, unit);
        ++unit;
    }
}

// The barrier bits for every read of the run that waits on shader writes.
GLbitfield barriers_before(const Node& node) {
    GLbitfield bits = 0;
    // Vertex and index fetches happen only in draws, so a compute node waits on its storage and
    // uniform reads alone.
    if (node.kind == node_graphics) {
        for (const VertexInput& input : node.vertex_inputs)
            bits |= pending_barriers(input.buffer, GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT);
        if (node.index_buffer != 0) bits |= pending_barriers(node.index_buffer, GL_ELEMENT_ARRAY_BARRIER_BIT);
    }
    for (const StorageBlock& block : node.storage_blocks)
        if (block.read) bits |= pending_barriers(block.buffer, GL_SHADER_STORAGE_BARRIER_BIT);
    // Uniform blocks are always read, so each of them is checked.
    for (const auto& [name, id] : node.uniform_blocks) bits |= pending_barriers(id, GL_UNIFORM_BARRIER_BIT);
    return bits;
}

// Every buffer the run may have written through its storage blocks.
void note_writes(const Node& node) {
    // Called after the draw or dispatch, so the next run that reads these buffers finds the writes
    // pending in barriers_before.
    for (const StorageBlock& block : node.storage_blocks)
        if (block.written) note_shader_write(block.buffer);
}

}  // namespace

void Node::run() {
    const bool timed = node_timing_on();
    // The timestamps enclose the barrier as well as the draw or dispatch.
    if (timed) begin_node_timing(label);
    draw_or_dispatch();
    if (timed) end_node_timing();
}

void Node::draw_or_dispatch() {
    // The bits of every read are merged, so the barrier is issued once, before any binding or
    // work.
    issue_barrier(barriers_before(*this));
    glUseProgram(program);
    for (std::size_t i = 0; i < storage_blocks.size(); ++i)
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(i), storage_blocks[i].buffer);
    for (std::size_t j = 0; j < uniform_blocks.size(); ++j)
        glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(j), uniform_blocks[j].second);
    if (!textures.empty()) bind_recorded_textures(*this);

    // A dispatch uses neither the framebuffer nor the vertex array nor the raster state, so it
    // returns before any of them is touched.
    if (kind == node_compute) {
        glDispatchCompute(groups[0], groups[1], groups[2]);
        note_writes(*this);
        return;
    }
    // Polygon mode and culling are global state. They are restored at the end so the next node
    // starts filled and unculled.
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (cull_face != 0) {
        glEnable(GL_CULL_FACE);
        glCullFace(cull_face);
    }
    glBindVertexArray(vertex_array);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    if (framebuffer != 0) glDrawBuffers(static_cast<GLsizei>(draw_buffers.size()), draw_buffers.data());
    // The element-array binding belongs to the vertex array bound just above, so this records the
    // node's index buffer, or none, in its own vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);

    // Indices are 32-bit unsigned and start at offset 0 of the index buffer. An instance count of
    // 0 or less draws nothing and logs an error.
    if (instances == 1) {
        if (index_buffer != 0)
            glDrawElements(mode, count, GL_UNSIGNED_INT, nullptr);
        else
            glDrawArrays(mode, 0, count);
    } else if (instances > 1) {
        if (index_buffer != 0)
            glDrawElementsInstanced(mode, count, GL_UNSIGNED_INT, nullptr, instances);
        else
            glDrawArraysInstanced(mode, 0, count, instances);
    } else {
        log_error(log_site::instance_count, "Invalid instance count '" + std::to_string(instances) + "'.");
    }
    note_writes(*this);

    if (cull_face != 0) glDisable(GL_CULL_FACE);
    if (wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void Node::clear(Vector<4, float> color) {
    glClearColor(color.x, color.y, color.z, color.w);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    // glClear clears every active draw buffer, so applying the table limits the clear to the
    // outputs the node has set.
    if (framebuffer != 0) glDrawBuffers(static_cast<GLsizei>(draw_buffers.size()), draw_buffers.data());
    glClear(GL_COLOR_BUFFER_BIT);
}

void Node::clear_depth(float depth) {
    // glClearDepth takes a double.
    glClearDepth(static_cast<double>(depth));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void Node::set_primitive(int code) {
    switch (code) {
        case primitive_triangles: mode = GL_TRIANGLES; break;
        case primitive_lines: mode = GL_LINES; break;
        case primitive_points: mode = GL_POINTS; break;
        case primitive_wireframe:
            mode = GL_TRIANGLES;
            // Wireframe draws triangles, and run switches polygon mode to GL_LINE around the draw.
            wireframe = true;
            break;
        default: break;  // not a primitive code: the node keeps its mode
    }
}

// A one-dimensional dispatch: x work groups in total.
void Node::set_groups(GLuint x) {
    groups[0] = x;
    groups[1] = 1;
    groups[2] = 1;
}
