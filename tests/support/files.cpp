/*
 * Writes and reads whole files in binary mode, and builds paths under the directory named by
 * VELMORA_TEST_DATA.
 */
#include "support/files.h"

#include <fstream>
#include <sstream>

std::string write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    return whole.str();
}

std::string test_data(const std::string& name) { return std::string(VELMORA_TEST_DATA) + "/" + name; }
