// The timeline band: its input in edit mode and its boxes in the overlay.
#include "demo/band_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "base/log.h"
#include "demo/demo.h"
#include "demo/editor.h"
#include "demo/reload.h"
#include "demo/timeline.h"
#include "demo/transport.h"
#include "engine/hud.h"
#include "platform/platform.h"

namespace {

// list_name and kListColours index by the enum's integer value, so these arrays must keep the
// order of KeyTrackKind, one entry per kind.
constexpr KeyTrackKind kLists[] = {KeyTrackKind::position, KeyTrackKind::pose, KeyTrackKind::rotation,
                                   KeyTrackKind::scale};
const char* const kListNames[] = {"position", "pose", "rotation", "scale"};

const char* list_name(KeyTrackKind list) { return kListNames[static_cast<int>(list)]; }

std::size_t key_count(const Animation& record, KeyTrackKind list) {
    // Each kind returns from its case; the fallback is reached only by a value outside the four
    // kinds.
    switch (list) {
        case KeyTrackKind::position: return record.position_keys.size();
        case KeyTrackKind::pose: return record.pose_keys.size();
        case KeyTrackKind::rotation: return record.rotation.keys.size();
        case KeyTrackKind::scale: return record.scale.keys.size();
    }
    return 0;
}

float key_time(const Animation& record, KeyTrackKind list, std::size_t i) {
    switch (list) {
        case KeyTrackKind::position: return record.position_keys[i].time;
        case KeyTrackKind::pose: return record.pose_keys[i].time;
        case KeyTrackKind::rotation: return record.rotation.keys[i].time;
        case KeyTrackKind::scale: return record.scale.keys[i].time;
    }
    return 0.0f;
}

// A key's values as the writer takes them.
void key_values(const Animation& record, KeyTrackKind list, std::size_t i, float values[3]) {
    switch (list) {
        case KeyTrackKind::position: {
            const PositionKey& key = record.position_keys[i];
            values[0] = key.x, values[1] = key.y, values[2] = key.z;
            return;
        }
        case KeyTrackKind::pose: {
            const PoseKey& key = record.pose_keys[i];
            // The pose index and second index go into floats because the writer takes three floats
            // for every kind; rotation and scale fill only values[0].
            values[0] = static_cast<float>(key.pose), values[1] = static_cast<float>(key.second_index);
            values[2] = key.blend;
            return;
        }
        case KeyTrackKind::rotation: values[0] = record.rotation.keys[i].value; return;
        case KeyTrackKind::scale: values[0] = record.scale.keys[i].value; return;
    }
}

// The values the list has at t: a key with them there leaves the picture as
// it is. Between two poses, the nearer of the two.
void values_at(const Animation& record, KeyTrackKind list, float t, float values[3]) {
    switch (list) {
        case KeyTrackKind::position: {
            const Vector<3, float> p = record.position_at(t);
            values[0] = p.x, values[1] = p.y, values[2] = p.z;
            return;
        }
        case KeyTrackKind::pose: {
            const PoseBlend blend = record.pose_at(t);
            // At blend 0.5 the later pose wins. Before the first key pose_at returns one pose
            // twice, so either side gives it.
            values[0] = static_cast<float>(blend.blend >= 0.5f ? blend.later : blend.earlier);
            values[1] = values[2] = 0.0f;
            return;
        }
        case KeyTrackKind::rotation: values[0] = record.rotation.value_at(t); return;
        case KeyTrackKind::scale: values[0] = record.scale.value_at(t); return;
    }
}

// A beat as the console says it: up to four decimals, no trailing zeros.
std::string beat_text(float beat) {
    // 2.5 prints "2.5000" and becomes "2.5"; 3 becomes "3.0000", then "3.", then "3"; -0.00001
    // becomes "-0.0000", then "-0", which is returned as "0".
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(beat));
    std::string said = text;
    said.erase(said.find_last_not_of('0') + 1);
    if (said.back() == '.') said.pop_back();
    return said == "-0" ? "0" : said;
}

std::string who(const DemoScene& scene, int record) {
    // The record's name followed by its index among the scene's animations, such as "name (entry
    // 4)".
    return record_name(scene, record) + " (entry " + std::to_string(record) + ")";
}

