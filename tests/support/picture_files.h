// Picture files of known pixels for tests, written here byte by byte so
// both builds make the same files without an image library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Rgba = std::array<std::uint8_t, 4>;

// The CRC-32 that PNG chunks end with.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

// The PNG file's bytes with the size its header claims changed (the
// header's CRC mended to match), its pixel data as it was.
std::string png_claiming(std::string png, std::uint32_t width, std::uint32_t height);
// Writes an 8-bit RGBA PNG whose rows are listed top row first; returns path.
std::string write_png(const std::string& path, int width, int height, const std::vector<Rgba>& pixels);
// Writes a PackBits-compressed 8-bit TIFF (RGBA, or RGB when alpha is false)
// whose rows are listed top row first; returns path.
std::string write_tiff(const std::string& path, int width, int height, const std::vector<Rgba>& pixels, bool alpha);
