// Reload on save on the real engine and demo: a scene in ./assets, frames
// composed, presented and read back from the window while the test edits
// the files, as an author would.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "base/log.h"
#include "demo/demo.h"
#include "demo/editor.h"
#include "demo/reload.h"
#include "graph/registry.h"
#include "graph/shader_include.h"
#include "support/files.h"
#include "support/gl_fixture.h"
#include "support/scene.h"
#include "support/log_capture.h"

namespace {

constexpr int kWidth = 96, kHeight = 54;
constexpr long kFrameLimit = 600;

using Picture = std::vector<unsigned char>;

// Pixels for which was(before) and is(after) both hold.
int count_pixels(const Picture& before, const Picture& after,
                 const std::function<bool(const unsigned char*, const unsigned char*)>& test) {
    int count = 0;
    for (std::size_t i = 0; i + 3 < before.size(); i += 4) count += test(&before[i], &after[i]);
    return count;
}

bool differs(const unsigned char* a, const unsigned char* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
}

// Writes text in two steps 50 ms apart while frames go on, the first a
// broken half, as editors that truncate and then write do.
std::future<void> save_in_steps(const std::string& path, const std::string& text) {
    return std::async(std::launch::async, [path, text] {
        write_file(path, text.substr(0, text.size() / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        write_file(path, text);
    });
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class ReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_test_scene("demo.direction");
        // The pilot gets a second joint that its upper half follows, so a pose can bend it.
        write_file("assets/gfx/popotit/pilotti.luu",
                   "assets/gfx/popotit/pilotti.png\n4\n0 0  1 0  0 0  0 0  0 0\n1 0  1 0  0 0  0 0  0 0\n"
                   "1 1  1 1  0 0  0 0  0 0\n0 1  1 1  0 0  0 0  0 0\n2\n0 1 2  0 2 3\n2\n0.5 0  0.5 0.5\n1\n0 1\n");
        write_file("assets/gfx/popotit/pilotti.ele", "1 2\n0 1 0 0 0  0 1 0 0 0\n");
        engine = std::make_unique<Engine>(kWidth, kHeight, DisplayMode::hidden, "test", 32, 24);
        ASSERT_TRUE(engine->ready());
        scene = std::make_unique<DemoScene>(*engine);
        ASSERT_TRUE(build_demo_graph(*scene));
        start_asset_watch(watch);
    }
    void TearDown() override {
        stop_asset_watch(watch);
        if (scene) glDeleteTextures(1, &scene->noise);
        scene.reset();
        engine.reset();
    }

    // Runs frames at one beat until line has been logged, then one more; its picture.
    Picture run_until(const std::string& line) {
        bool seen = line.empty();
        for (; frames < kFrameLimit; ++frames) {
            compose_frame(*scene, 1.0f);
            engine->present();
            Picture shown = read_window_rgba8(kWidth, kHeight);
            if (seen) return shown;
            reload_changed_assets(watch, *scene);
            seen = log.has_line(line);
        }
        ADD_FAILURE() << "no '" << line << "' within " << kFrameLimit << " frames";
        return {};
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<DemoScene> scene;
    AssetWatch watch;
    LogCapture log;
    long frames = 0;
};

}  // namespace

TEST_F(ReloadTest, EachEditReloadsOnceAndChangesThePicture) {
    log.clear();
    run_until("");
    Picture before = run_until("");
    EXPECT_EQ(count_pixels(before, run_until(""), differs), 0) << "the picture must hold still between edits";

    const std::string kori = "assets/shaders/kori.glsl";
    auto saved = save_in_steps(kori, replaced(read_file(kori), "out_color = color;", "out_color = vec4(0.0, 0.0, 1.0, 1.0);"));
    Picture after = run_until("ORVANE: Reloading '" + kori + "'.");
    // Every pixel that changed turned bluer: the basket, nothing else.
    const int bluer = count_pixels(before, after, [](auto b, auto a) { return differs(b, a) && a[2] - a[0] > b[2] - b[0] + 24; });
    EXPECT_GT(bluer, 20);
    EXPECT_EQ(count_pixels(before, after, differs), bluer);

    // The green picture of "vahtimestari" turns red where it showed (its glow too), nowhere else.
    before = after;
    write_png("assets/gfx/popotit/vahtimestari.png", 2, 2, std::vector<Rgba>(4, Rgba{255, 0, 0, 255}));
    after = run_until("ORVANE: Reloading 'assets/gfx/popotit/vahtimestari.png'.");
    const int redder =
        count_pixels(before, after, [](auto b, auto a) { return differs(b, a) && a[0] - a[1] > b[0] - b[1] + 24; });
    EXPECT_GT(count_pixels(before, after, [](auto b, auto a) { return b[1] > b[0] + 60 && a[0] > a[1] + 60; }), 20);
    EXPECT_EQ(count_pixels(before, after, differs), redder);

    // The pilot bent at its second joint, then the basket moved up: both change the picture.
    before = after;
    saved = save_in_steps("assets/gfx/popotit/pilotti.ele", "1 2\n0 1 0 0 0  0.8 1 0 0 0\n");
    after = run_until("ORVANE: Reloading 'assets/gfx/popotit/pilotti.ele'.");
    EXPECT_GT(count_pixels(before, after, differs), 20);

    before = after;
    saved = save_in_steps("assets/direction", replaced(read_file("assets/direction"), "1   0.75 0.5 0.2 0", "1   0.75 0.8 0.2 0"));
    after = run_until("ORVANE: Reloading 'assets/direction'.");
    EXPECT_GT(count_pixels(before, after, differs), 20);

    for (const char* file : {"shaders/kori.glsl", "gfx/popotit/vahtimestari.png", "gfx/popotit/pilotti.ele", "direction"}) {
        const std::string line = std::string("ORVANE: Reloading 'assets/") + file + "'.\n";
        std::size_t lines = 0;
        for (auto at = log.text().find(line); at != std::string::npos; at = log.text().find(line, at + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << line;
    }
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("WARNING"), std::string::npos) << log.text();
}

TEST_F(ReloadTest, BadFilesKeepWhatWasReadAndIncludedFilesRebuildTheirUsers) {
    const std::string kori = "assets/shaders/kori.glsl";
    const std::string source = read_file(kori);
    const GLuint working = node("kori.render").program;
    write_file(kori, replaced(source, "out_color = color;", "out_color = colour;"));
    log.clear();
    EXPECT_TRUE(reload_asset(kori, *scene));
    EXPECT_NE(log.text().find("compile error in kori.glsl/fragment"), std::string::npos);
    EXPECT_EQ(node("kori.render").program, working);
    EXPECT_EQ(last_shader_error().rfind(kori + ":", 0), 0u) << last_shader_error();

    // Fixed by moving the colour into an included file; a change to that file rebuilds kori.
    write_file("assets/shaders/basket_colour.glsl", "vec4 basket(vec4 c) { return c; }\n");
    write_file(kori, replaced(replaced(source, "out_color = color;", "out_color = basket(color);"), "out vec4 out_color;",
                              "out vec4 out_color;\n#include \"basket_colour.glsl\""));
    EXPECT_TRUE(reload_asset(kori, *scene));
    EXPECT_EQ(last_shader_error(), "");
    const GLuint fixed = node("kori.render").program;
    EXPECT_NE(fixed, working);
    write_file("assets/shaders/basket_colour.glsl", "vec4 basket(vec4 c) { return c.bgra; }\n");
    log.clear();
    EXPECT_TRUE(reload_asset("assets/shaders/basket_colour.glsl", *scene));
    EXPECT_EQ(log.text(), "ORVANE: Reloading 'assets/shaders/basket_colour.glsl'.\n");
    EXPECT_NE(node("kori.render").program, fixed);

    // A direction file that stops reading keeps every key.
    const std::vector<PositionKey> keys = scene->animations[11].position_keys;
    write_file("assets/direction", replaced(read_file("assets/direction"), "1   0.75 0.5 0.2 0", "1   0.75 x 0.2 0"));
    log.clear();
    EXPECT_TRUE(reload_asset("assets/direction", *scene));
    EXPECT_NE(log.text().find("ORVANE (direction) ERROR: Direction file 'assets/direction' line "), std::string::npos)
        << log.text();
    ASSERT_EQ(scene->animations[11].position_keys.size(), keys.size());
    EXPECT_EQ(scene->animations[11].position_keys[0].y, keys[0].y);

    // A picture of another shape: its layer turns about the new shape.
    const std::string picture = "assets/gfx/popotit/vahtimestari.png";
    write_png(picture, 4, 2, std::vector<Rgba>(8, Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(reload_asset(picture, *scene));
    for (const Layer& layer : scene->layers) {
        if (layer.name != "vahtimestari") continue;
        EXPECT_FLOAT_EQ(layer.animation->aspect, 0.5f);
    }

    // Deleted, then a folder in its place: one line each, the picture stays.
    const GLuint texture = image("vahtimestari.png").texture;
    for (bool folder : {false, true}) {
        std::filesystem::remove_all(picture);
        if (folder) std::filesystem::create_directory(picture);
        log.clear();
        EXPECT_TRUE(reload_asset(picture, *scene));
        EXPECT_EQ(log.text(), "ORVANE (reload) WARNING: '" + picture + "' is gone or no longer a file: the demo keeps what it read.\n");
        EXPECT_EQ(image("vahtimestari.png").texture, texture);
    }
    EXPECT_FALSE(reload_asset("assets/gfx/unused.png", *scene));
}

TEST_F(ReloadTest, EntriesAddedRemovedAndMovedBuildAndFreeTheirLayersAtOnce) {
    Editor editor = start_editor(true);
    editor.selected = 10;  // the caretaker
    const GLuint caretaker = node("vahtimestari.render").program;
    const GLuint basket_buffer = buffer("kori.verts").id, window = image("ikkuna1.png").texture;
    const std::string text = read_file("assets/direction");
    const auto entry = [&](const std::string& name) {
        const auto at = text.find(name + " assets/");
        return text.substr(at, text.find('\n', text.find("\n1   0.3 0", at) + 1) + 1 - at);
    };
    // The basket's entry goes, the pilot and the caretaker change places, a box comes last.
    write_file("assets/direction", "12" + text.substr(2, text.find("pilotti assets/") - 2) + entry("vahtimestari") +
                                       entry("pilotti") + "testbox assets/gfx/testbox\n1 0.5 0.3 0 0\n0\n0\n1 0.3 0\n");
    log.clear();
    EXPECT_TRUE(reload_asset("assets/direction", *scene));
    EXPECT_TRUE(log.has_line("ORVANE: layer 'kori' is freed.")) << log.text();
    EXPECT_TRUE(log.has_line("ORVANE: layer 'testbox' (entry 11) is built.")) << log.text();
    std::vector<std::string> names;
    for (const Layer& layer : scene->layers) names.push_back(layer.name + "@" + std::to_string(layer.animation - scene->animations.data()));
    EXPECT_EQ(names, (std::vector<std::string>{"vahtimestari@9", "pilotti@10", "testbox@11"}));
    EXPECT_EQ(node("vahtimestari.render").program, caretaker);  // moved, not built again
    EXPECT_THROW(node("kori.render"), MissingResource);
    EXPECT_FALSE(has_buffer("kori.verts"));
    EXPECT_FALSE(glIsBuffer(basket_buffer));
    EXPECT_FALSE(has_image("ikkuna1.png"));
    EXPECT_FALSE(glIsTexture(window));
    EXPECT_TRUE(has_image("kori.tif"));  // the cross-fade still shows it
    follow_entry_moves(editor, scene->entry_moves);
    EXPECT_EQ(editor.selected, 9);

    // The frame draws the new list, and nothing refers to what was freed.
    while (glGetError() != GL_NO_ERROR) {}
    compose_frame(*scene, 1.0f);
    compose_frame(*scene, 9.0f);  // two cameras
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("WARNING"), std::string::npos) << log.text();

    // Keys alone: the layers and the selection stay; the caretaker's entry gone clears it.
    scene->entry_moves.clear();
    write_file("assets/direction", replaced(read_file("assets/direction"), "testbox assets/gfx/testbox\n1 0.5", "testbox assets/gfx/testbox\n1 0.6"));
    EXPECT_TRUE(reload_asset("assets/direction", *scene));
    EXPECT_TRUE(scene->entry_moves.empty());
    EXPECT_EQ(node("vahtimestari.render").program, caretaker);
    write_file("assets/direction", replaced(read_file("assets/direction"), "vahtimestari assets/", "pilotti assets/"));
    EXPECT_TRUE(reload_asset("assets/direction", *scene));
    follow_entry_moves(editor, scene->entry_moves);
    EXPECT_EQ(editor.selected, -1);
    EXPECT_FALSE(has_buffer("vahtimestari.verts"));

    // A description saved beside the new layer's mesh applies to it.
    write_file("assets/gfx/testbox.layer", "cull none\n");
    EXPECT_TRUE(reload_asset("assets/gfx/testbox.layer", *scene));
    EXPECT_EQ(node("testbox.render").cull_face, 0u);
}