const Animation& selection(const Editor& editor, const DemoScene& scene) {
    // Callers must have a selection: editor.selected must be 0 or more and within the scene's
    // animations.
    return scene.animations[static_cast<std::size_t>(editor.selected)];
}

// The poses the record's pose key steps through: its layer's, or the camera track's two.
int pose_count(const DemoScene& scene, const Animation& record) {
    // A record belongs to a layer when that layer points at this very object. A layer with no pose
    // angles still counts one pose, so the modulo in step_pose never divides by zero.
    for (const Layer& layer : scene.layers)
        if (layer.animation == &record) return std::max<int>(1, static_cast<int>(layer.pose_angles.size()));
    return 2;
}

int key_under_pointer(const BandView& view, const Animation& record, KeyTrackKind list, int x) {
    // key_under reads each key's time through the callback, so one hit test serves all four lists.
    return key_under(view, x, key_count(record, list), [&](std::size_t i) { return key_time(record, list, i); });
}

// One band edit: the text written, the scene given its keys, one line "ORVANE: <who>: <what>".
bool write_band_edit(Editor& editor, DemoScene& scene, const KeyEditResult& result, const std::string& what) {
    if (!result.error.empty()) {
        // The writer's error is reported through refuse_edit and no text is written.
        refuse_edit(editor, scene, result.error);
        return false;
    }
    return finish_edit(editor, scene, result.text, "ORVANE: " + who(scene, editor.selected) + ": " + what);
}

// I: a key at t with the list's value there, in the list under the pointer, or in all four.
bool insert_keys(Editor& editor, DemoScene& scene, float t, bool one_list, KeyTrackKind row) {
    if (!begin_edit(editor, scene)) return false;
    const Animation& record = selection(editor, scene);
    KeyEditResult result;
    // Each write_key starts from the text the previous accepted write left, so all of the lists'
    // new keys go out as one edit.
    result.text = editor.written;
    int added = 0;
    for (const KeyTrackKind list : kLists) {
        if (one_list && list != row) continue;
        KeyEdit edit{editor.selected, list, {}, t};
        values_at(record, list, t, edit.values);
        KeyEditResult next = write_key(result.text, edit);
        // The first refused list ends the whole insert; keys accepted for earlier lists are not
        // written either.
        if (!next.error.empty()) return write_band_edit(editor, scene, next, "");
        if (next.replaced) continue;  // a key there already holds these values
        // Only writes that added a key are kept. A replacing write's text is dropped, so an
        // unchanged list leaves the text as it was.
        result = std::move(next);
        ++added;
    }
    const std::string beat = beat_text(t);
    // When every list already has its key, nothing is written and only the message is logged.
    if (added == 0) {
        log_line("ORVANE: " + who(scene, editor.selected) + " has " +
                 (one_list ? std::string("a ") + list_name(row) + " key" : std::string("keys in every list")) +
                 " at beat " + beat + " already.");
        return false;
    }
    return write_band_edit(editor, scene, result,
                           one_list ? std::string(list_name(row)) + " key added at beat " + beat
                                    : std::to_string(added) + " keys added at beat " + beat);
}

bool remove_key_under(Editor& editor, DemoScene& scene, const BandView& view, int x, KeyTrackKind row) {
    if (!begin_edit(editor, scene)) return false;
    const Animation& record = selection(editor, scene);
    const int key = key_under_pointer(view, record, row, x);
    if (key < 0) return false;
    // The beat is read before the removal, while the index still names the key.
    const std::string beat = beat_text(key_time(record, row, static_cast<std::size_t>(key)));
    return write_band_edit(editor, scene, remove_key(editor.written, {editor.selected, row, key}),
                           std::string(list_name(row)) + " key removed at beat " + beat);
}

