// Writing one key into the direction file's text, leaving the rest as it is.
#include "demo/direction_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/utf8_path.h"

namespace {

struct Token {
    std::size_t begin = 0, end = 0;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<Token> tokens_of(const std::string& text) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_space(text[at])) ++at;
        if (at == text.size()) break;
        Token token{at, at};
        while (at < text.size() && !is_space(text[at])) ++at;
        token.end = at;
        tokens.push_back(token);
    }
    return tokens;
}

bool read_count(const std::string& text, const Token& token, long& count) {
    const auto [end, error] = std::from_chars(text.data() + token.begin, text.data() + token.end, count);
    return error == std::errc() && end == text.data() + token.end && count >= 0;
}

bool read_number(const std::string& text, const Token& token, float& value) {
    const std::string word = text.substr(token.begin, token.end - token.begin);
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size();
}

// Digits after the point of a plain decimal; fallback for anything else.
int decimals_of(const std::string& text, const Token& token, int fallback) {
    const std::string word = text.substr(token.begin, token.end - token.begin);
    if (word.find_first_of("eE") != std::string::npos) return fallback;
    const std::size_t point = word.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(word.size() - point - 1);
}

std::string fixed(float value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value) + 0.0);
    std::string written = text;
    // "-0.00000" reads as 0 and is written so.
    if (written.find_first_not_of("-0.") == std::string::npos && written[0] == '-') written.erase(0, 1);
    return written;
}

// The list's decimals for a beat, or more (up to four) where fewer would move the beat.
int beat_decimals(float beat, int own) {
    int decimals = own;
    while (decimals < 4 && std::fabs(std::strtof(fixed(beat, decimals).c_str(), nullptr) - beat) > 5e-5f) ++decimals;
    return decimals;
}

const char* const kTrackNames[] = {"position", "pose", "rotation", "scale"};
constexpr int kGroupSize[] = {4, 4, 2, 2};

// Walks the first entries entries from the token after the count, calling
// on_track(entry, track, token index of its count, count) for each key
// list; the index of the token after them, or 0 with error set when one
// does not read.
template <typename OnTrack>
std::size_t skip_entries(const std::string& text, const std::vector<Token>& tokens, long entries, OnTrack on_track,
                         std::string& error) {
    std::size_t at = 1;
    for (int entry = 0; entry < entries; ++entry) {
        at += 2;  // name and path
        for (int track = 0; track < 4; ++track) {
            long n = 0;
            // A count larger than the tokens left is refused before it is multiplied.
            if (at >= tokens.size() || !read_count(text, tokens[at], n) || static_cast<std::size_t>(n) > tokens.size() ||
                tokens.size() - at - 1 < static_cast<std::size_t>(n) * static_cast<std::size_t>(kGroupSize[track])) {
                error = "entry " + std::to_string(entry) + "'s " + kTrackNames[track] + " keys do not read";
                return 0;
            }
            on_track(entry, track, at, n);
            at += 1 + static_cast<std::size_t>(n) * static_cast<std::size_t>(kGroupSize[track]);
        }
    }
    return at;
}

// The list of track slot of entry: the token index of its count and its key
// count; false with error set when the file has no such entry or it does not read.
bool find_track(const std::string& text, const std::vector<Token>& tokens, int entry, int slot, std::size_t& count_at,
                long& keys, std::string& error) {
    long entries = 0;
    if (tokens.empty() || !read_count(text, tokens[0], entries) || entry < 0 || entry >= entries) {
        error = "the file has no entry " + std::to_string(entry);
        return false;
    }
    const auto found = [&](int at_entry, int track, std::size_t at, long n) {
        if (at_entry != entry || track != slot) return;
        count_at = at;
        keys = n;
    };
    return skip_entries(text, tokens, entry + 1, found, error) != 0;
}

// The beats of the list's keys, in file order; false with error set when one does not read.
bool key_beats(const std::string& text, const std::vector<Token>& tokens, int entry, int slot, std::size_t count_at,
               long keys, std::vector<float>& beats, std::string& error) {
    const auto group = static_cast<std::size_t>(kGroupSize[slot]);
    for (long k = 0; k < keys; ++k) {
        float time = 0;
        if (!read_number(text, tokens[count_at + static_cast<std::size_t>(k + 1) * group], time)) {
            error = "entry " + std::to_string(entry) + "'s " + kTrackNames[slot] + " key " + std::to_string(k + 1) +
                    " does not read";
            return false;
        }
        beats.push_back(time);
    }
    return true;
}

