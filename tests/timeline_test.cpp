/*
 * Checks the demo's timing arithmetic without a GL context: seconds to beats, the timeline band's
 * pixel layout and mark picking, how many particles a frame emits and where they start in the
 * ring, the fade weight, the camera shake, and that the noise and particle start data are
 * reproducible. Each case pins exact numbers, so a changed rate, layout or draw order shows as a
 * failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "demo/camera.h"
#include "demo/emission.h"
#include "demo/particles.h"
#include "demo/timeline.h"
#include "demo/timeline_band.h"

// At 190.5 seconds the beat is 190.5 × 1.61666667 ≈ 307.975, still drawn. A tenth of a second
// later it is about 308.14, which is past the end.
TEST(Timeline, BeatsFollowTheMusicAndEndAfterBeat308) {
    EXPECT_EQ(beats_at(0.0), 0.0f);
    EXPECT_NEAR(beats_at(190.5), 307.975f, 1e-3f);
    EXPECT_LE(beats_at(190.5), kLastBeat);  // drawn
    EXPECT_GT(beats_at(190.6), kLastBeat);  // ends the loop
    // The product is taken in double and rounded once.
    EXPECT_EQ(beats_at(100.0), static_cast<float>(100.0 * 1.6166666746139526));
}

// At 640x360 the band is y 270 to 359: the ruler to 287, then rows of 18
// pixels; beat 102 at the centre column, 40 pixels a beat.
TEST(Timeline, TheBandsRowsColumnsAndMarks) {
    const BandView view{640, 360, 102.0f};
    KeyTrackKind list = KeyTrackKind::scale;
    // band_part also writes the key row it lands on into list, and the loop below checks that row
    // by row.
    EXPECT_EQ(band_part(view, 269, list), BandPart::outside);
    EXPECT_EQ(band_part(view, 270, list), BandPart::ruler);
    EXPECT_EQ(band_part(view, 287, list), BandPart::ruler);
    // The key rows are 18 pixels each: position 288–305, pose 306–323, rotation 324–341 and scale
    // 342–359. Both edges of the outer rows are probed.
    const std::pair<int, KeyTrackKind> rows[] = {{288, KeyTrackKind::position}, {305, KeyTrackKind::position},
                                                 {306, KeyTrackKind::pose},     {341, KeyTrackKind::rotation},
                                                 {342, KeyTrackKind::scale},    {359, KeyTrackKind::scale}};
    for (const auto& [y, expected] : rows) {
        EXPECT_EQ(band_part(view, y, list), BandPart::keys) << y;
        EXPECT_EQ(list, expected) << y;
    }
    // A column is 320 + 40 × (beat − 102), so beat 103 is at 360. Going back, x 400 gives 102 + 80
    // / 40 = 104.
    EXPECT_EQ(column_of(view, 102.0f), 320);
    EXPECT_EQ(column_of(view, 103.0f), 360);
    EXPECT_EQ(beat_at(view, 400), 104.0f);
    // Without the flag a beat goes to the nearest quarter: 103.13 is 0.12 from 103.25 and 0.13
    // from 103.0.
    EXPECT_EQ(snapped(103.13f, false), 103.25f);
    EXPECT_EQ(snapped(103.13f, true), 103.13f);
    EXPECT_EQ(zoomed(16.0f, 100), 4.0f);
    EXPECT_EQ(zoomed(16.0f, -100), 308.0f);
    // The nearest mark within 4 pixels: 102.05 lies at x 322.
    const float beats[] = {101.0f, 102.05f, 103.0f};
    const auto beat_of = [&](std::size_t i) { return beats[i]; };
    // The marks sit at x 280, 322 and 360. x 325 is 3 pixels from the middle one; x 327 is 5
    // pixels away and finds none.
    EXPECT_EQ(key_under(view, 325, 3, beat_of), 1);
    EXPECT_EQ(key_under(view, 327, 3, beat_of), -1);
}

TEST(Timeline, EmitCountsTruncateAndNeverGoNegative) {
    // Counts run at 10000 per unit and are truncated: 0.05 gives 500, and 0.00019 gives 1.9, so 1.
    EXPECT_EQ(emit_count(0.05f), 500);
    EXPECT_EQ(emit_count(-0.3f), 0);
    EXPECT_EQ(emit_count(0.0f), 0);
    EXPECT_EQ(emit_count(0.00019f), 1);
    EXPECT_EQ(emit_count(1e30f), kParticleCount);  // more than the ring holds is the whole ring
    EXPECT_EQ(emit_count(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(Timeline, EmissionSlotWrapsAroundTheRing) {
    // The slot advances by the sum of the counts modulo the ring. 1048000 + 1000 = 1049000 passes
    // the 1048576 slots these cases imply and lands at 424.
    EXPECT_EQ(next_first_to_emit(1048000, 1000, 0), 424);
    EXPECT_EQ(next_first_to_emit(0, 500, 250), 750);
    EXPECT_EQ(next_first_to_emit(kParticleCount - 1, kParticleCount, kParticleCount), kParticleCount - 1);
}

TEST(Timeline, FadeWeightFollowsTheLaterCamera) {
    EXPECT_FLOAT_EQ(fade_scale({1, 0, 0.25f}), 0.25f);  // towards camera 1
    EXPECT_FLOAT_EQ(fade_scale({0, 1, 0.25f}), 0.75f);  // back towards camera 0
    EXPECT_FLOAT_EQ(fade_scale({1, 0, 0.0f}), 0.0f);
    EXPECT_FLOAT_EQ(fade_scale({1, 0, 1.0f}), 1.0f);
}

TEST(Timeline, ShakeMovesTheCameraNotTheScene) {
    Animation camera;
    camera.setup_camera(1.0f);
    camera.add_position_key(0.5f, 0.5f, 0.0f, 0.0f);
    // With the position key at (0.5, 0.5), that point maps to the origin and (1, 1) maps to (1,
    // 1), so half a unit of scene spans the clip range.
    const Matrix4 still = shaken_camera(camera, 0.0f, {0.0f, 0.0f});
    const auto centre = still * Vector<4, float>{0.5f, 0.5f, 0.0f, 1.0f};
    EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
    // Moving the camera right by 0.1 moves what it sees left: (0.6, 0.5) is now the centre.
    const auto shaken = shaken_camera(camera, 0.0f, {0.1f, 0.0f}) * Vector<4, float>{0.6f, 0.5f, 0.0f, 1.0f};
    EXPECT_NEAR(shaken.x, 0.0f, 1e-6f);
    const auto corner = still * Vector<4, float>{1.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_NEAR(corner.x, 1.0f, 1e-6f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-6f);
}

TEST(ParticleStart, DrawnFromTheDefaultSeedInOrder) {
    std::mt19937 first_run, second_run;
    const std::vector<float> noise = make_noise_texels(first_run);
    ASSERT_EQ(noise.size(), 256u * 256u * 256u * 4u);
    // The default seed's first number is 3499211612: 2u - 1 = 0.6294474.
    EXPECT_NEAR(noise[0], 0.6294474f, 1e-6f);
    // FNV-1a over the raw float bits, so a change in any value's last bit still changes the hash.
    std::uint64_t hash = 1469598103934665603ull;
    bool in_range = true;  // the fourth component may round up to exactly 1
    for (std::size_t i = 0; i < noise.size(); ++i) {
        const float value = noise[i];
        in_range = in_range && (i % 4 == 3 ? (value >= 0.6f && value <= 1.0f) : (value >= -1.0f && value < 1.0f));
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    EXPECT_TRUE(in_range);
    const ParticleStart start = make_particle_start(first_run, 1000);
    EXPECT_EQ(start.positions[0].w, -1.0f);
    EXPECT_EQ(start.velocities[999].w, 1.0f);

    // A second default-seeded engine must give the same noise bit for bit, and then the same
    // particles, checked every 97th.
    const std::vector<float> again = make_noise_texels(second_run);
    std::uint64_t second_hash = 1469598103934665603ull;
    for (float value : again) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        second_hash = (second_hash ^ bits) * 1099511628211ull;
    }
    EXPECT_EQ(hash, second_hash);
    const ParticleStart start_again = make_particle_start(second_run, 1000);
    for (int i = 0; i < 1000; i += 97) {
        EXPECT_EQ(start.positions[i].x, start_again.positions[i].x);
        EXPECT_EQ(start.velocities[i].z, start_again.velocities[i].z);
    }
}
