/*
 * Exercises the named resource registry through a GL test fixture: make_buffer, make_image and
 * make_node create records by name, and buffer, image and node look them up. The tests fix that a
 * repeat creation returns the first record unchanged and that the three maps keep separate names.
 * They also fix how a buffer's layout and usage follow its element type and code, that references
 * outlive later insertions, that unknown names throw, and that resetting the engine empties
 * everything.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "graph/registry.h"
#include "support/gl_fixture.h"
#include "support/shaders.h"
#include "support/registry_counts.h"

namespace {

// Starts at -1 so a failed query cannot pass as the zero-sized store the empty buffer expects.
GLint64 buffer_size(GLuint id) {
    GLint64 size = -1;
    glGetNamedBufferParameteri64v(id, GL_BUFFER_SIZE, &size);
    return size;
}

// Reads back the first count elements of type T from offset 0; count times sizeof(T) must fit the
// store, such as 32 floats for two 4x4 matrices.
template <typename T>
std::vector<T> buffer_contents(GLuint id, std::size_t count) {
    std::vector<T> values(count);
    glGetNamedBufferSubData(id, 0, static_cast<GLsizeiptr>(count * sizeof(T)), values.data());
    return values;
}

}  // namespace

using RegistryTest = GlTest;

TEST_F(RegistryTest, SecondCreationReturnsTheFirstRecordUntouched) {
    const std::vector<std::int32_t> first = {1, 2, 3};
    const std::vector<std::int32_t> second = {7, 8, 9, 10};
    Buffer& a = make_buffer("numbers", first);
    Buffer& b = make_buffer("numbers", second);
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(buffer_contents<std::int32_t>(b.id, 3), first);
    // Three int32 values make 12 bytes: the second vector of four neither resized nor overwrote
    // the store.
    EXPECT_EQ(buffer_size(b.id), 12);

    Image& picture = make_image("target", 8, 4, kFormatRgba32f);
    EXPECT_EQ(&make_image("target", 16, 16, kFormatDepth32), &picture);
    EXPECT_EQ(picture.width, 8);
    EXPECT_EQ(&make_image("target", 1, 1), &picture);

    Node& one = make_node("solid", data_shader("solid"));
    const GLuint program = one.program;
    // The other path is ignored: the node keeps its program and path, so nothing is rebuilt.
    EXPECT_EQ(&make_node("solid", "ignored/path.glsl"), &one);
    EXPECT_EQ(one.program, program);
    EXPECT_EQ(one.path, data_shader("solid"));
}

TEST_F(RegistryTest, SameFileMakesIndependentNodesAndNamesAreSeparatePerMap) {
    Node& final_pass = node("final");
    Node& clear = node("clear");
    EXPECT_NE(&final_pass, &clear);
    EXPECT_NE(final_pass.program, clear.program);
    EXPECT_NE(final_pass.vertex_array, clear.vertex_array);
    // Of the fixture's two nodes, clear has its own framebuffer, while final uses framebuffer 0.
    EXPECT_NE(clear.framebuffer, 0u);
    EXPECT_EQ(final_pass.framebuffer, 0u);  // the window

    const std::vector<Vector<4, float>> emitters(4);
    make_buffer("bloom", emitters);
    make_image("bloom", 4, 4);
    make_node("bloom", data_shader("solid"));
    EXPECT_EQ(buffer("bloom").count, 4);
    EXPECT_EQ(image("bloom").width, 4);
    EXPECT_EQ(node("bloom").kind, 1);
}

TEST_F(RegistryTest, LayoutsFollowTheElementType) {
    const std::vector<Vector<2, float>> corners(4);
    Buffer& positions = make_buffer("corners", corners);
    EXPECT_EQ(positions.count, 4);
    EXPECT_EQ(positions.stride, 8);
    EXPECT_EQ(positions.components, 2);
    EXPECT_EQ(positions.component_type, static_cast<GLenum>(GL_FLOAT));
    EXPECT_FALSE(positions.integer);
    // Usage code 7 maps to GL_DYNAMIC_DRAW in the table tested below, which the query at the end
    // confirms.
    EXPECT_EQ(positions.usage, 7);
    EXPECT_EQ(buffer_size(positions.id), 32);

    const Buffer& joints = make_buffer("joints", std::vector<Vector<4, int>>(3));
    EXPECT_EQ(joints.stride, 16);
    EXPECT_EQ(joints.component_type, static_cast<GLenum>(GL_INT));
    EXPECT_TRUE(joints.integer);
    const Buffer& pose = make_buffer("pose", std::vector<Matrix<4, float>>(2));
    EXPECT_EQ(pose.components, 16);
    EXPECT_EQ(pose.stride, 64);
    // Two 4x4 matrices are 32 floats; index 5 is the second diagonal entry of the first matrix.
    EXPECT_EQ(buffer_contents<float>(pose.id, 32)[5], 1.0f);  // identities
    const Buffer& indices = make_buffer("indices", std::vector<std::uint32_t>{0, 1, 2});
    EXPECT_EQ(indices.component_type, static_cast<GLenum>(GL_UNSIGNED_INT));
    EXPECT_TRUE(indices.integer);

    const Buffer& empty = make_buffer("empty", std::vector<Vector<4, float>>{});
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(buffer_size(empty.id), 0);

    GLint usage = 0;
    glGetNamedBufferParameteriv(positions.id, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(usage, GL_DYNAMIC_DRAW);
}

TEST_F(RegistryTest, UsageCodesMapNatureMajor) {
    const GLenum expected[] = {GL_STREAM_COPY, GL_DYNAMIC_COPY, GL_STATIC_COPY, GL_STREAM_READ, GL_DYNAMIC_READ,
                               GL_STATIC_READ, GL_STREAM_DRAW, GL_DYNAMIC_DRAW, GL_STATIC_DRAW};
    // Nature-major: codes 0-2 are the COPY hints, 3-5 READ and 6-8 DRAW, each in stream, dynamic,
    // static order; codes outside 0-8 fall back to dynamic draw.
    for (int code = 0; code < 9; ++code) EXPECT_EQ(usage_hint(code), expected[code]) << code;
    EXPECT_EQ(usage_hint(9), static_cast<GLenum>(GL_DYNAMIC_DRAW));
    EXPECT_EQ(usage_hint(-1), static_cast<GLenum>(GL_DYNAMIC_DRAW));

    Buffer& emitters = make_buffer("emitters", std::vector<Vector<4, float>>(4));
    const std::vector<Vector<4, float>> moved = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    emitters.usage = usage_stream_draw;
    // replace uses the usage set just before it and resizes the store, here from four elements to
    // two, 32 bytes; float 6 is the second vector's third value, 7.
    emitters.replace(moved);
    EXPECT_EQ(emitters.count, 2);
    EXPECT_EQ(buffer_size(emitters.id), 32);
    GLint usage = 0;
    glGetNamedBufferParameteriv(emitters.id, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(usage, GL_STREAM_DRAW);
    EXPECT_EQ(buffer_contents<float>(emitters.id, 8)[6], 7.0f);
}

TEST_F(RegistryTest, ReferencesStayValidAcrossLaterInsertions) {
    Buffer& first = make_buffer("a_first", std::vector<std::int32_t>{42});
    Image& first_image = make_image("a_first", 2, 2, kFormatRgba32f);
    Node& first_node = make_node("a_first", data_shader("solid"));
    // 200 insertions per map would move elements of a reallocating container; the references taken
    // before must still match.
    for (int i = 0; i < 200; ++i) {
        const std::string name = "later" + std::to_string(i);
        make_buffer(name, std::vector<std::int32_t>{i});
        make_image(name, 1, 1, kFormatRgba32f);
    }
    make_node("zz_later", data_shader("solid"));
    EXPECT_EQ(&buffer("a_first"), &first);
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(&image("a_first"), &first_image);
    EXPECT_EQ(&node("a_first"), &first_node);
}

TEST_F(RegistryTest, UnknownNamesThrowTheMapErrorWithKindAndName) {
    try {
        image("no_such_image");
        FAIL() << "no exception";
    } catch (const MissingResource& missing) {
        // Only the image case checks message, kind and name; buffer and node only need
        // std::out_of_range.
        EXPECT_STREQ(missing.what(), "invalid map<K, T> key");
        EXPECT_EQ(missing.kind(), "image");
        EXPECT_EQ(missing.name(), "no_such_image");
    }
    EXPECT_THROW(buffer("nope"), std::out_of_range);
    EXPECT_THROW(node("nope"), std::out_of_range);
}

TEST_F(RegistryTest, ShutdownEmptiesEverything) {
    make_buffer("kept", std::vector<std::int32_t>{1});
    // The fixture's registry already holds nodes, so the zero total after reset is a real change.
    ASSERT_NE(registry_counts().nodes, 0u);
    engine.reset();
    EXPECT_EQ(registry_counts().total(), 0u);
    EXPECT_EQ(shared_sampler(0), 0u);
}