// A key of a list as the text holds it: the token index of the list's count
// and of the key's first number, its place in the file, its numbers a key and
// the beats of the list's keys in file order.
struct FoundKey {
    std::size_t count_at = 0, start = 0, file_index = 0, group = 0;
    std::vector<float> beats;
};

// The key at place; false with error set when there is none.
bool find_key(const std::string& text, const std::vector<Token>& tokens, const KeyPlace& place, FoundKey& key,
              std::string& error) {
    const int slot = static_cast<int>(place.track);
    long keys = 0;
    if (!find_track(text, tokens, place.entry, slot, key.count_at, keys, error) ||
        !key_beats(text, tokens, place.entry, slot, key.count_at, keys, key.beats, error))
        return false;
    if (place.index < 0 || place.index >= keys) {
        error = "entry " + std::to_string(place.entry) + " has no " + kTrackNames[slot] + " key " +
                std::to_string(place.index + 1);
        return false;
    }
    // The scene's track holds its keys stably sorted by beat.
    std::vector<std::size_t> order(key.beats.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return key.beats[a] < key.beats[b]; });
    key.file_index = order[static_cast<std::size_t>(place.index)];
    key.group = static_cast<std::size_t>(kGroupSize[slot]);
    key.start = key.count_at + 1 + key.file_index * key.group;
    return true;
}

}  // namespace

KeyEditResult write_key(const std::string& text, const KeyEdit& edit) {
    KeyEditResult result;
    const std::vector<Token> tokens = tokens_of(text);
    const std::string where = "entry " + std::to_string(edit.entry);
    const int slot = static_cast<int>(edit.track);
    const std::size_t group = static_cast<std::size_t>(kGroupSize[slot]);
    std::size_t count_at = 0;
    long keys = 0;
    if (!find_track(text, tokens, edit.entry, slot, count_at, keys, result.error)) return result;

    // The new numbers as the track's first key writes them.
    const std::size_t first = count_at + 1;
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < group; ++i) {
        const bool time = i + 1 == group;
        // A pose and its second index are whole numbers the reader takes as such.
        const bool whole = edit.track == KeyTrackKind::pose && i < 2;
        const int decimals = whole ? 0 : keys > 0 ? decimals_of(text, tokens[first + i], time ? 4 : 5) : (time ? 4 : 5);
        fields.push_back(time ? fixed(edit.beat, beat_decimals(edit.beat, decimals)) : fixed(edit.values[i], decimals));
    }

    // The first key at the same beat is the one the track shows at that beat:
    // it is replaced. Else the new key follows the last key of an earlier beat.
    std::size_t insert_after = count_at;  // token index the new key follows
    std::size_t same_beat = 0;
    for (long k = 0; k < keys; ++k) {
        const std::size_t start = first + static_cast<std::size_t>(k) * group;
        const Token& time_token = tokens[start + group - 1];
        float time = 0;
        if (!read_number(text, time_token, time)) {
            result.error = where + "'s " + kTrackNames[slot] + " key " + std::to_string(k + 1) + " does not read";
            return result;
        }
        const int decimals = beat_decimals(edit.beat, decimals_of(text, time_token, 4));
        if (same_beat == 0 && fixed(time, decimals) == fixed(edit.beat, decimals)) same_beat = start + 1;
        if (time < edit.beat) insert_after = start + group - 1;
    }

    result.text = text;
    if (same_beat != 0) {
        const std::size_t start = same_beat - 1;
        for (std::size_t i = group; i-- > 0;) {
            const Token& token = tokens[start + i];
            result.text.replace(token.begin, token.end - token.begin, fields[i]);
        }
        result.replaced = true;
        return result;
    }
    // A key goes on its own line, indented like the first, when keys do.
    std::string separator = "\n  ";
    if (keys > 0) {
        const std::size_t gap_begin = tokens[count_at].end, gap_end = tokens[first].begin;
        const std::size_t line = text.rfind('\n', gap_end - 1);
        separator = (line == std::string::npos || line < gap_begin) ? std::string(" ")
                                                                       : text.substr(line, gap_end - line);
    }
    std::string key = separator;
    for (std::size_t i = 0; i < group; ++i) key += (i ? " " : "") + fields[i];
    result.text.insert(tokens[insert_after].end, key);
    const Token& count = tokens[count_at];
    result.text.replace(count.begin, count.end - count.begin, std::to_string(keys + 1));
    return result;
}

