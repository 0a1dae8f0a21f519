// The Windows resource files made from our own pixels: the dialog picture
// as a 24-bit BMP and the program icon as a one-image 32-bit ICO. Plain
// bytes, written by a tool that runs on the build machine.
#pragma once

#include <cstdint>
#include <vector>

// A BMP file (BITMAPFILEHEADER, BITMAPINFOHEADER, rows bottom-up in blue,
// green, red order, each padded to 4 bytes) of opaque RGBA pixels given top
// row first. Alpha is dropped.
std::vector<std::uint8_t> encode_bmp(const std::vector<std::uint8_t>& rgba, int width, int height);

// An ICO file holding one size x size image of RGBA pixels (top row first):
// 32 bits a pixel with alpha, and an AND mask of zeros.
std::vector<std::uint8_t> encode_ico(const std::vector<std::uint8_t>& rgba, int size);
