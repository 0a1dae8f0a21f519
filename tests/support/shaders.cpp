/*
 * Places test shaders, writing scratch ones under ./shaders and taking fixed ones from test data.
 */
#include "support/shaders.h"

#include <filesystem>

#include "support/files.h"

std::string scratch_shader(const std::string& name, const std::string& text) {
    std::filesystem::create_directories("shaders");
    return write_file("shaders/" + name + ".glsl", text);
}

std::string data_shader(const std::string& name) { return test_data("shaders/" + name + ".glsl"); }