KeyEditResult move_key(const std::string& text, const KeyPlace& place, float beat) {
    KeyEditResult result;
    const std::vector<Token> tokens = tokens_of(text);
    FoundKey found;
    if (!find_key(text, tokens, place, found, result.error)) return result;
    const Token& time = tokens[found.start + found.group - 1];
    // The key with its new beat, after the space that set it apart where it was.
    const std::size_t cut_begin = tokens[found.start - 1].end, cut_end = time.end;
    const std::string key = text.substr(cut_begin, time.begin - cut_begin) +
                            fixed(beat, beat_decimals(beat, decimals_of(text, time, 4)));
    // It follows the last other key of a beat not later, or the count.
    std::size_t after = found.count_at;
    for (std::size_t k = 0; k < found.beats.size(); ++k)
        if (k != found.file_index && found.beats[k] <= beat) after = found.count_at + (k + 1) * found.group;
    const std::size_t insert_at = tokens[after].end;
    result.text = text;
    if (insert_at >= cut_end) {
        result.text.insert(insert_at, key);
        result.text.erase(cut_begin, cut_end - cut_begin);
    } else {
        result.text.erase(cut_begin, cut_end - cut_begin);
        result.text.insert(insert_at, key);
    }
    return result;
}

KeyEditResult remove_key(const std::string& text, const KeyPlace& place) {
    KeyEditResult result;
    const std::vector<Token> tokens = tokens_of(text);
    FoundKey found;
    if (!find_key(text, tokens, place, found, result.error)) return result;
    result.text = text;
    // The key and the space before it: the count, or the key before, ends where the key's line did.
    const std::size_t begin = tokens[found.start - 1].end;
    result.text.erase(begin, tokens[found.start + found.group - 1].end - begin);
    const Token& count = tokens[found.count_at];
    result.text.replace(count.begin, count.end - count.begin, std::to_string(found.beats.size() - 1));
    return result;
}

KeyEditResult append_entry(const std::string& text, const NewEntry& entry) {
    KeyEditResult result;
    const std::vector<Token> tokens = tokens_of(text);
    long entries = 0;
    if (tokens.empty() || !read_count(text, tokens[0], entries)) {
        result.error = "the file does not begin with an entry count";
        return result;
    }
    const std::size_t after = skip_entries(text, tokens, entries, [](int, int, std::size_t, long) {}, result.error);
    if (after == 0) return result;
    std::string lines = "\n" + entry.name + " " + entry.path + "\n1\n ";
    for (const float value : entry.position) lines += " " + fixed(value, 5);
    lines += " 0.0000\n0\n0\n1\n  " + fixed(entry.scale, 5) + " 0.0000";
    result.text = text;
    result.text.insert(tokens[after - 1].end, lines);
    result.text.replace(tokens[0].begin, tokens[0].end - tokens[0].begin, std::to_string(entries + 1));
    return result;
}

bool replace_file(const std::string& path, const std::string& text, std::string& error) {
    const std::filesystem::path target = utf8_path(path);
    std::filesystem::path fresh = target;
    fresh += ".new";
    {
        errno = 0;
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        const bool opened = out.is_open();
        out << text;
        // Some file systems (network, FUSE) say only at the close that the
        // bytes did not reach the file: the new file counts once closed.
        out.close();
        if (!out) {
            const int reason = errno;
            error = "cannot write '" + utf8_string(fresh) + "'" +
                    (reason != 0 ? ": " + std::error_code(reason, std::generic_category()).message() : std::string());
            std::error_code ignored;
            if (opened) std::filesystem::remove(fresh, ignored);
            return false;
        }
    }
    std::error_code renamed;
    std::filesystem::rename(fresh, target, renamed);
    if (!renamed) return true;
    error = "cannot replace '" + path + "': " + renamed.message();
    std::error_code ignored;
    std::filesystem::remove(fresh, ignored);
    return false;
}
