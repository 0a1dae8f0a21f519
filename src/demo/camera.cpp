// Camera matrices and the cross-fade weight.
#include "demo/camera.h"

float fade_scale(const PoseBlend& cameras) {
    return cameras.later != kPrimaryCameraPose ? cameras.blend : 1.0f - cameras.blend;
}

Matrix4 shaken_camera(const Animation& camera, float t, Vector<2, float> shake) {
    // Scales, then shifts: x 0.5 becomes 0.
    const Matrix4 to_clip = Matrix4::translation({-1, -1, 0, 1}) * Matrix4::diagonal({2, 2, 0.2f, 1});
    const Matrix4 placed = Matrix4::translation({shake.x, shake.y, 0, 1}) * camera.transform_at(t);
    return to_clip * inverse(placed);
}
