// velmora_layer: makes a picture a layer of the demo.
//   velmora_layer PICTURE [NAME]
// PICTURE lies in an asset folder ("assets/gfx/uusi/pallo.png"); PATH is
// its asset path without the extension, NAME its file name without it
// unless given. Writes PATH.luu (a mesh over the picture's opaque shape,
// one joint at its bottom centre), PATH.ele (one rest pose),
// assets/shaders/NAME.glsl when there is none (the picture as it is) and,
// last, a new entry "NAME PATH" in assets/direction, keyed at beat 0 where
// camera 0 looks at beat 0, in front of every layer, a third of the view
// tall. A demo playing from that folder shows it at once. Anything it
// cannot do is refused with one line and nothing is written.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/utf8_path.h"
#include "base/whole_file.h"
#include "demo/direction_reader.h"
#include "demo/direction_writer.h"
#include "opaque_mesh.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

int refuse(const std::string& why) {
    std::fprintf(stderr, "velmora_layer: %s; nothing was written.\n", why.c_str());
    return 1;
}

// The folder that holds the "assets" folder the picture lies in; empty when none.
fs::path asset_root_of(const fs::path& picture) {
    for (fs::path folder = picture.parent_path(); !folder.empty() && folder != folder.root_path();
         folder = folder.parent_path()) {
        if (folder.filename() == "assets") return folder.parent_path();
    }
    return {};
}

bool usable_word(const std::string& word) {
    if (word.empty() || word == "." || word == "..") return false;
    for (const unsigned char c : word)
        if (c <= ' ' || c == '/' || c == '\\' || c == 0x7F) return false;
    return true;
}

// Where the new layer goes: camera 0's point at beat 0, nearer than every
// layer's nearest key, scaled so its opaque shape is a third of the view tall.
NewEntry placed_entry(std::vector<Animation>& records, const std::vector<DirectionEntry>& entries,
                      const OpaqueMesh& mesh) {
    NewEntry entry;
    Animation camera = records.empty() ? Animation() : records[0];
    camera.setup_camera(1.0f);  // a camera without scale keys shows one unit
    const Vector<3, float> point = camera.position_at(0.0f);
    const float view_height = camera.scale.value_at(0.0f);
    float nearest = point.z;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name.empty() || is_placeholder(entries[i])) continue;
        nearest = std::min(nearest, 0.0f);  // a layer without keys stands at 0
        for (const PositionKey& key : records[i].position_keys) nearest = std::min(nearest, key.z);
    }
    entry.position[0] = point.x;
    entry.position[1] = point.y;
    entry.position[2] = nearest - 0.1f * view_height;
    entry.scale = view_height / 3.0f / mesh.height;
    return entry;
}

// Writes each file, or none: what was written is removed at the first failure.
bool write_all(const std::vector<std::pair<fs::path, std::string>>& files, std::string& error) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (replace_file(utf8_string(files[i].first), files[i].second, error)) continue;
        std::error_code ignored;
        for (std::size_t j = 0; j < i; ++j) fs::remove(files[j].first, ignored);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = platform::command_line_arguments(argc, argv);
    if (arguments.size() < 2 || arguments.size() > 3) {
        std::fprintf(stderr, "usage: velmora_layer PICTURE [NAME]\n");
        return 2;
    }
    std::error_code error;
    const fs::path picture = fs::absolute(utf8_path(arguments[1]), error).lexically_normal();
    const fs::path root = asset_root_of(picture);
    if (root.empty()) return refuse("'" + arguments[1] + "' does not lie in an 'assets' folder");
    std::string asset = utf8_string(picture.lexically_relative(root));
    for (char& c : asset) c = c == '\\' ? '/' : c;
    const std::string path = asset.substr(0, asset.size() - utf8_string(picture.extension()).size());
    const std::string name = arguments.size() == 3 ? arguments[2] : utf8_string(picture.stem());
    if (!usable_word(name)) return refuse("'" + name + "' cannot name a layer (no spaces, slashes or control letters)");
    if (!usable_word(path.substr(path.rfind('/') + 1)) || path.find(' ') != std::string::npos)
        return refuse("the path '" + path + "' cannot be written in the direction file (it has a space)");

    DecodedPicture decoded;
    if (!decode_picture_now(utf8_string(picture), decoded))
        return refuse("cannot read the picture '" + arguments[1] + "'" + (decoded.why.empty() ? "" : ": " + decoded.why));
    const OpaqueMesh mesh = opaque_mesh(decoded);
    if (mesh.triangles.empty()) return refuse("the picture '" + arguments[1] + "' has no opaque pixel");

    const fs::path direction = root / "assets" / "direction";
    std::vector<Animation> records;
    std::vector<DirectionEntry> entries;
    std::string text, why;
    if (!read_whole_file(utf8_string(direction), text, why))
        return refuse("cannot read '" + utf8_string(direction) + "': " + why);
    if (read_direction_file(utf8_string(direction), records, entries) != ReadStatus::complete)
        return refuse("cannot read '" + utf8_string(direction) + "' whole");
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return refuse("the name '" + name + "' is in use by entry " + std::to_string(i));
    const fs::path mesh_file = utf8_path(utf8_string(root / path) + ".luu"), pose_file = utf8_path(utf8_string(root / path) + ".ele");
    for (const fs::path& file : {mesh_file, pose_file})
        if (fs::exists(file, error)) return refuse("'" + utf8_string(file) + "' exists; a mesh or pose is never overwritten");

    NewEntry entry = placed_entry(records, entries, mesh);
    entry.name = name;
    entry.path = path;
    const KeyEditResult appended = append_entry(text, entry);
    if (!appended.error.empty()) return refuse("cannot add to '" + utf8_string(direction) + "': " + appended.error);

    std::vector<std::pair<fs::path, std::string>> files = {{mesh_file, mesh_file_text(mesh, asset)},
                                                           {pose_file, rest_pose_file_text()}};
    const fs::path shader = root / "assets" / "shaders" / utf8_path(name + ".glsl");
    const bool new_shader = !fs::exists(shader, error);
    if (new_shader)
        files.push_back({shader, "// " + name + ": its picture as it is. \"time\" is the beat, for an effect to start from.\n\n"
                                 "#ifdef vertex\n#include \"layer_vertex.glsl\"\n#endif\n\n#ifdef fragment\n"
                                 "#include \"layer_fragment.glsl\"\n\nvoid main() {\n    vec4 color = layer_color();\n"
                                 "    if (time < -1.0) discard;  // never: beats start at 0\n    out_color = color;\n}\n#endif\n"});
    // The direction file last: a demo that reads it finds everything else in place.
    files.push_back({direction, appended.text});
    if (!write_all(files, why)) return refuse(why);
    std::printf("velmora_layer: '%s' is entry %zu of '%s': %s.luu (%zu triangles), %s.ele%s.\n", name.c_str(),
                entries.size(), utf8_string(direction).c_str(), path.c_str(), mesh.triangles.size() / 3, path.c_str(),
                new_shader ? (", assets/shaders/" + name + ".glsl").c_str() : "");
    return 0;
}
