// Writing one key into the choreography ("direction") file's text: the
// count of its track goes up by one, or an existing key at the same beat is
// replaced, and every other byte of the file stays as it was. New numbers
// take the decimals of the track's own keys, and a new key sits on its own
// line when the track's keys do. Writing the file goes through a new file
// beside it and a rename, so a failed write leaves the old file whole.
#pragma once

#include <string>

enum class KeyTrackKind { position, rotation, scale };

struct KeyEdit {
    int entry = 0;  // record index, 0 first
    KeyTrackKind track = KeyTrackKind::position;
    float values[3] = {};  // x y z, or the angle or the scale in values[0]
    float beat = 0;
};

struct KeyEditResult {
    std::string text;   // the whole file with the key written
    std::string error;  // why nothing was written; empty on success
    bool replaced = false;  // a key at the same beat was replaced
};

// The file text with edit's key written. A key whose beat, written with the
// track's decimals, reads the same as an existing key's replaces the first
// such key in file order (the one the track shows at that beat); otherwise
// the key goes after the last key of an earlier beat (or first). Text the reader would stop in before the entry
// ends gives an error naming the entry.
KeyEditResult write_key(const std::string& text, const KeyEdit& edit);

// A new layer's entry: NAME PATH, one position key and one scale key at beat 0.
struct NewEntry {
    std::string name, path;
    float position[3] = {};
    float scale = 1;
};

// The file text with entry added after the last entry: the entry count goes
// up by one and the entry's lines follow the last entry's last key (values
// with five decimals, beats with four); every other byte stays. Text the reader would stop in
// before the entries end gives an error naming the entry.
KeyEditResult append_entry(const std::string& text, const NewEntry& entry);

// Replaces the file at path with text: a new file beside it, closed, then a
// rename. False with error naming the file when the write, the close or the
// rename fails; the old file is then untouched and no new file is left.
bool replace_file(const std::string& path, const std::string& text, std::string& error);
