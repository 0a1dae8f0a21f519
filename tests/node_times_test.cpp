// GPU times of node runs: a heavy and a light node, timed over frames.
#include <gtest/gtest.h>

#include "graph/node_times.h"
#include "graph/registry.h"
#include "support/gl_fixture.h"
#include "support/shaders.h"

namespace {

// Draws the unit square into target; the fragment shader loops iterations
// times per pixel.
Node& looping_node(const std::string& name, int iterations, Image& target) {
    const std::string text = R"(
#ifdef vertex
in vec2 position;
void main() { gl_Position = vec4(position * 2.0 - 1.0, 0.0, 1.0); }
#endif
#ifdef fragment
out vec4 out_color;
void main() {
    float value = gl_FragCoord.x;
    for (int i = 0; i < )" + std::to_string(iterations) + R"(; ++i) value = fract(sin(value) * 43758.5453);
    out_color = vec4(value);
}
#endif
)";
    Node& node = make_node(name, scratch_shader(name, text));
    node.output("out_color", target);
    node.index_buffer = buffer("unit_square.indices").id;
    node.count = 6;
    node.input("position", buffer("unit_square.positions"));
    return node;
}

}  // namespace

using NodeTimesTest = GlTest;

TEST_F(NodeTimesTest, TheHeavyNodeIsListedFirstWithEveryRunCounted) {
    Image& target = make_image("timed_target", 256, 256, kFormatRgba8);
    Node& light = looping_node("light", 1, target);
    Node& heavy = looping_node("heavy", 400, target);
    light.run();  // not timed: timing is off
    set_node_timing(true);
    for (int frame = 0; frame < 12; ++frame) {
        light.run();
        heavy.run();
        light.run();
        end_timed_frame();
    }
    const std::vector<NodeCost> costs = costliest_nodes(5);
    ASSERT_EQ(costs.size(), 2u);
    EXPECT_EQ(costs[0].name, "heavy");
    EXPECT_GT(costs[0].ms, costs[1].ms);
    const std::vector<std::string> lines = node_time_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("node heavy: GPU p50 ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" ms, runs 12"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("node light: "), std::string::npos);
    EXPECT_NE(lines[1].find(" ms, runs 24"), std::string::npos) << lines[1];
    set_node_timing(false);
    EXPECT_TRUE(costliest_nodes(5).empty());
}

// However long timing runs, each node keeps the times of its last runs only
// (and the frames theirs), and its line says whose percentiles it gives.
TEST_F(NodeTimesTest, ANodeKeepsTheTimesOfItsLastRunsOnly) {
    Image& target = make_image("timed_target", 4, 4, kFormatRgba8);
    Node& node = looping_node("busy", 1, target);
    set_node_timing(true);
    constexpr std::size_t kRunsAFrame = 64, kFrames = kKeptTimes / kRunsAFrame + 8;
    for (std::size_t frame = 0; frame < kFrames; ++frame) {
        begin_timed_frame();
        for (std::size_t run = 0; run < kRunsAFrame; ++run) node.run();
        end_timed_frame();
    }
    const std::vector<std::string> lines = node_time_lines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string ending = ", runs " + std::to_string(kRunsAFrame * kFrames) + " (percentiles over the last " +
                               std::to_string(kKeptTimes) + ")";
    EXPECT_TRUE(lines[0].ends_with(ending)) << lines[0];
    EXPECT_EQ(frame_gpu_times().total, kFrames);
    EXPECT_EQ(kept_gpu_times(), kKeptTimes + kFrames);
    set_node_timing(false);
    EXPECT_EQ(kept_gpu_times(), 0u);
}
