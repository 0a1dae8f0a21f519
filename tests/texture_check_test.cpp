#include <gtest/gtest.h>

#include <cstdlib>

#include "graph/image.h"
#include "gl/gl_loader.h"
#include "base/log.h"
#include "graph/registry.h"
#include "graph/texture_check.h"
#include "support/environment.h"
#include "support/gl_fixture.h"
#include "support/log_capture.h"
#include "support/registry_counts.h"

namespace {

// GL objects alive among the first names: what a check could leave behind.
int live_gl_objects() {
    int live = 0;
    for (GLuint name = 1; name < 512; ++name)
        live += glIsTexture(name) + glIsProgram(name) + glIsShader(name) + glIsFramebuffer(name) +
                glIsVertexArray(name) + glIsBuffer(name) + glIsSampler(name);
    return live;
}

std::size_t registry_size() { return registry_counts().total(); }

// Runs the check and expects that nothing of it stays behind.
TextureCheck check_leaving_nothing() {
    const int objects = live_gl_objects();
    const std::size_t entries = registry_size();
    const TextureCheck check = check_texture_binding();
    EXPECT_EQ(live_gl_objects(), objects);
    EXPECT_EQ(registry_size(), entries);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint program = -1, sampler = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(sampler, 0);
    return check;
}

}  // namespace

using TextureCheckTest = GlTest;

TEST_F(TextureCheckTest, BoundUnitsPassAndAWrongSamplerIsCaught) {
    ASSERT_EQ(texture_binding_mode(), TextureBindingMode::bound);
    const TextureCheck check = check_leaving_nothing();
    EXPECT_TRUE(check.passed) << check.failure;

    // A mipmap filter on the shared sampler leaves the check's picture
    // incomplete: it samples as opaque black, and the readback says so.
    const GLuint sampler = shared_sampler(nearest_clamp);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    const TextureCheck wrong = check_leaving_nothing();
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    EXPECT_FALSE(wrong.passed);
    EXPECT_EQ(wrong.failure, "texel 0,0 read (0, 0, 0, 1), expected (1, 0, 0, 1)");

    // A shared sampler that is gone makes binding it a GL error.
    glDeleteSamplers(1, &sampler);
    const TextureCheck broken = check_leaving_nothing();
    EXPECT_FALSE(broken.passed);
    EXPECT_EQ(broken.failure, "GL error 0x0502");
}

TEST_F(TextureCheckTest, HandlesThatDoNotWorkFallBackToBoundUnitsInOneLine) {
    if (gl_bindless_textures_supported()) GTEST_SKIP() << "the driver has bindless handles";
    // Told the driver had them, the check meets the real driver refusing
    // the extension's shader and handles, cleans up and falls back.
    LogCapture log;
    EXPECT_EQ(start_texture_binding("", true), TextureBindingMode::bound);
    EXPECT_EQ(texture_binding_mode(), TextureBindingMode::bound);
    EXPECT_TRUE(log.has_line("ORVANE (textures) WARNING: bindless texture handles failed the start-up check (its "
                             "shader did not build); using bound texture units for this run."))
        << log.text();
    set_texture_binding_mode(TextureBindingMode::bindless);
    EXPECT_FALSE(check_leaving_nothing().passed);
    set_texture_binding_mode(TextureBindingMode::bound);
    EXPECT_TRUE(check_leaving_nothing().passed);  // and bound units still work afterwards
}

TEST(TextureBindingChoice, ForcedBindlessWithoutTheExtensionFallsBackWithOneLine) {
    set_environment("VELMORA_TEXTURE_BINDING", "bindless");
    LogCapture log;
    Engine engine(32, 32, DisplayMode::hidden, "test", 32, 24);
    unset_environment("VELMORA_TEXTURE_BINDING");
    ASSERT_TRUE(engine.ready());
    if (gl_bindless_textures_supported()) GTEST_SKIP() << "the driver has bindless handles";
    EXPECT_EQ(texture_binding_mode(), TextureBindingMode::bound);
    EXPECT_TRUE(log.has_line("ORVANE (textures) WARNING: bindless texture handles failed the start-up check (the "
                             "driver lacks GL_ARB_bindless_texture); using bound texture units for this run."))
        << log.text();
    EXPECT_EQ(log.text().find("textures: "), std::string::npos) << log.text();  // no second mode line
}
