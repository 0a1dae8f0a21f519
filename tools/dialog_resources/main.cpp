// velmora_dialog_resources: writes the settings dialog's picture as a BMP
// and the program's icon at 16, 32, 48 and 256 pixels as an ICO for the
// Windows resource script.
// Runs on the build machine, so it uses nothing but the standard library.
//   velmora_dialog_resources <picture.bmp> <icon.ico>
#include <cstdio>
#include <vector>

#include "app/dialog_picture.h"
#include "app/program_icon.h"
#include "resource_images.h"

namespace {

bool write_file(const char* path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = file && std::fclose(file) == 0;
    if (!written || !closed) std::fprintf(stderr, "velmora_dialog_resources: cannot write '%s'\n", path);
    return written && closed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora_dialog_resources <picture.bmp> <icon.ico>\n");
        return 2;
    }
    const bool picture = write_file(
        argv[1], encode_bmp(draw_dialog_picture(), kDialogPictureWidth, kDialogPictureHeight));
    std::vector<IconImage> images;
    for (int size : {16, 32, 48, 256}) images.push_back({draw_program_icon(size), size});
    const bool icon = write_file(argv[2], encode_ico(images));
    return picture && icon ? 0 : 1;
}
