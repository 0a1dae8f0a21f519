// What both picture back ends (platform/sdl/picture.cpp and
// platform/win32/picture.cpp) check before a decoder allocates anything: the
// size a PNG or JPEG header claims against the bytes its file has. Pixels
// cost their decoded size in memory as soon as the decoder learns it, so a
// file of a hundred bytes that claims 16384x16384 pixels must be refused
// from its header alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// How many bytes of a file's start picture_claim_fault reads headers from.
inline constexpr std::size_t kPictureClaimStart = 256 * 1024;

// The reason to refuse a picture whose header (start, the first bytes of a
// file of file_bytes bytes) claims more pixels than those bytes can hold at
// the densest packing its format allows; empty when it could hold them, and
// for a format or header not read here (TIFF, arithmetic-coded JPEG), which
// the decoder then judges itself.
std::string picture_claim_fault(const unsigned char* start, std::size_t size, std::uint64_t file_bytes);

}  // namespace platform
