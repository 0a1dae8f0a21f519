// The three maps and their creation, lookup and release.
#include "graph/registry.h"

#include "engine/gl_loader.h"

namespace {

template <typename T>
T& look_up(std::map<std::string, T>& map, const char* kind, const std::string& name) {
    auto found = map.find(name);
    if (found == map.end()) throw MissingResource(kind, name);
    return found->second;
}

}  // namespace

MissingResource::MissingResource(std::string kind, std::string name)
    : std::out_of_range("invalid map<K, T> key"), kind_(std::move(kind)), name_(std::move(name)) {}

namespace registry_detail {
std::map<std::string, Buffer>& buffers() {
    static std::map<std::string, Buffer> map;
    return map;
}
std::map<std::string, Node>& nodes() {
    static std::map<std::string, Node> map;
    return map;
}
}  // namespace registry_detail

GLenum usage_hint(std::int32_t code) {
    static constexpr GLenum kHints[] = {GL_STREAM_COPY, GL_DYNAMIC_COPY, GL_STATIC_COPY,
                                        GL_STREAM_READ, GL_DYNAMIC_READ, GL_STATIC_READ,
                                        GL_STREAM_DRAW, GL_DYNAMIC_DRAW, GL_STATIC_DRAW};
    return (code >= 0 && code < 9) ? kHints[code] : GL_DYNAMIC_DRAW;
}

void Buffer::set_data(std::span<const Vector<4, float>> values, std::int32_t usage_code) {
    usage = usage_code;
    components = 4;
    component_type = GL_FLOAT;
    integer = false;
    stride = 16;
    count = static_cast<std::int32_t>(values.size());
    glNamedBufferData(id, static_cast<GLsizeiptr>(count) * 16, values.data(), usage_hint(usage));
}

Buffer& make_buffer_bytes(const std::string& name, const void* data, std::int32_t count, std::int32_t components,
                          std::int32_t stride, GLenum component_type, bool integer) {
    auto& map = registry_detail::buffers();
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
    record.usage = 7;
    glNamedBufferData(record.id, static_cast<GLsizeiptr>(count) * stride, count > 0 ? data : nullptr,
                      usage_hint(record.usage));
    return map.emplace(name, record).first->second;
}

Buffer& buffer(const std::string& name) { return look_up(registry_detail::buffers(), "buffer", name); }

Image& make_image(const std::string& name, int width, int height, ImageFormat format) {
    auto& map = registry_detail::images();
    if (auto found = map.find(name); found != map.end()) return found->second;
    return map.emplace(name, Image(width, height, format, false)).first->second;
}

Image& make_image(const std::string& name, int width, int height) {
    auto& map = registry_detail::images();
    if (auto found = map.find(name); found != map.end()) return found->second;
    return map.emplace(name, Image(width, height, kFormatRgba32f, true)).first->second;
}

Image& image(const std::string& name) { return look_up(registry_detail::images(), "image", name); }

Node& make_node(const std::string& name, const std::string& path) {
    auto& map = registry_detail::nodes();
    if (auto found = map.find(name); found != map.end()) return found->second;
    return map.emplace(name, Node(path, "")).first->second;
}

Node& node(const std::string& name) { return look_up(registry_detail::nodes(), "node", name); }

void release_node(Node& record) {
    record.storage_blocks.clear();
    record.uniform_blocks.clear();
    if (record.framebuffer != 0) glDeleteFramebuffers(1, &record.framebuffer);
    if (record.program != 0) glDeleteProgram(record.program);
    if (record.vertex_array != 0) glDeleteVertexArrays(1, &record.vertex_array);
    record.framebuffer = record.program = record.vertex_array = 0;
}

void free_nodes() {
    auto& map = registry_detail::nodes();
    for (auto& [name, record] : map) release_node(record);
    map.clear();
}

void free_buffers() {
    auto& map = registry_detail::buffers();
    for (auto& [name, record] : map) {
        glDeleteBuffers(1, &record.id);
        record.id = 0;
    }
    map.clear();
}
