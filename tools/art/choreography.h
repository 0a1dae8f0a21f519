// The direction file: cameras, shake and grading, the particle emitters
// and every layer's keys over the soundtrack's sections.
#pragma once

#include <string>

// Writes the direction file to path, timed by the sections file (name and
// first beat per line; '#' starts a comment). A missing or short sections
// file falls back to the default section plan, with a message. A file
// changed by hand since it was last written (stamp_path remembers that) is
// kept unless force is true.
bool write_direction(const std::string& path, const std::string& sections_file, const std::string& stamp_path,
                     bool force);
