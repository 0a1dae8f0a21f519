// A whole small file as text, read byte for byte.
#include "base/whole_file.h"

#include <fstream>
#include <sstream>

#include "base/utf8_path.h"

bool read_whole_file(const std::string& path, std::string& text) {
    std::ifstream in(utf8_path(path), std::ios::binary);
    if (!in) return false;
    std::ostringstream whole;
    whole << in.rdbuf();
    text = std::move(whole).str();
    return true;
}
