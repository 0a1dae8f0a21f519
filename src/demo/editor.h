// Choreographing in the picture: with edit mode on (--edit, or E), a left
// click selects the topmost layer under the cursor, or the camera shown
// there when no layer is (Ctrl+click always selects the camera); a drag
// writes a position key at the current beat so the selection follows the
// mouse (Shift: a rotation key), the wheel a scale key. Each
// finished edit writes the direction file at once, through a new file and a
// rename, and the scene takes its keys at once. Every edit starts from the
// text the editor last wrote, or from the file when it was saved elsewhere
// since. Ctrl+Z and Ctrl+Y (Ctrl+Shift+Z) step back and forward through
// this run's edits. With a selection, the timeline band (band_edit.h) shows
// and retimes its keys.
#pragma once

#include <string>
#include <vector>

#include "demo/band_edit.h"
#include "math/vector.h"

struct DemoScene;

struct Editor {
    bool on = false;
    std::string file;         // the direction file, as the demo reads it
    int selected = -1;        // record index of the selection; -1: none
    bool camera = false;      // the selection is a camera record
    bool dragging = false;
    int drag_x = 0, drag_y = 0;  // where the drag began, window pixels
    Vector<3, float> start_position{0, 0, 0};
    float start_rotation = 0;
    std::vector<std::string> undo, redo;  // whole file texts, newest last
    // The file as the last edit, undo or redo left it, or as read when saved
    // elsewhere: the text the scene's keys are those of. Empty until read.
    std::string written;
    BandState band;  // the timeline band's view and what it holds
};

// Edit mode as asked for; the file is found as the demo finds its assets.
Editor start_editor(bool on);
// Acts on the input of the present just made (E, clicks, drags, the wheel,
// Ctrl+Z/Y, the band's keys) at beat t; never in a render. True when the
// scene's keys changed (the caller draws a paused picture anew); a beat the
// band's ruler asks for is left in band.seek_to.
bool edit_with_input(Editor& editor, DemoScene& scene, float t);
// Starts an edit: afterwards written is the text it changes and the scene
// holds that text's keys (a file saved elsewhere since the last edit is read,
// the edits before it can no longer be undone and the selection follows its
// entry). False when the file cannot be read (said in a line and the
// window), and for an edit of the selection when there is none.
bool begin_edit(Editor& editor, DemoScene& scene, bool of_selection = true);
// Ends an edit that made text from written: writes the file, the scene takes
// its keys at once, Ctrl+Z goes back to written, and said is logged as the
// console's line. False, said in a line and the window, when the file cannot
// be written; then nothing changes.
bool finish_edit(Editor& editor, DemoScene& scene, std::string text, const std::string& said);
// Says why an edit was not saved, in a line and the window; nothing was written.
void refuse_edit(Editor& editor, DemoScene& scene, const std::string& why);
// "'name'" for a layer's record, else "camera N".
std::string record_name(const DemoScene& scene, int record);
// After a reload that moved or removed entries (moves: where each old
// record went, -1: gone): a layer's selection follows its entry, or is
// cleared when the entry is gone; a camera is a place in the file and stays.
void follow_entry_moves(Editor& editor, const std::vector<int>& moves);
// The overlay's lines: edit mode, the selection and its values at t.
std::vector<std::string> editor_lines(const Editor& editor, const DemoScene& scene, float t);
// The record the click at window pixel (x, y) selects at t: the topmost
// layer drawing there (each layer is drawn alone into a scratch image and
// the pixel compared), else the camera shown there (0 or 4). camera is set
// for a camera.
int pick_record(DemoScene& scene, float t, int x, int y, bool& camera);
