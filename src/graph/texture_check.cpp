// Checking the texture-binding mode once at start-up.
#include "graph/texture_check.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "graph/image.h"
#include "gl/gl_loader.h"
#include "base/log.h"
#include "graph/log_sites.h"
#include "graph/node.h"
#include "graph/registry.h"

namespace {

// One triangle over the whole 2x2 target; each fragment samples the texel
// under it through the node's "pattern" sampler.
const char* const kCheckShader = R"(
#ifdef vertex
void main() {
    const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
}
#endif
#ifdef fragment
uniform sampler2D pattern;
out vec4 out_color;
void main() { out_color = texture(pattern, gl_FragCoord.xy / 2.0); }
#endif
)";

// Row by row from the bottom; no texel is the zero the target starts with.
constexpr float kPattern[16] = {
    1.0f, 0.0f, 0.0f, 1.0f,  0.0f, 1.0f,  0.0f, 1.0f,
    0.0f, 0.0f, 1.0f, 1.0f,  0.5f, 0.25f, 0.75f, 0.5f,
};

std::string texel_text(const float* texel) {
    char text[96];
    // %g prints the pattern's values briefly, so 0.25 appears as 0.25 rather than 0.250000.
    std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", static_cast<double>(texel[0]), static_cast<double>(texel[1]),
                  static_cast<double>(texel[2]), static_cast<double>(texel[3]));
    return text;
}

std::string gl_error_text(GLenum error) {
    char text[32];
    // The code is printed in hex with at least four digits, so GL_INVALID_ENUM shows as GL error
    // 0x0500.
    std::snprintf(text, sizeof text, "GL error 0x%04X", error);
    return text;
}

// The first GL error raised since the last drain, 0 for none; drains the rest.
GLenum take_gl_error() {
    GLenum first = GL_NO_ERROR;
    // glGetError hands back one pending flag per call, so looping until GL_NO_ERROR clears them
    // all while only the first is kept for the message.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        if (first == GL_NO_ERROR) first = error;
    return first;
}

// The readback against the pattern; empty when every texel matches.
std::string compare_with_pattern(const float* read) {
    // Texels run row by row from the bottom, so texel % 2 is the column and texel / 2 the row:
    // texel 2 is reported as 0,1.
    for (int texel = 0; texel < 4; ++texel) {
        for (int c = 0; c < 4; ++c) {
            // Every pattern value is exact in binary, so a working path reads it back unchanged
            // and the 1e-6 tolerance only absorbs float rounding.
            if (std::fabs(read[texel * 4 + c] - kPattern[texel * 4 + c]) > 1e-6f)
                return "texel " + std::to_string(texel % 2) + "," + std::to_string(texel / 2) + " read " +
                       texel_text(read + texel * 4) + ", expected " + texel_text(kPattern + texel * 4);
        }
    }
    return {};
}

// The fallback warning is built as kFallback + reason + kFallbackEnd, and both the
// missing-extension path and the failed-check path use it.
const char* const kFallback = "bindless texture handles failed the start-up check (";
const char* const kFallbackEnd = "); using bound texture units for this run.";

}  // namespace

TextureCheck check_texture_binding() {
    TextureCheck check;
    take_gl_error();  // earlier errors are not the check's
    ensure_shared_samplers();
    Image pattern(2, 2, kFormatRgba32f, false);
    // The 16 floats fill the 2x2 RGBA image in one upload, bottom row first, which matches
    // gl_FragCoord: the fragment at (1.5, 0.5) samples at (0.75, 0.25), which is texel 1,0.
    glTextureSubImage2D(pattern.texture, 0, 0, 0, 2, 2, GL_RGBA, GL_FLOAT, kPattern);
    Image target(2, 2, kFormatRgba32f, false);
    Node drawer(build_program_text("texture check", kCheckShader, ""));

    // Any other kind means the check program did not become a drawable graphics node, so nothing
    // is drawn and the check fails.
    if (drawer.kind == node_graphics) {
        drawer.output("out_color", target);
        drawer.texture("pattern", pattern, nearest_clamp);
        // Three vertices form the single oversized triangle of kCheckShader, which covers all four
        // target texels; culling is off so its winding cannot drop it.
        drawer.count = 3;
        drawer.cull_face = 0;
        drawer.run();
        float read[16] = {};
        // The readback fills all 16 floats; a GL error from the draw or the read outranks the
        // texel comparison, because the values read would then mean nothing.
        glGetTextureImage(target.texture, 0, GL_RGBA, GL_FLOAT, sizeof read, read);
        const GLenum error = take_gl_error();
        check.failure = error != GL_NO_ERROR ? gl_error_text(error) : compare_with_pattern(read);
    } else {
        check.failure = "its shader did not build";
    }
    check.passed = check.failure.empty();

    // Nothing of the check stays bound or alive. Bound mode used unit 1.
    glUseProgram(0);
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTextureUnit(1, 0);
    glBindSampler(1, 0);
    release_node(drawer);
    pattern.release();
    target.release();
    // Errors from unbinding and releasing are drained so none outlive the check; they can turn a
    // pass into a failure but never replace an earlier failure.
    const GLenum cleanup_error = take_gl_error();
    if (check.passed && cleanup_error != GL_NO_ERROR) {
        check.passed = false;
        check.failure = gl_error_text(cleanup_error) + " while cleaning up";
    }
    return check;
}

TextureBindingMode start_texture_binding() {
    // An unset variable acts as an empty request, which chooses bindless whenever the driver
    // supports it.
    const char* asked = std::getenv("VELMORA_TEXTURE_BINDING");
    return start_texture_binding(asked ? asked : "", gl_bindless_textures_supported());
}

TextureBindingMode start_texture_binding(const std::string& asked, bool supported) {
    // Without the extension its functions are never called, whatever was asked.
    const bool bindless = asked != "bound" && supported;
    set_texture_binding_mode(bindless ? TextureBindingMode::bindless : TextureBindingMode::bound);
    // Only an explicit bindless request warns about the missing extension; with an empty request
    // the plain bound line is logged at the end instead.
    if (asked == "bindless" && !supported)
        log_warning(log_site::texture_check,
                    std::string(kFallback) + "the driver lacks GL_ARB_bindless_texture" + kFallbackEnd);

    // The check runs in the mode just set, so bound mode is checked as well whenever bindless was
    // not chosen.
    const TextureCheck check = check_texture_binding();
    // A failed bindless check switches to bound without checking bound mode again, and this
    // warning is the only line logged.
    if (!check.passed && bindless) {
        log_warning(log_site::texture_check, kFallback + check.failure + kFallbackEnd);
        set_texture_binding_mode(TextureBindingMode::bound);
        return TextureBindingMode::bound;
    }
    if (!check.passed) {
        log_warning(log_site::texture_check,
                    "bound texture units failed the start-up check (" + check.failure + "); pictures may be wrong.");
    } else if (bindless) {
        log_line("textures: bindless handles (GL_ARB_bindless_texture)");
    } else if (asked == "bound") {
        log_line("textures: bound texture units (VELMORA_TEXTURE_BINDING=bound)");
    } else if (asked != "bindless") {
        log_line("textures: bound texture units (no GL_ARB_bindless_texture)");
    }
    // Returns the stored mode, which differs from the one first set only after the bindless
    // fallback above.
    return texture_binding_mode();
}
