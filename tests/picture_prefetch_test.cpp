#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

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
