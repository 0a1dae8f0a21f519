// The demo's frames drawn by the Windows build under Wine against the same
// frames drawn by the Linux build (both by frame_shot, on the same Mesa):
// at most 2/255 apart per channel on 99.9% of the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Frame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool read_ppm(const std::string& path, Frame& frame) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maximum = 0;
    if (!(in >> magic >> frame.width >> frame.height >> maximum) || magic != "P6" || maximum != 255) return false;
    in.get();
    frame.rgb.resize(static_cast<std::size_t>(frame.width) * frame.height * 3);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(frame.rgb.data()), static_cast<std::streamsize>(frame.rgb.size())));
}

}  // namespace

TEST(FrameCompare, WindowsFramesMatchTheLinuxOnes) {
    const std::string linux_prefix = VELMORA_LINUX_FRAMES, windows_prefix = VELMORA_WINDOWS_FRAMES;
    for (const char* beat : {"0", "64", "176", "288"}) {
        Frame linux_frame, windows_frame;
        ASSERT_TRUE(read_ppm(linux_prefix + beat + ".ppm", linux_frame))
            << linux_prefix << beat << ".ppm: the Linux build's frame_shot test writes it";
        ASSERT_TRUE(read_ppm(windows_prefix + beat + ".ppm", windows_frame)) << windows_prefix << beat << ".ppm";
        ASSERT_EQ(linux_frame.width, windows_frame.width);
        ASSERT_EQ(linux_frame.height, windows_frame.height);
        const std::size_t pixels = linux_frame.rgb.size() / 3;
        std::size_t close = 0;
        int largest = 0;
        for (std::size_t p = 0; p < pixels; ++p) {
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(linux_frame.rgb[p * 3 + c] - windows_frame.rgb[p * 3 + c]));
            largest = std::max(largest, difference);
            if (difference <= 2) ++close;
        }
        // Two empty pictures would match too: the frame must show something.
        const auto [darkest, brightest] = std::minmax_element(linux_frame.rgb.begin(), linux_frame.rgb.end());
        EXPECT_GT(*brightest - *darkest, 32) << "beat " << beat << ": the Linux frame is nearly uniform";
        const double share = static_cast<double>(close) / static_cast<double>(pixels);
        std::printf("beat %s: %.4f%% of pixels within 2/255, largest difference %d/255\n", beat, share * 100, largest);
        EXPECT_GE(share, 0.999) << "beat " << beat;
    }
}
