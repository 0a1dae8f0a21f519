// Beat arithmetic and per-frame rules.
#include "demo/timeline.h"

float beats_at(double seconds) { return static_cast<float>(seconds * kBeatsPerSecond); }

std::int32_t emit_count(float rate) {
    const float scaled = rate * 10000.0f;
    // Also keeps a huge or non-finite rate from overflowing the conversion.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= static_cast<float>(kParticleCount)) return kParticleCount;
    return static_cast<std::int32_t>(scaled);
}

std::int32_t next_first_to_emit(std::int32_t first, std::int32_t count_1, std::int32_t count_2) {
    const std::int64_t next = static_cast<std::int64_t>(first) + count_1 + count_2;
    return static_cast<std::int32_t>(next % kParticleCount);
}

float fade_scale(const PoseBlend& cameras) { return cameras.later != 0 ? cameras.blend : 1.0f - cameras.blend; }

Matrix4 shaken_camera(const Animation& camera, float t, Vector<2, float> shake) {
    const Matrix4 to_clip = Matrix4::translation({-1, -1, 0, 1}) * Matrix4::diagonal({2, 2, 0.2f, 1});
    const Matrix4 placed = Matrix4::translation({shake.x, shake.y, 0, 1}) * camera.transform_at(t);
    return to_clip * inverse(placed);
}
