// The engine's 2D affine transforms. The grouping of every sum is part of the result (views, layer
// transforms and textured quads must land on the same pixels on every build), so this file is compiled
// without contraction into fused multiply-adds.
#include <cmath>

#include "vld.h"

DWAffineTransform DWAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return DWAffineTransform{a, b, c, d, tx, ty};
}

DWAffineTransform DWAffineTransformMakeIdentity() { return DWAffineTransform{1, 0, 0, 1, 0, 0}; }

// Computes x' = a*x + c*y + tx and y' = b*x + d*y + ty in double, adding the c*y (or d*y) product
// first, then rounds once to float. For a=2, d=3, tx=1 and the rest 0, the point (4, 5) maps to
// (9, 15).
dwpoint DWPointApplyAffineTransform(const dwpoint& p, const DWAffineTransform& t) {
    const double x = p.x, y = p.y;
    return dwpoint{static_cast<float>(double(t.tx) + (double(t.c) * y + double(t.a) * x)),
                   static_cast<float>(double(t.ty) + (double(t.d) * y + double(t.b) * x))};
}

// The offset is applied before t, so it passes through a, b, c, d before it is added to tx, ty:
// with a scale of 2, a translate by (1, 0) raises tx by 2.
DWAffineTransform DWAffineTransformTranslate(const DWAffineTransform& t, float tx, float ty) {
    return DWAffineTransform{t.a, t.b, t.c, t.d, (t.a * tx + t.tx) + t.c * ty, (t.b * tx + t.ty) + t.d * ty};
}

// sx scales the x column (a, b) and sy scales the y column (c, d); the translation stays as it is.
DWAffineTransform DWAffineTransformScale(const DWAffineTransform& t, float sx, float sy) {
    return DWAffineTransform{t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

// Sine and cosine are computed in double and rounded to float, so every product below is a float
// product; the rotation is applied before t, which leaves tx and ty unchanged.
DWAffineTransform DWAffineTransformRotate(const DWAffineTransform& t, float angle) {
    const float s = static_cast<float>(std::sin(double(angle)));
    const float k = static_cast<float>(std::cos(double(angle)));
    return DWAffineTransform{
        s * t.c + t.a * k, s * t.d + k * t.b, t.c * k - s * t.a, k * t.d - s * t.b, t.tx, t.ty};
}

// The result maps a point through t1 and then through t2, with t2's translation added last.
DWAffineTransform DWAffineTransformConcat(const DWAffineTransform& t1, const DWAffineTransform& t2) {
    return DWAffineTransform{t1.b * t2.c + t1.a * t2.a,
                             t1.b * t2.d + t1.a * t2.b,
                             t1.d * t2.c + t1.c * t2.a,
                             t1.d * t2.d + t1.c * t2.b,
                             (t1.ty * t2.c + t1.tx * t2.a) + t2.tx,
                             (t1.ty * t2.d + t1.tx * t2.b) + t2.ty};
}

// det is a*d - b*c; the new translation is minus (tx, ty) mapped through the inverted linear part.
DWAffineTransform DWAffineTransformInvert(const DWAffineTransform& t) {
    const float det = t.a * t.d - t.b * t.c;
    const float k = 1.0f / det;
    return DWAffineTransform{
        t.d * k, -t.b * k, -t.c * k, t.a * k, (t.c * t.ty - t.d * t.tx) * k, (t.b * t.tx - t.a * t.ty) * k};
}
