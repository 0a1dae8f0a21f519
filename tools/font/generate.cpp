// hud_font_generate: writes the author's overlay font, a 5x7 bitmap of
// the printable ASCII characters drawn here, as a header of row bits.
//
//   hud_font_generate src/engine/hud_font.h
//
// Small letters share the capitals' shapes. Every glyph is checked: seven
// rows of five '#' or '.', each character once.
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One hand-drawn character, with '#' for lit and '.' for unlit pixels.
struct Glyph {
    char character;
    const char* rows;  // seven rows of five, separated by spaces, top row first
};

// Order is free: lookup searches the whole table, and main rejects any character drawn twice.
constexpr Glyph kGlyphs[] = {
    {' ', "..... ..... ..... ..... ..... ..... ....."}, {'!', "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#.."},
    {'"', ".#.#. .#.#. ..... ..... ..... ..... ....."}, {'#', ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#."},
    {'$', "..#.. .#### #.#.. .###. ..#.# ####. ..#.."}, {'%', "##... ##..# ...#. ..#.. .#... #..## ...##"},
    {'&', ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#"}, {'\'', "..#.. ..#.. ..... ..... ..... ..... ....."},
    {'(', "...#. ..#.. .#... .#... .#... ..#.. ...#."}, {')', ".#... ..#.. ...#. ...#. ...#. ..#.. .#..."},
    {'*', "..... ..#.. #.#.# .###. #.#.# ..#.. ....."}, {'+', "..... ..#.. ..#.. ##### ..#.. ..#.. ....."},
    {',', "..... ..... ..... ..... ..##. ..#.. .#..."}, {'-', "..... ..... ..... ##### ..... ..... ....."},
    {'.', "..... ..... ..... ..... ..... .##.. .##.."}, {'/', "..... ....# ...#. ..#.. .#... #.... ....."},
    {'0', ".###. #...# #..## #.#.# ##..# #...# .###."}, {'1', "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###."},
    {'2', ".###. #...# ....# ...#. ..#.. .#... #####"}, {'3', "##### ...#. ..#.. ...#. ....# #...# .###."},
    {'4', "...#. ..##. .#.#. #..#. ##### ...#. ...#."}, {'5', "##### #.... ####. ....# ....# #...# .###."},
    {'6', "..##. .#... #.... ####. #...# #...# .###."}, {'7', "##### ....# ...#. ..#.. .#... .#... .#..."},
    {'8', ".###. #...# #...# .###. #...# #...# .###."}, {'9', ".###. #...# #...# .#### ....# ...#. .##.."},
    {':', "..... .##.. .##.. ..... .##.. .##.. ....."}, {';', "..... .##.. .##.. ..... .##.. ..#.. .#..."},
    {'<', "...#. ..#.. .#... #.... .#... ..#.. ...#."}, {'=', "..... ..... ##### ..... ##### ..... ....."},
    {'>', ".#... ..#.. ...#. ....# ...#. ..#.. .#..."}, {'?', ".###. #...# ....# ...#. ..#.. ..... ..#.."},
    {'@', ".###. #...# ....# .##.# #.#.# #.#.# .###."}, {'A', ".###. #...# #...# ##### #...# #...# #...#"},
    {'B', "####. #...# #...# ####. #...# #...# ####."}, {'C', ".###. #...# #.... #.... #.... #...# .###."},
    {'D', "###.. #..#. #...# #...# #...# #..#. ###.."}, {'E', "##### #.... #.... ####. #.... #.... #####"},
    {'F', "##### #.... #.... ####. #.... #.... #...."}, {'G', ".###. #...# #.... #.### #...# #...# .####"},
    {'H', "#...# #...# #...# ##### #...# #...# #...#"}, {'I', ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    {'J', "..### ...#. ...#. ...#. ...#. #..#. .##.."}, {'K', "#...# #..#. #.#.. ##... #.#.. #..#. #...#"},
    {'L', "#.... #.... #.... #.... #.... #.... #####"}, {'M', "#...# ##.## #.#.# #.#.# #...# #...# #...#"},
    {'N', "#...# #...# ##..# #.#.# #..## #...# #...#"}, {'O', ".###. #...# #...# #...# #...# #...# .###."},
    {'P', "####. #...# #...# ####. #.... #.... #...."}, {'Q', ".###. #...# #...# #...# #.#.# #..#. .##.#"},
    {'R', "####. #...# #...# ####. #.#.. #..#. #...#"}, {'S', ".#### #.... #.... .###. ....# ....# ####."},
    {'T', "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."}, {'U', "#...# #...# #...# #...# #...# #...# .###."},
    {'V', "#...# #...# #...# #...# #...# .#.#. ..#.."}, {'W', "#...# #...# #...# #.#.# #.#.# #.#.# .#.#."},
    {'X', "#...# #...# .#.#. ..#.. .#.#. #...# #...#"}, {'Y', "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.."},
    {'Z', "##### ....# ...#. ..#.. .#... #.... #####"}, {'[', ".###. .#... .#... .#... .#... .#... .###."},
    {'\\', "..... #.... .#... ..#.. ...#. ....# ....."}, {']', ".###. ...#. ...#. ...#. ...#. ...#. .###."},
    {'^', "..#.. .#.#. #...# ..... ..... ..... ....."}, {'_', "..... ..... ..... ..... ..... ..... #####"},
    {'`', ".#... ..#.. ..... ..... ..... ..... ....."}, {'{', "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#."},
    {'|', "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."}, {'}', ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#..."},
    {'~', "..... ..... .#... #.#.# ...#. ..... ....."},
};

// Printable ASCII from space to tilde, 95 characters, each 5 wide and 7 tall.
constexpr int kFirst = 32, kLast = 126, kWidth = 5, kHeight = 7;

// The glyph's rows as bits, bit 4 the leftmost column; false when malformed.
bool rows_of(const Glyph& glyph, std::vector<int>& rows) {
    const std::string text = glyph.rows;
    // Seven rows of five plus six separators make 41 characters; any other length is malformed.
    if (text.size() != static_cast<std::size_t>(kHeight * (kWidth + 1) - 1)) return false;
    for (int r = 0; r < kHeight; ++r) {
        int bits = 0;
        for (int c = 0; c < kWidth; ++c) {
            const char pixel = text[static_cast<std::size_t>(r * (kWidth + 1) + c)];
            if (pixel != '#' && pixel != '.') return false;
            // Shifts each column in from the right, so the first column ends at bit 4: '.#.#.'
            // gives 0b01010, 0x0a.
            bits = bits << 1 | (pixel == '#' ? 1 : 0);
        }
        // Every row except the last must be followed by a space.
        if (r + 1 < kHeight && text[static_cast<std::size_t>(r * (kWidth + 1) + kWidth)] != ' ') return false;
        // Appends, so the caller passes an empty vector.
        rows.push_back(bits);
    }
    return true;
}

const Glyph* find_glyph(int character) {
    // Lower case maps to capitals by subtracting 32, so 'a' finds 'A'; the table holds no small
    // letters.
    if (character >= 'a' && character <= 'z') character -= 'a' - 'A';
    // Linear search that returns null when the character has no glyph.
    for (const Glyph& glyph : kGlyphs)
        if (glyph.character == character) return &glyph;
    return nullptr;
}

}  // namespace

// Takes exactly one argument, the header path. A wrong count exits with 2; any other failure exits
// with 1.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hud_font_generate OUT.h\n");
        return 2;
    }
    // Compares every pair and stops on a duplicate before anything is written.
    for (std::size_t a = 0; a < std::size(kGlyphs); ++a)
        for (std::size_t b = a + 1; b < std::size(kGlyphs); ++b)
            if (kGlyphs[a].character == kGlyphs[b].character) {
                std::fprintf(stderr, "hud_font_generate: '%c' is drawn twice\n", kGlyphs[a].character);
                return 1;
            }
    std::string body;
    // Every printable code must resolve to a well-formed glyph. The first gap or malformed glyph
    // stops the run before the output is opened, so no partial header is left.
    for (int character = kFirst; character <= kLast; ++character) {
        const Glyph* glyph = find_glyph(character);
        std::vector<int> rows;
        if (!glyph || !rows_of(*glyph, rows)) {
            std::fprintf(stderr, "hud_font_generate: character %d is %s\n", character, glyph ? "malformed" : "missing");
            return 1;
        }
        // Each output line holds one character's seven row bytes and then its code as a comment,
        // in code order, matching the index formula in the header text.
        body += "   ";
        for (int bits : rows) {
            char hex[8];
            // The longest entry, ' 0x1f,', is six characters plus the terminator, within the
            // 8-byte buffer.
            std::snprintf(hex, sizeof hex, " 0x%02x,", bits);
            body += hex;
        }
        body += "  // " + std::to_string(character) + "\n";
    }
    // Binary mode keeps the newlines exactly as written.
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "hud_font_generate: couldn't write '%s'\n", argv[1]);
        return 1;
    }
    // The placeholders take, in order, the width, height, first code, count (126 - 32 + 1 = 95)
    // and the leftmost bit (kWidth - 1 = 4).
    std::fprintf(out,
                 "// The author's overlay font, written by tools/font/generate.cpp\n"
                 "// (cmake --build build --target hud_font); edit the glyphs there.\n"
                 "#pragma once\n\n#include <cstdint>\n\n"
                 "inline constexpr int kHudGlyphWidth = %d;\ninline constexpr int kHudGlyphHeight = %d;\n"
                 "inline constexpr int kHudFirstCharacter = %d;\ninline constexpr int kHudGlyphCount = %d;\n\n"
                 "// Row r (0 the top) of character c is kHudFont[(c - kHudFirstCharacter) * kHudGlyphHeight + r];\n"
                 "// bit %d is the leftmost column.\n"
                 "inline constexpr std::uint8_t kHudFont[kHudGlyphCount * kHudGlyphHeight] = {\n%s};\n",
                 kWidth, kHeight, kFirst, kLast - kFirst + 1, kWidth - 1, body.c_str());
    // A failed close can mean the data never reached the file, so it also fails the run.
    return std::fclose(out) == 0 ? 0 : 1;
}
