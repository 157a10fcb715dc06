// The geometry of the canvas's transform controller, kept apart from the view so that it can be checked
// without a document: the controller points of a layer's bounds, which handle lies under a point, how a
// corner or edge drag reshapes the quadrilateral, the rotation about its centre, and the affine transform
// that takes the quadrilateral as shown onto its current shape.
//
// Points are canvas pixels (y growing downwards) unless a function says otherwise. Corners are numbered 0
// to 3 in outline order; handle 2k is corner k and handle 2k + 1 the middle of the edge from corner k to
// corner (k + 1) mod 4. A reshaping step that would need the intersection of parallel lines, or that gives
// a coordinate that is not finite, is refused (false) and leaves its outputs as they were.
#pragma once

#include "paintdoc/vld.h"
#include "platform/scene/ccTypes.h"

#include <cstddef>
#include <optional>

namespace shell {

// The controller of bounds (x, y, w, h): corners (x, y), (x, y + h), (x + w, y + h), (x + w, y) and, in
// points[4], the centre (x + w / 2, y + h / 2) with the halves truncated to integers.
void ControllerPointsForBounds(int x, int y, int w, int h, cocos2d::CCPoint points[5]);

// The midpoint of corners 0 and 2: the centre after any reshaping.
cocos2d::CCPoint ControllerCentre(const cocos2d::CCPoint corners[4]);

// The handle under `p` for controller points given in the same space as `p` (the view's node space):
// within 8 points on both axes, tested corner k before the middle of edge k for k = 0 to 3, the first
// hit winning. -1 when none.
int HitControllerHandle(const cocos2d::CCPoint corners[4], const cocos2d::CCPoint& p);

// Corner drag of corner k by (dx, dy): the corner moves to N = Q0 + (dx, dy), where Q[i] is corner
// (k + i) mod 4; `next` (Q1) slides along the line Q1Q2 to the line through N parallel to Q0Q1, and
// `previous` (Q3) along Q3Q2 to the line through N parallel to Q0Q3; Q2 stays. A line Q1Q2 (or Q3Q2)
// vertical within 0.0001 in x keeps the sliding corner's x and moves its y by dy.
bool GetNewPoint(const cocos2d::CCPoint corners[4], int k, float dx, float dy, cocos2d::CCPoint& next,
                 cocos2d::CCPoint& previous);

// Edge drag of the edge from corner k to corner k + 1 by (dx, dy): the edge moves parallel to itself
// through its midpoint + (dx, dy); `first` (Q0) slides along Q0Q3 and `second` (Q1) along Q1Q2. A line
// vertical within 0.000001 in x keeps the sliding corner's x and moves its y by dy.
bool GetNewPoint2(const cocos2d::CCPoint corners[4], int k, float dx, float dy, cocos2d::CCPoint& first,
                  cocos2d::CCPoint& second);

// The corners after dragging `handle` (0 to 7) by (dx, dy) canvas pixels, through GetNewPoint or
// GetNewPoint2. False (and `out` untouched) when the step is refused, when it would fold the shape flat
// (no area), or when the handle is not 0 to 7.
bool ReshapeController(const cocos2d::CCPoint corners[4], int handle, float dx, float dy,
                       cocos2d::CCPoint out[4]);

// The canvas delta of a controller drag from node-space `start` to `touch` in a view of W x H canvas
// pixels shown as 2048 x 2048 points (node y grows upwards, canvas y downwards).
cocos2d::CCPoint ControllerDragDelta(const cocos2d::CCPoint& start, const cocos2d::CCPoint& touch, float W,
                                     float H);

// The rotation by `degrees` about `centre` (pi taken as 3.1415926), built from the engine's transforms.
DWAffineTransform RotationAbout(const cocos2d::CCPoint& centre, float degrees);

// The affine transform that takes from[0..2] onto to[0..2] (Cramer's rule in double), provided from[3]
// lands within 0.001 of to[3] on both axes; nothing for a singular or non-finite system or a fourth pair
// that disagrees.
std::optional<DWAffineTransform> GetTransformPoints3(const cocos2d::CCPoint from[4],
                                                     const cocos2d::CCPoint to[4]);

// Where an imported picture of w x h pixels goes so that it is centred in the view (x, y, W, H):
// (W / 2 + x - w / 2, H / 2 + y - h / 2) with integer halves.
struct ImportOffset {
    int x;
    int y;
};
ImportOffset ImportOffsetInView(int x, int y, int W, int H, int w, int h);

// The largest picture the canvas imports, in bytes of RGBA.
inline constexpr std::size_t kMaxImportBytes = std::size_t(1) << 30;

// The byte size of a w x h RGBA picture, or nothing when a side is not positive or the size passes
// kMaxImportBytes.
std::optional<std::size_t> ImportBufferSize(int w, int h);

} // namespace shell
