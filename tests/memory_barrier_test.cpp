// Memory barriers between runs: counted through the loaded glMemoryBarrier
// pointer on a real context, with dispatches and vertex-array binds (one
// per draw) in between to see which run each barrier came before.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "demo/demo.h"
#include "gl/gl_loader.h"
#include "graph/buffer_writes.h"
#include "graph/registry.h"
#include "support/gl_fixture.h"
#include "support/scene.h"
#include "support/shaders.h"

namespace {

void(APIENTRY* real_barrier)(GLbitfield) = nullptr;
void(APIENTRY* real_dispatch)(GLuint, GLuint, GLuint) = nullptr;
void(APIENTRY* real_bind_vertex_array)(GLuint) = nullptr;
std::string events;  // "[bits]" per barrier, "D" per dispatch, "#<vertex array>" per bind
GLuint particle_array = 0;

void APIENTRY record_barrier(GLbitfield bits) {
    events += '[';
    for (auto [bit, letter] : {std::pair{GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, 'V'}, {GL_ELEMENT_ARRAY_BARRIER_BIT, 'E'},
                               {GL_SHADER_STORAGE_BARRIER_BIT, 'S'}, {GL_UNIFORM_BARRIER_BIT, 'U'},
                               {GL_BUFFER_UPDATE_BARRIER_BIT, 'B'}})
        if (bits & bit) events += letter;
    if (bits & ~kBufferReadBarriers) events += '?';
    events += ']';
    real_barrier(bits);
}
void APIENTRY record_dispatch(GLuint x, GLuint y, GLuint z) {
    events += 'D';
    real_dispatch(x, y, z);
}
// The particle draw shows as P, any other draw as L.
void APIENTRY record_bind(GLuint array) {
    if (array != 0) events += array == particle_array ? 'P' : 'L';
    real_bind_vertex_array(array);
}

class MemoryBarrierTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        real_barrier = std::exchange(orvane_glMemoryBarrier, record_barrier);
        real_dispatch = std::exchange(orvane_glDispatchCompute, record_dispatch);
        real_bind_vertex_array = std::exchange(orvane_glBindVertexArray, record_bind);
        events.clear();
    }
    void TearDown() override {
        orvane_glMemoryBarrier = real_barrier;
        orvane_glDispatchCompute = real_dispatch;
        orvane_glBindVertexArray = real_bind_vertex_array;
        GlTest::TearDown();
    }
    // What the runs since the last call issued.
    static std::string take_events() { return std::exchange(events, std::string()); }
};

// Sums two readonly blocks into a third.
constexpr const char* kReadonlySum = R"(
#ifdef compute
layout(local_size_x = 4) in;
layout(std430) readonly buffer first_buffer { float first[]; };
layout(std430) readonly buffer second_buffer { float second[]; };
layout(std430) buffer sum_buffer { float sum[]; };
void main() { sum[gl_GlobalInvocationID.x] = first[gl_GlobalInvocationID.x] + second[gl_GlobalInvocationID.x]; }
#endif
)";

Node& compute_node(const std::string& name, const std::string& shader, const Buffer& first, const Buffer& second,
                   const Buffer& sum) {
    Node& node = make_node(name, shader);
    node.storage("first_buffer", first);
    node.storage("second_buffer", second);
    node.storage("sum_buffer", sum);
    node.set_groups(1);
    return node;
}

Buffer& floats(const std::string& name) { return make_buffer(name, std::vector<Vector<2, float>>(4)); }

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

TEST_F(MemoryBarrierTest, ReadsOfShaderWritesGetOneBarrierForHowTheyRead) {
    Buffer &a = floats("a"), &b = floats("b"), &x = floats("x"), &y = floats("y"), &w = floats("w"), &v = floats("v"),
           &u = floats("u");
    const std::string readonly_sum = scratch_shader("readonly_sum", kReadonlySum);
    Node& sum_ab = compute_node("sum_ab", readonly_sum, a, b, x);
    Node& sum_xb = compute_node("sum_xb", readonly_sum, x, b, y);
    Node& sum_ab_into_w = compute_node("sum_ab_into_w", readonly_sum, a, b, w);
    Node& fill = compute_node("fill", data_shader("fill_ssbo"), a, b, v);
    Node& sum_ab_into_u = compute_node("sum_ab_into_u", readonly_sum, a, b, u);
    Node& sum_ab_into_y = compute_node("sum_ab_into_y", readonly_sum, a, b, y);
    // x as vertices, w as indices, y as a uniform block.
    Node& solid = make_node("solid", data_shader("solid"));
    solid.output("out_color", make_image("target", 4, 4, kFormatRgba32f));
    solid.input("position", x);
    solid.index_buffer = w.id;
    solid.count = 3;
    solid.uniform_blocks.emplace_back("no_such_block", y.id);
    take_events();

    sum_ab.run();
    EXPECT_EQ(take_events(), "D");  // nothing was pending
    sum_xb.run();
    EXPECT_EQ(take_events(), "[S]D");
    sum_ab_into_w.run();
    EXPECT_EQ(take_events(), "D");  // a and b were only read
    // Blocks not declared readonly count as written.
    fill.run();
    sum_ab_into_u.run();
    EXPECT_EQ(take_events(), "D[S]D");

    solid.run();
    EXPECT_EQ(take_events(), "[VEU]L");  // one barrier for the three
    solid.run();
    EXPECT_EQ(take_events(), "L");

    // An upload waits for the writes; the new contents leave nothing pending.
    sum_ab.run();
    x.replace(std::vector<Vector<2, float>>(4));
    solid.run();
    EXPECT_EQ(take_events(), "D[B]L");

    // Deleted buffers leave nothing behind for an id GL hands out again.
    sum_ab_into_y.run();
    const GLuint old_y = y.id;
    free_buffers();
    EXPECT_EQ(pending_barriers(old_y, kBufferReadBarriers), 0u);
}

TEST_F(MemoryBarrierTest, DemoFrameBarriersOnlyBeforeTheParticlePasses) {
    write_test_scene("demo.direction");
    DemoScene scene(*engine);
    ASSERT_TRUE(build_demo_graph(scene));
    particle_array = node("particles.draw").vertex_array;
    take_events();
    compose_frame(scene, 2.0f);
    EXPECT_EQ(take_events(), "LLLD[S]D[V]P");  // nothing written yet before the simulation
    compose_frame(scene, 2.5f);
    EXPECT_EQ(take_events(), "LLL[S]D[S]D[V]P");
    compose_frame(scene, 6.0f);  // two cameras, then the cross-fade
    EXPECT_EQ(take_events(), "LLLLLL[S]D[S]D[V]PL");
    glDeleteTextures(1, &scene.noise);
}
