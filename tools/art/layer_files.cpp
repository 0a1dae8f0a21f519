// Helpers shared by the art units: writing a layer's mesh and poses, and
// the one-joint rig of flat pictures.
#include <cstdio>

#include "art.h"

bool write_layer(const Output& out, const std::string& prefix, const Rig& rig, const std::vector<Pose>& poses) {
    const bool ok = rig.write_mesh(out.file(prefix + ".luu")) && rig.write_poses(out.file(prefix + ".ele"), poses);
    if (ok) std::printf("art: %s (%d joints, %zu poses)\n", prefix.c_str(), rig.joint_count(), poses.size());
    return ok;
}

Rig flat_rig(const Canvas& canvas, const std::string& image_path, V2 pivot, float cell) {
    Rig rig(canvas.width(), canvas.height(), image_path);
    const int root = rig.joint(-1, pivot, 0.0f);
    const float w = static_cast<float>(canvas.width()), h = static_cast<float>(canvas.height());
    rig.part(rounded_box({w * 0.5f, h * 0.5f}, w * 0.5f - 0.01f, h * 0.5f - 0.01f, 0.0f), root, cell);
    return rig;
}