// ] and [: the pose key at t steps to the next or previous pose of the layer;
// without one there, a key of the pose the list has at t, stepped, is added.
bool step_pose(Editor& editor, DemoScene& scene, float t, int step) {
    if (!begin_edit(editor, scene)) return false;
    const Animation& record = selection(editor, scene);
    KeyEdit edit{editor.selected, KeyTrackKind::pose, {}, t};
    // The default is the pose shown at t, which a stepped key added here will continue from.
    values_at(record, KeyTrackKind::pose, t, edit.values);
    // The key the file holds at t's beat, as it writes beats (four decimals).
    for (std::size_t i = 0; i < record.pose_keys.size(); ++i)
        if (std::round(record.pose_keys[i].time * 1e4f) == std::round(t * 1e4f)) {
            // A stored key takes over, so the step starts from its pose, and its second index and
            // blend are written back unchanged.
            key_values(record, KeyTrackKind::pose, i, edit.values);
            break;
        }
    const int poses = pose_count(scene, record);
    // The double modulo wraps both ways: with 3 poses, pose 0 stepped by -1 gives ((-1) % 3 + 3) %
    // 3 = 2, and pose 2 stepped by 1 gives 0.
    const int pose = ((static_cast<int>(edit.values[0]) + step) % poses + poses) % poses;
    edit.values[0] = static_cast<float>(pose);
    const KeyEditResult result = write_key(editor.written, edit);
    const std::string beat = beat_text(t);
    // replaced tells a changed key from a new one, only for the message.
    return write_band_edit(editor, scene, result,
                           result.replaced ? "pose key at beat " + beat + " set to pose " + std::to_string(pose)
                                           : "pose key added at beat " + beat + " (pose " + std::to_string(pose) + ")");
}

bool paste_key(Editor& editor, DemoScene& scene, float t) {
    const BandState& band = editor.band;
    if (!begin_edit(editor, scene)) return false;
    KeyEdit edit{editor.selected, band.copied_track, {}, t};
    // The copied values of whatever list was copied are written into that same list at t,
    // whichever row the pointer is over now.
    for (int i = 0; i < 3; ++i) edit.values[i] = band.copied_values[i];
    return write_band_edit(editor, scene, write_key(editor.written, edit),
                           std::string(list_name(band.copied_track)) + " key pasted at beat " + beat_text(t));
}

// A key mark held by the pointer: the scene shows the key at the pointer's
// beat; at the release the move is written as one edit.
bool follow_drag(Editor& editor, DemoScene& scene, const BandView& view) {
    BandState& band = editor.band;
    const Engine& engine = scene.engine;
    // A key keeps inside the demo, however far past its ends the pointer goes.
    const float to = std::clamp(snapped(beat_at(view, engine.mouse_x), engine.alt_down), 0.0f, kLastBeat);
    // While the button is held and the snapped beat is the same as last frame, there is nothing
    // new to show.
    if (engine.left.down && to == band.drag_to) return false;
    band.drag_to = to;
    // Every frame moves the key in the text as it stood at the press, never in a text already
    // moved, so the positions passed on the way do not add up.
    const KeyEditResult moved = move_key(editor.written, band.drag, to);
    if (engine.left.down && moved.error.empty()) {
        // While the button is held, the moved text only drives the scene and nothing is written. A
        // refused move falls through and ends the drag at once.
        apply_direction_text(moved.text, scene);
        return true;
    }
    // The button is up or the move was refused: the drag ends here, whatever happens next.
    band.dragging = false;
    // Saved elsewhere during the drag: that save's keys stand, the move is dropped.
    if (!begin_edit(editor, scene) || std::hash<std::string>{}(editor.written) != band.drag_hash) {
        log_line("ORVANE: the key was not moved: '" + editor.file + "' changed during the drag.");
        return true;
    }
    // Let go where it was picked up: the scene goes back to the file's keys and nothing is logged.
    if (moved.error.empty() && moved.text == editor.written) {
        apply_direction_text(editor.written, scene);
        return true;
    }
    // A refused write leaves the file's keys in the scene and the band.
    if (!write_band_edit(editor, scene, moved,
                         std::string(list_name(band.drag.track)) + " key moved from beat " +
                             beat_text(band.drag_from) + " to " + beat_text(band.drag_to)))
        apply_direction_text(editor.written, scene);
    // True in every case once the drag ends, because the scene was set from some text.
    return true;
}

