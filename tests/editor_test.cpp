// Edit mode on the test scene: picking layers and cameras, drags that move
// what was picked by as many pixels as the pointer, undo to the byte, and a
// file that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "demo/demo.h"
#include "demo/editor.h"
#include "graph/registry.h"
#include "support/files.h"
#include "support/gl_fixture.h"
#include "support/log_capture.h"
#include "support/scene.h"

namespace {

constexpr float kBeat = 1.0f;
constexpr int kCaretaker = 10;  // record of "vahtimestari", drawn at the window's centre

class EditorTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        write_test_scene("demo.direction");
        scene = std::make_unique<DemoScene>(*engine);
        ASSERT_TRUE(build_demo_graph(*scene));
        original = read_file("assets/direction");
        editor = start_editor(true);
    }
    void TearDown() override {
        if (scene && scene->noise != 0) glDeleteTextures(1, &scene->noise);
        scene.reset();
        GlTest::TearDown();
    }

    // A press at (x, y) and a release at (x + dx, y), as one pump would leave them.
    bool drag(int x, int y, int dx) {
        engine->left = {false, true, x, y, false, false};
        engine->mouse_x = x + dx;
        engine->mouse_y = y;
        const bool written = edit_with_input(editor, *scene, kBeat);
        engine->left.pressed = false;
        return written;
    }

    // Mean column of the pixels the caretaker covers, drawn alone through camera 0.
    double caretaker_column() {
        bool camera = false;
        pick_record(*scene, kBeat, 0, 0, camera);  // makes the scratch image
        Image& target = image("edit.pick");
        const float clear[4] = {0, 0, 0, 0};
        glClearTexImage(target.texture, 0, GL_RGBA, GL_FLOAT, clear);
        node("pilotti.render").clear_depth(1.0f);
        for (Layer& layer : scene->layers)
            if (layer.animation == &scene->animations[kCaretaker])
                layer.draw(kBeat, shaken_camera(scene->animations[0], kBeat, {0, 0}), "edit.pick", "edit.pick_bloom");
        std::vector<float> pixels(static_cast<std::size_t>(kWidth * kHeight * 4));
        glGetTextureImage(target.texture, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * 4), pixels.data());
        double sum = 0, covered = 0;
        for (int i = 0; i < kWidth * kHeight; ++i)
            if (pixels[static_cast<std::size_t>(i) * 4 + 3] > 0.5f) {
                sum += i % kWidth;
                covered += 1;
            }
        return covered > 0 ? sum / covered : -1;
    }

    std::unique_ptr<DemoScene> scene;
    Editor editor;
    std::string original;
};

}  // namespace

TEST_F(EditorTest, ClicksPickTheLayerOrTheCameraAndDragsMoveThemWithThePointer) {
    bool camera = true;
    EXPECT_EQ(pick_record(*scene, kBeat, kWidth / 2, kHeight / 2, camera), kCaretaker);
    EXPECT_FALSE(camera);
    EXPECT_EQ(pick_record(*scene, kBeat, 0, 0, camera), 0);
    EXPECT_TRUE(camera);

    const double before = caretaker_column();
    ASSERT_GT(before, 0);
    LogCapture log;
    ASSERT_TRUE(drag(kWidth / 2, kHeight / 2, 6));
    EXPECT_NE(log.text().find("ORVANE: selected 'vahtimestari' (entry 10)\nORVANE: key at beat 1.00 of 'vahtimestari' "
                              "position (0.62, 0.50, 0.10)\n"),
              std::string::npos)
        << log.text();
    EXPECT_NEAR(caretaker_column() - before, 6, 1);

    // Dragging the camera moves the picture the same way.
    ASSERT_TRUE(drag(40, 1, -10));
    EXPECT_EQ(editor.selected, 0);
    EXPECT_NEAR(caretaker_column() - before, -4, 1);

    engine->key_pressed['Z'] = engine->key_with_control['Z'] = true;
    EXPECT_TRUE(edit_with_input(editor, *scene, kBeat));
    EXPECT_TRUE(edit_with_input(editor, *scene, kBeat));
    EXPECT_FALSE(edit_with_input(editor, *scene, kBeat));  // nothing left to undo
    EXPECT_EQ(read_file("assets/direction"), original);
    EXPECT_NEAR(caretaker_column(), before, 0.5);  // the picture went back with the file
}

