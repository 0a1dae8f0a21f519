// Reading the choreography ("direction") file: a count of entries, then per
// entry a layer name, an asset path prefix and four key lists, into one
// Animation record per entry. Reading stops at the first token that does
// not read; what was read before it is kept and the failure is reported
// once, naming the file, the line, the entry and the field expected.
#pragma once

#include <string>
#include <vector>

#include "assets/text_reader.h"
#include "demo/animation.h"

// Where the reader's reports come from: "ORVANE (direction) ERROR: ...".
inline constexpr LogSite kDirectionLogSite{"direction", 0};

// Name and asset path prefix of one entry; an empty name means the entry
// was not read and gets no layer.
struct DirectionEntry {
    std::string name;
    std::string path;
};

// True for an entry without a layer: named "a" with the path "q".
bool is_placeholder(const DirectionEntry& entry);
inline bool operator==(const DirectionEntry& a, const DirectionEntry& b) { return a.name == b.name && a.path == b.path; }

// Replaces animations and entries with exactly the file's entry count of
// records each, keys added in file order. complete: all read. partial:
// stopped at a token that did not read or a refused count (reported); the
// entry being read keeps its name, path and whole keys read so far, later
// entries keep default records and empty names. missing: the file could not
// be opened (reported); both lists empty. An entry whose name or path was
// not read has an empty name.
ReadStatus read_direction_file(const std::string& file, std::vector<Animation>& animations,
                               std::vector<DirectionEntry>& entries);
// The same from text, the file's contents already read; file names it in reports.
ReadStatus read_direction_text(const std::string& text, const std::string& file, std::vector<Animation>& animations,
                               std::vector<DirectionEntry>& entries);
