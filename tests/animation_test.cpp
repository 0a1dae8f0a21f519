// Key tracks, pose selection and the object-to-world and camera matrices.
#include <gtest/gtest.h>

#include <numbers>

#include "demo/animation.h"

namespace {

Vector<4, float> apply(const Matrix4& m, float x, float y, float z) { return m * Vector<4, float>(x, y, z, 1.0f); }

void expect_point(Vector<4, float> p, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
    EXPECT_NEAR(p.w, 1.0f, tolerance);
}

}  // namespace

TEST(Tracks, KeySearchInterpolatesBetweenNeighboursAndHoldsOutside) {
    ScalarTrack track;
    track.default_value = 7.0f;
    EXPECT_EQ(track.value_at(3.0f), 7.0f);
    track.add_key(1.0f, 8.0f);  // given out of order
    track.add_key(0.0f, 4.0f);
    ASSERT_EQ(track.keys.size(), 2u);
    EXPECT_EQ(track.keys[0].time, 4.0f);
    EXPECT_EQ(track.keys[1].time, 8.0f);
    const float times[] = {2, 4, 6, 8, 10};
    const float values[] = {0, 0, 0.5f, 1, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(track.value_at(times[i]), values[i]) << "t = " << times[i];

    Animation animation;
    EXPECT_EQ(animation.position_at(1.0f).x, 0.0f);
    animation.default_position = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(animation.position_at(1.0f).z, 3.0f);
    animation.add_position_key(1.0f, 20.0f, 2.0f, 8.0f);
    animation.add_position_key(0.0f, 10.0f, -2.0f, 4.0f);
    for (int i = 0; i < 5; ++i) {
        const Vector<3, float> p = animation.position_at(times[i]);
        EXPECT_EQ(p.x, values[i]);
        EXPECT_EQ(p.y, 10.0f + 10.0f * values[i]);
        EXPECT_EQ(p.z, -2.0f + 4.0f * values[i]);
    }

    ScalarTrack single;
    single.add_key(3.5f, 2.0f);
    for (float t : {-100.0f, 2.0f, 1e6f}) EXPECT_EQ(single.value_at(t), 3.5f);

    // Three keys: the search must pick the right pair, not just the ends.
    ScalarTrack three;
    three.add_key(0.0f, 0.0f);
    three.add_key(10.0f, 1.0f);
    three.add_key(30.0f, 3.0f);
    EXPECT_FLOAT_EQ(three.value_at(0.5f), 5.0f);
    EXPECT_FLOAT_EQ(three.value_at(2.0f), 20.0f);
    EXPECT_FLOAT_EQ(three.value_at(1.0f), 10.0f);
}

TEST(Tracks, EqualTimesKeepInsertionOrderAndYieldTheFirst) {
    ScalarTrack track;
    track.add_key(1.0f, 5.0f);
    track.add_key(2.0f, 5.0f);
    track.add_key(9.0f, 9.0f);
    track.add_key(0.0f, 1.0f);  // forces a re-sort
    track.add_key(3.0f, 5.0f);  // after the others of time 5, before time 9
    ASSERT_EQ(track.keys.size(), 5u);
    const float expected[] = {0, 1, 2, 3, 9};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(track.keys[i].value, expected[i]);
    EXPECT_EQ(track.value_at(5.0f), 1.0f);  // a time equal to a key time yields the first such key
    EXPECT_EQ(track.value_at(7.0f), 6.0f);  // from the last key of time 5 towards 9
    EXPECT_EQ(track.value_at(3.0f), 0.5f);

    Animation animation;
    animation.add_pose_key(4, 0, 0.0f, 2.0f);
    animation.add_pose_key(5, 0, 0.0f, 2.0f);
    const PoseBlend at = animation.pose_at(2.0f);
    EXPECT_EQ(at.later, 4);
    EXPECT_EQ(at.earlier, 4);
}

TEST(Tracks, PoseTrackSelectsNeighbourPoses) {
    Animation animation;
    PoseBlend blend = animation.pose_at(3.0f);
    EXPECT_EQ(blend.later, 0);
    EXPECT_EQ(blend.earlier, 0);
    EXPECT_EQ(blend.blend, 0.0f);

    animation.add_pose_key(2, 11, 0.9f, 4.0f);
    animation.add_pose_key(-1, 12, 0.1f, 8.0f);
    animation.add_pose_key(5, 13, 0.3f, 0.0f);  // sorted to the front
    ASSERT_EQ(animation.pose_keys.size(), 3u);
    EXPECT_EQ(animation.pose_keys[0].pose, 5);
    EXPECT_EQ(animation.pose_keys[0].second_index, 13);
    EXPECT_EQ(animation.pose_keys[0].blend, 0.3f);

    blend = animation.pose_at(-1.0f);  // before the first key: its pose twice, half blended
    EXPECT_EQ(blend.later, 5);
    EXPECT_EQ(blend.earlier, 5);
    EXPECT_EQ(blend.blend, 0.5f);
    blend = animation.pose_at(0.0f);
    EXPECT_EQ(blend.later, 5);
    EXPECT_EQ(blend.blend, 0.5f);
    blend = animation.pose_at(1.0f);
    EXPECT_EQ(blend.later, 2);
    EXPECT_EQ(blend.earlier, 5);
    EXPECT_EQ(blend.blend, 0.25f);
    blend = animation.pose_at(7.0f);
    EXPECT_EQ(blend.later, -1);  // as stored; wrapping is the layer's business
    EXPECT_EQ(blend.earlier, 2);
    EXPECT_EQ(blend.blend, 0.75f);
    blend = animation.pose_at(100.0f);
    EXPECT_EQ(blend.later, -1);
    EXPECT_EQ(blend.earlier, 2);
    EXPECT_EQ(blend.blend, 1.0f);
}

TEST(Transform, PivotScaleTurnAndPlace) {
    Animation animation;
    EXPECT_EQ(animation.scale.value_at(0.0f), 0.0f);
    animation.set_pivot(1.0f, {0.5f, 0.5f});
    EXPECT_EQ(animation.scale.value_at(0.0f), 1.0f);
    expect_point(apply(animation.transform_at(0.0f), 0.5f, 0.5f, 0.0f), 0.0f, 0.0f, 0.0f, 0.0f);
    expect_point(apply(animation.transform_at(0.0f), 1.0f, 0.5f, 2.0f), 0.5f, 0.0f, 2.0f, 0.0f);

    // v goes to p + s·R·X·(v − pivot): x is divided by the aspect before the turn.
    Animation moved;
    moved.set_pivot(2.0f, {1.0f, 1.0f});
    moved.add_position_key(3.0f, 4.0f, 0.5f, 0.0f);
    moved.rotation.add_key(std::numbers::pi_v<float> / 2, 0.0f);
    moved.scale.add_key(2.0f, 0.0f);
    const Matrix4 m = moved.transform_at(1.0f);
    expect_point(apply(m, 1.5f, 1.0f, 0.0f), 3.0f, 4.5f, 0.5f);
    expect_point(apply(m, 1.0f, 2.0f, 0.0f), 1.0f, 4.0f, 0.5f);
    expect_point(apply(m, 1.0f, 1.0f, 1.0f), 3.0f, 4.0f, 2.5f);
    // The result is affine: bottom row (0, 0, 0, 1).
    EXPECT_EQ(m.at(4, 1), 0.0f);
    EXPECT_EQ(m.at(4, 2), 0.0f);
    EXPECT_EQ(m.at(4, 3), 0.0f);
    EXPECT_EQ(m.at(4, 4), 1.0f);

}

TEST(Transform, CameraMapsItsWindowOntoClipSpace) {
    Animation camera;
    camera.setup_camera(0.5f);
    EXPECT_EQ(camera.aspect, 0.5f);
    camera.add_position_key(2.0f, 3.0f, 0.0f, 0.0f);
    const Matrix4 to_clip = camera_to_clip(camera, 0.0f);
    // The camera's object square, centred on its position, with x divided by its aspect.
    const Matrix4 to_world = camera.transform_at(0.0f);
    expect_point(apply(to_clip * to_world, 0.0f, 0.0f, 0.0f), -1.0f, -1.0f, 0.0f);
    expect_point(apply(to_clip * to_world, 1.0f, 1.0f, 0.0f), 1.0f, 1.0f, 0.0f);
    expect_point(apply(to_clip, 2.0f, 3.0f, 1.0f), 0.0f, 0.0f, 0.2f);
    expect_point(apply(to_clip, 3.0f, 3.5f, 0.0f), 1.0f, 1.0f, 0.0f);
}
