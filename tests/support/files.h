// Small file helpers for tests: scratch files and whole-file reads.
#pragma once

#include <string>

// Writes text to path (created or truncated); returns path.
std::string write_file(const std::string& path, const std::string& text);
// The whole file, or empty when it cannot be read.
std::string read_file(const std::string& path);
// Path of a file under tests/data.
std::string test_data(const std::string& name);
