// The reference of the transform bake's sampling, for the layer and canvas tests: new pixel (X, Y) reads
// the old layer at the pixel's corner mapped back through "offset, then the transform", truncated toward
// zero, inside the cells of the destination rectangle; nothing outside them.
#pragma once

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "layer_test_support.h"

namespace transform_reference {

using layer_test::Bytes;
using layer_test::CellOf;

using Cell = std::pair<int, int>;
using Cells = std::map<Cell, Bytes>;

inline int FloorCell(int v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

// Every cell the layer shows, read through its cache.
inline Cells Shown(CPaintLayer& layer) {
    NewestSnapshotMap map;
    layer.GetCellCache()->GetMaxStrokesInfo(map);
    Cells cells;
    for (const auto& [pos, stroke] : map)
        cells[{pos.posX, pos.posY}] = CellOf(*layer.GetCellCache(), pos.posX, pos.posY);
    return cells;
}

// The pixel (x, y) of a picture held as cells; transparent where no cell is.
inline uint32_t PixelAt(const Cells& cells, int x, int y) {
    const auto it = cells.find({FloorCell(x), FloorCell(y)});
    if (it == cells.end()) return 0;
    uint32_t pixel;
    std::memcpy(&pixel, &it->second[((y - 64 * FloorCell(y)) * 64 + x - 64 * FloorCell(x)) * 4], 4);
    return pixel;
}

// The reference: pixel (X, Y) of the new layer reads the old layer at the corner (X, Y) mapped back
// through "offset, then T", truncated toward zero.
inline uint32_t Expected(const Cells& old, const DWAffineTransform& inverse, int x, int y) {
    const dwpoint p = DWPointApplyAffineTransform(dwpoint{float(x), float(y)}, inverse);
    if (!(std::fabs(p.x) < 1e9f && std::fabs(p.y) < 1e9f)) return 0;
    return PixelAt(old, static_cast<int>(p.x), static_cast<int>(p.y));
}

inline DWAffineTransform InverseOf(const DWAffineTransform& t, int offsetX, int offsetY) {
    return DWAffineTransformInvert(DWAffineTransformConcat(
        DWAffineTransformTranslate(DWAffineTransformMakeIdentity(), float(offsetX), float(offsetY)), t));
}

// The cells a bake covers: those of the destination rectangle, in pixels. Sample points outside it may
// still truncate onto old pixels (a point in (-1, 0) reads column 0), but no cell there is made.
inline VL_RECT Covered(CPaintLayer& layer, DWAffineTransform t) {
    VL_RECT bounds = layer.GetBoundRect(), area{};
    EXPECT_EQ(CPaintLayer::GetTransformedRect(bounds, area, t), 0);
    const VL_RECT cells = CPaintLayer::CellRectOfView(area, 0, 0);
    return VL_RECT{64 * cells.x, 64 * cells.y, 64 * cells.width, 64 * cells.height};
}

// Pixels of `now` that differ from the reference inside `covered` or are not transparent outside it,
// looked at over `covered` and a cell around it, and the first one found.
struct Mismatch {
    int count = 0;
    int x = 0, y = 0;
};
inline Mismatch Compare(const Cells& old, const Cells& now, const DWAffineTransform& inverse,
                        VL_RECT covered) {
    Mismatch m;
    for (int y = covered.y - 64; y < covered.y + covered.height + 64; ++y)
        for (int x = covered.x - 64; x < covered.x + covered.width + 64; ++x) {
            const bool inside = x >= covered.x && x < covered.x + covered.width && y >= covered.y &&
                                y < covered.y + covered.height;
            if (PixelAt(now, x, y) != (inside ? Expected(old, inverse, x, y) : 0u) && m.count++ == 0) {
                m.x = x;
                m.y = y;
            }
        }
    return m;
}

// A turn by `angle` radians about (cx, cy): the centre moved to the origin, turned, moved back.
inline DWAffineTransform RotationAbout(float angle, float cx, float cy) {
    DWAffineTransform t = DWAffineTransformTranslate(DWAffineTransformMakeIdentity(), cx, cy);
    t = DWAffineTransformRotate(t, angle);
    return DWAffineTransformTranslate(t, -cx, -cy);
}

} // namespace transform_reference
