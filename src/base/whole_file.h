// A whole small file as text, read byte for byte.
#pragma once

#include <string>

// The file that UTF-8 path names, into text; false when it cannot be opened.
bool read_whole_file(const std::string& path, std::string& text);
