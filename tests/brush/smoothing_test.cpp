// Stroke smoothing: which samples go on at once, which wait, the curve points drawn for a waiting sample,
// and the Bezier arithmetic.
#include "stroke_smoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace brush {
namespace {

struct Point {
    float x, y, pressure;
    double dtime;
};

class RecordingSink : public StrokePointSink {
public:
    bool stroke_point(float x, float y, float pressure, double dtime) override {
        points.push_back({x, y, pressure, dtime});
        return false;
    }
    std::vector<Point> points;
};

// A cubic Bezier curve evaluated directly.
DPOINT bezier(double t, DPOINT p1, DPOINT c1, DPOINT c2, DPOINT p2) {
    const double u = 1.0 - t;
    return {u * u * u * p1.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p2.x,
            u * u * u * p1.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p2.y};
}

TEST(Smoothing, CloseSamplesGoOnAtOnce) {
    StrokeSmoother smoother;
    RecordingSink sink;
    const float xs[] = {0, 8, 16, 24, 32};
    for (int i = 0; i < 5; i++) {
        smoother.stroketo(sink, xs[i], 0.0f, 0.5f, i == 0 ? 5.1 : 0.01);
        ASSERT_EQ(sink.points.size(), static_cast<std::size_t>(i + 1)) << "sample " << i << " was held back";
        EXPECT_EQ(sink.points.back().x, xs[i]);
    }
    EXPECT_EQ(smoother.points().size(), 4u);
}

// Three samples, then a far one at x = 50 (30 px from x = 20) with pressure 0.9 and dtime 0.2.
void start_with_far_fourth(StrokeSmoother& smoother, RecordingSink& sink) {
    smoother.stroketo(sink, 0, 0, 0.5f, 5.1);
    smoother.stroketo(sink, 10, 0, 0.5f, 0.01);
    smoother.stroketo(sink, 20, 0, 0.5f, 0.01);
    EXPECT_TRUE(smoother.stroketo(sink, 50, 0, 0.9f, 0.2));
    ASSERT_EQ(sink.points.size(), 3u) << "the far sample must wait";
}

TEST(Smoothing, FarSampleIsReachedAlongACurveWhenTheNextArrives) {
    StrokeSmoother smoother;
    RecordingSink sink;
    start_with_far_fourth(smoother, sink);
    smoother.stroketo(sink, 55, 0, 0.3f, 0.01);
    // n = floor(30 / 10 + 1) = 4 curve points with the far sample's pressure and a quarter of its dtime,
    // then the close fifth sample; the far sample itself never goes on.
    ASSERT_EQ(sink.points.size(), 3u + 4u + 1u);
    for (int i = 3; i < 7; i++) {
        EXPECT_EQ(sink.points[i].pressure, 0.9f);
        EXPECT_DOUBLE_EQ(sink.points[i].dtime, 0.05);
        EXPECT_GT(sink.points[i].x, sink.points[i - 1].x);
        EXPECT_LT(sink.points[i].x, 50.0f);
    }
    EXPECT_EQ(sink.points[7].x, 55.0f);
    EXPECT_EQ(sink.points[7].pressure, 0.3f);
}

TEST(Smoothing, WaitingSampleIsHandedOnAsItIsAtStrokeEndOrNewStroke) {
    {
        StrokeSmoother smoother;
        RecordingSink sink;
        start_with_far_fourth(smoother, sink);
        smoother.endstroke(sink);
        ASSERT_EQ(sink.points.size(), 4u);
        EXPECT_EQ(sink.points[3].x, 50.0f);
        EXPECT_EQ(sink.points[3].pressure, 0.9f);
        EXPECT_EQ(sink.points[3].dtime, 0.2);
        EXPECT_TRUE(smoother.points().empty());
        smoother.endstroke(sink);
        EXPECT_EQ(sink.points.size(), 4u) << "nothing waits after the stroke ended";
    }
    {
        StrokeSmoother smoother;
        RecordingSink sink;
        start_with_far_fourth(smoother, sink);
        smoother.stroketo(sink, 300, 300, 1.0f, 5.1);
        ASSERT_EQ(sink.points.size(), 5u);
        EXPECT_EQ(sink.points[3].x, 50.0f);
        EXPECT_EQ(sink.points[4].x, 300.0f);
        EXPECT_EQ(sink.points[4].dtime, 5.1);
        EXPECT_EQ(smoother.points().size(), 1u);
    }
}

TEST(Smoothing, OneSampleStrokeLeavesNothingToSmoothAgainst) {
    StrokeSmoother smoother;
    RecordingSink sink;
    smoother.stroketo(sink, 0, 0, 1.0f, 5.1);
    smoother.endstroke(sink);
    // The next stroke's first three samples go on at once even though they are far apart.
    for (float x : {100.0f, 200.0f, 300.0f}) smoother.stroketo(sink, x, 0, 1.0f, 0.01);
    EXPECT_EQ(sink.points.size(), 4u);
}

TEST(Smoothing, Curve4FollowsTheBezierCurve) {
    const DPOINT p1{1, 2}, c1{10, 30}, c2{40, -5}, p2{50, 7};
    for (int n : {1, 4, 17}) {
        std::vector<DPOINT> out;
        curve4(out, p1.x, p1.y, c1.x, c1.y, c2.x, c2.y, p2.x, p2.y, n);
        ASSERT_EQ(out.size(), static_cast<std::size_t>(n + 1));
        for (int k = 1; k <= n; k++) {
            const DPOINT expected = bezier(static_cast<double>(k) / (n + 1), p1, c1, c2, p2);
            EXPECT_NEAR(out[k - 1].x, expected.x, 1e-9) << n << " " << k;
            EXPECT_NEAR(out[k - 1].y, expected.y, 1e-9) << n << " " << k;
        }
        EXPECT_EQ(out.back().x, p2.x);
        EXPECT_EQ(out.back().y, p2.y);
    }
    std::vector<DPOINT> only;
    curve4(only, p1.x, p1.y, c1.x, c1.y, c2.x, c2.y, p2.x, p2.y, 0);
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].x, p2.x);
}

