// Shader files for GL tests: written into the test's scratch folder, or
// the fixed ones under tests/data/shaders.
#pragma once

#include <string>

// Writes text to "shaders/<name>.glsl" in the working directory; returns the path.
std::string scratch_shader(const std::string& name, const std::string& text);
// Path of tests/data/shaders/<name>.glsl.
std::string data_shader(const std::string& name);
