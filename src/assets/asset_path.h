// Where the asset tree is read from: "./assets" when the working directory
// has one, else the "assets" beside the executable, else the installed one
// in "../share/velmora/assets" beside the executable's folder (the layout
// of "bin/velmora"), else, for a program run from its build tree, the one
// in the source tree named by the "velmora-source-tree.txt" the build wrote
// beside it (never installed nor packed, so a copy elsewhere never reads it). One tree is used whole, never
// mixed file by file. Names stay as written ("assets/shaders/final.glsl");
// only the file that is opened moves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The path to open for path. Paths under "assets/" are placed in the chosen
// tree; any other path is returned as it is. When no tree exists, the first
// such call logs one error naming every folder searched.
std::string asset_path(std::string_view path);

// "No asset folder: looked for 'A', 'B', 'C'." (absolute folders) when no
// asset tree exists now, the text of the error asset_path logs; else empty.
std::string missing_assets_note();

// The asset folders searched, in order, for a program at executable (an
// absolute path) built from source_tree (empty: not run from a build tree).
std::vector<std::string> asset_search_folders(const std::string& executable, const std::string& source_tree);

// The source tree named by folder's "velmora-source-tree.txt" (its first
// line); empty when folder has no such file.
std::string source_tree_noted_in(const std::string& folder);