// A press in the band: on the ruler it moves the beat, on a key mark it picks the key up.
void press_in_band(Editor& editor, DemoScene& scene, const BandView& view, BandPart part, KeyTrackKind row) {
    BandState& band = editor.band;
    const Engine& engine = scene.engine;
    if (part == BandPart::ruler) {
        band.seeking = true;
        // The seek starts at the snapped beat under the press and never goes below beat 0.
        band.seek_to = std::max(0.0f, snapped(beat_at(view, engine.left.x), engine.alt_down));
        return;
    }
    if (!begin_edit(editor, scene)) return;
    const Animation& record = selection(editor, scene);
    const int key = key_under_pointer(view, record, row, engine.left.x);
    if (key < 0) return;
    band.dragging = true;
    band.drag = {editor.selected, row, key};
    // The drag starts and ends at the key's own time until the pointer moves it; drag_from is kept
    // for the message.
    band.drag_from = band.drag_to = key_time(record, row, static_cast<std::size_t>(key));
    band.drag_hash = std::hash<std::string>{}(editor.written);
}

}  // namespace

bool band_with_input(Editor& editor, DemoScene& scene, float t, bool& handled) {
    BandState& band = editor.band;
    const Engine& engine = scene.engine;
    handled = false;
    // The hover is cleared every frame and set again at the end only while the pointer is over a
    // key row.
    band.hover = -1;
    if (editor.selected < 0) {
        const bool was_dragging = band.dragging;
        band.dragging = band.seeking = false;
        // Releasing a held key without a selection puts the file's keys back in the scene and
        // reports a change.
        if (was_dragging) apply_direction_text(editor.written, scene);  // the selection went while a key was held
        return was_dragging;
    }
    const BandView view{engine.width, engine.height, t, band.across};
    KeyTrackKind row = KeyTrackKind::position, pressed_row = KeyTrackKind::position;
    const BandPart part = band_part(view, engine.mouse_y, row);
    // The press is tested at the button's position and the hover at the pointer's current one.
    // Both come from the same band layout.
    const BandPart pressed = band_part(view, engine.left.y, pressed_row);
    bool changed = false;
    // handled tells the caller the press was used by the band.
    if (engine.left.pressed && pressed != BandPart::outside) {
        handled = true;
        press_in_band(editor, scene, view, pressed, pressed_row);
    }
    if (band.seeking) {
        const float to = std::max(0.0f, snapped(beat_at(view, engine.mouse_x), engine.alt_down));
        // A release ends the seek. While held, seek_to follows the pointer only once its beat
        // differs from t by more than 1e-3.
        if (!engine.left.down) band.seeking = false;
        else if (std::fabs(to - t) > 1e-3f) band.seek_to = to;
    }
    if (band.dragging) changed = follow_drag(editor, scene, view);
    if (part != BandPart::outside && engine.wheel != 0) {
        handled = true;
        // The wheel over the band is always taken; only with Control does it change how many beats
        // the band spans.
        if (engine.key_down[platform::key::control]) band.across = zoomed(band.across, engine.wheel);
    }
    if (band.dragging) return changed;  // the keys wait for the mark to be let go

    band.hover_track = row;
    if (engine.key_pressed['I'] && !engine.key_with_control['I'] && part != BandPart::ruler)
        changed = insert_keys(editor, scene, t, part == BandPart::keys, row) || changed;
    if (engine.key_pressed[platform::key::delete_key] && part == BandPart::keys)
        changed = remove_key_under(editor, scene, view, engine.mouse_x, row) || changed;
    if (engine.key_pressed[platform::key::right_bracket]) changed = step_pose(editor, scene, t, 1) || changed;
    if (engine.key_pressed[platform::key::left_bracket]) changed = step_pose(editor, scene, t, -1) || changed;
    if (editor.selected < 0) return changed;  // a save elsewhere took the selection's entry away
    const Animation& record = selection(editor, scene);
    // Copy needs a key under the pointer; otherwise the earlier copy stays.
    if (engine.key_with_control['C'] && part == BandPart::keys) {
        const int key = key_under_pointer(view, record, row, engine.mouse_x);
        if (key >= 0) {
            band.copied = true;
            band.copied_track = row;
            key_values(record, row, static_cast<std::size_t>(key), band.copied_values);
            log_line("ORVANE: copied the " + std::string(list_name(row)) + " key at beat " +
                     beat_text(key_time(record, row, static_cast<std::size_t>(key))) + " of " +
                     who(scene, editor.selected) + ".");
        }
    }
    if (engine.key_with_control['V'] && band.copied) changed = paste_key(editor, scene, t) || changed;
    // The key under the pointer once the keys are as this frame left them.
    if (part == BandPart::keys) band.hover = key_under_pointer(view, selection(editor, scene), row, engine.mouse_x);
    return changed;
}

