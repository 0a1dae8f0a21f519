// Where a relative asset path is read from: the working directory first,
// then beside the executable, then the source tree the program was built
// from. Names stay as written ("assets/shaders/final.glsl"); only the file
// that is opened moves.
#pragma once

#include <string>
#include <string_view>

// The path to open for path; path itself when no candidate exists.
std::string asset_path(std::string_view path);
