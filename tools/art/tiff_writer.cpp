// A minimal baseline TIFF writer: one strip of 8-bit RGB, PackBits
// compression, little-endian. Enough for every reader built on libtiff.
#include <cstdio>
#include <fstream>
#include <vector>

#include "canvas.h"

namespace {

// PackBits: runs of 2..128 equal bytes as (1 - n, byte); literals as (n - 1, bytes).
void pack_row(const std::uint8_t* row, std::size_t size, std::vector<std::uint8_t>& out) {
    std::size_t i = 0;
    while (i < size) {
        std::size_t run = 1;
        while (i + run < size && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 2) {
            // 257 - run is 1 - run as a byte: a run of 3 writes 254, which reads back as -2.
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        const std::size_t start = i;
        std::size_t literal = 0;
        // The literal stops before any pair of equal bytes, so that pair can start a run on the
        // next pass. A lone last byte still goes out as a literal.
        while (i < size && literal < 128) {
            if (i + 1 < size && row[i] == row[i + 1]) break;
            ++i, ++literal;
        }
        // literal is at least 1: a run of 1 means the current byte differs from the next, or is
        // the last byte.
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        out.insert(out.end(), row + start, row + start + literal);
    }
}

void put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& b, unsigned v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

}  // namespace

bool save_tiff(const Canvas& canvas, const std::string& path) {
    const unsigned width = static_cast<unsigned>(canvas.width());
    const unsigned height = static_cast<unsigned>(canvas.height());
    const std::vector<std::uint8_t> rgba = canvas.rgba8_top_down();
    std::vector<std::uint8_t> strip;
    std::vector<std::uint8_t> row(width * 3);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x)
            for (unsigned c = 0; c < 3; ++c) row[x * 3 + c] = rgba[(y * width + x) * 4 + c];
        // Rows are packed one at a time into a single strip, so no run crosses a row end.
        pack_row(row.data(), row.size(), strip);
    }

    // Header, then the strip, then bits-per-sample values, then the directory.
    std::vector<std::uint8_t> file = {'I', 'I', 42, 0};
    const unsigned strip_offset = 8;
    const unsigned bits_offset = strip_offset + static_cast<unsigned>(strip.size());
    // The three 16-bit bits-per-sample values take 6 bytes, and the directory starts at the next
    // even offset. A 101-byte strip puts the bits at 109 and the directory at 116.
    const unsigned directory_offset = (bits_offset + 6 + 1) & ~1u;
    put32(file, directory_offset);
    file.insert(file.end(), strip.begin(), strip.end());
    for (int c = 0; c < 3; ++c) put16(file, 8);
    while (file.size() < directory_offset) file.push_back(0);

    struct Entry {
        unsigned tag, type, count, value;
    };
    // Tags in ascending order: width, height, bits per sample (three values stored at
    // bits_offset), PackBits (32773), RGB, strip offset, 3 samples, all rows in one strip, strip
    // byte count, interleaved samples.
    const Entry entries[] = {
        {256, 4, 1, width},          {257, 4, 1, height},       {258, 3, 3, bits_offset},
        {259, 3, 1, 32773},          {262, 3, 1, 2},            {273, 4, 1, strip_offset},
        {277, 3, 1, 3},              {278, 4, 1, height},       {279, 4, 1, static_cast<unsigned>(strip.size())},
        {284, 3, 1, 1},
    };
    put16(file, sizeof entries / sizeof entries[0]);
    for (const Entry& e : entries) {
        put16(file, e.tag);
        put16(file, e.type);
        put32(file, e.count);
        // A single SHORT fills the low half of the 4-byte value field, followed by zero padding;
        // every other value here is written as 32 bits.
        if (e.type == 3 && e.count == 1) {
            put16(file, e.value);
            put16(file, 0);
        } else {
            put32(file, e.value);
        }
    }
    put32(file, 0);

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Checked once after the write, so a failure to open is reported here too.
    if (!out) {
        std::fprintf(stderr, "art: could not write '%s'\n", path.c_str());
        return false;
    }
    return true;
}
