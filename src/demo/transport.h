// Moving through the demo's time in the real-time mode: pause, bar steps,
// section jumps, a loop over one section. The music is the clock, so every
// move is a seek of the music and the picture follows it on the next frame;
// nothing that was drawn is replayed (the shake and the particles go on).
// The sections come from "assets/sections", one "name first_beat" a line.
#pragma once

#include <string>
#include <vector>

class MusicPlayer;

struct Section {
    std::string name;
    float first_beat = 0.0f;
};

struct Transport {
    std::vector<Section> sections;  // rising first beats
    bool paused = false;
    bool looping = false;
    float loop_from = 0.0f, loop_to = 0.0f;  // beats [from, to)
    bool redraw = true;  // the beat moved while paused: draw it once
    long jumps = 0;      // seeks and loop wraps so far: a recording cuts at each
};

// The sections of "name first_beat" lines ('#' starts a comment). Each bad
// line (no name, no number, a beat outside [0, 308], not after the line
// before) is one error naming the file and line; the good lines are used.
// A missing file gives no sections and no message.
std::vector<Section> parse_sections(const std::string& text, const std::string& file);
// The same from the file at path (through asset_path).
std::vector<Section> read_sections(const std::string& path);
// The index of the section playing at beat; -1 before the first one.
int section_at(const std::vector<Section>& sections, float beat);

// Reads "assets/sections", seeks the music to from_beat (clamped to the
// demo), or to loop_from when a loop [loop_from, loop_to) is given and
// from_beat is outside it, and plays. The loop is clamped to the demo; one
// that is empty then is no loop.
Transport start_transport(MusicPlayer& music, double from_beat, double loop_from, double loop_to);
// The beat of the frame about to be drawn: the music clock, sent back to
// the loop's start once it reaches the loop's end.
float transport_beat(Transport& transport, MusicPlayer& music);
// Moves the music for the keys pressed during the last present (indexed by
// virtual-key code): Space, Left, Right, Page Up, Page Down, Home, L, 1 to 9.
// Every seek clamps to [0, 308]; a seek out of the loop ends the loop.
// Returns what a key could not do (a section key past the last section) for
// the user, or empty.
std::string apply_time_keys(Transport& transport, const bool (&key_pressed)[256], MusicPlayer& music);
// Moves the music to beat, clamped to [0, 308]; a seek out of the loop ends the loop.
void seek_transport(Transport& transport, MusicPlayer& music, float beat);
// True when the frame at this beat must be composed: always while playing;
// while paused only once after a move (the picture otherwise holds).
bool frame_needs_drawing(Transport& transport);
