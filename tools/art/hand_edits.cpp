// Generated files that keep their hand edits.
#include "hand_edits.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

namespace {

// FNV-1a: enough to tell one version of a text file from another.
std::string hash_text(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    // The buffer holds 16 hex digits plus the terminator, and the zero padding keeps every hash
    // exactly 16 characters long, so stamps compare as plain strings.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

std::optional<std::string> read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    // The file is read in binary and whole, so the comparison with the new text is byte for byte
    // and line endings are not translated.
    text << in.rdbuf();
    return text.str();
}

bool write_whole(const std::string& path, const std::string& text) {
    // The text goes to a sibling ".new" file first; if the flush fails, that file is removed and
    // path keeps its old contents.
    const std::string fresh = path + ".new";
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(fresh, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(fresh, path, error);
    if (error) std::filesystem::remove(fresh, error);
    return !error;
}

}  // namespace

GeneratedWrite write_unless_edited(const std::string& path, const std::string& text, const std::string& stamp_path,
                                   bool force) {
    const std::optional<std::string> on_disk = read_whole(path);
    const std::optional<std::string> stamp = read_whole(stamp_path);
    // The stamp stores the hash followed by a newline, and both checks below compare against that
    // same form.
    const std::string written_hash = hash_text(text) + "\n";
    // A missing file reads as nullopt, which never equals text, so a first run falls through to
    // the write.
    if (on_disk == text) {
        // Without its stamp the next run would take the file for a hand edit.
        if (stamp != written_hash && !write_whole(stamp_path, written_hash)) {
            std::fprintf(stderr, "art: could not write '%s'\n", stamp_path.c_str());
            return GeneratedWrite::failed;
        }
        return GeneratedWrite::unchanged;
    }
    // A file there without a stamp of it is someone's own.
    if (on_disk && !force && stamp != hash_text(*on_disk) + "\n") {
        std::fprintf(stderr,
                     "art: '%s' was changed by hand since velmora_art last wrote it; kept as it is "
                     "(--force overwrites it)\n",
                     path.c_str());
        return GeneratedWrite::kept_hand_edits;
    }
    // The file is written before its stamp, and the loop stops at the first write that fails.
    for (const auto& [file, contents] : {std::pair{&path, &text}, std::pair{&stamp_path, &written_hash}})
        if (!write_whole(*file, *contents)) {
            std::fprintf(stderr, "art: could not write '%s'\n", file->c_str());
            return GeneratedWrite::failed;
        }
    return GeneratedWrite::written;
}
