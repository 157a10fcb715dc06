// The transform controller's geometry without a document: controller points, the handle under a point,
// corner and edge drags (and the folded shapes they refuse), rotation, the three-point transform, and the
// placement and size checks of an imported picture.
#include "TransformGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using cocos2d::CCPoint;

namespace {

struct Quad {
    CCPoint p[4];
};

Quad Rect(float x, float y, float w, float h) {
    return Quad{{{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}}};
}

void ExpectQuad(const CCPoint actual[4], const Quad& expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i].x, expected.p[i].x, tolerance) << "corner " << i;
        EXPECT_NEAR(actual[i].y, expected.p[i].y, tolerance) << "corner " << i;
    }
}

CCPoint Apply(const DWAffineTransform& t, const CCPoint& p) {
    const dwpoint q = DWPointApplyAffineTransform(dwpoint{p.x, p.y}, t);
    return CCPoint(q.x, q.y);
}

Quad Rotated(const Quad& q, float degrees) {
    const DWAffineTransform t = shell::RotationAbout(shell::ControllerCentre(q.p), degrees);
    Quad r;
    for (int i = 0; i < 4; ++i) r.p[i] = Apply(t, q.p[i]);
    return r;
}

bool IsParallelogram(const CCPoint c[4], float tolerance) {
    return std::fabs(c[0].x + c[2].x - c[1].x - c[3].x) < tolerance &&
           std::fabs(c[0].y + c[2].y - c[1].y - c[3].y) < tolerance;
}

TEST(TransformGeometry, ControllerPointsOfBoundsTruncateTheCentre) {
    CCPoint points[5];
    shell::ControllerPointsForBounds(-5, 10, 3, 7, points);
    ExpectQuad(points, Rect(-5, 10, 3, 7), 0);
    EXPECT_EQ(points[4].x, -4); // -5 + 3 / 2
    EXPECT_EQ(points[4].y, 13); // 10 + 7 / 2
}

// Every handle of an axis-aligned rectangle (10, 20, 100, 50) dragged by (dx, dy).
struct DragCase {
    int handle;
    float dx, dy;
    Quad expected;
};

TEST(TransformGeometry, HandleDragsOfARectangle) {
    const Quad r = Rect(10, 20, 100, 50);
    const DragCase cases[] = {
        // corner 0 by (-2, -3): corner 1 follows in x, corner 3 in y, corner 2 stays
        {0, -2, -3, {{{8, 17}, {8, 70}, {110, 70}, {110, 17}}}},
        {2, 5, 4, {{{15, 20}, {15, 74}, {110, 74}, {110, 20}}}},
        {4, 7, -6, {{{10, 20}, {10, 64}, {117, 64}, {117, 20}}}},
        {6, -9, 8, {{{10, 28}, {10, 70}, {101, 70}, {101, 28}}}},
        // edge 1-2 (handle 3) moves in y only; corners 0 and 3 stay
        {3, 5, 7, {{{10, 20}, {10, 77}, {110, 77}, {110, 20}}}},
        // edge 2-3 (handle 5) widens the rectangle; corners 0 and 1 stay
        {5, 6, 9, {{{10, 20}, {10, 70}, {116, 70}, {116, 20}}}},
        {1, 4, 1, {{{14, 20}, {14, 70}, {110, 70}, {110, 20}}}},
        {7, 3, -5, {{{10, 15}, {10, 70}, {110, 70}, {110, 15}}}},
    };
    for (const DragCase& c : cases) {
        CCPoint out[4];
        ASSERT_TRUE(shell::ReshapeController(r.p, c.handle, c.dx, c.dy, out)) << "handle " << c.handle;
        SCOPED_TRACE(::testing::Message() << "handle " << c.handle);
        ExpectQuad(out, c.expected);
    }
}

TEST(TransformGeometry, DragsOfATurnedShapeKeepAParallelogramWithAnAffineMap) {
    const Quad origin = Rect(300, -200, 120, 80);
    const Quad turned = Rotated(origin, 30);
    for (int handle = 0; handle < 8; ++handle) {
        CCPoint out[4];
        ASSERT_TRUE(shell::ReshapeController(turned.p, handle, 11, -7, out)) << handle;
        EXPECT_TRUE(IsParallelogram(out, 1e-3f)) << handle;
        const int k = handle / 2;
        if (handle % 2 == 0) { // the opposite corner stays, the dragged one moves by the delta
            EXPECT_EQ(out[(k + 2) % 4].x, turned.p[(k + 2) % 4].x);
            EXPECT_NEAR(out[k].x, turned.p[k].x + 11, 1e-3);
            EXPECT_NEAR(out[k].y, turned.p[k].y - 7, 1e-3);
        }
        EXPECT_TRUE(shell::GetTransformPoints3(origin.p, out).has_value()) << handle;
    }
}

