// The timeline band in edit mode: with a selection, the bottom quarter of
// the window shows a beat ruler and the selection's four key lists as marks
// at their beats. Dragging a mark retimes its key, a click or a drag on the
// ruler moves the paused beat, I adds a key with the list's value, Delete
// removes the key under the pointer, ] and [ step the pose, Ctrl+C / Ctrl+V
// copy a key's values, Ctrl+wheel zooms. Every edit goes through the
// editor's begin_edit and finish_edit: written at once, one step of undo.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "demo/direction_writer.h"
#include "demo/timeline_band.h"

struct Editor;
struct DemoScene;
struct Hud;
struct Section;

struct BandState {
    float across = kBandFirstAcross;  // beats across the window
    float seek_to = -1.0f;            // a beat the ruler asks the music to go to; -1: none
    bool seeking = false;             // a drag along the ruler
    bool dragging = false;            // a key mark follows the pointer
    KeyPlace drag;                    // that key, as the written text holds it
    float drag_from = 0.0f, drag_to = 0.0f;  // its beat, and the beat the pointer gives it
    std::size_t drag_hash = 0;        // of the written text the drag started from
    KeyTrackKind hover_track = KeyTrackKind::position;
    int hover = -1;  // the key under the pointer in hover_track, time order; -1: none
    bool copied = false;
    KeyTrackKind copied_track = KeyTrackKind::position;
    float copied_values[3] = {};
};

// Acts on the band's share of the last present's input at beat t (the
// band's centre). handled: the input was the band's (a click in it, the
// wheel over it), so the editor neither selects nor scales with it. True
// when the scene's keys changed (written, undone by a refusal, or a mark
// being dragged); a refused write is said in a line and the window.
bool band_with_input(Editor& editor, DemoScene& scene, float t, bool& handled);
// Lays the band out into the overlay's boxes and labels at beat t: the ruler
// with its ticks, the sections' names and the loop (loop_to > loop_from),
// and the selection's keys; the overlay's panel stays above it. Empties
// them outside edit mode or without a selection.
void lay_out_band(const Editor& editor, const DemoScene& scene, float t, const std::vector<Section>& sections,
                  float loop_from, float loop_to, Hud& hud);
// The overlay's line for the key under the pointer: its list, beat and values; none without one.
std::vector<std::string> band_lines(const Editor& editor, const DemoScene& scene);
