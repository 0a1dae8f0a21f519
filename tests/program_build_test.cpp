/*
 * Builds shader programs from single .glsl files with build_program and make_node, then checks
 * what each build returns and logs. A stage is compiled for each guard found in the file's text,
 * with the caller's prelude ahead of the file. The result's kind is 1 for graphics, 2 for compute
 * and 0 on failure. The tests pin the name taken from the path, the GL object labels, the order
 * stages compile in, the wording of compile, link and read errors, and that a failed build keeps
 * no program.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/log.h"
#include "graph/node.h"
#include "graph/registry.h"
#include "support/files.h"
#include "support/gl_fixture.h"
#include "support/shaders.h"
#include "support/log_capture.h"

namespace {

// Smallest file that links as a graphics program; other tests append to it or write it under other
// names.
const char* kPassThrough = R"(
#ifdef vertex
in vec2 position;
void main() { gl_Position = vec4(position, 0.0, 1.0); }
#endif
#ifdef fragment
out vec4 out_color;
void main() { out_color = vec4(1.0); }
#endif
)";

// Starts at -1 so a query that writes nothing cannot pass for the expected count of zero.
GLint attached_count(GLuint program) {
    GLint count = -1;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    return count;
}

// Reads into a zeroed 256-byte buffer, so the length output can be skipped and an object without a
// label gives an empty string.
std::string label_of(GLenum identifier, GLuint name) {
    char label[256] = {};
    glGetObjectLabel(identifier, name, sizeof label, nullptr, label);
    return label;
}

}  // namespace

using ProgramBuildTest = GlTest;

// Checks kind, name and label for graphics, compute and backslash-path builds. It then checks the
// labels make_node gives a node's framebuffer and vertex array: the program name, a colon, then
// the object's role.
TEST_F(ProgramBuildTest, GraphicsAndComputeKindsWithNamesAndLabels) {
    const auto graphics = build_program(scratch_shader("pass", kPassThrough), "");
    EXPECT_EQ(graphics.kind, 1);
    EXPECT_EQ(graphics.name, "pass.glsl");
    EXPECT_EQ(label_of(GL_PROGRAM, graphics.program), "pass.glsl");
    EXPECT_EQ(attached_count(graphics.program), 0);  // stages are detached after linking

    const auto compute = build_program(data_shader("fill_ssbo"), "");
    EXPECT_EQ(compute.kind, 2);

    // Backslash separators name the file after the last one.
    write_file("win.glsl", kPassThrough);
    const auto windows_path = build_program("shaders\\..\\win.glsl", "");
    EXPECT_EQ(windows_path.name, "win.glsl");
    for (GLuint program : {graphics.program, compute.program, windows_path.program}) glDeleteProgram(program);

    Node& built = make_node("labelled", scratch_shader("labelled", kPassThrough));
    EXPECT_EQ(label_of(GL_FRAMEBUFFER, built.framebuffer), "labelled.glsl:framebuffer");
    EXPECT_EQ(label_of(GL_VERTEX_ARRAY, built.vertex_array), "labelled.glsl:vertex array");
}

TEST_F(ProgramBuildTest, StagesCompileFragmentFirstWithThePreambleAndLineOneMapping) {
    // Line 4 of the file holds the vertex error; the fragment stage is broken
    // too, so only its error may appear: fragment compiles first.
    const std::string path = scratch_shader("both_broken",
                                            "#ifdef vertex\n"
                                            "void main() {\n"
                                            "  gl_Position = vec4(0.0);\n"
                                            "  vertex_error_here;\n"
                                            "}\n"
                                            "#endif\n"
                                            "#ifdef fragment\n"
                                            "void main() { fragment_error_here; }\n"
                                            "#endif\n");
    LogCapture log;
    const auto build = build_program(path, "#define UNUSED 1\n");
    EXPECT_EQ(build.kind, 0);
    EXPECT_EQ(build.program, 0u);
    const std::string& text = log.text();
    // rfind starting at 0 is a prefix check: the log must open with the fragment warning, and its
    // next line begins with the quote marker.
    EXPECT_EQ(text.rfind("ORVANE (node:79) WARNING: compile error in both_broken.glsl/fragment:\n> ", 0), 0u) << text;
    EXPECT_NE(text.find("shaders/both_broken.glsl:8("), std::string::npos) << "file line 8 is reported as line 8: " << text;
    // Neither the vertex error nor a vertex header may appear, so compilation stopped at the
    // failing fragment stage.
    EXPECT_EQ(text.find("vertex_error_here"), std::string::npos);
    EXPECT_EQ(text.find("compile error in both_broken.glsl/vertex"), std::string::npos);

    // The vertex source as compiled: version, stage define, prelude, #line 1.
    log.clear();
    const std::string vertex_only = scratch_shader("vertex_error",
                                                   "#ifdef vertex\n"
                                                   "void main() {\n"
                                                   "  undefined_name;\n"
                                                   "}\n"
                                                   "#endif\n");
    build_program(vertex_only, "");
    EXPECT_NE(log.text().find("compile error in vertex_error.glsl/vertex:\n> shaders/vertex_error.glsl:3("), std::string::npos)
        << log.text();

    // The prelude comes before the file: a name it defines is usable there.
    const std::string uses_prelude = scratch_shader("uses_prelude",
                                                    "#ifdef vertex\n"
                                                    "void main() { gl_Position = vec4(PRELUDE_VALUE); }\n"
                                                    "#endif\n");
    log.clear();
    // A vertex-only file links as graphics, kind 1; with an empty prelude the same file fails,
    // since PRELUDE_VALUE is then undefined.
    const auto with_prelude = build_program(uses_prelude, "#define PRELUDE_VALUE 0.5\n");
    EXPECT_EQ(with_prelude.kind, 1) << log.text();
    glDeleteProgram(with_prelude.program);
    EXPECT_EQ(build_program(uses_prelude, "").kind, 0);
}

TEST_F(ProgramBuildTest, EveryCompileLogLineIsQuoted) {
    // Two errors give a log of at least two lines; each continuation starts "> ".
    const std::string path = scratch_shader("two_errors",
                                            "#ifdef fragment\n"
                                            "void main() { first_error; second_error; }\n"
                                            "#endif\n");
    LogCapture log;
    build_program(path, "");
    const std::string& text = log.text();
    const auto first = text.find("first_error");
    const auto second = text.find("second_error");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    // Searching back from the second error finds the newline that opens its log line. If there is
    // none, npos + 1 wraps to 0 and the check reads the log's first two bytes, which are not the
    // marker.
    const auto line_start = text.rfind('\n', second);
    EXPECT_EQ(text.substr(line_start + 1, 2), "> ");
}

TEST_F(ProgramBuildTest, LinkErrorsAreLoggedAndWrittenToShaderErrorFile) {
    std::filesystem::remove("shader_error.txt");
    // Compiles fine, but the fragment stage reads an input the vertex stage never writes.
    const std::string path = scratch_shader("mismatch",
                                            "#ifdef vertex\n"
                                            "void main() { gl_Position = vec4(0.0); }\n"
                                            "#endif\n"
                                            "#ifdef fragment\n"
                                            "in vec4 missing_varying;\n"
                                            "out vec4 out_color;\n"
                                            "void main() { out_color = missing_varying; }\n"
                                            "#endif\n");
    // The probe's name is where the scan for a leaked program starts; the scan covers it and the
    // 63 names after it.
    const GLuint probe = glCreateProgram();
    glDeleteProgram(probe);
    LogCapture log;
    const auto build = build_program(path, "");
    EXPECT_EQ(build.kind, 0);
    const std::string written = read_file("shader_error.txt");
    ASSERT_FALSE(written.empty());
    std::string quoted;
    // Rebuilds the expected body by putting the marker after each newline of the written file, so
    // 'a\nb\n' becomes 'a\n> b\n> '.
    for (char c : written) {
        quoted += c;
        if (c == '\n') quoted += "> ";
    }
    // Exact equality: the header, the quoted file text and one closing newline, with nothing else
    // logged during the failed link.
    EXPECT_EQ(log.text(), "ORVANE (node:104) ERROR: errors while linking 'mismatch.glsl':\n" + quoted + "\n");
    // The failed program was released: no program carries its label any more.
    for (GLuint name = probe; name < probe + 64; ++name)
        EXPECT_FALSE(glIsProgram(name) && label_of(GL_PROGRAM, name) == "mismatch.glsl") << "leaked program " << name;
}

// A missing file, an empty one and one with code but no guard give no stage to compile, and each
// ends in the link error.
TEST_F(ProgramBuildTest, MissingEmptyOrUnguardedFilesFailAtLink) {
    for (const std::string& path : {std::string("shaders/no_such_file.glsl"), scratch_shader("empty", ""),
                                    scratch_shader("unguarded", "void main() {}\n")}) {
        LogCapture log;
        const auto build = build_program(path, "");
        EXPECT_EQ(build.kind, 0) << path;
        EXPECT_NE(log.text().find("ORVANE (node:104) ERROR: errors while linking '"), std::string::npos) << path;
    }
    // A folder is no empty file: the build names it and why.
    std::filesystem::create_directories("shaders/folder.glsl");
    // A folder named like a shader is refused when read, by the shaders logger, and exact equality
    // shows no link error follows.
    LogCapture log;
    EXPECT_EQ(build_program("shaders/folder.glsl", "").kind, 0);
    EXPECT_EQ(log.text(), "ORVANE (shaders) ERROR: cannot read 'shaders/folder.glsl': it is a folder.\n");
    // A node from such a file is registered without GL objects.
    log.clear();
    // Reuses the empty file written by the loop; the node's name stays empty, unlike the name a
    // successful build takes from its path.
    Node& empty = make_node("empty", "shaders/empty.glsl");
    EXPECT_EQ(empty.kind, 0);
    EXPECT_EQ(empty.program, 0u);
    EXPECT_EQ(empty.framebuffer, 0u);
    EXPECT_EQ(empty.name, "");
}

// Guards are found in the raw text, comments included, so a guard named in a trailing comment adds
// a geometry stage.
TEST_F(ProgramBuildTest, GuardInsideACommentStillCountsAsAStage) {
    const std::string path = scratch_shader("comment_guard", std::string(kPassThrough) +
                                                                 "// no #ifdef geometry here, honestly\n");
    LogCapture log;
    const auto build = build_program(path, "");
    // The whole file becomes a geometry stage, which does not compile.
    EXPECT_EQ(build.kind, 0);
    EXPECT_NE(log.text().find("compile error in comment_guard.glsl/geometry:"), std::string::npos) << log.text();
}
