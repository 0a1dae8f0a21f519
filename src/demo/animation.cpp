// Key insertion, key search and interpolation, and the record's matrices.
#include "demo/animation.h"

#include <algorithm>

namespace {

// Appends key and restores time order; equal times keep insertion order.
template <typename Key>
void insert_key(std::vector<Key>& keys, const Key& key) {
    // The keys were already in time order, so only the new last key can be out of place, and no
    // sort is needed when it is not earlier than its neighbour.
    keys.push_back(key);
    const std::size_t n = keys.size();
    // The sort is stable and the new key is last, so it lands after every key of the same time. An
    // equal time skips the sort and already leaves it last.
    if (n >= 2 && keys[n - 1].time < keys[n - 2].time)
        std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

// Smallest i with t <= keys[i].time, or the last index when there is none;
// keys must not be empty.
template <typename Key>
std::size_t key_index(const std::vector<Key>& keys, float t) {
    // The time order makes the list partitioned for this predicate. With times {0, 2, 4}, t = 3
    // gives index 2, t = -1 gives 0, and t = 5 finds nothing and falls back to index 2.
    const auto found = std::partition_point(keys.begin(), keys.end(), [t](const Key& k) { return !(t <= k.time); });
    const auto i = static_cast<std::size_t>(found - keys.begin());
    return i == keys.size() ? keys.size() - 1 : i;
}

// Where t lies between keys i - 1 and i, clamped to [0, 1]; i must be > 0.
template <typename Key>
float key_fraction(const std::vector<Key>& keys, std::size_t i, float t) {
    // With times 2 and 4 and t = 3, f is 0.5. Past the last key the fallback index gives f > 1,
    // which the clamp turns into 1, so the last key's value holds.
    const float f = (t - keys[i - 1].time) / (keys[i].time - keys[i - 1].time);
    return std::clamp(f, 0.0f, 1.0f);
}

// f = 0 gives earlier and f = 1 gives later. mix(10, 20, 0.25) is 12.5.
float mix(float earlier, float later, float f) { return (1.0f - f) * earlier + f * later; }

}  // namespace

void ScalarTrack::add_key(float value, float time) { insert_key(keys, ScalarKey{value, time}); }

float ScalarTrack::value_at(float t) const {
    if (keys.empty()) return default_value;
    const std::size_t i = key_index(keys, t);
    // At or before the first key there is no earlier key to blend with, so the first key's value
    // holds.
    if (i == 0) return keys[0].value;
    return mix(keys[i - 1].value, keys[i].value, key_fraction(keys, i, t));
}

void Animation::add_position_key(float x, float y, float z, float time) {
    insert_key(position_keys, PositionKey{x, y, z, time});
}

void Animation::add_pose_key(std::int32_t pose, std::int32_t second_index, float blend, float time) {
    insert_key(pose_keys, PoseKey{pose, second_index, blend, time});
}

Vector<3, float> Animation::position_at(float t) const {
    if (position_keys.empty()) return default_position;
    const std::size_t i = key_index(position_keys, t);
    const PositionKey& later = position_keys[i];
    if (i == 0) return {later.x, later.y, later.z};
    const PositionKey& earlier = position_keys[i - 1];
    const float f = key_fraction(position_keys, i, t);
    return {mix(earlier.x, later.x, f), mix(earlier.y, later.y, f), mix(earlier.z, later.z, f)};
}

PoseBlend Animation::pose_at(float t) const {
    if (pose_keys.empty()) return default_pose;
    const std::size_t i = key_index(pose_keys, t);
    if (i == 0) return {pose_keys[0].pose, pose_keys[0].pose, 0.5f};
    // The fraction is the later pose's weight, so a caller reaches the earlier pose fully at f = 0
    // and the later one at f = 1.
    return {pose_keys[i].pose, pose_keys[i - 1].pose, key_fraction(pose_keys, i, t)};
}

void Animation::set_pivot(float new_aspect, Vector<2, float> pivot) {
    aspect = new_aspect;
    // The point (c, 0, 1) negated as a whole: w = -1 here cancels the -1 of transform_at's translation.
    pivot_matrix = Matrix4::translation({-pivot.x, -pivot.y, -0.0f, -1.0f});
    // Without this, an unkeyed scale track would give 0, and transform_at would collapse the layer
    // to a point.
    scale.default_value = 1.0f;
}

void Animation::setup_camera(float new_aspect) { set_pivot(new_aspect, {0.5f, 0.5f}); }

Matrix4 Animation::transform_at(float t) const {
    const Vector<3, float> p = position_at(t);
    const float r = rotation.value_at(t);
    const float s = scale.value_at(t);
    const Matrix4 translate = Matrix4::translation({-p.x, -p.y, -p.z, -1.0f});
    const Matrix4 scaling = Matrix4::diagonal({s, s, s, 1.0f});
    const Matrix4 turn = Matrix4::rotation_z(r);
    const Matrix4 squash = Matrix4::diagonal({1.0f / aspect, 1.0f, 1.0f, 1.0f});
    // The rightmost factor acts on v first: the pivot shift, then the x division by aspect, the
    // turn, the uniform scale and the move to p.
    return translate * scaling * turn * squash * pivot_matrix;
}

Matrix4 camera_to_clip(const Animation& camera, float t) {
    const Matrix4 to_clip = Matrix4::translation({-1.0f, -1.0f, -0.0f, 1.0f});
    const Matrix4 scaling = Matrix4::diagonal({2.0f, 2.0f, 0.2f, 1.0f});
    // The inverse takes world points into the camera's own frame. The scale and shift then map x
    // and y from [0, 1] to [-1, 1], so 0 becomes -1 and 1 becomes 1.
    return to_clip * scaling * inverse(camera.transform_at(t));
}
