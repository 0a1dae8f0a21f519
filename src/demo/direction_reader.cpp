// The direction file reader: entry count, then per entry name, path and the
// position, pose, rotation and scale key lists.
#include "demo/direction_reader.h"

#include "assets/asset_path.h"

namespace {

using std::to_string;

// "<field> of <list> key <k> in entry <i> ('<name>')", built only on failure.
struct KeyField {
    // Refers to the caller's entry index and name, read only when a message is built, so the
    // KeyField must outlive each lambda it returns.
    const std::size_t& entry;
    const std::string& name;
    const char* list;

    // The lambda holds key by reference, so it must run before the loop's k moves on, as
    // read_float does at once. For example, k 2 in the pose list gives "the blend of pose key 2 in
    // entry ...".
    auto operator()(const char* field, const std::int32_t& key) const {
        return [this, field, &key] {
            return std::string(field) + " of " + list + " key " + to_string(key) + " in " + where();
        };
    }
    auto count() const {
        return [this](std::size_t limit) {
            return "a " + std::string(list) + " key count from 0 to " + to_string(limit) + " in " + where();
        };
    }
    std::string where() const { return "entry " + to_string(entry) + " ('" + printable_token(name) + "')"; }
};

void read_position_keys(TextReader& reader, Animation& animation, const KeyField& field) {
    std::int32_t count = 0;
    // The 4 is the fewest tokens a key takes, as 6 is for an entry below. A failure partway
    // through the list keeps the keys already added.
    if (!reader.read_count(count, 4, field.count())) return;
    for (std::int32_t k = 0; k < count; ++k) {
        float x = 0, y = 0, z = 0, time = 0;
        if (!reader.read_float(x, field("x", k)) || !reader.read_float(y, field("y", k)) ||
            !reader.read_float(z, field("z", k)) || !reader.read_float(time, field("the time", k)))
            return;
        animation.add_position_key(x, y, z, time);
    }
}

void read_pose_keys(TextReader& reader, Animation& animation, const KeyField& field) {
    std::int32_t count = 0;
    if (!reader.read_count(count, 4, field.count())) return;
    for (std::int32_t k = 0; k < count; ++k) {
        std::int32_t pose = 0, second_index = 0;
        float blend = 0, time = 0;
        if (!reader.read_int(pose, field("the pose", k)) ||
            !reader.read_int(second_index, field("the second index", k)) ||
            !reader.read_float(blend, field("the blend", k)) || !reader.read_float(time, field("the time", k)))
            return;
        animation.add_pose_key(pose, second_index, blend, time);
    }
}

void read_scalar_keys(TextReader& reader, ScalarTrack& track, const char* value_name, const KeyField& field) {
    std::int32_t count = 0;
    if (!reader.read_count(count, 2, field.count())) return;
    for (std::int32_t k = 0; k < count; ++k) {
        float value = 0, time = 0;
        if (!reader.read_float(value, field(value_name, k)) || !reader.read_float(time, field("the time", k))) return;
        track.add_key(value, time);
    }
}

// Both lists are sized from the count before any entry is read. A failure therefore leaves the
// remaining entries as defaults with empty names, which loading skips.
void read_entries(TextReader& reader, std::vector<Animation>& animations, std::vector<DirectionEntry>& entries) {
    std::int32_t count = 0;
    // An entry is at least a name, a path and four key counts.
    if (!reader.read_count(count, 6, [](std::size_t limit) { return "an entry count from 0 to " + to_string(limit); }))
        return;
    animations.resize(count);
    entries.resize(count);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string name, path;
        const auto describe_path = [&] {
            return "the path of entry " + to_string(i) + " ('" + printable_token(name) + "')";
        };
        if (!reader.read_word(name, [&] { return "the name of entry " + to_string(i); }) ||
            !reader.read_word(path, describe_path))
            return;
        // Stored before the keys, so an entry whose keys fail keeps its name and path.
        entries[i] = {name, path};
        Animation& animation = animations[i];
        // Failure is checked only after all four lists.
        read_position_keys(reader, animation, KeyField{i, name, "position"});
        read_pose_keys(reader, animation, KeyField{i, name, "pose"});
        read_scalar_keys(reader, animation.rotation, "the angle", KeyField{i, name, "rotation"});
        read_scalar_keys(reader, animation.scale, "the scale", KeyField{i, name, "scale"});
        if (reader.failed()) return;
    }
}

}  // namespace

// Only name "a" together with path "q" is the placeholder; either one alone is an ordinary entry.
bool is_placeholder(const DirectionEntry& entry) { return entry.name == "a" && entry.path == "q"; }

ReadStatus read_direction_file(const std::string& file, std::vector<Animation>& animations,
                               std::vector<DirectionEntry>& entries) {
    // Both lists are emptied first, so a missing file leaves them empty and reports missing.
    animations.clear();
    entries.clear();
    TextReader reader(kDirectionLogSite, "Direction file", file);
    // The file is opened at its asset path, while messages keep the name as given.
    if (!reader.open(asset_path(file))) {
        reader.report_missing("there are no entries.");
        return ReadStatus::missing;
    }
    read_entries(reader, animations, entries);
    return reader.status();
}

// Parses text already in memory the same way. Here file only names the text in messages, and there
// is no missing case.
ReadStatus read_direction_text(const std::string& text, const std::string& file, std::vector<Animation>& animations,
                               std::vector<DirectionEntry>& entries) {
    animations.clear();
    entries.clear();
    TextReader reader(kDirectionLogSite, "Direction file", file);
    reader.open_text(text);
    read_entries(reader, animations, entries);
    return reader.status();
}