// Edits quicker than the asset watch reads the file back build on each other,
// and one after a save from elsewhere builds on that save.
TEST_F(EditorTest, EachEditStartsFromTheTextLastWrittenOrSavedElsewhere) {
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        return at == std::string::npos ? std::string() : text.replace(at, from.size(), to);
    };
    // Five decimals, so that nothing rounds away.
    write_file("assets/direction", replaced(original, "1   0.5 0.5 0.1 0\n0\n0\n1   0.3 0\nkori",
                                            "1   0.50000 0.50000 0.10000 0\n0\n0\n1   0.30000 0\nkori"));
    const double before = caretaker_column();
    ASSERT_TRUE(drag(kWidth / 2, kHeight / 2, 6));
    ASSERT_TRUE(drag(kWidth / 2 + 6, kHeight / 2, 6));
    EXPECT_NEAR(caretaker_column() - before, 12, 1);

    write_file("assets/direction", replaced(read_file("assets/direction"), "1   0.30000 0\nkori", "1   0.40000 0\nkori"));
    engine->wheel = 1;
    ASSERT_TRUE(edit_with_input(editor, *scene, kBeat));
    EXPECT_NEAR(scene->animations[kCaretaker].scale.value_at(kBeat), 0.44f, 1e-5f);
}

TEST_F(EditorTest, UndoNeverLosesAChangeSavedFromElsewhere) {
    ASSERT_TRUE(drag(kWidth / 2, kHeight / 2, 6));
    const std::string saved = read_file("assets/direction") + "\n";  // the author's own save
    write_file("assets/direction", saved);
    LogCapture log;
    engine->key_pressed['Z'] = engine->key_with_control['Z'] = true;
    EXPECT_FALSE(edit_with_input(editor, *scene, kBeat));
    EXPECT_EQ(read_file("assets/direction"), saved);
    EXPECT_NE(log.text().find("was changed elsewhere; the edits before that can no longer be undone."),
              std::string::npos)
        << log.text();

    // A save that renames the selection's entry takes it away: the next edits write nothing.
    engine->key_pressed['Z'] = engine->key_with_control['Z'] = false;
    std::string renamed = saved;
    renamed.replace(renamed.find("vahtimestari "), 12, "talonmies");
    write_file("assets/direction", renamed);
    engine->wheel = 2;
    engine->key_pressed['I'] = true;
    EXPECT_FALSE(edit_with_input(editor, *scene, kBeat));
    EXPECT_EQ(editor.selected, -1);
    EXPECT_EQ(read_file("assets/direction"), renamed);
    EXPECT_NE(log.text().find("selection cleared: its entry is gone."), std::string::npos) << log.text();
}

// The band at 64x48: the ruler y 36 and 37, the position row 38 and 39; beat
// 1 at x 32, 4 pixels a beat, so his one position key (beat 0) is at x 28.
TEST_F(EditorTest, AKeyHeldInTheBandMovesThePictureAndARefusedReleaseLeavesTheFilesKeys) {
    editor.selected = kCaretaker;
    const auto key_beat = [&] { return scene->animations[kCaretaker].position_keys.at(0).time; };
    const auto press_and_hold = [&] {
        engine->left = {true, true, 28, 38, false, false};
        engine->mouse_x = 41;  // beat 3.25
        engine->mouse_y = 38;
        return edit_with_input(editor, *scene, kBeat);
    };
    const auto release = [&] {
        engine->left.pressed = engine->left.down = false;
        return edit_with_input(editor, *scene, kBeat);
    };
    std::filesystem::create_directory("assets/direction.new");  // the new file cannot be made
    LogCapture log;
    EXPECT_TRUE(press_and_hold());
    EXPECT_EQ(key_beat(), 3.25f);  // the picture follows the held key
    release();
    EXPECT_EQ(read_file("assets/direction"), original);
    EXPECT_EQ(key_beat(), 0.0f);  // the file's key, not the refused one
    EXPECT_NE(engine->hud.notice.find("cannot save edits to"), std::string::npos);

    std::filesystem::remove("assets/direction.new");
    press_and_hold();
    EXPECT_TRUE(release());
    EXPECT_TRUE(log.has_line("ORVANE: 'vahtimestari' (entry 10): position key moved from beat 0 to 3.25")) << log.text();
    EXPECT_EQ(key_beat(), 3.25f);
    EXPECT_EQ(editor.selected, kCaretaker);  // presses in the band never select
}

TEST_F(EditorTest, NothingChangesOutsideEditModeOrWhereTheFileCannotBeWritten) {
    editor.on = false;
    EXPECT_FALSE(drag(kWidth / 2, kHeight / 2, 10));
    EXPECT_EQ(editor.selected, -1);

    editor.on = true;
    std::filesystem::create_directory("assets/direction.new");  // the new file cannot be made
    LogCapture log;
    EXPECT_FALSE(drag(kWidth / 2, kHeight / 2, 10));
    engine->hud.notice.clear();
    EXPECT_FALSE(drag(kWidth / 2, kHeight / 2, 12));
    EXPECT_EQ(read_file("assets/direction"), original);
    EXPECT_NE(engine->hud.notice.find("cannot save edits to"), std::string::npos);  // every refusal is said
    std::filesystem::remove("assets/direction.new");
}
