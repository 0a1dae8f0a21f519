// What the start-up leaves for the demo: the picture size and the display
// mode, chosen in the settings dialog or on the command line.
#pragma once

#include <string>
#include <string_view>

struct Settings {
    int width = 0;
    int height = 0;
    bool start_requested = false;       // Start was pressed
    bool fullscreen_requested = false;  // the fullscreen box was ticked at Start
};

// Reads "%dx%d" as the dialog does: as much as parses. "1600" sets only the
// width, "1600x900 please" sets both, text that does not begin with a number
// sets neither. Returns how many of the two numbers were read. A number too
// large for an int reads as INT_MAX (INT_MIN when negative), so the size
// check refuses it instead of a wrapped value.
int scan_resolution(std::string_view text, int& width, int& height);

// True when text is exactly two positive decimal numbers joined by 'x';
// numbers too large for an int read as INT_MAX, as in scan_resolution.
bool parse_resolution_strictly(std::string_view text, int& width, int& height);

// "Too large: at most 16384x16384.": the note for a size beyond limit, in the
// dialog and on the command line alike.
std::string size_limit_note(int limit);

// Why the dialog refuses width x height: "Give a size such as 1280x720."
// when a side is not positive, size_limit_note(limit) when one exceeds
// limit; empty when the size can be used.
std::string size_refusal(int width, int height, int limit);
