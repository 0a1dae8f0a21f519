// The opaque shape of a picture as a mesh, and the mesh and pose file texts.
#include "opaque_mesh.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Alpha at or below this shows nothing: layer shaders drop alpha under 0.02.
constexpr std::uint32_t kClearAlpha = 5;

// Cells are cell pixels a side, laid over the picture. A cell is filled when it holds at least one
// pixel whose alpha is above kClearAlpha, and count is the number of filled cells. The bounds
// start inverted (right below left, top below bottom) and widen with each such pixel.
struct Grid {
    int cell = 1;  // pixels a side
    int columns = 0, rows = 0;
    std::vector<bool> filled;  // row by row, bottom up
    int count = 0;
    int left = 0, right = -1, bottom = 0, top = -1;  // the opaque pixels' bounds, inclusive
};

Grid grid_of(const DecodedPicture& picture, int cell) {
    Grid grid;
    grid.cell = cell;
    // Rounding up gives a partial last cell its own column or row. For example, width 100 at cell
    // 7 gives 15 columns, and the last one covers only pixels 98 and 99.
    grid.columns = (picture.width + cell - 1) / cell;
    grid.rows = (picture.height + cell - 1) / cell;
    grid.filled.assign(static_cast<std::size_t>(grid.columns) * grid.rows, false);
    // With left and bottom starting at the picture's size and right and top at -1, the first
    // opaque pixel sets every bound. A picture with no such pixel keeps them inverted.
    grid.left = picture.width, grid.bottom = picture.height;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Alpha is the top byte of each 32-bit pixel.
            if ((picture.pixels[static_cast<std::size_t>(y) * picture.width + x] >> 24) <= kClearAlpha) continue;
            grid.left = std::min(grid.left, x), grid.right = std::max(grid.right, x);
            grid.bottom = std::min(grid.bottom, y), grid.top = std::max(grid.top, y);
            const std::size_t at = static_cast<std::size_t>(y / cell) * grid.columns + x / cell;
            // The count grows only when the first pixel lands in a cell, so it counts cells, not
            // pixels.
            grid.count += !grid.filled[at];
            grid.filled[at] = true;
        }
    return grid;
}

// The finest grid, up to 32 cells across the longer side, within kMaxCells.
Grid coarsest_fitting_grid(const DecodedPicture& picture) {
    const int longer = std::max(picture.width, picture.height);
    // Each try cuts the cells across by a quarter in integer steps: 32, 24, 18, 13, 9, 6, 4, 3, 2,
    // 1. The cell side is the longer side divided by that and rounded up, so a 200-pixel side
    // starts at cell 7.
    for (int across = 32;; across = across * 3 / 4) {
        Grid grid = grid_of(picture, std::max(1, (longer + across - 1) / across));
        // At one cell across, one cell spans the longer side, so at most one cell is filled and
        // the loop always ends there.
        if (grid.count <= kMaxCells || across <= 1) return grid;
    }
}

}  // namespace

OpaqueMesh opaque_mesh(const DecodedPicture& picture) {
    OpaqueMesh mesh;
    if (picture.width <= 0 || picture.height <= 0) return mesh;
    const Grid grid = coarsest_fitting_grid(picture);
    // Neighbouring cells share corners through this map from grid corner to corner index. emplace
    // leaves an existing entry alone, so fresh tells whether a new corner must be appended.
    std::map<std::pair<int, int>, std::uint32_t> corner_index;
    const auto corner = [&](int column, int row) {
        const auto [found, fresh] = corner_index.emplace(std::pair(column, row), static_cast<std::uint32_t>(mesh.corners.size()));
        if (fresh)
            mesh.corners.push_back({std::min(1.0f, static_cast<float>(column * grid.cell) / static_cast<float>(picture.width)),
                                    std::min(1.0f, static_cast<float>(row * grid.cell) / static_cast<float>(picture.height))});
        return found->second;
    };
    for (int row = 0; row < grid.rows; ++row)
        for (int column = 0; column < grid.columns; ++column) {
            if (!grid.filled[static_cast<std::size_t>(row) * grid.columns + column]) continue;
            // Rows run bottom up, so a, b, c, d go counterclockwise from the cell's bottom-left
            // corner. The two triangles a-b-c and a-c-d keep that winding.
            const std::uint32_t a = corner(column, row), b = corner(column + 1, row), c = corner(column + 1, row + 1),
                                d = corner(column, row + 1);
            mesh.triangles.insert(mesh.triangles.end(), {a, b, c, a, c, d});
        }
    // With no filled cell the mesh keeps height 0 and pivot 0,0, and the layer tool refuses it.
    if (mesh.triangles.empty()) return mesh;
    const auto width = static_cast<float>(picture.width), height = static_cast<float>(picture.height);
    // The bounds are inclusive, so the right edge is right + 1. For example, left 10 and right 29
    // give a centre of 20 pixels, divided by the width.
    mesh.bottom_centre = {static_cast<float>(grid.left + grid.right + 1) / 2.0f / width, static_cast<float>(grid.bottom) / height};
    // For example, bottom 5 and top 54 span 50 pixel rows.
    mesh.height = static_cast<float>(grid.top + 1 - grid.bottom) / height;
    return mesh;
}

std::string mesh_file_text(const OpaqueMesh& mesh, const std::string& picture_path) {
    // The text starts with the picture path, then the number of corners, one line per corner, the
    // triangle count and its index lines, and last the joint block.
    std::string text = picture_path + "\n" + std::to_string(mesh.corners.size()) + "\n";
    char line[96];
    for (const Vector<2, float>& corner : mesh.corners) {
        // Corners lie in 0 to 1, so each line stays far below the 96-byte buffer.
        std::snprintf(line, sizeof line, "%.6f %.6f  1 0  0 0  0 0  0 0\n", static_cast<double>(corner.x),
                      static_cast<double>(corner.y));
        text += line;
    }
    text += std::to_string(mesh.triangles.size() / 3) + "\n";
    for (std::size_t i = 0; i < mesh.triangles.size(); i += 3)
        text += std::to_string(mesh.triangles[i]) + " " + std::to_string(mesh.triangles[i + 1]) + " " +
                std::to_string(mesh.triangles[i + 2]) + "\n";
    // This is the one joint at the pivot, followed by a zero for no bones.
    std::snprintf(line, sizeof line, "1\n%.6f %.6f\n0\n", static_cast<double>(mesh.bottom_centre.x),
                  static_cast<double>(mesh.bottom_centre.y));
    return text + line;
}

std::string rest_pose_file_text() { return "1 1\n0 1 0 0 0\n"; }
