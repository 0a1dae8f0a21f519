// The set of buffers with shader writes no barrier has covered yet.
#include "graph/buffer_writes.h"

#include <vector>

#include "gl/gl_loader.h"

namespace {

struct PendingWrite {
    GLuint buffer = 0;
    GLbitfield barriers = 0;  // the kinds of read still waiting
};

// A handful of buffers at most; it keeps its capacity, so runs do not allocate.
std::vector<PendingWrite>& pending_writes() {
    static std::vector<PendingWrite> writes;
    return writes;
}

// Drops entries no read waits for any more, by moving the last one in.
void drop_settled(std::vector<PendingWrite>& writes) {
    for (std::size_t i = 0; i < writes.size();) {
        if (writes[i].barriers != 0) {
            ++i;
            continue;
        }
        writes[i] = writes.back();
        writes.pop_back();
    }
}

}  // namespace

void note_shader_write(GLuint buffer) {
    if (buffer == 0) return;
    for (PendingWrite& write : pending_writes()) {
        if (write.buffer != buffer) continue;
        write.barriers = kBufferReadBarriers;
        return;
    }
    pending_writes().push_back({buffer, kBufferReadBarriers});
}

GLbitfield pending_barriers(GLuint buffer, GLbitfield kinds) {
    for (const PendingWrite& write : pending_writes())
        if (write.buffer == buffer) return write.barriers & kinds;
    return 0;
}

void issue_barrier(GLbitfield bits) {
    if (bits == 0) return;
    glMemoryBarrier(bits);
    std::vector<PendingWrite>& writes = pending_writes();
    for (PendingWrite& write : writes) write.barriers &= ~bits;
    drop_settled(writes);
}

void prepare_buffer_update(GLuint buffer) {
    issue_barrier(pending_barriers(buffer, GL_BUFFER_UPDATE_BARRIER_BIT));
    std::vector<PendingWrite>& writes = pending_writes();
    for (PendingWrite& write : writes)
        if (write.buffer == buffer) write.barriers = 0;
    drop_settled(writes);
}

void forget_shader_writes() { pending_writes().clear(); }