TEST(TransformGeometry, FoldedShapesAndBadDeltasAreRefusedAndLeaveTheCornersAlone) {
    // All four corners on one slanted line: every track is parallel to the line it must meet.
    const Quad flat{{{0, 0}, {10, 10}, {20, 20}, {10, 10}}};
    CCPoint next(-1, -1), previous(-1, -1);
    EXPECT_FALSE(shell::GetNewPoint(flat.p, 0, 3, 1, next, previous));
    EXPECT_EQ(next.x, -1);
    EXPECT_EQ(previous.y, -1);
    EXPECT_FALSE(shell::GetNewPoint2(flat.p, 0, 3, 1, next, previous));
    EXPECT_EQ(next.x, -1);

    CCPoint out[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    EXPECT_FALSE(shell::ReshapeController(flat.p, 0, 3, 1, out));
    EXPECT_FALSE(shell::ReshapeController(Rect(0, 0, 10, 10).p, 0, std::nanf(""), 1, out));
    EXPECT_FALSE(
        shell::ReshapeController(Rect(0, 0, 10, 10).p, 0, std::numeric_limits<float>::infinity(), 0, out));
    EXPECT_FALSE(shell::ReshapeController(Rect(0, 0, 10, 10).p, 8, 1, 1, out));
    EXPECT_EQ(out[0].x, -1);
}

TEST(TransformGeometry, AHandleIsHitWithinEightPointsAndACornerWinsATie) {
    struct Case {
        CCPoint p;
        int handle;
    };
    const Quad wide = Rect(100, 100, 40, 40); // edge middles 20 points from the corners
    const Case apart[] = {
        {{101, 101}, 0}, {{100, 113}, 1}, {{99, 127}, 1},     {{104, 135}, 2},
        {{121, 146}, 3}, {{140, 140}, 4}, {{147.9f, 140}, 4}, {{148, 140}, -1},
        {{140, 119}, 5}, {{139, 99}, 6},  {{120, 99}, 7},     {{300, 300}, -1},
    };
    for (const Case& c : apart)
        EXPECT_EQ(shell::HitControllerHandle(wide.p, c.p), c.handle) << c.p.x << ", " << c.p.y;
    // On a small controller a point is near several handles: the first in the order wins, so corner 0
    // beats the middle of edge 0 it is nearer to, and the middle of edge 1 beats corner 2.
    const Quad small = Rect(100, 100, 10, 10);
    const Case ties[] = {{{101, 104}, 0}, {{108, 110}, 3}, {{110, 102}, 5}};
    for (const Case& c : ties)
        EXPECT_EQ(shell::HitControllerHandle(small.p, c.p), c.handle) << c.p.x << ", " << c.p.y;
}

TEST(TransformGeometry, RotationThenThreePointTransformMapsAllFourCorners) {
    // Far from the canvas origin, where float corners leave little room under the 0.001 check.
    for (float degrees : {30.f, -45.f, 90.f, 137.5f}) {
        const Quad origin = Rect(5000, -7000, 640, 480);
        const Quad turned = Rotated(origin, degrees);
        const auto t = shell::GetTransformPoints3(origin.p, turned.p);
        ASSERT_TRUE(t.has_value()) << degrees;
        for (int i = 0; i < 4; ++i) {
            const CCPoint mapped = Apply(*t, origin.p[i]);
            EXPECT_NEAR(mapped.x, turned.p[i].x, 2e-3) << degrees << " corner " << i;
            EXPECT_NEAR(mapped.y, turned.p[i].y, 2e-3) << degrees << " corner " << i;
        }
    }
    // Rotation by 90 about the centre of (0, 0, 10, 20): corner 0 goes to (15, 5).
    const Quad turned = Rotated(Rect(0, 0, 10, 20), 90);
    EXPECT_NEAR(turned.p[0].x, 15, 1e-4);
    EXPECT_NEAR(turned.p[0].y, 5, 1e-4);
}

TEST(TransformGeometry, NoTransformForSingularOrNonAffineCorners) {
    const Quad empty = Rect(40, 40, 0, 30);
    EXPECT_FALSE(shell::GetTransformPoints3(empty.p, Rect(0, 0, 10, 10).p).has_value());
    Quad bent = Rect(0, 0, 10, 10);
    bent.p[2].x += 0.01f; // not the image of a rectangle under any affine map
    EXPECT_FALSE(shell::GetTransformPoints3(Rect(0, 0, 10, 10).p, bent.p).has_value());
    Quad broken = Rect(0, 0, 10, 10);
    broken.p[1].y = std::nanf("");
    EXPECT_FALSE(shell::GetTransformPoints3(Rect(0, 0, 10, 10).p, broken.p).has_value());

    const auto identity = shell::GetTransformPoints3(Rect(3, 4, 10, 10).p, Rect(3, 4, 10, 10).p);
    ASSERT_TRUE(identity.has_value());
    EXPECT_FLOAT_EQ(identity->a, 1);
    EXPECT_FLOAT_EQ(identity->d, 1);
    EXPECT_NEAR(identity->tx, 0, 1e-6);
}

TEST(TransformGeometry, ImportIsCentredInTheViewAndItsSizeIsChecked) {
    const shell::ImportOffset centred = shell::ImportOffsetInView(-1024, -1024, 2048, 2048, 100, 50);
    EXPECT_EQ(centred.x, -50);
    EXPECT_EQ(centred.y, -25);
    const shell::ImportOffset odd = shell::ImportOffsetInView(-1000, 30, 2001, 999, 101, 51);
    EXPECT_EQ(odd.x, 1000 - 1000 - 50);
    EXPECT_EQ(odd.y, 499 + 30 - 25);

    EXPECT_EQ(shell::ImportBufferSize(100, 50), std::optional<std::size_t>(20000));
    EXPECT_EQ(shell::ImportBufferSize(16384, 16384), std::optional<std::size_t>(shell::kMaxImportBytes));
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 5}, {16385, 16384}, {46341, 46341}, {2147483647, 2}})
        EXPECT_FALSE(shell::ImportBufferSize(w, h).has_value()) << w << " x " << h;
}

} // namespace
