// A layer's mesh that follows a picture's opaque shape: the picture is cut
// into square cells, as fine as keeps the cells that hold an opaque pixel
// within kMaxCells, and each such cell is two triangles over shared corners,
// so the mesh covers what shows and little of what does not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/picture.h"
#include "math/vector.h"

inline constexpr int kMaxCells = 150;  // two triangles each

struct OpaqueMesh {
    std::vector<Vector<2, float>> corners;  // in the picture's 0-to-1 coordinates, bottom up
    std::vector<std::uint32_t> triangles;   // three corner indices each, counterclockwise
    Vector<2, float> bottom_centre{0, 0};   // of the opaque pixels' bounds: the pivot
    float height = 0;                       // of the opaque pixels' bounds, 0 to 1
};

// The mesh over picture's pixels whose alpha is not all but zero (the
// layers' own shaders drop those); empty triangles when there is none.
OpaqueMesh opaque_mesh(const DecodedPicture& picture);

// The mesh file text: the picture's path, the corners bound wholly to joint
// 0, the triangles, one joint at the pivot and no bones.
std::string mesh_file_text(const OpaqueMesh& mesh, const std::string& picture_path);
// The pose file text: one rest pose of one joint.
std::string rest_pose_file_text();
