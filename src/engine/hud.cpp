// The overlay's font and text textures (integer texels read with
// texelFetch, so neither sampler state nor the bindless mode touches them)
// and its one full-panel draw.
#include "engine/hud.h"

#include <algorithm>
#include <cstdint>

#include "base/log.h"
#include "gl/gl_loader.h"
#include "engine/hud_font.h"
#include "engine/screen_pass.h"

namespace {

constexpr LogSite kHudLogSite{"hud", 0};

// Texture units above any a node's bound samplers reach in practice; the
// sampler objects there are unbound for the draw and the units emptied after.
constexpr GLuint kTextUnit = 14;
constexpr GLuint kFontUnit = 15;
// A cell is the glyph with one blank column on its right and a blank row above and below.
constexpr int kCellWidth = kHudGlyphWidth + 1;
constexpr int kCellHeight = kHudGlyphHeight + 2;
static_assert(kCellWidth == 6 && kCellHeight == 9 && kHudGlyphWidth == 5, "the fragment shader's cell");

constexpr const char* kVertexShader = R"(#version 450 core
uniform vec4 corners;  // left, bottom, right, top in clip space
void main() {
    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    gl_Position = vec4(mix(corners.xy, corners.zw, corner), 0.0, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(#version 450 core
layout(binding = 14) uniform usampler2D text;  // character codes, row 0 the top line
layout(binding = 15) uniform usampler2D font;  // 0 or 1, glyphs side by side, row 0 the top
uniform ivec2 top_left;  // the text's left column and the row above its top, in window pixels
uniform int scale;
uniform int first_row;  // the text's first row in the text texture; -1: a plain box
uniform vec4 fill;      // behind the glyphs
uniform vec4 ink;
out vec4 out_color;
void main() {
    ivec2 at = ivec2(int(gl_FragCoord.x) - top_left.x, top_left.y - 1 - int(gl_FragCoord.y));
    out_color = fill;
    if (first_row < 0 || at.x < 0 || at.y < 0) return;
    at /= scale;
    ivec2 cell = at / ivec2(6, 9);
    ivec2 inside = at - cell * ivec2(6, 9);
    uint code = texelFetch(text, cell + ivec2(0, first_row), 0).r;
    if (inside.x >= 5 || inside.y < 1 || inside.y > 7 || code < 32u || code > 126u) return;
    if (texelFetch(font, ivec2(int(code - 32u) * 5 + inside.x, inside.y - 1), 0).r != 0u) out_color = ink;
}
)";

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

GLuint integer_texture(int width, int height) {
    GLuint texture = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_R8UI, width, height);
    // Integer textures are complete only without filtering.
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

bool make_hud(Hud& hud) {
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    hud.program = glCreateProgram();
    glObjectLabel(GL_PROGRAM, hud.program, -1, "hud");
    glAttachShader(hud.program, vertex);
    glAttachShader(hud.program, fragment);
    glLinkProgram(hud.program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(hud.program, GL_LINK_STATUS, &linked);
    if (!linked) {
        log_error(kHudLogSite, "the overlay's built-in program did not build; the overlay stays hidden.");
        return false;
    }
    hud.corners = glGetUniformLocation(hud.program, "corners");
    hud.top_left = glGetUniformLocation(hud.program, "top_left");
    hud.scale = glGetUniformLocation(hud.program, "scale");
    hud.first_row = glGetUniformLocation(hud.program, "first_row");
    hud.fill = glGetUniformLocation(hud.program, "fill");
    hud.ink = glGetUniformLocation(hud.program, "ink");
    glCreateVertexArrays(1, &hud.vertex_array);

    constexpr int kFontWidth = kHudGlyphCount * kHudGlyphWidth;
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(kFontWidth * kHudGlyphHeight));
    for (int glyph = 0; glyph < kHudGlyphCount; ++glyph)
        for (int row = 0; row < kHudGlyphHeight; ++row)
            for (int column = 0; column < kHudGlyphWidth; ++column)
                texels[static_cast<std::size_t>(row * kFontWidth + glyph * kHudGlyphWidth + column)] =
                    (kHudFont[glyph * kHudGlyphHeight + row] >> (kHudGlyphWidth - 1 - column)) & 1;
    hud.font = integer_texture(kFontWidth, kHudGlyphHeight);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(hud.font, 0, 0, 0, kFontWidth, kHudGlyphHeight, GL_RED_INTEGER, GL_UNSIGNED_BYTE,
                        texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    hud.text = integer_texture(kHudColumns, kHudRows + kHudLabels);
    return true;
}

// text onto the end of rows in pieces of at most columns characters, each
// broken after the last space that fits where there is one.
void add_wrapped(std::vector<std::string>& rows, const std::string& text, std::size_t columns) {
    std::size_t at = 0;
    do {
        std::size_t length = std::min(columns, text.size() - at);
        if (at + length < text.size()) {
            const std::size_t space = text.rfind(' ', at + length);
            if (space != std::string::npos && space > at) length = space - at;
        }
        rows.push_back(text.substr(at, length));
        at += length;
        while (at < text.size() && text[at] == ' ') ++at;  // a row never starts with the space it broke at
    } while (at < text.size());
}

// The rows shown in a panel of columns x rows cells: the overlay's lines when
// shown, then the notice while it lasts, wrapped. The notice keeps its rows;
// the lines give up their last ones (the node costs) to it.
std::vector<std::string> shown_rows(const Hud& hud, int columns, int rows) {
    const auto width = static_cast<std::size_t>(columns), height = static_cast<std::size_t>(rows);
    std::vector<std::string> notice;
    if (!hud.notice.empty() && std::chrono::steady_clock::now() < hud.notice_until)
        add_wrapped(notice, hud.notice, width);
    if (notice.size() > height) notice.resize(height);
    std::vector<std::string> shown;
    const std::size_t room = height - notice.size();
    if (hud.shown)
        for (std::size_t k = 0; k < hud.lines.size() && shown.size() < room; ++k)
            add_wrapped(shown, hud.lines[k], width);
    if (shown.size() > room) shown.resize(room);
    shown.insert(shown.end(), notice.begin(), notice.end());
    return shown;
}

// The text as a grid of character codes, the labels in the rows after the
// panel's; returns the panel's size in cells.
void upload_text(const Hud& hud, const std::vector<std::string>& lines, int& columns, int& rows) {
    std::uint8_t codes[kHudRows + kHudLabels][kHudColumns] = {};
    columns = 0;
    rows = std::min<int>(kHudRows, static_cast<int>(lines.size()));
    for (int row = 0; row < rows; ++row) {
        const std::string& line = lines[static_cast<std::size_t>(row)];
        const int length = std::min<int>(kHudColumns, static_cast<int>(line.size()));
        for (int column = 0; column < length; ++column) codes[row][column] = static_cast<std::uint8_t>(line[column]);
        columns = std::max(columns, length);
    }
    for (std::size_t label = 0; label < hud.labels.size() && label < kHudLabels; ++label) {
        const std::string& text = hud.labels[label].text;
        for (std::size_t column = 0; column < text.size() && column < kHudColumns; ++column)
            codes[kHudRows + label][column] = static_cast<std::uint8_t>(text[column]);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(hud.text, 0, 0, 0, kHudColumns, kHudRows + kHudLabels, GL_RED_INTEGER, GL_UNSIGNED_BYTE,
                        codes);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

}  // namespace

int hud_scale(int window_height) { return std::max(1, (window_height + 1) / 400); }

void hud_bounds(int window_width, int window_height, int bounds[4], int reserved_bottom) {
    const int scale = hud_scale(window_height);
    // One pixel of margin to the window's corner, one of padding inside.
    bounds[0] = scale;
    bounds[2] = std::min(window_width - scale, (kHudColumns * kCellWidth + 1) * scale);
    bounds[3] = std::max(0, std::min(window_height - scale - reserved_bottom, (kHudRows * kCellHeight) * scale));
    bounds[1] = window_height - scale - bounds[3];
}

namespace {

// One rectangle (window pixels, y up) of the overlay's program: a plain box
// when first_row is -1, else text from that row of the text texture whose
// top left cell starts at the rectangle's top left.
struct HudDraw {
    int left = 0, bottom = 0, right = 0, top = 0;
    int first_row = -1;
    const float* fill = nullptr;
    const float* ink = nullptr;
};

void draw_rectangle(const Hud& hud, const HudDraw& draw, int window_width, int window_height, int scale) {
    auto clip_x = [&](int x) { return 2.0f * static_cast<float>(x) / static_cast<float>(window_width) - 1.0f; };
    auto clip_y = [&](int y) { return 2.0f * static_cast<float>(y) / static_cast<float>(window_height) - 1.0f; };
    glUniform4f(hud.corners, clip_x(draw.left), clip_y(draw.bottom), clip_x(draw.right), clip_y(draw.top));
    // The panel's text keeps one pixel of padding from its left edge.
    glUniform2i(hud.top_left, draw.left + (draw.first_row == 0 ? scale : 0), draw.top);
    glUniform1i(hud.scale, scale);
    glUniform1i(hud.first_row, draw.first_row);
    glUniform4fv(hud.fill, 1, draw.fill);
    glUniform4fv(hud.ink, 1, draw.ink);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

constexpr float kPanelFill[4] = {0.0f, 0.0f, 0.0f, 0.62f};
constexpr float kInk[4] = {1.0f, 0.96f, 0.78f, 1.0f};
constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace

void draw_hud(Hud& hud, int window_width, int window_height) {
    int bounds[4];
    hud_bounds(window_width, window_height, bounds, hud.reserved_bottom);
    const int scale = hud_scale(window_height);
    // The cells the window shows whole: a narrow one wraps what a wide one shows in a line.
    const int fit_columns = std::clamp((bounds[2] / scale - 1) / kCellWidth, 1, kHudColumns);
    const int fit_rows = std::clamp(bounds[3] / (kCellHeight * scale), 1, kHudRows);
    const std::vector<std::string> lines = shown_rows(hud, fit_columns, fit_rows);
    if (lines.empty() && hud.boxes.empty() && hud.labels.empty()) return;
    // A failed build keeps its program name, so it is tried and told once.
    if (hud.program == 0 && !make_hud(hud)) hud.shown = false;
    if (hud.vertex_array == 0) return;
    int columns = 0, rows = 0;
    upload_text(hud, lines, columns, rows);

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, picture_framebuffer());
    glViewport(0, 0, window_width, window_height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(hud.program);
    glBindTextureUnit(kTextUnit, hud.text);
    glBindTextureUnit(kFontUnit, hud.font);
    glBindSampler(kTextUnit, 0);
    glBindSampler(kFontUnit, 0);
    glBindVertexArray(hud.vertex_array);
    for (const HudBox& box : hud.boxes)
        draw_rectangle(hud, {box.x, window_height - box.y - box.height, box.x + box.width, window_height - box.y, -1,
                             box.color, kInk},
                       window_width, window_height, scale);
    for (std::size_t k = 0; k < hud.labels.size() && k < kHudLabels; ++k) {
        const HudLabel& label = hud.labels[k];
        const int length = static_cast<int>(std::min<std::size_t>(label.text.size(), kHudColumns));
        draw_rectangle(hud, {label.x, window_height - label.y - kCellHeight * scale,
                             label.x + length * kCellWidth * scale, window_height - label.y,
                             kHudRows + static_cast<int>(k), kClear, kInk},
                       window_width, window_height, scale);
    }
    if (!lines.empty()) {
        const int width = std::min(bounds[2], (columns * kCellWidth + 1) * scale);
        const int height = std::min(bounds[3], rows * kCellHeight * scale);
        const int top = bounds[1] + bounds[3];
        draw_rectangle(hud, {bounds[0], top - height, bounds[0] + width, top, 0, kPanelFill, kInk}, window_width,
                       window_height, scale);
    }
    glBindVertexArray(0);
    glBindTextureUnit(kTextUnit, 0);
    glBindTextureUnit(kFontUnit, 0);
    glUseProgram(0);
    glDisable(GL_BLEND);
}

void show_notice(Hud& hud, std::string text) {
    hud.notice = std::move(text);
    hud.notice_until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
}

void free_hud(Hud& hud) {
    glDeleteProgram(hud.program);
    glDeleteVertexArrays(1, &hud.vertex_array);
    glDeleteTextures(1, &hud.font);
    glDeleteTextures(1, &hud.text);
    hud.program = hud.vertex_array = hud.font = hud.text = 0;
}
