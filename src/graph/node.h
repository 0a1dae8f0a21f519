// A Node is one GLSL program built from one file holding all its stages,
// with its own framebuffer, vertex array, wiring and draw state. Nodes are
// wired by the names the shader declares, set typed uniforms with warnings
// on mismatches, and draw or dispatch once per run. The record is a plain
// value: copying or destroying it never touches GL; free_nodes does.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graph/program_interface.h"
#include "graph/texture_binding.h"
#include "math/matrix.h"
#include "math/vector.h"

struct Buffer;
struct Image;

// What a program build made; the codes are the build's result numbers.
enum NodeKind : std::int32_t {
    node_failed = 0,
    node_graphics = 1,
    node_compute = 2,
};

// The primitive codes of set_primitive.
enum PrimitiveKind : int {
    primitive_triangles = 0,
    primitive_lines = 1,
    primitive_points = 2,
    primitive_wireframe = 3,  // triangles drawn as lines
};

// The result of one program build.
struct ProgramBuild {
    std::string name;  // the file name after the last '/' or '\'
    GLuint program = 0;
    NodeKind kind = node_failed;
    std::vector<std::string> readonly_blocks;  // storage blocks no shader of it writes
};

// Builds a new program from every stage the file guards with "#ifdef stage".
// Compile errors are logged as warnings, link errors as errors and written
// to "shader_error.txt"; a failed build deletes what it made and has kind 0.
ProgramBuild build_program(const std::string& path, const std::string& prelude);
// The same from source text in memory; name labels the objects and messages.
ProgramBuild build_program_text(const std::string& name, const std::string& text, const std::string& prelude);
// The storage blocks that text declares readonly as a whole, every time it
// declares them; comments and preprocessor lines are skipped.
std::vector<std::string> readonly_storage_blocks(const std::string& text);

// A sampler uniform and the texture it shows, kept by the node when textures
// are bound to units rather than reached through bindless handles.
struct NodeTexture {
    std::string name;
    GLint location = -1;
    GLuint64 handle = 0;
};

// A buffer at a storage block's binding point, and how runs reach it: a
// block the program lacks is neither read nor written, a readonly one only read.
struct StorageBlock {
    std::string name;
    GLuint buffer = 0;
    bool read = false;
    bool written = false;
};

// A buffer fed to a vertex-array attribute.
struct VertexInput {
    GLuint attribute = 0;
    GLuint buffer = 0;
};

struct Node {
    GLuint program = 0;
    GLuint framebuffer = 0;
    GLuint vertex_array = 0;
    GLuint index_buffer = 0;  // 0: non-indexed drawing
    std::string path;
    std::string name;  // the file name; empty when the first build failed
    std::string label;  // its name in the registry, under which its GPU time is told
    std::string prelude;
    NodeKind kind = node_failed;
    std::int32_t count = 0;
    std::int32_t instances = 1;
    GLuint groups[3] = {0, 0, 0};
    std::int32_t width = 0;
    std::int32_t height = 0;
    GLenum cull_face = GL_BACK;  // 0: no culling
    GLenum mode = GL_TRIANGLES;
    bool wireframe = false;
    std::vector<StorageBlock> storage_blocks;
    std::vector<std::pair<std::string, GLuint>> uniform_blocks;
    std::vector<GLenum> draw_buffers;  // one entry per fragment-output location
    std::vector<NodeTexture> textures;
    std::vector<VertexInput> vertex_inputs;     // what the vertex array fetches from
    std::vector<std::string> readonly_blocks;   // the program's, see ProgramBuild
    ProgramInterface declared;  // the program's names, read when it was built or rebuilt

    Node() = default;
    // Builds the program; on success also the framebuffer, the vertex array
    // and an all-GL_NONE draw-buffer table. On failure kind stays 0.
    Node(std::string path, std::string prelude);
    // A node around a program already built (kind 0: nothing is made). It
    // has no path, so it is for the engine's own checks, never reloaded.
    explicit Node(const ProgramBuild& build);

    // Rebuilds from path; on failure the old program stays. Uniform values
    // and block bindings are carried over to the new program.
    void reload();

    // Feeds a buffer to the vertex input; without an index buffer, count
    // becomes the buffer's count whether or not the input exists.
    void input(const char* input_name, const Buffer& buffer);
    // Renders into image: a depth image becomes the depth attachment, any
    // other the colour attachment of the named output. The viewport follows.
    void output(const char* output_name, const Image& image);
    // Binds a buffer to the named storage block at the next binding point.
    void storage(const char* block_name, const Buffer& buffer);

    // Typed uniform setters; a missing uniform or another declared type is
    // logged, and the value is sent regardless. The program stays current.
    void uniform(const char* uniform_name, float value);
    void uniform(const char* uniform_name, std::int32_t value);
    void uniform(const char* uniform_name, Vector<3, float> value);
    void uniform(const char* uniform_name, const Matrix<4, float>& value);
    void uniform(const char* uniform_name, double value) = delete;  // say float or int
    // Points a sampler uniform at image through the shared sampler index.
    void texture(const char* uniform_name, const Image& image, int sampler);

    // One draw call or one compute dispatch, with the node's states, timed
    // while node timing is on. A memory barrier goes first only when a
    // buffer it reads was written by shaders since the last barrier for that
    // kind of read.
    void run();
    // Clears every colour output to color.
    void clear(Vector<4, float> color);
    // Clears the depth attachment.
    void clear_depth(float depth);
    // A PrimitiveKind; another code keeps the node's mode.
    void set_primitive(int code);
    // Work groups (x, 1, 1).
    void set_groups(GLuint x);
    // Whether the program reads and writes block, from its declarations.
    void find_storage_access(StorageBlock& block) const;

private:
    void draw_or_dispatch();
};

// True when a reload carries a uniform of this GL type over as a 64-bit
// value: with bindless handles, every sampler and image type holds one.
bool carried_as_handle(GLenum type, TextureBindingMode mode);

