#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include "support/process.h"
#endif

#include "assets/picture.h"
#include "base/log.h"
#include "graph/registry.h"
#include "support/files.h"
#include "support/gl_fixture.h"
#include "support/scene.h"
#include "support/log_capture.h"

namespace {

std::vector<Rgba> texture_bytes(const Image& image) {
    std::vector<Rgba> pixels(static_cast<std::size_t>(image.width * image.height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTextureImage(image.texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(pixels.size() * 4),
                      pixels.data());
    return pixels;
}

}  // namespace

using PicturePrefetchTest = GlTest;

// A picture decoded ahead loads exactly as one decoded on the spot, a bad
// one is still reported when it is loaded, and once taken a file is read
// afresh by the next load.
TEST_F(PicturePrefetchTest, DecodedAheadLoadsTheSameAndIsTakenOnce) {
    const Rgba red{255, 0, 0, 255}, key{255, 0, 255, 255}, blue{0, 0, 255, 255}, grey{9, 9, 9, 200};
    write_png("ahead.png", 2, 2, {red, key, blue, grey});
    write_file("broken.png", "this is not a picture\n");
    prefetch_pictures({"ahead.png", "broken.png", "never_asked_for.png"});
    LogCapture log;
    const Image& ahead = load_image("ahead", "ahead.png", false);
    EXPECT_EQ(log.text(), "");
    load_image("broken", "broken.png", false);
    EXPECT_NE(log.text().find("Image 'broken.png' couldn't be loaded: "), std::string::npos) << log.text();  // the reason crosses threads

    drop_prefetched_pictures();
    const Image& on_the_spot = load_image("on_the_spot", "ahead.png", false);
    EXPECT_EQ(texture_bytes(ahead), texture_bytes(on_the_spot));
    EXPECT_EQ(texture_bytes(ahead)[3], (Rgba{0, 0, 0, 0}));  // the colour key: top row last

    write_png("ahead.png", 1, 1, {grey});
    prefetch_pictures({"ahead.png"});
    EXPECT_EQ(load_image("first", "ahead.png", false).width, 1);
    write_png("ahead.png", 3, 1, {red, red, red});
    EXPECT_EQ(load_image("second", "ahead.png", false).width, 3);
}

// The worker stays only a few pictures ahead of the last one taken: files
// that appear once it has begun are read by every load it had not reached,
// a picture it has not reached still loads (decoded on the spot), and a
// dropped prefetch holds nothing back from the next loads.
TEST_F(PicturePrefetchTest, FewDecodedPicturesWaitAtATime) {
    std::vector<std::string> paths;
    for (int i = 0; i < 16; ++i) paths.push_back("many" + std::to_string(i) + ".png");
    const auto write_all = [&paths](int extra_width) {
        for (int i = 0; i < 16; ++i) {
            const int width = i + 1 + extra_width;
            write_png(paths[i], width, 1, std::vector<Rgba>(std::size_t(width), Rgba{1, 2, 3, 255}));
        }
    };
    for (const std::string& path : paths) std::filesystem::remove(path);
    prefetch_pictures(paths);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    write_all(0);  // what the worker decoded so far it found missing
    LogCapture log;
    EXPECT_EQ(load_image("many15", paths[15], false).width, 16);
    int decoded_ahead = 0;
    for (int i = 0; i < 15; ++i) decoded_ahead += load_image("many" + std::to_string(i), paths[i], false).width == 0;
    EXPECT_LE(decoded_ahead, 6);

    prefetch_pictures(paths);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    drop_prefetched_pictures();
    write_all(100);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(load_image("again" + std::to_string(i), paths[i], false).width, i + 101) << paths[i];
}

#ifndef _WIN32
// With memory short (an address-space limit 128 MB above what the test
// holds), a real 8192x8192 picture whose 256 MB of pixels cannot be had
// fails alone on the prefetching thread, named with the reason, and the
// picture after it in the batch still decodes.
TEST(PicturePrefetch, MemoryRunningOutFailsThatPictureAlone) {
    const auto made = run_command(
        "/usr/bin/python3 -c 'import os, struct, zlib\n"
        "def chunk(kind, data): return struct.pack(\">I\", len(data)) + kind + data + struct.pack(\">I\", zlib.crc32(kind + data))\n"
        "rows = b\"\".join(b\"\\0\" + os.urandom(16) + bytes(8176) for _ in range(8192))\n"
        "header = struct.pack(\">IIBBBBB\", 8192, 8192, 8, 0, 0, 0, 0)\n"
        "open(\"big.png\", \"wb\").write(b\"\\x89PNG\\r\\n\\x1a\\n\" + chunk(b\"IHDR\", header) + chunk(b\"IDAT\", "
        "zlib.compress(rows)) + chunk(b\"IEND\", b\"\"))'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    write_png("small.png", 1, 1, {Rgba{1, 2, 3, 255}});
    rlimit before{};
    getrlimit(RLIMIT_AS, &before);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit tight = before;
    tight.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (128u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    prefetch_pictures({"big.png", "small.png"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // mostly the worker's by now; either way it fails alone
    DecodedPicture big, small;
    const bool big_ok = decode_picture("big.png", big), small_ok = decode_picture("small.png", small);
    drop_prefetched_pictures();
    setrlimit(RLIMIT_AS, &before);
    EXPECT_FALSE(big_ok);
    EXPECT_EQ(big.why, "there is not enough memory for its 8192x8192 pixels");
    EXPECT_TRUE(small_ok) << small.why;
    EXPECT_EQ(small.pixels, std::vector<std::uint32_t>{0xFF010203u});
}
#endif
