// The three maps and their creation, lookup and release.
#include "graph/registry.h"

#include <map>

#include "assets/picture.h"
#include "base/log.h"
#include "gl/gl_loader.h"
#include "graph/buffer_writes.h"

namespace {

// Made on first use, so no static initialiser elsewhere meets them unbuilt.
std::map<std::string, Buffer>& buffers() {
    static std::map<std::string, Buffer> map;
    return map;
}
std::map<std::string, Image>& images() {
    static std::map<std::string, Image> map;
    return map;
}
std::map<std::string, Node>& nodes() {
    static std::map<std::string, Node> map;
    return map;
}

// Returns a reference into the map, which stays valid because std::map never moves its elements on
// insert; a missing name throws, carrying the kind and the name for the caller.
template <typename T>
T& look_up(std::map<std::string, T>& map, const char* kind, const std::string& name) {
    auto found = map.find(name);
    if (found == map.end()) throw MissingResource(kind, name);
    return found->second;
}

}  // namespace

MissingResource::MissingResource(std::string kind, std::string name)
    : std::out_of_range("invalid map<K, T> key"), kind_(std::move(kind)), name_(std::move(name)) {}

GLenum usage_hint(std::int32_t code) {
    // The index into this table is the BufferUsage code: code 7 gives GL_DYNAMIC_DRAW, and so do
    // -1 and 9, through the fallback below.
    static constexpr GLenum kHints[] = {GL_STREAM_COPY, GL_DYNAMIC_COPY, GL_STATIC_COPY,
                                        GL_STREAM_READ, GL_DYNAMIC_READ, GL_STATIC_READ,
                                        GL_STREAM_DRAW, GL_DYNAMIC_DRAW, GL_STATIC_DRAW};
    return (code >= 0 && code < 9) ? kHints[code] : GL_DYNAMIC_DRAW;
}

void Buffer::replace_bytes(const void* data, std::int32_t count_, std::int32_t components_, std::int32_t stride_,
                          GLenum component_type_, bool integer_) {
    count = count_;
    components = components_;
    stride = stride_;
    component_type = component_type_;
    integer = integer_;
    prepare_buffer_update(id);
    // The size is multiplied in GLsizeiptr so large stores do not overflow int32, for example
    // 1,000,000 elements of 64 bytes give 64,000,000 bytes; the usage code set earlier is kept.
    glNamedBufferData(id, static_cast<GLsizeiptr>(count) * stride, data, usage_hint(usage));
}

Buffer& make_buffer_bytes(const std::string& name, const void* data, std::int32_t count, std::int32_t components,
                          std::int32_t stride, GLenum component_type, bool integer) {
    auto& map = buffers();
    // A taken name returns the existing record, with the data and layout passed here ignored.
    if (auto found = map.find(name); found != map.end()) return found->second;
    Buffer record;
    glGenBuffers(1, &record.id);
    // Binding once makes the object exist for the direct-state calls.
    glBindBuffer(GL_ARRAY_BUFFER, record.id);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    record.count = count;
    record.components = components;
    record.stride = stride;
    record.component_type = component_type;
    record.integer = integer;
    record.usage = usage_dynamic_draw;
    prepare_buffer_update(record.id);  // an id GL hands out again is no longer pending
    // An empty buffer gets a zero-size store and no source pointer.
    glNamedBufferData(record.id, static_cast<GLsizeiptr>(count) * stride, count > 0 ? data : nullptr,
                      usage_hint(record.usage));
    return map.emplace(name, record).first->second;
}

Buffer& buffer(const std::string& name) { return look_up(buffers(), "buffer", name); }

bool has_buffer(const std::string& name) { return buffers().contains(name); }

void for_each_buffer(const std::function<void(const std::string& name, Buffer& buffer)>& visit) {
    for (auto& [name, record] : buffers()) visit(name, record);
}

Image& make_image(const std::string& name, int width, int height, ImageFormat format) {
    auto& map = images();
    if (auto found = map.find(name); found != map.end()) return found->second;
    return map.emplace(name, Image(width, height, format, false)).first->second;
}

Image& make_image(const std::string& name, int width, int height) {
    auto& map = images();
    if (auto found = map.find(name); found != map.end()) return found->second;
    return map.emplace(name, Image(width, height, kFormatRgba32f, true)).first->second;
}

Image& image(const std::string& name) { return look_up(images(), "image", name); }

bool has_image(const std::string& name) { return images().contains(name); }

Image& load_image(const std::string& name, const std::string& path, bool mipmaps) {
    if (auto found = images().find(name); found != images().end()) return found->second;
    ensure_shared_samplers();
    Image record;
    record.mipmaps = mipmaps;
    record.path = path;
    record.format = kFormatRgba8;
    record.load();
    return images().emplace(name, record).first->second;
}

void for_each_image(const std::function<void(const std::string& name, Image& image)>& visit) {
    for (auto& [name, record] : images()) visit(name, record);
}

Node& make_node(const std::string& name, const std::string& path) {
    auto& map = nodes();
    if (auto found = map.find(name); found != map.end()) return found->second;
    // The node is built from path before it is inserted; the label is set afterwards, to the
    // registry name.
    Node& made = map.emplace(name, Node(path, "")).first->second;
    made.label = name;
    return made;
}

Node& node(const std::string& name) { return look_up(nodes(), "node", name); }

void for_each_node(const std::function<void(const std::string& name, Node& node)>& visit) {
    for (auto& [name, record] : nodes()) visit(name, record);
}

void reload_shaders() {
    log_line("ORVANE: Reloading shaders.");
    for (auto& [name, record] : nodes()) record.reload();
}

void release_node(Node& record) {
    // Every handle is checked before it is deleted and zeroed afterwards, so releasing a node
    // twice deletes nothing the second time.
    record.storage_blocks.clear();
    record.uniform_blocks.clear();
    record.vertex_inputs.clear();
    record.declared = {};
    if (record.framebuffer != 0) glDeleteFramebuffers(1, &record.framebuffer);
    if (record.program != 0) glDeleteProgram(record.program);
    if (record.vertex_array != 0) glDeleteVertexArrays(1, &record.vertex_array);
    record.framebuffer = record.program = record.vertex_array = 0;
}

void remove_node(const std::string& name) {
    auto found = nodes().find(name);
    if (found == nodes().end()) return;
    // The GL objects are deleted explicitly before the record is erased from the map.
    release_node(found->second);
    nodes().erase(found);
}

void remove_buffer(const std::string& name) {
    auto found = buffers().find(name);
    if (found == buffers().end()) return;
    prepare_buffer_update(found->second.id);  // a GL name handed out again starts with no pending writes
    glDeleteBuffers(1, &found->second.id);
    buffers().erase(found);
}

void remove_image(const std::string& name) {
    auto found = images().find(name);
    if (found == images().end()) return;
    found->second.release();
    images().erase(found);
}

void free_nodes() {
    auto& map = nodes();
    // Each node's GL objects are deleted before clear() destroys the records.
    for (auto& [name, record] : map) release_node(record);
    map.clear();
}

void free_buffers() {
    auto& map = buffers();
    for (auto& [name, record] : map) {
        glDeleteBuffers(1, &record.id);
        record.id = 0;
    }
    map.clear();
    // Pending shader writes are dropped all at once here, whereas remove_buffer clears them for
    // one id.
    forget_shader_writes();
}

void free_images() {
    // Prefetched pictures are dropped first and the shared samplers last, after every image has
    // been released.
    drop_prefetched_pictures();
    for (auto& [name, record] : images()) record.release();
    images().clear();
    release_shared_samplers();
}