TEST(Smoothing, ControlPointsOfCollinearSamplesStayOnTheLine) {
    double c1x, c1y, c2x, c2y;
    GetControlPoint(0, 0, 10, 10, 40, 40, 50, 50, &c1x, &c1y, &c2x, &c2y);
    EXPECT_DOUBLE_EQ(c1x, c1y);
    EXPECT_DOUBLE_EQ(c2x, c2y);
    EXPECT_GT(c1x, 10.0);
    EXPECT_LT(c2x, 40.0);
    // A symmetric corner: C1 and C2 mirror each other.
    GetControlPoint(0, 0, 10, 0, 20, 0, 30, 0, &c1x, &c1y, &c2x, &c2y);
    EXPECT_NEAR(c1x - 10.0, 20.0 - c2x, 1e-12);
}

// The control points of the curve from P1 = (3, 4) to P2 = (3, 16) between P0 = (0, 0) and P3 = (8, 28),
// worked out by hand: segment lengths 5, 12, 13; midpoints M1 = (1.5, 2), M2 = (3, 10), M3 = (5.5, 22);
// B1 = M1 + (M2 - M1) * 5/17 = (33/17, 74/17), B2 = M2 + (M3 - M2) * 12/25 = (4.2, 15.76);
// C1 = P1 + (M2 - B1) * 0.8 = (327/85, 724/85), C2 = P2 + (M2 - B2) * 0.8 = (2.04, 11.392).
constexpr DPOINT kP0{0, 0}, kP1{3, 4}, kP2{3, 16}, kP3{8, 28};
constexpr DPOINT kC1{327.0 / 85.0, 724.0 / 85.0}, kC2{2.04, 11.392};

TEST(Smoothing, ControlPointsTakeTheirWorkedOutValues) {
    double c1x, c1y, c2x, c2y;
    GetControlPoint(kP0.x, kP0.y, kP1.x, kP1.y, kP2.x, kP2.y, kP3.x, kP3.y, &c1x, &c1y, &c2x, &c2y);
    EXPECT_NEAR(c1x, kC1.x, 1e-12);
    EXPECT_NEAR(c1y, kC1.y, 1e-12);
    EXPECT_NEAR(c2x, kC2.x, 1e-12);
    EXPECT_NEAR(c2y, kC2.y, 1e-12);
}

// The fourth sample (3, 16) lies 12 pixels from the third and waits; the fifth draws the curve to it:
// n = int(12 / 10 + 1) = 2 points at t = 1/3 and 2/3, with the Bernstein weights (8, 12, 6, 1) / 27 and
// (1, 6, 12, 8) / 27 over P1, C1, C2, P2, each with the waiting sample's pressure and half its dtime.
TEST(Smoothing, CurveSamplesTakeTheirWorkedOutValues) {
    StrokeSmoother smoother;
    RecordingSink sink;
    smoother.stroketo(sink, -5, 0, 0.5f, 5.1);
    smoother.stroketo(sink, 0, 0, 0.5f, 0.01);
    smoother.stroketo(sink, 3, 4, 0.5f, 0.01);
    smoother.stroketo(sink, 3, 16, 0.75f, 0.04);
    ASSERT_EQ(sink.points.size(), 3u) << "the far sample waits";
    smoother.stroketo(sink, 8, 28, 0.25f, 0.02);
    ASSERT_EQ(sink.points.size(), 5u) << "two curve points; the fifth sample is far too and waits";
    const double expected[2][2] = {
        {(8 * 3 + 12 * kC1.x + 6 * kC2.x + 3) / 27, (8 * 4 + 12 * kC1.y + 6 * kC2.y + 16) / 27},
        {(3 + 6 * kC1.x + 12 * kC2.x + 8 * 3) / 27, (4 + 6 * kC1.y + 12 * kC2.y + 8 * 16) / 27},
    };
    for (int k = 0; k < 2; k++) {
        const Point& p = sink.points[3 + static_cast<std::size_t>(k)];
        EXPECT_NEAR(p.x, expected[k][0], 1e-5) << k;
        EXPECT_NEAR(p.y, expected[k][1], 1e-5) << k;
        EXPECT_EQ(p.pressure, 0.75f);
        EXPECT_DOUBLE_EQ(p.dtime, 0.02);
    }
    EXPECT_NEAR(sink.points[3].x, 3.16313725, 1e-6); // the same, as numbers
    EXPECT_NEAR(sink.points[4].y, 11.84481046, 1e-5);
}

TEST(Smoothing, WildJumpDoesNotAskForBillionsOfPoints) {
    StrokeSmoother smoother;
    RecordingSink sink;
    smoother.stroketo(sink, 0, 0, 1.0f, 5.1);
    smoother.stroketo(sink, 1, 0, 1.0f, 0.01);
    smoother.stroketo(sink, 2, 0, 1.0f, 0.01);
    smoother.stroketo(sink, 2e9f, 0, 1.0f, 0.01);
    smoother.stroketo(sink, 2e9f + 1, 0, 1.0f, 0.01);
    EXPECT_LE(sink.points.size(), 3u + (1u << 20) + 1u);
}

} // namespace
} // namespace brush
