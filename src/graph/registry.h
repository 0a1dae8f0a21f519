// The resource registry: three process-wide ordered maps from a name to a
// Buffer, an Image or a Node. Creation is insert-if-absent (a taken name
// returns the first record, untouched), entries never move, so references
// stay valid until the engine empties the maps at shutdown. Looking up a
// name that was never registered throws MissingResource.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/image.h"
#include "graph/node.h"
#include "math/matrix.h"
#include "math/vector.h"

// Raised by the lookups; what() is "invalid map<K, T> key".
class MissingResource : public std::out_of_range {
public:
    MissingResource(std::string kind, std::string name);
    const std::string& kind() const { return kind_; }  // "buffer", "image" or "node"
    const std::string& name() const { return name_; }

private:
    std::string kind_, name_;
};

struct Buffer {
    GLuint id = 0;
    std::int32_t count = 0;       // elements stored
    std::int32_t components = 0;  // per element as a vertex attribute; 16 for matrices, negative: not an attribute
    std::int32_t stride = 0;      // bytes per element
    GLenum component_type = GL_FLOAT;
    bool integer = false;    // fed to shaders as integers
    std::int32_t usage = 7;  // update-frequency code, see usage_hint

    // Re-specifies the whole store with these vectors and usage code.
    void set_data(std::span<const Vector<4, float>> values, std::int32_t usage_code);
};

// GL usage hint of a code: 0-8 are copy, read, draw, each stream, dynamic,
// static; anything else is GL_DYNAMIC_DRAW.
GLenum usage_hint(std::int32_t code);

// Element layout by element type.
template <typename T>
struct BufferLayout;
template <>
struct BufferLayout<std::int32_t> {
    static constexpr std::int32_t components = 1;
    static constexpr GLenum type = GL_INT;
    static constexpr bool integer = true;
};
template <>
struct BufferLayout<std::uint32_t> {
    static constexpr std::int32_t components = 1;
    static constexpr GLenum type = GL_UNSIGNED_INT;
    static constexpr bool integer = true;
};
template <>
struct BufferLayout<Vector<2, float>> {
    static constexpr std::int32_t components = 2;
    static constexpr GLenum type = GL_FLOAT;
    static constexpr bool integer = false;
};
template <>
struct BufferLayout<Vector<4, float>> {
    static constexpr std::int32_t components = 4;
    static constexpr GLenum type = GL_FLOAT;
    static constexpr bool integer = false;
};
template <>
struct BufferLayout<Vector<4, int>> {
    static constexpr std::int32_t components = 4;
    static constexpr GLenum type = GL_INT;
    static constexpr bool integer = true;
};
template <>
struct BufferLayout<Matrix<4, float>> {
    static constexpr std::int32_t components = 16;
    static constexpr GLenum type = GL_FLOAT;
    static constexpr bool integer = false;
};

// The buffer of that name; when the name is free, a new GL buffer holding
// values with usage code 7.
Buffer& make_buffer_bytes(const std::string& name, const void* data, std::int32_t count, std::int32_t components,
                          std::int32_t stride, GLenum component_type, bool integer);

template <typename T>
Buffer& make_buffer(const std::string& name, std::span<const T> values) {
    return make_buffer_bytes(name, values.data(), static_cast<std::int32_t>(values.size()), BufferLayout<T>::components,
                             static_cast<std::int32_t>(sizeof(T)), BufferLayout<T>::type, BufferLayout<T>::integer);
}
template <typename T>
Buffer& make_buffer(const std::string& name, const std::vector<T>& values) {
    return make_buffer<T>(name, std::span<const T>(values));
}

Buffer& buffer(const std::string& name);

// The image of that name; when free, an empty image of the size and format
// code without mipmaps. The three-argument form makes format 23 with mipmaps.
Image& make_image(const std::string& name, int width, int height, ImageFormat format);
Image& make_image(const std::string& name, int width, int height);
Image& image(const std::string& name);

// The node of that name; when free, one built from the shader file at path
// (path is then ignored for a taken name).
Node& make_node(const std::string& name, const std::string& path);
Node& node(const std::string& name);

// Deletes one node's program, framebuffer and vertex array.
void release_node(Node& record);
// Deletes every node's GL objects in name order and empties the map.
void free_nodes();
// Deletes every GL buffer in name order and empties the map.
void free_buffers();

namespace registry_detail {
std::map<std::string, Buffer>& buffers();
std::map<std::string, Node>& nodes();
}  // namespace registry_detail
