// Memory barriers before runs, counted through the loaded glMemoryBarrier
// pointer on a real context. The real demo's frames are counted in
// production_assets_test.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gl/gl_loader.h"
#include "graph/buffer_writes.h"
#include "graph/registry.h"
#include "support/gl_fixture.h"
#include "support/shaders.h"

namespace {

void(APIENTRY* real_barrier)(GLbitfield) = nullptr;
std::string barriers;  // the letters of each barrier's bits in brackets

void APIENTRY record_barrier(GLbitfield bits) {
    barriers += '[';
    for (auto [bit, letter] : {std::pair{GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, 'V'}, {GL_ELEMENT_ARRAY_BARRIER_BIT, 'E'},
                               {GL_SHADER_STORAGE_BARRIER_BIT, 'S'}, {GL_UNIFORM_BARRIER_BIT, 'U'},
                               {GL_BUFFER_UPDATE_BARRIER_BIT, 'B'}})
        if (bits & bit) barriers += letter;
    barriers += ']';
    real_barrier(bits);
}

// The barriers issued since the last call.
std::string take_barriers() { return std::exchange(barriers, std::string()); }

constexpr const char* kReadonlySum = R"(
#ifdef compute
layout(local_size_x = 4) in;
layout(std430) readonly buffer first_buffer { float first[]; };
layout(std430) readonly buffer second_buffer { float second[]; };
layout(std430) buffer sum_buffer { float sum[]; };
void main() { sum[gl_GlobalInvocationID.x] = first[gl_GlobalInvocationID.x] + second[gl_GlobalInvocationID.x]; }
#endif
)";

Node& sum_node(const std::string& name, const std::string& shader, const Buffer& first, const Buffer& second,
               const Buffer& sum) {
    Node& node = make_node(name, shader);
    node.storage("first_buffer", first);
    node.storage("second_buffer", second);
    node.storage("sum_buffer", sum);
    node.set_groups(1);
    return node;
}

}  // namespace

TEST(ReadonlyStorageBlocks, OnlyBlocksReadonlyWhereverDeclared) {
    const std::string text =
        "// readonly buffer commented { int a[]; };\n"
        "/* readonly */ buffer plain { int b[]; };\n"
        "layout(std430) readonly restrict buffer first { int c[]; };\n"
        "buffer members { readonly int d[]; };\n"
        "#define X readonly\n"
        "buffer after_define { int e[]; };\n"
        "#ifdef vertex\nreadonly buffer twice { int f[]; };\n#endif\n"
        "#ifdef fragment\nbuffer twice { int f[]; };\n#endif\n"
        "readonly buffer last { int g[]; } named;\n";
    EXPECT_EQ(readonly_storage_blocks(text), (std::vector<std::string>{"first", "last"}));
}

using MemoryBarrierTest = GlTest;

TEST_F(MemoryBarrierTest, ReadsOfShaderWritesGetOneBarrierForHowTheyRead) {
    auto floats = [](const char* name) -> Buffer& { return make_buffer(name, std::vector<Vector<2, float>>(4)); };
    Buffer &a = floats("a"), &b = floats("b"), &x = floats("x"), &y = floats("y"), &w = floats("w");
    const std::string readonly_sum = scratch_shader("readonly_sum", kReadonlySum);
    Node& solid = make_node("solid", data_shader("solid"));  // x as vertices, w as indices, y as uniforms
    solid.output("out_color", make_image("target", 4, 4, kFormatRgba32f));
    solid.input("position", x);
    solid.index_buffer = w.id;
    solid.count = 3;
    solid.uniform_blocks.emplace_back("no_such_block", y.id);
    real_barrier = std::exchange(orvane_glMemoryBarrier, record_barrier);

    Node& ab_x = sum_node("ab_x", readonly_sum, a, b, x);
    ab_x.run();  // nothing pending
    sum_node("ab_w", readonly_sum, a, b, w).run();  // a and b were only read
    EXPECT_EQ(take_barriers(), "");
    sum_node("xb_y", readonly_sum, x, b, y).run();
    EXPECT_EQ(take_barriers(), "[S]");
    sum_node("fill", data_shader("fill_ssbo"), a, b, floats("v")).run();  // no block readonly: a and b written
    sum_node("ab_u", readonly_sum, a, b, floats("u")).run();
    EXPECT_EQ(take_barriers(), "[S]");
    solid.run();
    solid.run();
    EXPECT_EQ(take_barriers(), "[VEU]");
    // An upload waits for the writes and leaves nothing pending.
    ab_x.run();
    x.replace(std::vector<Vector<2, float>>(4));
    solid.run();
    EXPECT_EQ(take_barriers(), "[B]");
    // Deleted buffers leave no id behind that GL may hand out again.
    sum_node("ab_y", readonly_sum, a, b, y).run();
    const GLuint old_y = y.id;
    free_buffers();
    EXPECT_EQ(pending_barriers(old_y, kBufferReadBarriers), 0u);
    orvane_glMemoryBarrier = real_barrier;
}
