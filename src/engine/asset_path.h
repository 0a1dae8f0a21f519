// Where the asset tree is read from: "./assets" when the working directory
// has one, else the "assets" beside the executable, else the one in the
// source tree the program was built from. One tree is used whole, never
// mixed file by file. Names stay as written ("assets/shaders/final.glsl");
// only the file that is opened moves.
#pragma once

#include <string>
#include <string_view>

// The path to open for path. Paths under "assets/" are placed in the chosen
// tree; any other path is returned as it is.
std::string asset_path(std::string_view path);
