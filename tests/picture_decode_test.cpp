// The platform's picture decoder, with no GL: every back end gives the same
// 0xAARRGGBB words, top row first, for the file types our assets use.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "support/files.h"
#include "support/picture_files.h"

namespace {

using Words = std::vector<std::uint32_t>;

// tests/data/pictures/make_pictures.py draws it: red, half-transparent
// green, magenta; blue, fully transparent white, a dark blue-grey.
const Words kPicture = {0xFFFF0000, 0x8000FF00, 0xFFFF00FF, 0xFF0000FF, 0x00FFFFFF, 0xFF102030};

Words decoded(const std::string& name, int width, int height) {
    platform::Picture picture;
    std::string why;
    EXPECT_TRUE(platform::decode_picture(test_data("pictures/" + name), picture, why)) << name << ": " << why;
    EXPECT_EQ(picture.width, width) << name;
    EXPECT_EQ(picture.height, height) << name;
    return picture.pixels;
}

Words opaque(Words words) {
    for (std::uint32_t& word : words) word |= 0xFF000000u;
    return words;
}

}  // namespace

TEST(PictureDecode, EveryFileTypeGivesTheSameWords) {
    EXPECT_EQ(decoded("rgba.png", 3, 2), kPicture);
    EXPECT_EQ(decoded("paletted.png", 3, 2), kPicture);
    EXPECT_EQ(decoded("packbits_rgb.tif", 3, 2), opaque(kPicture)) << "files without alpha are opaque";
    EXPECT_EQ(decoded("grey.png", 2, 1), (Words{0xFF202020, 0xFFC0C0C0}));

    // A UTF-8 name, as the art spells it.
    platform::Picture art;
    std::string why;
    EXPECT_TRUE(platform::decode_picture(VELMORA_SOURCE_ROOT "/assets/gfx/alus/liukuhihna_päädyt.png", art, why));
    EXPECT_EQ(art.width, 1024);

    // JPEG is lossy: each half keeps its colour within a few steps, opaque.
    const Words halves = decoded("halves.jpg", 16, 8);
    ASSERT_EQ(halves.size(), 128u);
    for (int x : {0, 3, 12, 15}) {
        const std::uint32_t want = x < 8 ? 0xFFC82828 : 0xFF2828C8;
        const std::uint32_t got = halves[static_cast<std::size_t>(4 * 16 + x)];
        EXPECT_EQ(got >> 24, 0xFFu) << x;
        for (int shift : {0, 8, 16})
            EXPECT_LE(std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)), 6)
                << std::hex << got << " at " << x;
    }
}

TEST(PictureDecode, FilesThatHoldNoPictureFailWithTheDecodersReasonAndLeaveNothing) {
    const std::string whole = read_file(test_data("pictures/rgba.png"));
    write_file("truncated.png", whole.substr(0, whole.size() / 2));
    write_file("text.png", "this is not a picture\n");
    write_file("distances.png", read_file(test_data("pictures/bad_distances.png")));
    for (const char* name : {"missing.png", "truncated.png", "text.png", "distances.png"}) {
        platform::Picture picture;
        std::string why;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(platform::decode_picture(name, picture, why)) << name;
        // The reason comes back to the caller, and only there.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
        EXPECT_FALSE(why.empty()) << name;
        EXPECT_TRUE(picture.pixels.empty()) << name;
#ifndef _WIN32
        if (std::string(name) == "distances.png") {
            EXPECT_EQ(why, "IDAT: invalid distances set");
        }
#endif
    }
}

// A header that claims 16384x16384 pixels in a file of some hundred bytes
// is refused from the header, the size and the file's length in the reason,
// before a decoder allocates a gigabyte for it: a PNG and a JPEG.
TEST(PictureDecode, AClaimedSizeItsFileCannotHoldIsRefused) {
    const std::string png = png_claiming(read_file(test_data("pictures/rgba.png")), 16384, 16384);
    std::string jpeg = read_file(test_data("pictures/halves.jpg"));
    const std::size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    for (int i = 0; i < 4; ++i) jpeg[frame + 5 + i] = "\x40\0"[i % 2];  // height and width
    for (const auto& [name, bytes] : {std::pair{"claims.png", png}, std::pair{"claims.jpg", jpeg}}) {
        write_file(name, bytes);
        platform::Picture picture;
        std::string why;
        EXPECT_FALSE(platform::decode_picture(name, picture, why)) << name;
        EXPECT_EQ(why, "its header claims 16384x16384 pixels, more than its " + std::to_string(bytes.size()) +
                           " bytes can hold");
        EXPECT_TRUE(picture.pixels.empty());
    }
}

// The start-up thread holds the decoder while a second thread decodes;
// decoding with nobody holding it starts it for the call.
TEST(PictureDecode, DecodesOnSeveralThreadsWithOrWithoutStartingFirst) {
    EXPECT_EQ(decoded("rgba.png", 3, 2), kPicture);
    platform::start_picture_decoding();
    platform::start_picture_decoding();
    std::vector<std::thread> threads;
    std::vector<Words> results(4);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] {
            for (int round = 0; round < 20; ++round) results[i] = decoded(i % 2 ? "rgba.png" : "paletted.png", 3, 2);
        });
    platform::stop_picture_decoding();
    for (std::thread& thread : threads) thread.join();
    for (const Words& words : results) EXPECT_EQ(words, kPicture);
    platform::stop_picture_decoding();
    platform::stop_picture_decoding();  // one too many: harmless
    EXPECT_EQ(decoded("packbits_rgb.tif", 3, 2), opaque(kPicture));
}
