// Claimed picture sizes against file sizes, for both picture back ends.
#include "platform/picture_claim.h"

#include <algorithm>

namespace platform {

namespace {

// Deflate's densest code: a 258-byte match in two 1-bit codes.
constexpr double kDeflateMostBytesPerByte = 1032;

struct Claim {
    std::uint64_t width = 0, height = 0;
    double least_bytes = 0;  // the fewest file bytes that can hold the picture (no overflow for any claim)
};

std::uint32_t big_endian(const unsigned char* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
    return value;
}

// PNG: the header chunk comes first. Its rows, inflated, hold width x
// height pixels of the bits of its colour type; deflated they take at
// least 1/1032 of that.
bool png_claim(const unsigned char* start, std::size_t size, Claim& claim) {
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    if (size < 26) return false;
    for (std::size_t i = 0; i < sizeof kSignature; ++i)
        if (start[i] != kSignature[i]) return false;
    claim.width = big_endian(start + 16, 4);
    claim.height = big_endian(start + 20, 4);
    const unsigned depth = start[24];
    unsigned channels = 0;
    switch (start[25]) {
        case 0: case 3: channels = 1; break;  // grey, palette
        case 2: channels = 3; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: return false;  // the decoder refuses it
    }
    const double bits = static_cast<double>(claim.width) * static_cast<double>(claim.height) * channels * depth;
    claim.least_bytes = bits / 8 / kDeflateMostBytesPerByte;
    return true;
}

// Huffman-coded JPEG (baseline, extended, progressive): every block of
// every unit the frame header counts takes at least one bit in some scan.
bool jpeg_claim(const unsigned char* start, std::size_t size, Claim& claim) {
    if (size < 4 || start[0] != 0xFF || start[1] != 0xD8) return false;
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (start[at] != 0xFF) return false;
        const unsigned marker = start[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const std::size_t length = big_endian(start + at + 2, 2);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            if (at + 10 > size || length < 8) return false;
            claim.height = big_endian(start + at + 5, 2);
            claim.width = big_endian(start + at + 7, 2);
            const std::size_t components = start[at + 9];
            unsigned most_across = 1, most_down = 1;
            for (std::size_t c = 0; c < components && at + 12 + 3 * c <= size; ++c) {
                const unsigned sampling = start[at + 11 + 3 * c];
                most_across = std::max(most_across, sampling >> 4);
                most_down = std::max(most_down, sampling & 15u);
            }
            const std::uint64_t across = (claim.width + 8 * most_across - 1) / (8 * most_across);
            const std::uint64_t down = (claim.height + 8 * most_down - 1) / (8 * most_down);
            claim.least_bytes = static_cast<double>(across * down) / 8;
            return true;
        }
        if (marker == 0xDA || marker == 0xD9 || (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                                                 marker != 0xCC))
            return false;  // scans before a frame, or a frame coded otherwise
        at += 2 + (marker >= 0xD0 && marker <= 0xD7 ? 0 : length);
    }
    return false;
}

}  // namespace

std::string picture_claim_fault(const unsigned char* start, std::size_t size, std::uint64_t file_bytes) {
    Claim claim;
    if (!png_claim(start, size, claim) && !jpeg_claim(start, size, claim)) return {};
    if (claim.least_bytes <= static_cast<double>(file_bytes)) return {};
    return "its header claims " + std::to_string(claim.width) + "x" + std::to_string(claim.height) +
           " pixels, more than its " + std::to_string(file_bytes) + " bytes can hold";
}

}  // namespace platform
