// A small scene on disk for layer and demo tests: "assets/" in the working
// directory with the test meshes, poses and shaders of tests/data/scene and
// pictures of known colours written here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using Rgba = std::array<std::uint8_t, 4>;

// Writes a PNG whose rows are listed top row first.
void write_png(const std::string& path, int width, int height, const std::vector<Rgba>& pixels);

// Writes the scene's assets into ./assets and the named direction file of
// tests/data/scene as ./assets/direction.
void write_test_scene(const std::string& direction_name);
