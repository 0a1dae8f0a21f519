// The resource registry: three process-wide ordered maps from a name to a
// Buffer, an Image or a Node, private to it. Creation is insert-if-absent (a
// taken name returns the first record, untouched), entries never move, so
// references stay valid until the engine empties the maps at shutdown.
// Looking up a name that was never registered throws MissingResource.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "graph/image.h"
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

// Buffer usage codes: how often the contents change and who reads them;
// usage_hint turns a code into GL's hint.
enum BufferUsage : std::int32_t {
    usage_stream_copy = 0,
    usage_dynamic_copy = 1,
    usage_static_copy = 2,
    usage_stream_read = 3,
    usage_dynamic_read = 4,
    usage_static_read = 5,
    usage_stream_draw = 6,
    usage_dynamic_draw = 7,
    usage_static_draw = 8,
};

// GL usage hint of a code: 0-8 as BufferUsage; anything else is GL_DYNAMIC_DRAW.
GLenum usage_hint(std::int32_t code);

// Element layout by element type: scalars, Vector<N, S> and Matrix<N, S>
// of float, 32-bit int or 32-bit unsigned components.
template <typename S>
constexpr GLenum gl_component_type() {
    if constexpr (std::is_same_v<S, float>) return GL_FLOAT;
    else if constexpr (std::is_same_v<S, std::int32_t>) return GL_INT;
    else {
        static_assert(std::is_same_v<S, std::uint32_t>, "buffers hold float, int32 or uint32 components");
        return GL_UNSIGNED_INT;
    }
}
template <typename S, std::int32_t N>
struct ComponentLayout {
    static constexpr std::int32_t components = N;
    static constexpr GLenum type = gl_component_type<S>();
    static constexpr bool integer = !std::is_same_v<S, float>;
};
template <typename T>
struct BufferLayout : ComponentLayout<T, 1> {};
template <int N, typename S>
struct BufferLayout<Vector<N, S>> : ComponentLayout<S, N> {};
template <int N, typename S>
struct BufferLayout<Matrix<N, S>> : ComponentLayout<S, N * N> {};

struct Buffer {
    GLuint id = 0;
    std::int32_t count = 0;       // elements stored
    std::int32_t components = 0;  // per element as a vertex attribute; 16 for matrices, negative: not an attribute
    std::int32_t stride = 0;      // bytes per element
    GLenum component_type = GL_FLOAT;
    bool integer = false;                     // fed to shaders as integers
    std::int32_t usage = usage_dynamic_draw;  // update-frequency code, see usage_hint

    // Re-specifies the whole store with these values, taking their element
    // layout, at the buffer's usage: the one way to replace its contents.
    // Shader writes to it that no barrier covered yet are waited for first.
    template <typename T>
    void replace(std::span<const T> values) {
        replace_bytes(values.data(), static_cast<std::int32_t>(values.size()), BufferLayout<T>::components,
                      static_cast<std::int32_t>(sizeof(T)), BufferLayout<T>::type, BufferLayout<T>::integer);
    }
    template <typename T>
    void replace(const std::vector<T>& values) {
        replace<T>(std::span<const T>(values));
    }
    void replace_bytes(const void* data, std::int32_t count, std::int32_t components, std::int32_t stride,
                       GLenum component_type, bool integer);
};

// The buffer of that name; when the name is free, a new GL buffer holding
// values with usage usage_dynamic_draw.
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
// True when a buffer of that name is registered.
bool has_buffer(const std::string& name);
// Calls visit for every buffer in name order.
void for_each_buffer(const std::function<void(const std::string& name, Buffer& buffer)>& visit);

// The image of that name; when free, an empty image of the size and format
// code without mipmaps. The three-argument form makes format 23 with mipmaps.
Image& make_image(const std::string& name, int width, int height, ImageFormat format);
Image& make_image(const std::string& name, int width, int height);
Image& image(const std::string& name);
// True when an image of that name is registered.
bool has_image(const std::string& name);
// The registered image of that name, read from path on first registration
// (mipmapped unless told otherwise); later calls return it untouched.
Image& load_image(const std::string& name, const std::string& path, bool mipmaps = true);
// Calls visit for every image in name order.
void for_each_image(const std::function<void(const std::string& name, Image& image)>& visit);

// The node of that name; when free, one built from the shader file at path
// (path is then ignored for a taken name).
Node& make_node(const std::string& name, const std::string& path);
Node& node(const std::string& name);
// Calls visit for every node in name order.
void for_each_node(const std::function<void(const std::string& name, Node& node)>& visit);

// Rebuilds every node's program from its file, in name order
// ("ORVANE: Reloading shaders." first).
void reload_shaders();

// Deletes one node's program, framebuffer and vertex array.
void release_node(Node& record);
// Each frees one entry whole, its GL objects and its record, for a scene
// element taken out while the demo runs; nothing may still refer to it. A
// name that is not registered is ignored.
void remove_node(const std::string& name);
void remove_buffer(const std::string& name);
void remove_image(const std::string& name);
// Deletes every node's GL objects in name order and empties the map.
void free_nodes();
// Deletes every GL buffer in name order and empties the map.
void free_buffers();
// Releases every image, empties the map and deletes the shared samplers
// (after dropping pictures decoded ahead that nothing took).
void free_images();
