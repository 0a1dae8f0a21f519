// Buffers that shaders wrote through storage blocks, with the kinds of read
// (as memory-barrier bits) that no barrier has made those writes visible to
// yet. One set for the one GL context. A buffer leaves it when its store is
// replaced from the CPU or deleted, so an id GL hands out again starts clean.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// Every kind of read a shader write leaves waiting for a barrier.
inline constexpr GLbitfield kBufferReadBarriers = GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_ELEMENT_ARRAY_BARRIER_BIT |
                                                  GL_SHADER_STORAGE_BARRIER_BIT | GL_UNIFORM_BARRIER_BIT |
                                                  GL_BUFFER_UPDATE_BARRIER_BIT;

// Records that shaders may have written buffer (0 is ignored).
void note_shader_write(GLuint buffer);
// The bits of kinds that a read of buffer still needs a barrier for; 0 when none.
GLbitfield pending_barriers(GLuint buffer, GLbitfield kinds);
// One glMemoryBarrier with bits, which then no buffer waits for; none when bits is 0.
void issue_barrier(GLbitfield bits);
// Before the CPU re-specifies or updates buffer's store: the update barrier
// when shaders wrote it, and the buffer is forgotten.
void prepare_buffer_update(GLuint buffer);
// Forgets every write, for when the buffers are deleted.
void forget_shader_writes();
