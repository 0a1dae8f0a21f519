// A small scene on disk for layer and demo tests: "assets/" in the working
// directory with the test meshes, poses and shaders of tests/data/scene and
// pictures of known colours written here.
#pragma once

#include <string>

#include "support/picture_files.h"

// Writes the scene's assets into ./assets and the named direction file of
// tests/data/scene as ./assets/direction.
void write_test_scene(const std::string& direction_name);
