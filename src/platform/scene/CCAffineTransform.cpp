// Affine transform arithmetic.
#include "CCAffineTransform.h"

#include <algorithm>

namespace cocos2d {

CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    CCAffineTransform t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.d = d;
    t.tx = tx;
    t.ty = ty;
    return t;
}

CCPoint CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t) {
    // Example: a scale of 2 (a = d = 2) with tx = 4 maps (1, 3) to (6, 6).
    return CCPoint(t.a * point.x + t.c * point.y + t.tx, t.b * point.x + t.d * point.y + t.ty);
}

CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& t) {
    // All four corners are needed because a rotation or skew can move any corner to the extreme.
    // Example: a 90° rotation (a = 0, b = 1, c = -1, d = 0) of the rectangle (0, 0, 2, 1) gives
    // the corners (0,0), (0,2), (-1,0) and (-1,2), so the box is (-1, 0, 1, 2).
    const CCPoint corners[4] = {
        CCPointApplyAffineTransform(CCPoint(rect.getMinX(), rect.getMinY()), t),
        CCPointApplyAffineTransform(CCPoint(rect.getMaxX(), rect.getMinY()), t),
        CCPointApplyAffineTransform(CCPoint(rect.getMinX(), rect.getMaxY()), t),
        CCPointApplyAffineTransform(CCPoint(rect.getMaxX(), rect.getMaxY()), t),
    };
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const CCPoint& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return CCRect(minX, minY, maxX - minX, maxY - minY);
}

CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    // Row-vector product t1 × t2. Example: t1 a translation by (5, 0) and t2 a scale of 2 give tx
    // = 5 × 2 = 10, so the point (0, 0) lands at (10, 0).
    return CCAffineTransformMake(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
                                 t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
                                 t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t) {
    const float determinant = t.a * t.d - t.b * t.c;
    // Only an exactly zero determinant is caught; the result is the default-constructed identity.
    if (determinant == 0.0f) return CCAffineTransform();
    const float inv = 1.0f / determinant;
    // Example: a = d = 2 with tx = 4 gives det 4 and inv 0.25, so a' = d' = 0.5 and tx' = 0.25 ×
    // (0 − 2 × 4) = −2, which undoes x' = 2x + 4.
    return CCAffineTransformMake(inv * t.d, -inv * t.b, -inv * t.c, inv * t.a,
                                 inv * (t.c * t.ty - t.d * t.tx), inv * (t.b * t.tx - t.a * t.ty));
}

} // namespace cocos2d
