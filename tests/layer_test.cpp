/*
 * Checks Layer and load_direction against a small scene written by write_test_scene. It covers
 * which layers a direction file yields, and how a layer's description file picks samplers,
 * culling, pictures and bloom. It also covers how reloads, rebinds and bad input leave the
 * registered nodes, images and buffers. Layers keep pointers to the Animation objects they are
 * built with, so each test sizes animations before building layers. Results are read back from the
 * GPU: texels of the screen image, uniforms of a node's program, framebuffer attachments, and the
 * sampler packed into a recorded texture handle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "demo/direction.h"
#include "demo/layer.h"
#include "base/log.h"
#include "base/utf8_path.h"
#include "engine/screen_pass.h"
#include "graph/registry.h"
#include "graph/texture_binding.h"
#include "support/files.h"
#include "support/gl_fixture.h"
#include "support/scene.h"
#include "support/log_capture.h"

namespace {

// Reads a single texel of the registered "screen" image's level 0 as four floats.
Vector<4, float> screen_texel(int x, int y) {
    float pixel[4] = {};
    glGetTextureSubImage(image("screen").texture, 0, x, y, 0, 1, 1, 1, GL_RGBA, GL_FLOAT, sizeof pixel, pixel);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// Reads the first float of the named uniform in the node's program.
float uniform_value(const char* node_name, const char* uniform_name) {
    const GLuint program = node(node_name).program;
    float value = -1.0f;
    glGetUniformfv(program, glGetUniformLocation(program, uniform_name), &value);
    return value;
}

// Finds the uniform's recorded texture and unpacks the sampler index from its handle; returns -1
// if the node records no texture under that name.
int recorded_sampler(const Node& render, const char* uniform_name) {
    for (const NodeTexture& recorded : render.textures)
        if (recorded.name == uniform_name) return decode_texture_handle(recorded.handle).sampler_index;
    return -1;
}

// True when some texel of the image is not zero.
bool has_content(const char* image_name) {
    // Reads the whole of level 0 as float RGBA; any nonzero channel, alpha included, counts as
    // content.
    const Image& picture = image(image_name);
    std::vector<float> texels(static_cast<std::size_t>(picture.width) * picture.height * 4);
    glGetTextureImage(picture.texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(texels.size() * sizeof(float)),
                      texels.data());
    return std::any_of(texels.begin(), texels.end(), [](float c) { return c != 0.0f; });
}

// Returns the name of the object attached at that attachment point of the node's framebuffer.
GLint attachment_of(const Node& render, GLenum attachment) {
    GLint name = -1;
    glGetNamedFramebufferAttachmentParameteriv(render.framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                               &name);
    return name;
}

class LayerTest : public GlTest {
protected:
    // Every test registers a window-sized depth image named "depth" before any layer is built.
    void SetUp() override {
        GlTest::SetUp();
        make_image("depth", kWidth, kHeight, kFormatDepth32);
    }
    // Layers hold pointers into animations, so the vector must not grow once layers exist.
    std::vector<Animation> animations;
    std::vector<Layer> layers;
};

}  // namespace

TEST_F(LayerTest, TwoLayerDirectionDrawsThePosedTexturedLayer) {
    write_test_scene("two_layers.direction");
    LogCapture log;
    load_direction("assets/direction", animations, layers, *engine);
    ASSERT_EQ(animations.size(), 3u);
    ASSERT_EQ(layers.size(), 2u);  // the camera entry is a placeholder
    EXPECT_EQ(layers[0].name, "pilotti");
    EXPECT_EQ(layers[1].name, "testbox");
    // The third animation belongs to testbox; the layer points at its entry's animation, not at a
    // copy.
    EXPECT_EQ(layers[1].animation, &animations[2]);
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("WARNING"), std::string::npos) << log.text();
    EXPECT_TRUE(log.has_line("loaded testbox.png"));

    clear_screen();
    const Matrix4 camera = camera_to_clip(animations[0], 0.0f);
    // Both layers draw into "screen", with "bloom" as the bloom target, posed at time 0 through
    // the first animation's camera.
    for (Layer& layer : layers) layer.draw(0.0f, camera, "screen", "bloom");
    // The camera shows world x 0.5 +- 4/3 and y 0.75 +- 1. The box's root sits
    // at (0.5, 0); pose 1 lifts its top edge from y 1 to 1.5.
    auto pixel_of = [](float x, float y) {
        // Maps world to pixel: x spans 0.5 - 4/3 = -0.8333 to 1.8333 and y spans -0.25 to 1.75. So
        // (0.25, 0.3) lands at 0.40625 of the width and 0.275 of the height.
        return screen_texel(static_cast<int>((x + 0.8333333f) / 2.6666667f * kWidth),
                            static_cast<int>((y + 0.25f) / 2.0f * kHeight));
    };
    const auto lower_left = pixel_of(0.25f, 0.3f);
    EXPECT_NEAR(lower_left.x, 1.0f, 0.02f);  // red
    EXPECT_NEAR(lower_left.y, 0.0f, 0.02f);
    const auto lifted_right = pixel_of(0.75f, 1.35f);
    EXPECT_NEAR(lifted_right.x, 1.0f, 0.02f);  // yellow, above where the rest pose ends
    EXPECT_NEAR(lifted_right.y, 1.0f, 0.02f);
    EXPECT_NEAR(lifted_right.z, 0.0f, 0.02f);
    // World x 1.3 maps to 0.8 of the width, where only the clear colour is expected.
    const auto outside = pixel_of(1.3f, 0.5f);
    EXPECT_NEAR(outside.x, 0.01f, 1e-4f);  // the clear colour
    EXPECT_NEAR(layers[1].posed_joints[1].y, 1.0f, 1e-5f);
}

TEST_F(LayerTest, LoadingScreenSetsCameraGradingAndLoad) {
    write_test_scene("two_layers.direction");
    load_direction("assets/direction", animations, layers, *engine);
    EXPECT_FLOAT_EQ(uniform_value("pilotti.render", "load"), 2.0f / 3.0f);
    // The aspect is height over width.
    EXPECT_FLOAT_EQ(animations[0].aspect, static_cast<float>(kHeight) / kWidth);
    EXPECT_FLOAT_EQ(animations[0].pivot_matrix.elements[12], -0.5f);
    EXPECT_FLOAT_EQ(uniform_value("final", "time"), 0.0f);
    const GLuint final_program = node("final").program;
    float gain[3] = {};
    glGetUniformfv(final_program, glGetUniformLocation(final_program, "gain"), gain);
    EXPECT_EQ(gain[1], 1.0f);
    // The pilot's temporary layer and the direction's "pilotti" share one node.
    EXPECT_EQ(recorded_sampler(node("pilotti.render"), "mask"), anisotropic);
}

TEST_F(LayerTest, TheDescriptionNotTheNameGivesSamplersCullingAndBloom) {
    write_test_scene("two_layers.direction");
    // Copies of testbox's mesh under two new names, so only their description files differ.
    for (const char* mesh : {"mirrored", "plain"}) {
        write_file(std::string("assets/gfx/") + mesh + ".luu", read_file("assets/gfx/testbox.luu"));
        write_file(std::string("assets/gfx/") + mesh + ".ele", read_file("assets/gfx/testbox.ele"));
    }
    // A comment line, and a setting with spaces around it, must both be accepted.
    write_file("assets/gfx/mirrored.layer", "# both sides, mirrored\nsampler anisotropic_mirrored\n  cull none  \n");
    // Names that once chose samplers and culling choose nothing now; the bloom layer is not called so either.
    for (const char* name : {"alus", "liukuhihna_päädyt", "glow"}) {
        // Each name gets a shader copied from testbox, or from vahtimestari for glow, so every
        // layer below can build.
        const std::string from = std::string("assets/shaders/") + (name == std::string("glow") ? "vahtimestari" : "testbox");
        std::filesystem::copy_file(utf8_path(from + ".glsl"), utf8_path(std::string("assets/shaders/") + name + ".glsl"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    animations.resize(3);
    LogCapture log;
    std::vector<Layer> built;
    built.emplace_back(animations[0], "liukuhihna_päädyt", "assets/gfx/mirrored", *engine);
    built.emplace_back(animations[1], "alus", "assets/gfx/plain", *engine);
    built.emplace_back(animations[2], "glow", "assets/gfx/popotit/vahtimestari", *engine);
    // mirrored.layer asks for anisotropic_mirrored and no culling; plain has no description
    // written, and it gets anisotropic with back faces culled.
    EXPECT_EQ(recorded_sampler(node("liukuhihna_päädyt.render"), "image"), anisotropic_mirrored);
    EXPECT_EQ(node("liukuhihna_päädyt.render").cull_face, 0u);
    EXPECT_EQ(recorded_sampler(node("alus.render"), "image"), anisotropic);
    EXPECT_EQ(node("alus.render").cull_face, static_cast<GLenum>(GL_BACK));
    EXPECT_EQ(log.text().find("ORVANE (layer)"), std::string::npos) << log.text();

    // Drawn into "primary", the bloom layer writes its bloom into
    // "bloom_primary"; drawn into "screen", into "bloom". After each draw the
    // two outputs point at "screen" and "bloom" again.
    make_image("primary", kWidth, kHeight, kFormatRgba32f);
    Layer& bloom_layer = built[2];
    const Node& render = node("glow.render");
    // Finds which image is attached where the program writes the named output; the output's
    // location picks the colour attachment.
    const auto output_attachment = [&](const char* output) {
        const GLint location = glGetProgramResourceLocation(render.program, GL_PROGRAM_OUTPUT, output);
        return attachment_of(render, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(location));
    };
    const auto expect_home_outputs = [&] {
        EXPECT_EQ(output_attachment("out_color"), static_cast<GLint>(image("screen").texture));
        EXPECT_EQ(output_attachment("out_bloom"), static_cast<GLint>(image("bloom").texture));
    };
    ASSERT_NE(glGetProgramResourceLocation(render.program, GL_PROGRAM_OUTPUT, "out_bloom"), -1);
    expect_home_outputs();
    log.clear();
    // Drawn into "primary": colour and bloom land there, "bloom" stays empty, and the screen's
    // green stays under 0.5.
    bloom_layer.draw(0.0f, Matrix4::identity(), "primary", "bloom_primary");
    expect_home_outputs();
    EXPECT_TRUE(has_content("primary"));
    EXPECT_TRUE(has_content("bloom_primary"));
    EXPECT_FALSE(has_content("bloom"));
    EXPECT_LT(screen_texel(kWidth / 2, kHeight / 2).y, 0.5f);  // the layer's green went to "primary"
    // Drawn into "screen", the bloom goes to "bloom" even though "bloom_primary" is passed.
    bloom_layer.draw(0.0f, Matrix4::identity(), "screen", "bloom_primary");
    expect_home_outputs();
    EXPECT_TRUE(has_content("bloom"));
    EXPECT_NEAR(screen_texel(kWidth / 2, kHeight / 2).y, 1.0f, 0.02f);
    EXPECT_EQ(render.width, kWidth);
    EXPECT_EQ(log.text(), "");
}

TEST_F(LayerTest, BadDescriptionLinesAreNamedAndShowTheFallbackUntilASaveMendsThem) {
    write_test_scene("two_layers.direction");
    write_file("assets/gfx/basket.luu", read_file("assets/gfx/testbox.luu"));
    write_file("assets/gfx/basket.ele", read_file("assets/gfx/testbox.ele"));
    std::filesystem::copy_file("assets/shaders/kori.glsl", "assets/shaders/basket.glsl");
    // Five bad lines: a picture file that does not exist, an unknown sampler, a picture line with
    // no file, an unknown setting, and a sampler line without a sampler.
    write_file("assets/gfx/basket.layer",
               "picture akkuna1 assets/gfx/gone.png\n"
               "picture akkuna2 assets/gfx/testbox.png fuzzy\n"
               "picture akkuna3\n"
               "glow 3\n"
               "sampler\n");
    Animation animation;
    LogCapture log;
    Layer basket(animation, "basket", "assets/gfx/basket", *engine);
    // Bad lines are reported and skipped; the layer itself stays usable.
    ASSERT_TRUE(basket.usable());
    const std::string file = "ORVANE (layer) ERROR: Layer description 'assets/gfx/basket.layer' line ";
    for (const std::string line :
         {"2: no sampler 'fuzzy' (nearest_clamp, nearest, nearest_mipmap, linear, linear_mipmap, anisotropic, "
          "anisotropic_mirrored); 'akkuna2' shows the fallback picture.",
          "3: expected 'picture UNIFORM FILE [SAMPLER]', found 'picture akkuna3'; 'akkuna3' shows the fallback picture.",
          "4: no setting 'glow' (sampler, picture, bloom, cull); the line is left out.",
          "5: expected 'sampler SAMPLER', found 'sampler'; 'image' shows the fallback picture.",
          "1: picture 'assets/gfx/gone.png' couldn't be loaded; 'akkuna1' shows the fallback picture."})
        EXPECT_TRUE(log.has_line(file + line)) << line << "\n" << log.text();
    const Node& render = node("basket.render");
    // Unpacks the texture name from the handle recorded for the uniform; returns 0 when none is
    // recorded.
    const auto handle_of = [&](const char* uniform) {
        for (const NodeTexture& recorded : render.textures)
            if (recorded.name == uniform) return decode_texture_handle(recorded.handle).texture;
        return 0u;
    };
    const GLuint fallback = image("layer.fallback").texture;
    // Each uniform named in a rejected line points at the shared fallback texture.
    EXPECT_EQ(handle_of("image"), fallback);
    EXPECT_EQ(handle_of("akkuna2"), fallback);
    EXPECT_EQ(handle_of("akkuna3"), fallback);
    EXPECT_EQ(image("gone.png").width, 0);  // its one transparent texel
    clear_screen();
    basket.draw(0.0f, Matrix4::identity(), "screen", "bloom");
    // At 3/8 of the width and 5/8 of the height only the clear colour shows.
    EXPECT_NEAR(screen_texel(kWidth * 3 / 8, kHeight * 5 / 8).x, 0.01f, 1e-4f);  // nothing shows

    // Saved mended, with one window fewer: the picture shows, nearest, the window dropped is the fallback.
    write_file("assets/gfx/basket.layer", "sampler nearest\npicture akkuna1 assets/gfx/testbox.png\n");
    log.clear();
    // Rereads only the description. A uniform no longer listed, such as akkuna2, goes back to the
    // fallback.
    basket.reload_description(*engine);
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    EXPECT_EQ(recorded_sampler(render, "image"), nearest);
    EXPECT_EQ(handle_of("image"), image("testbox.png").texture);
    EXPECT_EQ(handle_of("akkuna1"), image("testbox.png").texture);
    EXPECT_EQ(handle_of("akkuna2"), fallback);
    clear_screen();
    basket.draw(0.0f, Matrix4::identity(), "screen", "bloom");
    EXPECT_GT(screen_texel(kWidth * 3 / 8, kHeight * 5 / 8).x, 0.5f);  // the box's red quarter
}

TEST_F(LayerTest, RebindReadsNoFileAndDrawsTheSame) {
    write_test_scene("two_layers.direction");
    load_direction("assets/direction", animations, layers, *engine);
    const Matrix4 camera = camera_to_clip(animations[0], 0.0f);
    clear_screen();
    layers[1].draw(0.0f, camera, "screen", "bloom");
    const auto before = screen_texel(26, 13);

    // Point the layer's picture and colour output elsewhere; the picture
    // shows (grey, not the box's colour) before rebinding puts both back.
    Node& render = node("testbox.render");
    // Repoints the picture at pilotti.png with nearest sampling, which changes the drawn colour.
    render.texture("image", image("pilotti.png"), nearest);
    clear_screen();
    layers[1].draw(0.0f, camera, "screen", "bloom");
    EXPECT_NE(screen_texel(26, 13).x, before.x);
    // Sends out_color away from "screen"; only rebind brings it back.
    render.output("out_color", make_image("elsewhere", kWidth, kHeight, kFormatRgba32f));

    // With the mesh and picture files gone, a clean log and identical pixels show that rebind
    // works from what the layer already holds.
    std::filesystem::remove_all("assets/gfx");
    LogCapture log;
    for (Layer& layer : layers) layer.rebind(*engine);
    EXPECT_EQ(log.text().find("loaded"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    clear_screen();
    layers[1].draw(0.0f, camera, "screen", "bloom");
    const auto after = screen_texel(26, 13);
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.y, after.y);
}

TEST_F(LayerTest, MeshWithoutJointsIsLeftOutWithItsName) {
    write_test_scene("two_layers.direction");
    // A mesh file with a picture but no vertices, triangles or joints.
    write_file("assets/gfx/flat.luu", "assets/gfx/testbox.png\n0\n0\n0\n0\n");
    write_file("assets/gfx/flat.ele", "0 0\n");
    Animation animation;
    LogCapture log;
    Layer flat(animation, "flat", "assets/gfx/flat", *engine);
    EXPECT_FALSE(flat.usable());
    EXPECT_TRUE(log.has_line("ORVANE (layer) ERROR: layer 'flat' is left out: its mesh 'assets/gfx/flat.luu' has no joints."));
    EXPECT_THROW(node("flat.render"), MissingResource);  // nothing registered
    flat.draw(0.0f, Matrix4::identity(), "screen", "bloom");  // and drawing it is harmless

    // No files at all under this name, so the layer is unusable too.
    Layer missing(animation, "ghost", "assets/gfx/ghost", *engine);
    EXPECT_FALSE(missing.usable());

    // A mesh without its shader file: said once, nothing built or drawn.
    write_file("assets/gfx/noshader.luu", read_file("assets/gfx/testbox.luu"));
    write_file("assets/gfx/noshader.ele", read_file("assets/gfx/testbox.ele"));
    log.clear();
    // The mesh loads and logs, but there is no shader file, so the layer is left out.
    Layer unshaded(animation, "noshader", "assets/gfx/noshader", *engine);
    unshaded.draw(0.0f, Matrix4::identity(), "screen", "bloom");
    // Two draws, yet the log ends after one error line: drawing an unusable layer adds nothing.
    unshaded.draw(0.1f, Matrix4::identity(), "screen", "bloom");
    EXPECT_FALSE(unshaded.usable());
    EXPECT_EQ(log.text(), "loaded 'assets/gfx/noshader.luu'!\n"
                          "ORVANE (layer) ERROR: layer 'noshader' is left out: its shader "
                          "'assets/shaders/noshader.glsl' is missing.\n");
}

TEST_F(LayerTest, ReloadTakesTheWholeNewMeshOrNothing) {
    write_test_scene("two_layers.direction");
    animations.resize(1);
    Layer box(animations[0], "testbox", "assets/gfx/testbox", *engine);
    ASSERT_TRUE(box.usable());
    // One triangle fewer, and another picture.
    write_file("assets/gfx/testbox.luu",
               "assets/gfx/popotit/vahtimestari.png\n4\n0 0  1 0  0 0  0 0  0 0\n1 0  1 0  0 0  0 0  0 0\n"
               "1 1  1 1  0 0  0 0  0 0\n0 1  1 1  0 0  0 0  0 0\n1\n0 1 2\n2\n0.5 0  0.5 0.5\n1\n0 1\n");
    LogCapture log;
    // A reload that succeeds replaces triangles, index buffer, draw count and picture together.
    EXPECT_TRUE(box.reload_files());
    EXPECT_EQ(box.mesh.triangles, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(buffer("testbox.indices").count, 3);
    EXPECT_EQ(node("testbox.render").count, 3);
    // texture_name is the file name alone, without its folders.
    EXPECT_EQ(box.texture_name, "vahtimestari.png");

    // A mesh cut short leaves the layer as it was.
    write_file("assets/gfx/testbox.luu", "assets/gfx/testbox.png\n4\n0 0");
    // A failed reload keeps the triangles, picture path and index buffer of the last good load.
    EXPECT_FALSE(box.reload_files());
    EXPECT_EQ(box.mesh.triangles.size(), 3u);
    EXPECT_EQ(box.mesh.image_path, "assets/gfx/popotit/vahtimestari.png");
    EXPECT_EQ(buffer("testbox.indices").count, 3);
}

TEST_F(LayerTest, EntriesAfterAReadFailureGetNoLayers) {
    write_test_scene("two_layers.direction");
    // The testbox entry's pose keys break off: it keeps its layer, nothing after it is read.
    write_file("assets/direction",
               "4\n"
               "a q 1 0.5 0.75 0 0 0 0 1 2 0\n"
               "testbox assets/gfx/testbox 1 0.5 0 0 0 1 one 0 0 0\n"
               "pilotti assets/gfx/popotit/pilotti 0 0 0 0\n"
               "pilotti assets/gfx/popotit/pilotti 0 0 0 0\n");
    LogCapture log;
    load_direction("assets/direction", animations, layers, *engine);
    // animations still reaches 4, the count on the first line, though the last two entries are
    // never read.
    EXPECT_EQ(animations.size(), 4u);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].name, "testbox");
    // The message names the file line, the pose key, the entry index and name, and the token
    // found.
    EXPECT_TRUE(log.has_line("ORVANE (direction) ERROR: Direction file 'assets/direction' line 3: expected the pose "
                             "of pose key 0 in entry 1 ('testbox'), found 'one'."))
        << log.text();
}

TEST_F(LayerTest, MissingDirectionFileLoadsNothing) {
    write_test_scene("two_layers.direction");
    std::filesystem::remove("assets/direction");
    // A missing direction file leaves both vectors empty.
    load_direction("assets/direction", animations, layers, *engine);
    EXPECT_TRUE(animations.empty());
    EXPECT_TRUE(layers.empty());
}

TEST_F(LayerTest, ASecondMeshUnderOneNameIsLeftOutAndTheFirstStaysWhole) {
    write_test_scene("two_layers.direction");
    animations.resize(2);
    // A second Layer under an existing name shares the registered node and buffers, so its mesh
    // must match the first in vertices, indices and joints.
    Layer first(animations[0], "testbox", "assets/gfx/testbox", *engine);
    LogCapture log;
    // One vertex count but one joint instead of two.
    Layer second(animations[1], "testbox", "assets/gfx/popotit/vahtimestari", *engine);
    EXPECT_TRUE(first.usable());
    EXPECT_FALSE(second.usable());
    EXPECT_TRUE(log.has_line("ORVANE (layer) WARNING: layer 'testbox' is left out: its mesh "
                             "'assets/gfx/popotit/vahtimestari.luu' (vertices 4, indices 6, joints 1) does not match "
                             "the layer of that name (vertices 4, indices 6, joints 2)."))
        << log.text();
    first.draw(0.0f, Matrix4::identity(), "screen", "bloom");
    second.draw(0.0f, Matrix4::identity(), "screen", "bloom");
    EXPECT_EQ(buffer("testbox.pose").count, 2);  // every joint id of the shared mesh has its matrix

    Layer same(animations[1], "testbox", "assets/gfx/testbox", *engine);  // one mesh twice is fine
    EXPECT_TRUE(same.usable());
}
