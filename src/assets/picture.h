// Pictures read from PNG, JPEG or TIFF files for textures: decoded through
// the platform, flipped to GL's bottom-up rows and colour-keyed (exact
// opaque magenta becomes transparent black). Decoding can run ahead on a
// second thread while the GL work goes on. No GL here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // ARGB words, bottom row first
    std::string why;                    // when decoding failed: the decoder's reason, if it gave one
};

// Decodes, flips and colour-keys the picture at path (an asset path) now;
// false, with picture.why, when it is not one or memory runs out (nothing
// is thrown, so a failure on the prefetching thread is this picture's alone).
bool decode_picture_now(const std::string& path, DecodedPicture& picture);
// The prefetched picture of path when there is one (waiting for it if the
// worker is decoding it), else decoded here.
bool decode_picture(const std::string& path, DecodedPicture& picture);

// Starts decoding these picture files on a second thread, in this order,
// while the GL work goes on; the next decode_picture of one of them takes
// its decoded picture instead of decoding it again. Only a few decoded
// pictures wait at a time; a new batch or a termination request stops the
// one running (what it left decodes on load).
void prefetch_pictures(std::vector<std::string> paths);
// Waits for the prefetching thread and drops what nothing has taken.
void drop_prefetched_pictures();
