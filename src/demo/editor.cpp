// Editing the choreography in the picture: picking, drags into keys, undo.
#include "demo/editor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "assets/asset_path.h"
#include "base/log.h"
#include "base/whole_file.h"
#include "demo/camera.h"
#include "demo/demo.h"
#include "demo/direction_writer.h"
#include "demo/reload.h"
#include "gl/gl_loader.h"
#include "graph/registry.h"

namespace {

constexpr LogSite kEditLogSite{"edit", 0};
constexpr std::size_t kSecondaryCamera = 4;
constexpr float kScaleStep = 1.1f;  // one wheel notch

// The camera whose picture the window shows most of at t.
std::size_t shown_camera(const DemoScene& scene, float t) {
    const PoseBlend cameras = scene.animations[kSecondaryCamera].pose_at(t);
    if (cameras.later == cameras.earlier) return cameras.later == kPrimaryCameraPose ? 0 : kSecondaryCamera;
    return fade_scale(cameras) >= 0.5f ? kSecondaryCamera : 0;
}

Matrix4 unshaken_camera(const DemoScene& scene, std::size_t record, float t) {
    return shaken_camera(scene.animations[record], t, {0.0f, 0.0f});
}

// The world movement that moves what camera shows by (dx, dy) window pixels.
Vector<3, float> world_delta(const Matrix4& camera, int dx, int dy, int width, int height) {
    const Vector<4, float> clip(2.0f * static_cast<float>(dx) / static_cast<float>(width),
                                -2.0f * static_cast<float>(dy) / static_cast<float>(height), 0.0f, 0.0f);
    const Vector<4, float> world = inverse(camera) * clip;
    return {world.x, world.y, world.z};
}

// The key edit written on the text the edit started from (begin_edit).
bool write_edit(Editor& editor, DemoScene& scene, const KeyEdit& edit, const std::string& said) {
    const KeyEditResult result = write_key(editor.written, edit);
    if (!result.error.empty()) {
        refuse_edit(editor, scene, result.error);
        return false;
    }
    char beat[32];
    std::snprintf(beat, sizeof beat, "%.2f", static_cast<double>(edit.beat));
    return finish_edit(editor, scene, result.text,
                       std::string("ORVANE: key at beat ") + beat + " of " + record_name(scene, edit.entry) + " " + said);
}

// Undo (from undo to redo) or redo (the other way): the file as it was.
bool step_back(Editor& editor, DemoScene& scene, bool undoing) {
    std::vector<std::string>& from = undoing ? editor.undo : editor.redo;
    std::vector<std::string>& to = undoing ? editor.redo : editor.undo;
    if (!begin_edit(editor, scene, false)) return false;
    if (from.empty()) {
        log_line(std::string("ORVANE: nothing to ") + (undoing ? "undo." : "redo."));
        return false;
    }
    std::string error;
    if (!replace_file(editor.file, from.back(), error)) {
        refuse_edit(editor, scene, error);
        return false;
    }
    apply_direction_text(from.back(), scene);
    to.push_back(std::move(editor.written));
    editor.written = std::move(from.back());
    from.pop_back();
    log_line(std::string("ORVANE: ") + (undoing ? "undid" : "redid") + " an edit of '" + editor.file + "' (" +
             std::to_string(editor.undo.size()) + " to undo, " + std::to_string(editor.redo.size()) + " to redo).");
    return true;
}

std::string three(const char* format, Vector<3, float> v) {
    char text[96];
    std::snprintf(text, sizeof text, format, static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

// A finished drag: the selection follows the mouse (a camera the other way,
// so the picture does), or turns with Shift.
bool finish_drag(Editor& editor, DemoScene& scene, float t, bool turning) {
    const Engine& engine = scene.engine;
    const int dx = engine.mouse_x - editor.drag_x, dy = engine.mouse_y - editor.drag_y;
    if ((dx == 0 && dy == 0) || !begin_edit(editor, scene)) return false;
    KeyEdit edit;
    edit.entry = editor.selected;
    edit.beat = t;
    if (turning) {
        // A drag across the window turns it once, clockwise to the right.
        const float angle = editor.start_rotation -
                            2.0f * std::numbers::pi_v<float> * static_cast<float>(dx) / static_cast<float>(engine.width);
        edit.track = KeyTrackKind::rotation;
        edit.values[0] = angle;
        char said[48];
        std::snprintf(said, sizeof said, "rotation %.2f", static_cast<double>(angle));
        return write_edit(editor, scene, edit, said);
    }
    const std::size_t camera = editor.camera ? static_cast<std::size_t>(editor.selected) : shown_camera(scene, t);
    const Vector<3, float> delta = world_delta(unshaken_camera(scene, camera, t), dx, dy, engine.width, engine.height);
    const float sign = editor.camera ? -1.0f : 1.0f;
    const Vector<3, float> moved(editor.start_position.x + sign * delta.x, editor.start_position.y + sign * delta.y,
                                 editor.start_position.z + sign * delta.z);
    edit.track = KeyTrackKind::position;
    edit.values[0] = moved.x;
    edit.values[1] = moved.y;
    edit.values[2] = moved.z;
    return write_edit(editor, scene, edit, three("position (%.2f, %.2f, %.2f)", moved));
}

// A scale key at t: the selection's scale there times step.
bool scale_once(Editor& editor, DemoScene& scene, float t, float step) {
    if (!begin_edit(editor, scene)) return false;
    KeyEdit edit;
    edit.entry = editor.selected;
    edit.track = KeyTrackKind::scale;
    edit.values[0] = scene.animations[static_cast<std::size_t>(editor.selected)].scale.value_at(t) * step;
    edit.beat = t;
    char said[48];
    std::snprintf(said, sizeof said, "scale %.2f", static_cast<double>(edit.values[0]));
    return write_edit(editor, scene, edit, said);
}

}  // namespace

std::string record_name(const DemoScene& scene, int record) {
    for (const Layer& layer : scene.layers)
        if (layer.animation == &scene.animations[static_cast<std::size_t>(record)]) return "'" + layer.name + "'";
    return "camera " + std::to_string(record);
}

// Every refusal is said in a line and in the window, so no edit is lost unsaid.
void refuse_edit(Editor& editor, DemoScene& scene, const std::string& why) {
    const std::string line = "cannot save edits to '" + editor.file + "': " + why + "; nothing was written.";
    log_error(kEditLogSite, line);
    show_notice(scene.engine.hud, line);
}

bool begin_edit(Editor& editor, DemoScene& scene, bool of_selection) {
    std::string on_disk, why;
    if (!read_whole_file(editor.file, on_disk, why)) {
        refuse_edit(editor, scene, why);
        return false;
    }
    if (on_disk == editor.written) return !of_selection || editor.selected >= 0;
    // Saved from elsewhere (or not yet read here): its keys count from now
    // on, and going back to older texts would lose that save.
    if (!editor.undo.empty() || !editor.redo.empty()) {
        editor.undo.clear();
        editor.redo.clear();
        log_line("ORVANE: '" + editor.file + "' was changed elsewhere; the edits before that can no longer be undone.");
    }
    apply_direction_text(on_disk, scene);
    editor.written = std::move(on_disk);
    // A save that moved or removed entries: the selection follows its entry.
    follow_entry_moves(editor, scene.entry_moves);
    scene.entry_moves.clear();
    return !of_selection || editor.selected >= 0;
}

bool finish_edit(Editor& editor, DemoScene& scene, std::string text, const std::string& said) {
    std::string error;
    if (!replace_file(editor.file, text, error)) {
        refuse_edit(editor, scene, error);
        return false;
    }
    // The scene takes the keys now: the next edit, even a quick one, builds on them.
    apply_direction_text(text, scene);
    editor.undo.push_back(std::move(editor.written));
    editor.written = std::move(text);
    editor.redo.clear();
    log_line(said);
    return true;
}

Editor start_editor(bool on) {
    Editor editor;
    editor.on = on;
    editor.file = asset_path("assets/direction");
    return editor;
}

int pick_record(DemoScene& scene, float t, int x, int y, bool& camera) {
    const Engine& engine = scene.engine;
    const std::size_t shown = shown_camera(scene, t);
    camera = true;
    if (x < 0 || y < 0 || x >= engine.width || y >= engine.height) return static_cast<int>(shown);
    Image& target = make_image("edit.pick", engine.width, engine.height, image("screen").format);
    make_image("edit.pick_bloom", engine.width, engine.height, image("screen").format);
    const float clear[4] = {0, 0, 0, 0};
    glClearTexImage(target.texture, 0, GL_RGBA, GL_FLOAT, clear);
    clear_scene_depth();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Matrix4 view = unshaken_camera(scene, shown, t);
    const int row = engine.height - 1 - y;  // images keep their bottom row first
    float before[4] = {}, now[4] = {};
    int top = -1;
    for (Layer& layer : scene.layers) {
        layer.draw(t, view, "edit.pick", "edit.pick_bloom");
        glGetTextureSubImage(target.texture, 0, x, row, 0, 1, 1, 1, GL_RGBA, GL_FLOAT, sizeof now, now);
        // A layer that changed the pixel drew over what was there.
        if (std::memcmp(now, before, sizeof now) != 0) {
            top = static_cast<int>(layer.animation - scene.animations.data());
            std::memcpy(before, now, sizeof now);
        }
    }
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    if (top < 0) return static_cast<int>(shown);
    camera = false;
    return top;
}

bool edit_with_input(Editor& editor, DemoScene& scene, float t) {
    Engine& engine = scene.engine;
    if (engine.key_pressed['E'] && !engine.key_with_control['E']) {
        editor.on = !editor.on;
        editor.dragging = false;
        // A key held by the band goes back to where the file has it.
        if (editor.band.dragging) apply_direction_text(editor.written, scene);
        editor.band.dragging = editor.band.seeking = false;
        log_line(editor.on ? "ORVANE: edit mode on." : "ORVANE: edit mode off.");
        if (editor.on) engine.hud.shown = true;  // the overlay shows the mode and the selection
    }
    if (!editor.on) return false;
    const bool control_z = engine.key_with_control['Z'], shift_z = engine.key_with_shift['Z'];
    if (control_z && !shift_z) return step_back(editor, scene, true);
    if (engine.key_with_control['Y'] || (control_z && shift_z)) return step_back(editor, scene, false);
    if (engine.right.pressed && editor.selected >= 0) {
        editor.selected = -1;
        editor.dragging = false;
        log_line("ORVANE: selection cleared.");
    }
    bool band_input = false;
    bool written = band_with_input(editor, scene, t, band_input);
    if (engine.left.pressed && !band_input) {
        begin_edit(editor, scene, false);  // what is picked and where a drag starts: the file's keys
        // The scenery covers the whole picture: Ctrl+click reaches the camera behind it.
        if (engine.left.control) {
            editor.selected = static_cast<int>(shown_camera(scene, t));
            editor.camera = true;
        } else {
            editor.selected = pick_record(scene, t, engine.left.x, engine.left.y, editor.camera);
        }
        const Animation& record = scene.animations[static_cast<std::size_t>(editor.selected)];
        log_line("ORVANE: selected " + record_name(scene, editor.selected) + " (entry " +
                 std::to_string(editor.selected) + ")");
        editor.dragging = true;
        editor.drag_x = engine.left.x;
        editor.drag_y = engine.left.y;
        editor.start_position = record.position_at(t);
        editor.start_rotation = record.rotation.value_at(t);
    }
    if (editor.dragging && !engine.left.down) {
        editor.dragging = false;
        written = finish_drag(editor, scene, t, engine.left.shift) || written;
    }
    // One edit a notch, each a step of undo, however many came in one frame.
    const float step = engine.wheel > 0 ? kScaleStep : 1.0f / kScaleStep;
    for (int notch = 0; notch < std::abs(engine.wheel) && editor.selected >= 0 && !editor.dragging && !band_input;
         ++notch) {
        if (!scale_once(editor, scene, t, step)) break;
        written = true;
    }
    return written;
}

void follow_entry_moves(Editor& editor, const std::vector<int>& moves) {
    if (moves.empty() || editor.selected < 0 || editor.camera) return;
    const auto record = static_cast<std::size_t>(editor.selected);
    editor.selected = record < moves.size() ? moves[record] : -1;
    if (editor.selected >= 0) return;
    editor.dragging = false;
    log_line("ORVANE: selection cleared: its entry is gone.");
}

std::vector<std::string> editor_lines(const Editor& editor, const DemoScene& scene, float t) {
    if (!editor.on) return {};
    std::vector<std::string> lines = {"edit: click to select, drag to key (Shift turns), wheel scales"};
    if (editor.selected < 0) return lines;
    const Animation& record = scene.animations[static_cast<std::size_t>(editor.selected)];
    lines.push_back("selected " + record_name(scene, editor.selected) + " (entry " + std::to_string(editor.selected) +
                    ")");
    char text[128];
    const Vector<3, float> p = record.position_at(t);
    std::snprintf(text, sizeof text, "at %.2f: %.2f %.2f %.2f  turn %.2f  scale %.2f", static_cast<double>(t),
                  static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z),
                  static_cast<double>(record.rotation.value_at(t)), static_cast<double>(record.scale.value_at(t)));
    lines.emplace_back(text);
    lines.emplace_back("band: drag a key (Alt: free), I adds, Del removes, ] [ pose");
    for (std::string& line : band_lines(editor, scene)) lines.push_back(std::move(line));
    return lines;
}
