// Little-endian headers written field by field, so the files are the same
// on whichever machine builds them.
#include "resource_images.h"

#include <cstddef>

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// BITMAPINFOHEADER, uncompressed; an icon's image records twice its height
// (colour rows, then the mask).
void put_info_header(std::vector<std::uint8_t>& out, int width, int recorded_height, int bits,
                     std::uint32_t image_size) {
    // 40 is this header's own size. The last two fields are zero, with no palette.
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(recorded_height));
    put16(out, 1);  // planes
    put16(out, static_cast<unsigned>(bits));
    put32(out, 0);  // BI_RGB
    put32(out, image_size);
    put32(out, 2835);  // 72 dots an inch
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
}

}  // namespace

std::vector<std::uint8_t> encode_bmp(const std::vector<std::uint8_t>& rgba, int width, int height) {
    // Rows pad to a multiple of 4 bytes: width 5 gives 15 bytes of pixels and an 18-byte row.
    const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::uint32_t image_size = static_cast<std::uint32_t>(row * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> out;
    out.reserve(54 + image_size);
    out.push_back('B');
    out.push_back('M');
    // Total file size: 54 header bytes plus the padded pixel rows.
    put32(out, 54 + image_size);
    put32(out, 0);
    put32(out, 54);  // the pixels follow the two headers
    put_info_header(out, width, height, 24, image_size);
    // Bottom row first, each pixel written blue, green, red. The resize appends the row's zero
    // padding.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* source = rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, source += 4) {
            out.push_back(source[2]);
            out.push_back(source[1]);
            out.push_back(source[0]);
        }
        out.resize(out.size() + row - static_cast<std::size_t>(width) * 3, 0);
    }
    return out;
}

std::vector<std::uint8_t> encode_ico(const std::vector<IconImage>& images) {
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // an icon, not a cursor
    put16(out, static_cast<unsigned>(images.size()));
    // The directory, then each image in turn.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    std::vector<std::uint32_t> mask_rows;
    for (const IconImage& image : images) {
        const std::uint32_t size = static_cast<std::uint32_t>(image.size);
        // The mask holds one bit per pixel, with rows padded to 32 bits: 16 pixels need 4 bytes,
        // 48 need 8.
        const std::uint32_t mask_row = (size + 31) / 32 * 4;
        // Info header, 4 bytes per pixel, then the mask: a 16-pixel image is 40 + 1024 + 64 = 1128
        // bytes.
        const std::uint32_t image_size = 40 + size * size * 4 + mask_row * size;
        out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));  // 0 stands for 256
        out.push_back(static_cast<std::uint8_t>(size == 256 ? 0 : size));
        out.push_back(0);  // no palette
        out.push_back(0);
        put16(out, 1);   // planes
        put16(out, 32);  // bits a pixel
        put32(out, image_size);
        put32(out, offset);
        // The first image starts after the 6-byte header and one 16-byte entry per image; each
        // image's size moves the offset on to the next.
        offset += image_size;
        // Kept so the second loop, which writes images in the same order, appends masks that match
        // the directory's sizes.
        mask_rows.push_back(mask_row);
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = images[i].size;
        const std::uint32_t pixels = static_cast<std::uint32_t>(size) * static_cast<std::uint32_t>(size) * 4;
        // The recorded height is doubled to cover the mask, but the image size counts only the
        // colour pixels.
        put_info_header(out, size, size * 2, 32, pixels);
        for (int y = size - 1; y >= 0; --y) {
            const std::uint8_t* source = images[i].rgba.data() + static_cast<std::size_t>(y) * size * 4;
            for (int x = 0; x < size; ++x, source += 4) {
                out.push_back(source[2]);
                out.push_back(source[1]);
                out.push_back(source[0]);
                out.push_back(source[3]);
            }
        }
        // All-zero mask rows, sized as the directory entry assumed.
        out.resize(out.size() + static_cast<std::size_t>(mask_rows[i]) * size, 0);
    }
    return out;
}
