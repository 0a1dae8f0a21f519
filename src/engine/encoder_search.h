// Where the encoder program is found: in the working directory's "ffmpeg"
// folder as always, then beside the executable (a program unpacked with its
// own ffmpeg, started from anywhere), then on PATH.
#pragma once

#include <string>
#include <vector>

// The files tried before PATH, in order: "ffmpeg/ffmpeg" in the working
// directory, then "ffmpeg/ffmpeg" and "ffmpeg" in executable_folder (none
// when it is empty); each named "ffmpeg.exe" on Windows, with its separators.
std::vector<std::string> encoder_places(const std::string& executable_folder);
// The first of encoder_places() for this program that is a file; else
// "ffmpeg" (searched on PATH).
std::string encoder_program();
// "Looked at 'A', 'B' and 'C', then on PATH": every place the program's
// encoder is searched, for the line that says it could not be started.
std::string encoder_search_text();