namespace {

// RGBA colours, with alpha less than 1 so the picture shows through.
constexpr float kBandFill[4] = {0.02f, 0.02f, 0.05f, 0.68f};
constexpr float kRulerFill[4] = {0.10f, 0.10f, 0.16f, 0.75f};
constexpr float kTick[4] = {0.85f, 0.85f, 0.90f, 0.55f};
constexpr float kBarTick[4] = {1.0f, 1.0f, 1.0f, 0.95f};
constexpr float kLoopFill[4] = {0.30f, 0.60f, 1.0f, 0.75f};
constexpr float kRowLine[4] = {1.0f, 1.0f, 1.0f, 0.25f};
constexpr float kBeatLine[4] = {1.0f, 0.35f, 0.25f, 0.9f};
constexpr float kHovered[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kListColours[4][4] = {
    {0.35f, 0.85f, 0.45f, 0.95f}, {0.95f, 0.75f, 0.30f, 0.95f}, {0.45f, 0.70f, 1.0f, 0.95f}, {0.90f, 0.45f, 0.85f, 0.95f}};

void add_box(Hud& hud, int x, int y, int width, int height, const float (&color)[4]) {
    HudBox box{x, y, width, height, {color[0], color[1], color[2], color[3]}};
    hud.boxes.push_back(box);
}

// A tick every beat and a stronger one every four, where they lie apart enough to read.
void lay_out_ruler(const BandView& view, const std::vector<Section>& sections, float loop_from, float loop_to,
                   Hud& hud) {
    int first = 0, last = 0;
    ruler_rows(view, first, last);
    // first and last are both inside the ruler, hence the + 1.
    const int height = last - first + 1;
    add_box(hud, 0, first, view.width, height, kRulerFill);
    if (loop_to > loop_from) {
        // The loop span is cut to the window's columns and drawn as a 2-pixel strip along the
        // ruler's bottom.
        const int from = std::max(0, column_of(view, loop_from)), to = std::min(view.width, column_of(view, loop_to));
        if (to > from) add_box(hud, from, last - 1, to - from, 2, kLoopFill);
    }
    // At 1280 pixels over 64 beats a beat is 20 pixels, so every beat gets a tick. Over 800 beats
    // it is 1.6 pixels, and only bar ticks are drawn.
    const float pixels_a_beat = static_cast<float>(view.width) / view.across;
    // Only whole beats that are both on screen and within 0 to kLastBeat get a tick.
    const int beat_from = std::max(0, static_cast<int>(std::ceil(beat_at(view, 0))));
    const int beat_to = std::min(static_cast<int>(kLastBeat), static_cast<int>(beat_at(view, view.width)));
    for (int beat = beat_from; beat <= beat_to; ++beat) {
        const bool bar = beat % 4 == 0;
        if (!bar && pixels_a_beat < 3.0f) continue;
        // Bar ticks are a third of the ruler's height (at least 2 pixels) and beat ticks a sixth
        // (at least 1). Both rise from the ruler's bottom row.
        const int tick = bar ? std::max(2, height / 3) : std::max(1, height / 6);
        add_box(hud, column_of(view, static_cast<float>(beat)), last + 1 - tick, 1, tick, bar ? kBarTick : kTick);
    }
    for (const Section& section : sections) {
        const int x = column_of(view, section.first_beat);
        // An off-screen section gets neither line nor name. Once the labels run out, the remaining
        // sections lose their lines too.
        if (x < 0 || x >= view.width || hud.labels.size() >= static_cast<std::size_t>(kHudLabels)) continue;
        add_box(hud, x, first, 1, height, kBarTick);
        hud.labels.push_back({x + 2, first + 1, section.name});
    }
}

// Each key a mark at its beat; the two keys of a cut (one beat) the two halves of one mark.
void lay_out_keys(const BandView& view, const Animation& record, const BandState& band, Hud& hud) {
    for (const KeyTrackKind list : kLists) {
        int first = 0, last = 0;
        track_rows(view, list, first, last);
        add_box(hud, 0, first, view.width, 1, kRowLine);
        // The list's name at the left, as long as the labels last (the sections' come first).
        if (hud.labels.size() < static_cast<std::size_t>(kHudLabels) && last - first >= 9)
            hud.labels.push_back({2, first + (last - first - 7) / 2, list_name(list)});
        const std::size_t count = key_count(record, list);
        const auto& colour = kListColours[static_cast<int>(list)];
        for (std::size_t i = 0; i < count; ++i) {
            const float time = key_time(record, list, i);
            const int x = column_of(view, time);
            // Marks reach past their column, so keys up to kKeyReach pixels off either edge are
            // still drawn, partly visible.
            if (x < -kKeyReach || x > view.width + kKeyReach) continue;
            const bool hovered = band.hover == static_cast<int>(i) && band.hover_track == list;
            const auto& fill = hovered ? kHovered : colour;
            // Exact time equality marks a cut; two keys written at the same beat share one mark.
            const bool cut_before = i > 0 && key_time(record, list, i - 1) == time;
            const bool cut_after = i + 1 < count && key_time(record, list, i + 1) == time;
            const int y = first + 3, height = last - first - 4;
            // The first key of a cut takes columns x − 2 to x − 1 and the second x + 1 to x + 2,
            // leaving column x empty between them. A lone key fills x − 2 to x + 2.
            if (cut_before)
                add_box(hud, x + 1, y, 2, height, fill);
            else if (cut_after)
                add_box(hud, x - 2, y, 2, height, fill);
            else
                add_box(hud, x - 2, y, 5, height, fill);
        }
    }
}

}  // namespace

void lay_out_band(const Editor& editor, const DemoScene& scene, float t, const std::vector<Section>& sections,
                  float loop_from, float loop_to, Hud& hud) {
    // The HUD is cleared on every call, so with the editor off or nothing selected no stale band
    // remains and no space is reserved.
    hud.boxes.clear();
    hud.labels.clear();
    hud.reserved_bottom = 0;
    if (!editor.on || editor.selected < 0) return;
    const Engine& engine = scene.engine;
    const BandView view{engine.width, engine.height, t, editor.band.across};
    const int top = band_top(engine.height);
    // The band's height is reserved at the bottom so other HUD content stays above it.
    hud.reserved_bottom = engine.height - top;
    add_box(hud, 0, top, engine.width, engine.height - top, kBandFill);
    lay_out_ruler(view, sections, loop_from, loop_to, hud);
    lay_out_keys(view, selection(editor, scene), editor.band, hud);
    // The beat line is added last, so it lies over the ruler and the keys.
    add_box(hud, column_of(view, t), top, 1, engine.height - top, kBeatLine);
}

std::vector<std::string> band_lines(const Editor& editor, const DemoScene& scene) {
    const BandState& band = editor.band;
    if (!editor.on || editor.selected < 0 || band.hover < 0) return {};
    const Animation& record = selection(editor, scene);
    const auto key = static_cast<std::size_t>(band.hover);
    // The hover index can exceed the list after the keys change, so such a hover shows nothing.
    if (key >= key_count(record, band.hover_track)) return {};
    float v[3] = {};
    key_values(record, band.hover_track, key, v);
    char values[96];
    switch (band.hover_track) {
        case KeyTrackKind::position:
            std::snprintf(values, sizeof values, "%.2f %.2f %.2f", static_cast<double>(v[0]), static_cast<double>(v[1]),
                          static_cast<double>(v[2]));
            break;
        case KeyTrackKind::pose: std::snprintf(values, sizeof values, "pose %d", static_cast<int>(v[0])); break;
        default: std::snprintf(values, sizeof values, "%.2f", static_cast<double>(v[0])); break;
    }
    // For example: "key: position at beat 2.5: 0.10 0.20 0.00".
    return {"key: " + std::string(list_name(band.hover_track)) + " at beat " +
            beat_text(key_time(record, band.hover_track, key)) + ": " + values};
}
