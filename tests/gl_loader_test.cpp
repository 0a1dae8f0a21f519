/*
 * Checks the OpenGL loader in four ways: the fixed table of 758 entry-point names in block order;
 * what load_gl_entry_points reports for a full core 4.5 context, for a lookup that refuses one
 * name, and for an older compatibility context; and how Engine reacts when loading fails. Tests
 * that need a driver make their own hidden window and context with BareContext instead of using
 * Engine. LoaderTest swaps in a message-box handler that only counts and records boxes. Its
 * TearDown puts back the handler and the proc lookup, so a refusing lookup never carries into the
 * next test.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "engine/engine.h"
#include "gl/gl_loader.h"
#include "base/log.h"
#include "engine/message_box.h"
#include "support/log_capture.h"

namespace {

// Every block's first and last name at its position in the loading order.
constexpr int kCounts[] = {4, 46, 47, 19, 93, 6, 84, 12, 19, 58, 46, 88, 12, 43, 9, 122, 16, 34};
// Paired with kCounts by index: block b starts at the sum of the earlier counts. So block 1 spans
// names 4 to 49, and the last block starts at 724 = 758 - 34.
constexpr const char* kEdges[][2] = {
    {"glDrawRangeElements", "glCopyTexSubImage3D"},
    {"glActiveTexture", "glMultTransposeMatrixd"},
    {"glBlendFuncSeparate", "glBlendEquation"},
    {"glGenQueries", "glGetBufferPointerv"},
    {"glBlendEquationSeparate", "glVertexAttribPointer"},
    {"glUniformMatrix2x3fv", "glUniformMatrix4x3fv"},
    {"glColorMaski", "glIsVertexArray"},
    {"glDrawArraysInstanced", "glUniformBlockBinding"},
    {"glDrawElementsBaseVertex", "glSampleMaski"},
    {"glBindFragDataLocationIndexed", "glSecondaryColorP3uiv"},
    {"glMinSampleShading", "glGetQueryIndexediv"},
    {"glReleaseShaderCompiler", "glGetDoublei_v"},
    {"glDrawArraysInstancedBaseInstance", "glDrawTransformFeedbackStreamInstanced"},
    {"glClearBufferData", "glGetObjectPtrLabel"},
    {"glBufferStorage", "glBindVertexBuffers"},
    {"glClipControl", "glTextureBarrier"},
    {"glGetTextureHandleARB", "glGetVertexAttribLui64vARB"},
    {"glUniform1i64NV", "glProgramUniform4ui64vNV"},
};

// The one name the fake lookup refuses; null lets every name through. Tests set it and TearDown
// clears it.
const char* missing_name = nullptr;

// Acts as a driver that lacks exactly one function, passing every other name on to SDL's lookup.
void* lookup_without_missing(const char* name) {
    if (missing_name && std::strcmp(name, missing_name) == 0) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

// What the test handler last saw: how many boxes were requested, and the caption and text of the
// latest one.
struct ShownBox {
    int count = 0;
    std::string caption, text;
};

// A window with a current context of the requested profile, outside Engine.
struct BareContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Asks for 4.5 with a core profile and 2.1 otherwise; if window or context creation fails the
    // member stays null, so callers check context before use.
    explicit BareContext(int profile) {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, profile == SDL_GL_CONTEXT_PROFILE_CORE ? 4 : 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, profile == SDL_GL_CONTEXT_PROFILE_CORE ? 5 : 1);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
        window = SDL_CreateWindow("bare", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window) context = SDL_GL_CreateContext(window);
    }
    // Deletes the context before the window it was made on, and matches the subsystem quit to the
    // init in the constructor.
    ~BareContext() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

class LoaderTest : public ::testing::Test {
protected:
    // Routes message boxes into box instead of showing them, so tests can count them.
    void SetUp() override {
        set_message_box_handler([this](std::string_view caption, std::string_view text) {
            ++box.count;
            box.caption = caption;
            box.text = text;
        });
    }
    void TearDown() override {
        set_message_box_handler({});
        set_gl_proc_lookup(nullptr);
        missing_name = nullptr;
    }
    ShownBox box;
};

}  // namespace

TEST(GlEntryPoints, SevenHundredFiftyEightInBlockOrder) {
    const auto names = gl_entry_point_names();
    ASSERT_EQ(names.size(), 758u);
    int index = 0;
    // Walks the blocks, checking each block's first name at index and its last at index + count -
    // 1; the running index ends at 758.
    for (std::size_t block = 0; block < std::size(kCounts); ++block) {
        EXPECT_STREQ(names[index], kEdges[block][0]) << "block " << block;
        EXPECT_STREQ(names[index + kCounts[block] - 1], kEdges[block][1]) << "block " << block;
        index += kCounts[block];
    }
    // The integer-uniform block: eight signed, eight unsigned, two getters, then the program forms.
    EXPECT_STREQ(names[724 + 7], "glUniform4i64vNV");
    EXPECT_STREQ(names[724 + 8], "glUniform1ui64NV");
    EXPECT_STREQ(names[724 + 16], "glGetUniformi64vNV");
    EXPECT_STREQ(names[724 + 17], "glGetUniformui64vNV");
    EXPECT_STREQ(names[724 + 18], "glProgramUniform1i64NV");
}

TEST_F(LoaderTest, CompleteDriverLoadsSilently) {
    BareContext context(SDL_GL_CONTEXT_PROFILE_CORE);
    ASSERT_NE(context.context, nullptr) << SDL_GetError();
    LogCapture log;
    EXPECT_TRUE(load_gl_entry_points().complete());
    EXPECT_EQ(box.count, 0);
    EXPECT_EQ(log.text(), "");
    EXPECT_NE(glCreateProgram, nullptr);
}

TEST_F(LoaderTest, OneMissingFunctionIsNamedAndNothingShown) {
    BareContext context(SDL_GL_CONTEXT_PROFILE_CORE);
    ASSERT_NE(context.context, nullptr) << SDL_GetError();
    // The first name of the first block, the last of the last block, and the first of block 16:
    // the loader reports just the refused name wherever it sits.
    for (const char* name : {"glProgramUniform4ui64vNV", "glDrawRangeElements", "glGetTextureHandleARB"}) {
        missing_name = name;
        const GlLoadResult result = load_gl_entry_points(lookup_without_missing);
        EXPECT_FALSE(result.complete()) << name;
        ASSERT_EQ(result.missing.size(), 1u) << name;
        EXPECT_STREQ(result.missing[0], name);
        // The context is core 4.5, so only the refused name keeps the result incomplete.
        EXPECT_FALSE(result.below_core_45);
    }
    // The loader itself shows no box; the box comes from Engine, as the last test checks.
    EXPECT_EQ(box.count, 0);
}

TEST_F(LoaderTest, ContextBelowCoreFourFiveIsRefused) {
    BareContext context(SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    if (!context.context) GTEST_SKIP() << "no compatibility context here: " << SDL_GetError();
    const GlLoadResult result = load_gl_entry_points();
    EXPECT_TRUE(result.below_core_45);
    EXPECT_FALSE(result.complete());
}

TEST_F(LoaderTest, EngineStopsCleanlyWhenTheLoaderFails) {
    missing_name = "glProgramUniform4ui64vNV";
    // Installed globally, so the Engine made below loads through the refusing lookup.
    set_gl_proc_lookup(lookup_without_missing);
    LogCapture log;
    {
        // Scoped so the engine's destructor has run before the box and the log are checked.
        Engine engine(32, 32, DisplayMode::hidden, "test", 32, 24);
        EXPECT_FALSE(engine.ready());
        EXPECT_FALSE(engine.present());
    }
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(box.caption, "OpenGL function missing");
    EXPECT_EQ(box.text, "Couldn't load OpenGL 4.5, bindless_texture and gpu_shader_int64!");
    EXPECT_NE(log.text().find("sl  "), std::string::npos);
    EXPECT_NE(log.text().find("\nERROR: couldn't load all OpenGL functions\n\n"), std::string::npos);
}

TEST_F(LoaderTest, BindlessModeFollowsTheExtensionList) {
    BareContext context(SDL_GL_CONTEXT_PROFILE_CORE);
    ASSERT_NE(context.context, nullptr);
    ASSERT_TRUE(load_gl_entry_points().complete());
    // Bindless mode needs GL_ARB_bindless_texture plus either GL_NV_gpu_shader5 or
    // GL_AMD_gpu_shader_int64.
    EXPECT_EQ(gl_bindless_textures_supported(), gl_extension_supported("GL_ARB_bindless_texture") &&
                                                    (gl_extension_supported("GL_NV_gpu_shader5") ||
                                                     gl_extension_supported("GL_AMD_gpu_shader_int64")));
    EXPECT_TRUE(gl_extension_supported("GL_ARB_debug_output") || gl_extension_supported("GL_KHR_debug"));
    EXPECT_FALSE(gl_extension_supported("GL_VELMORA_no_such_extension"));
}
