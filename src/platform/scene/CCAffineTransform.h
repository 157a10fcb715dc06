// 2D affine transforms of the scene graph: x' = a x + c y + tx, y' = b x + d y + ty.
#pragma once

#include "ccTypes.h"

namespace cocos2d {

struct CCAffineTransform {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    float tx = 0.0f, ty = 0.0f;
};

CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
CCPoint CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t);
// The axis-aligned bounding box of the transformed rectangle.
CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& t);
// t1 applied first, then t2.
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2);
// The inverse; a singular transform (a scale of 0) inverts to the identity, so hit tests on a collapsed
// node find nothing sensible rather than dividing by zero.
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t);

} // namespace cocos2d
