/*
 * Checks that build_program expands quoted #include directives in shader files, records which
 * files a program reads, and reports faults by the file and line they come from. The fixture
 * clears the assets tree and writes main.glsl, whose fragment block includes colour.glsl. Each
 * test then writes the included files, builds, and reads back three results: the build kind (1 for
 * a good build, 0 for a failed one), the text LogCapture collects, and last_shader_error(). Each
 * test deletes the GL program a good build hands back.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/log.h"
#include "graph/node.h"
#include "graph/shader_include.h"
#include "support/files.h"
#include "support/gl_fixture.h"
#include "support/log_capture.h"

namespace {

// A program whose fragment stage takes its colour from an included file.
const char* kMain =
    "#ifdef vertex\n"
    "void main() { gl_Position = vec4(0.0); }\n"
    "#endif\n"
    "#ifdef fragment\n"
    "#include \"colour.glsl\"\n"
    "out vec4 out_color;\n"
    "void main() { out_color = colour(); }\n"
    "#endif\n";

class ShaderIncludeTest : public GlTest {
protected:
    void SetUp() override {
        // The tree is cleared before the base set-up and rebuilt after it, so each test starts
        // from main.glsl alone plus whatever files it writes.
        std::filesystem::remove_all("assets");  // the engine's own shaders come from the source tree
        GlTest::SetUp();
        std::filesystem::create_directories("assets/shaders/lib");
        write_file("assets/shaders/main.glsl", kMain);
    }
};

}  // namespace

TEST_F(ShaderIncludeTest, IncludedFilesBuildAndCompileErrorsNameTheirFileAndLine) {
    write_file("assets/shaders/colour.glsl", "#include \"lib/one.glsl\"\nvec4 colour() { return vec4(one()); }\n");
    write_file("assets/shaders/lib/one.glsl", "float one() { return 1.0; }\n");
    ProgramBuild built = build_program("assets/shaders/main.glsl", "");
    EXPECT_EQ(built.kind, 1);
    glDeleteProgram(built.program);
    // The dependency holds through two levels of include: main.glsl reaches lib/one.glsl only by
    // way of colour.glsl.
    EXPECT_TRUE(shader_reads_file("assets/shaders/main.glsl", "assets/shaders/lib/one.glsl"));
    EXPECT_FALSE(shader_reads_file("assets/shaders/main.glsl", "assets/shaders/other.glsl"));
    // A good build leaves no stored error.
    EXPECT_EQ(last_shader_error(), "");

    // Line 2 of the nested include, then line 7 of the main file after the include.
    write_file("assets/shaders/lib/one.glsl", "float one() {\n  return nothing;\n}\n");
    LogCapture log;
    EXPECT_EQ(build_program("assets/shaders/main.glsl", "").kind, 0);
    EXPECT_NE(log.text().find("> assets/shaders/lib/one.glsl:2("), std::string::npos) << log.text();
    EXPECT_EQ(last_shader_error().rfind("assets/shaders/lib/one.glsl:2(", 0), 0u) << last_shader_error();

    write_file("assets/shaders/lib/one.glsl", "float one() { return 1.0; }\n");
    write_file("assets/shaders/main.glsl", std::string(kMain).replace(std::string(kMain).find("colour();"), 9, "x;"));
    log.clear();
    EXPECT_EQ(build_program("assets/shaders/main.glsl", "").kind, 0);
    // The main file is named as its includes are, in the one warning.
    EXPECT_NE(log.text().find("> assets/shaders/main.glsl:7("), std::string::npos) << log.text();
    // The driver's own "0:7(" form must have been rewritten to the file name, not printed beside
    // it.
    EXPECT_EQ(log.text().find("0:7("), std::string::npos) << log.text();
    // The first and last matches agree, so "compile error" appears at most once.
    EXPECT_EQ(log.text().find("compile error"), log.text().rfind("compile error")) << log.text();
    EXPECT_EQ(last_shader_error().rfind("assets/shaders/main.glsl:7(", 0), 0u) << last_shader_error();

    // An include in the block the fragment stage skips leaves its lines the file's own.
    write_file("assets/shaders/main.glsl",
               "#ifdef vertex\n#include \"colour.glsl\"\nvoid main() { gl_Position = colour(); }\n#endif\n"
               "#ifdef fragment\nout vec4 out_color;\nvoid main() { out_color = y; }\n#endif\n");
    EXPECT_EQ(build_program("assets/shaders/main.glsl", "").kind, 0);
    EXPECT_EQ(last_shader_error().rfind("assets/shaders/main.glsl:7(", 0), 0u) << last_shader_error();

    // Restoring kMain shows that a later good build clears the stored error.
    write_file("assets/shaders/main.glsl", kMain);
    built = build_program("assets/shaders/main.glsl", "");
    EXPECT_EQ(built.kind, 1);
    glDeleteProgram(built.program);
    EXPECT_EQ(last_shader_error(), "");
}

// Covers four faults: a file that includes itself, a missing file, a path outside assets/shaders
// and a directive without a quoted name. Each must fail the build with exactly one log line and
// store the same text without the prefix.
TEST_F(ShaderIncludeTest, BadIncludesFailTheBuildNamingFileAndLine) {
    const struct {
        const char* colour;
        const char* error;
    } cases[] = {
        {"#include \"colour.glsl\"\n",
         "'assets/shaders/colour.glsl' line 1: cannot include 'assets/shaders/colour.glsl': it is already being "
         "included (a cycle)."},
        {"\n#include \"gone.glsl\"\n", "'assets/shaders/colour.glsl' line 2: cannot include 'assets/shaders/gone.glsl': no such file."},
        {"#include \"../direction\"\n",
         "'assets/shaders/colour.glsl' line 1: cannot include '../direction': included files lie in assets/shaders."},
        {"#include colour\n", "'assets/shaders/colour.glsl' line 1: expected #include \"NAME.glsl\"."},
    };
    for (const auto& bad : cases) {
        write_file("assets/shaders/colour.glsl", bad.colour);
        LogCapture log;
        EXPECT_EQ(build_program("assets/shaders/main.glsl", "").kind, 0);
        EXPECT_EQ(log.text(), std::string("ORVANE (shaders) ERROR: ") + bad.error + "\n");
        EXPECT_EQ(last_shader_error(), bad.error);
    }
}
