// A whole small file as text, read byte for byte: all of it or nothing.
#pragma once

#include <string>

// The reason read_whole_file gives for a file that does not exist.
inline constexpr const char* kNoSuchFile = "no such file";

// The file that UTF-8 path names, whole, into text. False, with text empty
// and why the reason for the caller's message about the file (kNoSuchFile,
// "it is a folder", or the system's reason for a failed open or read).
bool read_whole_file(const std::string& path, std::string& text, std::string& why);
