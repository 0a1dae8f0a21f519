// Writing keys into the choreography ("direction") file's text: a key is
// added (its track's count goes up by one, or an existing key at the same
// beat is replaced), moved to another beat or removed, and every other byte
// of the file stays as it was. New numbers take the decimals of the track's
// own keys (a beat more where it needs them), and a new key sits on its own
// line when the track's keys do. Writing the file goes through a new file
// beside it and a rename, so a failed write leaves the old file whole.
#pragma once

#include <string>

// The key lists of an entry, in file order.
enum class KeyTrackKind { position, pose, rotation, scale };

struct KeyEdit {
    int entry = 0;  // record index, 0 first
    KeyTrackKind track = KeyTrackKind::position;
    // x y z; pose, second index and blend (the first two written as whole
    // numbers); or the angle or the scale in values[0].
    float values[3] = {};
    float beat = 0;
};

// One key of an entry's list by its place in time order, as the scene's
// track holds it: keys of equal beats in file order.
struct KeyPlace {
    int entry = 0;
    KeyTrackKind track = KeyTrackKind::position;
    int index = 0;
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
// The file text with the key at place given beat (in its time's own
// decimals), its line moved after the last key of a beat not later, so the
// file stays in time order. An error names the entry when there is no such key.
KeyEditResult move_key(const std::string& text, const KeyPlace& place, float beat);
// The file text without the key at place, its track's count one lower. An
// error names the entry when there is no such key.
KeyEditResult remove_key(const std::string& text, const KeyPlace& place);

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
