// The Windows resource files made from our own pixels: the dialog picture
// as a 24-bit BMP and the program icon as a 32-bit ICO of several sizes. Plain
// bytes, written by a tool that runs on the build machine.
#pragma once

#include <cstdint>
#include <vector>

// A BMP file (BITMAPFILEHEADER, BITMAPINFOHEADER, rows bottom-up in blue,
// green, red order, each padded to 4 bytes) of opaque RGBA pixels given top
// row first. Alpha is dropped.
std::vector<std::uint8_t> encode_bmp(const std::vector<std::uint8_t>& rgba, int width, int height);

// One square image of an icon: size x size RGBA pixels, top row first.
struct IconImage {
    std::vector<std::uint8_t> rgba;
    int size = 0;
};

// An ICO file holding the images in the order given: 32 bits a pixel with
// alpha, and an AND mask of zeros.
std::vector<std::uint8_t> encode_ico(const std::vector<IconImage>& images);
