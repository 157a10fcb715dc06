// The engine's affine transforms: composition order, inversion, and the fixed grouping of their sums.
#include "paintdoc/vld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Maps the point (x, y) through t.
dwpoint apply(const DWAffineTransform& t, float x, float y) {
    return DWPointApplyAffineTransform(dwpoint{x, y}, t);
}

TEST(DWAffineTransform, ComposedTransformsMapPointsInOrder) {
    const DWAffineTransform id = DWAffineTransformMakeIdentity();
    struct Case {
        const char* name;
        DWAffineTransform t;
        dwpoint in;
        dwpoint out;
    };
    // x' = a x + c y + tx and y' = b x + d y + ty. For "make", (1, 1) gives 1 + 3 + 5 = 9 and 2 +
    // 4 + 6 = 12. A transform wrapped around a base acts on the point first: scale (1, 1) to (2,
    // 2) and then translate gives (12, 2), while translating to (11, 1) and then scaling gives
    // (22, 2).
    const Case cases[] = {
        {"identity", id, {3, 4}, {3, 4}},
        {"translate", DWAffineTransformTranslate(id, 5, -2), {0, 0}, {5, -2}},
        {"scale acts before the translation",
         DWAffineTransformScale(DWAffineTransformTranslate(id, 10, 0), 2, 2),
         {1, 1},
         {12, 2}},
        {"translate acts before the scale",
         DWAffineTransformTranslate(DWAffineTransformScale(id, 2, 2), 10, 0),
         {1, 1},
         {22, 2}},
        {"rotate turns x towards y",
         DWAffineTransformRotate(id, std::numbers::pi_v<float> / 2),
         {1, 0},
         {0, 1}},
        {"rotate then translate",
         DWAffineTransformRotate(DWAffineTransformTranslate(id, 5, 0), std::numbers::pi_v<float> / 2),
         {1, 0},
         {5, 1}},
        {"concat: first then second",
         DWAffineTransformConcat(DWAffineTransformTranslate(id, 1, 0), DWAffineTransformScale(id, 2, 2)),
         {0, 0},
         {2, 0}},
        {"make", DWAffineTransformMake(1, 2, 3, 4, 5, 6), {1, 1}, {9, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dwpoint got = DWPointApplyAffineTransform(c.in, c.t);
        // The tolerance absorbs the float value of cos(pi/2), which is not exactly 0.
        EXPECT_NEAR(got.x, c.out.x, 1e-6);
        EXPECT_NEAR(got.y, c.out.y, 1e-6);
    }
}

TEST(DWAffineTransform, InvertUndoesTheTransform) {
    // Scales of 2 and 4 invert to 0.5 and 0.25, and the translation becomes -6 x 0.5 = -3 and -8 x
    // 0.25 = -2. Every value is exact in float, so the checks use plain equality.
    const DWAffineTransform t = DWAffineTransformMake(2, 0, 0, 4, 6, 8);
    const DWAffineTransform inverse = DWAffineTransformInvert(t);
    EXPECT_EQ(inverse.a, 0.5f);
    EXPECT_EQ(inverse.b, 0.0f);
    EXPECT_EQ(inverse.c, 0.0f);
    EXPECT_EQ(inverse.d, 0.25f);
    EXPECT_EQ(inverse.tx, -3.0f);
    EXPECT_EQ(inverse.ty, -2.0f);
    // Concatenating in either order gives the identity.
    for (const DWAffineTransform& both :
         {DWAffineTransformConcat(t, inverse), DWAffineTransformConcat(inverse, t)}) {
        const dwpoint p = DWPointApplyAffineTransform(dwpoint{7, -3}, both);
        EXPECT_FLOAT_EQ(p.x, 7);
        EXPECT_FLOAT_EQ(p.y, -3);
    }
    // A rotated and sheared transform round-trips a point too.
    const DWAffineTransform skew =
        DWAffineTransformRotate(DWAffineTransformMake(1, 0.5f, 0.25f, 1, -4, 9), 0.7f);
    const dwpoint there = apply(skew, 11, 13);
    const dwpoint back = DWPointApplyAffineTransform(there, DWAffineTransformInvert(skew));
    // A looser tolerance, because rotation and shear add rounding at coordinates near 10.
    EXPECT_NEAR(back.x, 11, 1e-4);
    EXPECT_NEAR(back.y, 13, 1e-4);
}

TEST(DWAffineTransform, SingularTransformInvertsToNonFiniteValues) {
    const DWAffineTransform inverse = DWAffineTransformInvert(DWAffineTransformMake(0, 0, 0, 0, 0, 0));
    for (float v : {inverse.a, inverse.b, inverse.c, inverse.d, inverse.tx, inverse.ty})
        EXPECT_FALSE(std::isfinite(v));
    // This matrix is not all zero but its determinant is 1 x 4 - 2 x 2 = 0, so inverting it still
    // divides by zero.
    const DWAffineTransform flat = DWAffineTransformInvert(DWAffineTransformMake(1, 2, 2, 4, 1, 1));
    EXPECT_FALSE(std::isfinite(flat.a));
}

TEST(DWAffineTransform, SumsAreGroupedAsSpecifiedAndRoundedOnce) {
    // Translate: tx' = (a tx + t.tx) + c ty. Here 1 + 1e8 rounds to 1e8 in float before -1e8 is added.
    const DWAffineTransform t = DWAffineTransformMake(1, 0, 1, 1, 1e8f, 0);
    // With the other grouping, 1e8 and -1e8 would cancel first and leave 1.
    EXPECT_EQ(DWAffineTransformTranslate(t, 1, -1e8f).tx, 0.0f);
    // Concat: tx = (t1.ty t2.c + t1.tx t2.a) + t2.tx, the same rounding.
    const DWAffineTransform t1 = DWAffineTransformMake(1, 0, 0, 1, 1, 1e8f);
    const DWAffineTransform t2 = DWAffineTransformMake(1, 0, 1, 1, -1e8f, 0);
    // (1e8 + 1) rounds to 1e8 before -1e8 is added. Adding t2.tx to the product sum first would
    // leave 1 instead of 0.
    EXPECT_EQ(DWAffineTransformConcat(t1, t2).tx, 0.0f);
    // Apply sums in double and rounds once: a x = 1 + 2^-11 + 2^-24 exactly, less tx = 1 leaves
    // 2^-11 + 2^-24, which a float product would have lost.
    const float a = 1.0f + std::ldexp(1.0f, -12);
    const dwpoint p = DWPointApplyAffineTransform(dwpoint{a, 0}, DWAffineTransformMake(a, 0, 0, 1, -1, 0));
    // The expected value spans 13 binary places, so it is exact in float.
    EXPECT_EQ(p.x, std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24));
}

} // namespace
