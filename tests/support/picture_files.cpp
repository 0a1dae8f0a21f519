/*
 * Builds small PNG and TIFF files from RGBA pixels in row-major order, top row first, and can
 * rewrite the size a PNG claims. PNG data goes into uncompressed zlib stored blocks with an
 * Adler-32 trailer, and each chunk is signed with the CRC-32 below. TIFF data is one strip,
 * PackBits-compressed row by row, behind a single little-endian directory.
 */
#include "support/picture_files.h"

#include <algorithm>
#include <fstream>

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The reflected CRC-32 that PNG uses: 0u − (crc & 1) is all ones when the low bit is set
        // and zero otherwise, so the polynomial is XORed in without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_be32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_le(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The length is big-endian and stays out of the CRC, which covers only the type and data from
// start on.
void put_chunk(Bytes& out, const char* type, const Bytes& data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc32(&out[start], out.size() - start));
}

void save(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One row in PackBits: runs of three or more equal bytes repeated, the rest literal.
void pack_bits(Bytes& out, const Bytes& row) {
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
        if (run >= 3) {
            // The count byte 257 − run, read as signed, is 1 − run: a run of 3 gives 254 (−2), and
            // a run of 128 gives 129 (−127).
            out.push_back(static_cast<std::uint8_t>(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t literal = 0;
        // The literal stops before any three equal bytes so that they become a run. For the row 5
        // 5 7 7 7 7 this writes 1, 5, 5, then 253, 7.
        while (i + literal < row.size() && literal < 128 &&
               !(i + literal + 2 < row.size() && row[i + literal] == row[i + literal + 1] && row[i + literal] == row[i + literal + 2]))
            ++literal;
        out.push_back(static_cast<std::uint8_t>(literal - 1));
        out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i), row.begin() + static_cast<std::ptrdiff_t>(i + literal));
        i += literal;
    }
}

}  // namespace

// Width and height sit at bytes 16 and 20, after the 8-byte signature and IHDR's length and type.
// The CRC covers the type and the 13 data bytes, 17 bytes from offset 12, and is stored at 29.
std::string png_claiming(std::string png, std::uint32_t width, std::uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
    }
    const std::uint32_t crc = crc32(reinterpret_cast<const std::uint8_t*>(png.data()) + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

std::string write_png(const std::string& path, int width, int height, const std::vector<Rgba>& pixels) {
    // Filter type 0 before each row, then zlib with stored (uncompressed) blocks.
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        // Each row starts with filter type 0, so raw holds height·(1 + 4·width) bytes.
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const Rgba& pixel = pixels[static_cast<std::size_t>(y * width + x)];
            raw.insert(raw.end(), pixel.begin(), pixel.end());
        }
    }
    Bytes zlib{0x78, 0x01};
    // A stored block holds at most 65535 bytes; the at == 0 case still writes one empty final
    // block when there are no pixels. For example, 70000 raw bytes give a block of 65535, then a
    // final block of 4465.
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        zlib.push_back(at + length >= raw.size() ? 1 : 0);
        put_le(zlib, static_cast<std::uint32_t>(length), 2);
        put_le(zlib, static_cast<std::uint32_t>(~length & 0xFFFF), 2);
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    // Adler-32 of the uncompressed data, stored big-endian after the blocks.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(zlib, (b << 16) | a);

    Bytes header;
    put_be32(header, static_cast<std::uint32_t>(width));
    put_be32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", zlib);
    put_chunk(out, "IEND", {});
    save(path, out);
    return path;
}

std::string write_tiff(const std::string& path, int width, int height, const std::vector<Rgba>& pixels, bool alpha) {
    const std::uint32_t samples = alpha ? 4 : 3;
    Bytes strip;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x) {
            const Rgba& pixel = pixels[static_cast<std::size_t>(y * width + x)];
            row.insert(row.end(), pixel.begin(), pixel.begin() + samples);
        }
        pack_bits(strip, row);
    }
    struct Entry {
        std::uint16_t tag, type;  // type 3 SHORT, 4 LONG
        std::uint32_t count, value;
    };
    // Must equal the number of items in ifd: ten, plus one with alpha.
    const std::uint32_t entries = alpha ? 11 : 10;
    // The per-sample bit counts sit right after the directory: an 8-byte header, a 2-byte count,
    // 12 bytes per entry and a 4-byte next offset. With alpha that is 146 and the strip starts at
    // 154; without it, 134 and 140.
    const std::uint32_t bits_at = 8 + 2 + entries * 12 + 4;
    const std::uint32_t strip_at = bits_at + samples * 2;
    std::vector<Entry> ifd{{256, 4, 1, static_cast<std::uint32_t>(width)}, {257, 4, 1, static_cast<std::uint32_t>(height)},
                           {258, 3, samples, bits_at}, {259, 3, 1, 32773}, {262, 3, 1, 2}, {273, 4, 1, strip_at},
                           {277, 3, 1, samples}, {278, 4, 1, static_cast<std::uint32_t>(height)},
                           {279, 4, 1, static_cast<std::uint32_t>(strip.size())}, {284, 3, 1, 1}};
    if (alpha) ifd.push_back({338, 3, 1, 2});  // unassociated alpha
    Bytes out{'I', 'I', 42, 0};
    put_le(out, 8, 4);
    put_le(out, entries, 2);
    for (const Entry& entry : ifd) {
        put_le(out, entry.tag, 2);
        put_le(out, entry.type, 2);
        put_le(out, entry.count, 4);
        // A SHORT with count 1 fills the first two bytes of the 4-byte value field, and the next
        // line pads it with zeros.
        put_le(out, entry.value, entry.type == 3 && entry.count == 1 ? 2 : 4);
        if (entry.type == 3 && entry.count == 1) put_le(out, 0, 2);
    }
    put_le(out, 0, 4);  // no further directory
    for (std::uint32_t i = 0; i < samples; ++i) put_le(out, 8, 2);
    out.insert(out.end(), strip.begin(), strip.end());
    save(path, out);
    return path;
}
