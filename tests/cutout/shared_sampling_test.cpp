// Matting stages 1 and 2: the expansion's ring search, the ray sampler, the path energy and the choice
// of the best sample pair.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "matting_fixtures.h"
#include "shared_matting_access.h"

namespace {

using Access = SharedMattingTestAccess;

void ignoreSampledDisplay(IplImage*) {}

// An engine on a flat grey photo of width x height whose trimap values are all `fill`.
struct SmallEngine {
    SharedMatting engine{ignoreSampledDisplay, nullptr, nullptr, nullptr};
    cv::Mat photo;

    SmallEngine(int width, int height, int fill) : photo(height, width, CV_8UC3, cv::Scalar(90, 90, 90)) {
        matting_fixtures::load(engine, photo);
        setAll(fill);
    }
    void setAll(int value) {
        for (int r = 0; r < photo.rows; ++r)
            for (int c = 0; c < photo.cols; ++c) Access::trimapValues(engine)[r][c] = value;
    }
    void set(int row, int column, int value) { Access::trimapValues(engine)[row][column] = value; }
    // Changes the colour of one pixel of the engine's own photo.
    void paint(int row, int column, cv::Vec3b colour) {
        Access::photo(engine).at<cv::Vec3b>(row, column) = colour;
    }
};

TEST(ExpansionRings, FollowTheSideColumnsThenTheTopAndBottomRows) {
    // p = (4, 11) is in the last column of a 12 x 9 photo, searched with radius 2; candidates at
    // distance 2 straight above and below it.
    struct Case {
        const char* name;
        bool leftEndsKnown; // the far left ends of the ring's top and bottom rows, beyond reach
        bool bottomMatches;
        int expected;
    };
    const Case cases[] = {
        // Without the left ends the side pass reaches the top candidate first.
        {"side pass finds the top", false, true, 255},
        // Known left ends beyond reach hide the right ends: the top/bottom pass decides, bottom wins.
        {"hidden right ends, bottom wins the tie", true, true, 0},
        {"hidden right ends, bottom colour too far", true, false, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallEngine s(12, 9, 128);
        Access::searchRadius(s.engine) = 2;
        s.set(2, 11, 255);
        s.set(6, 11, 0);
        if (c.leftEndsKnown) {
            s.set(2, 9, 0);
            s.set(6, 9, 0);
            s.paint(2, 9, cv::Vec3b(0, 0, 0)); // would not match anyway
        }
        if (!c.bottomMatches) s.paint(6, 11, cv::Vec3b(90, 90, 110)); // colour distance 400 > 75
        EXPECT_EQ(Access::ringLabel(s.engine, 4, 11), c.expected);
    }
}

TEST(ExpansionRings, NearestRingAndReachDecide) {
    SmallEngine s(12, 9, 128);
    Access::searchRadius(s.engine) = 2;
    s.set(4, 8, 0); // distance 3: beyond reach
    EXPECT_EQ(Access::ringLabel(s.engine, 4, 5), -1) << "beyond reach";
    s.set(3, 3, 255); // distance sqrt(5) at ring 2: beyond reach 2
    EXPECT_EQ(Access::ringLabel(s.engine, 4, 5), -1);
    s.set(5, 4, 0); // ring 1, diagonal
    EXPECT_EQ(Access::ringLabel(s.engine, 4, 5), 0);
    Access::searchRadius(s.engine) = 0;
    EXPECT_EQ(Access::ringLabel(s.engine, 4, 5), -1) << "radius 0 relabels nothing";
}

TEST(Expansion, LabelsOnlyAfterTheScanAndListsTheRestInRowOrder) {
    // 320 x 240 gives radius 1. Columns 0 to 9 are foreground; column 10 takes their label, but column
    // 11 must not take it from column 10 in the same stage.
    SmallEngine s(320, 240, 128);
    cv::Mat trimap(240, 320, CV_8UC1, cv::Scalar(128));
    trimap.colRange(0, 10).setTo(255);
    trimap.at<uchar>(5, 200) = 0;
    ASSERT_EQ(s.engine.loadTrimap(trimap.data, 320, 240, 1), 0);
    s.engine.expandKnown();
    EXPECT_EQ(Access::searchRadius(s.engine), 1);
    EXPECT_EQ(Access::trimapValues(s.engine)[7][10], 255);
    EXPECT_EQ(Access::trimapValues(s.engine)[7][11], 128);
    EXPECT_EQ(Access::trimapValues(s.engine)[5][201], 0);
    EXPECT_EQ(Access::trimapValues(s.engine)[4][200], 0);
    const auto& unknown = Access::unknownPixels(s.engine);
    ASSERT_FALSE(unknown.empty());
    EXPECT_EQ(unknown.front(), cv::Point(0, 11)); // x is the row
    EXPECT_EQ(unknown[1], cv::Point(0, 12));
    // Columns 11 to 319, less the background pixel and its four neighbours within reach.
    EXPECT_EQ(unknown.size(), std::size_t(240 * 309 - 5));
}

TEST(Expansion, RadiusGrowsWithThePhoto) {
    struct Case {
        int width, height, radius;
    };
    const Case cases[] = {{239, 200, 0}, {240, 200, 1}, {320, 240, 1}, {1000, 800, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        SmallEngine s(c.width, c.height, 255);
        const cv::Mat trimap(c.height, c.width, CV_8UC1, cv::Scalar(255));
        ASSERT_EQ(s.engine.loadTrimap(trimap.data, c.width, c.height, 1), 0);
        s.engine.expandKnown();
        EXPECT_EQ(Access::searchRadius(s.engine), c.radius);
        s.engine.gathering();
        EXPECT_TRUE(Access::unknownPixels(s.engine).empty()) << "a known trimap lists nothing";
        EXPECT_TRUE(Access::tuples(s.engine).empty());
    }
}

TEST(Sampler, StartAngleShiftsWithRowAndColumn) {
    // Foreground everywhere but p's row: ray 0 gives the first sample where it leaves that row, so its
    // start angle shows; ray 1 (60 degrees on) leaves at once. A 30 x 40 photo catches a row/column swap.
    struct Case {
        cv::Point p; // x row, y column
        cv::Point firstSample;
    };
    const Case cases[] = {
        // 0 degrees: ray 0 runs along the row and finds nothing. Ray 1 at 60 degrees: 2 cos 60 falls just
        // below 1 in single precision, so the sample stays in column 0.
        {{0, 0}, {1, 0}},
        {{0, 1}, {1, 10}}, // 60/9 degrees: leaves the row at step 5
        {{1, 0}, {2, 3}},  // 20 degrees: leaves the row at step 2
        {{0, 9}, {1, 10}}, // column 9 starts like column 0; 9 + 0.99999994 rounds up to 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.x) + ", " + std::to_string(c.p.y));
        SmallEngine s(40, 30, 255);
        for (int col = 0; col < 40; ++col) s.set(c.p.x, col, 128);
        std::vector<cv::Point> F;
        std::vector<cv::Point> B;
        s.engine.sample(c.p, F, B);
        ASSERT_FALSE(F.empty());
        EXPECT_EQ(F.front(), c.firstSample);
        EXPECT_TRUE(B.empty());
    }
}

TEST(Sampler, EachRayGivesTheFirstSampleOfEachKindEverySecondPixel) {
    SmallEngine s(40, 30, 128);
    s.set(0, 1, 255); // odd distance: stepped over
    s.set(0, 2, 255);
    s.set(0, 4, 255); // a second foreground on the same ray: not taken
    s.set(0, 6, 0);
    std::vector<cv::Point> F;
    std::vector<cv::Point> B;
    s.engine.sample({0, 0}, F, B);
    EXPECT_EQ(F, std::vector<cv::Point>{cv::Point(0, 2)});
    EXPECT_EQ(B, std::vector<cv::Point>{cv::Point(0, 6)});
}

TEST(PathEnergy, SumsColourStepsAlongTheLine) {
    SmallEngine s(20, 10, 128);
    EXPECT_EQ(s.engine.eP(3, 4, 3, 4), 0.0f);
    EXPECT_EQ(s.engine.eP(3, 4, 7, 8), 0.0f) << "a flat photo costs nothing";
    s.paint(5, 6, cv::Vec3b(100, 90, 90)); // one step in and one step out, 100 each
    EXPECT_FLOAT_EQ(s.engine.eP(3, 4, 7, 8), 200.0f);
    EXPECT_FLOAT_EQ(s.engine.eP(7, 8, 3, 4), 200.0f);
    EXPECT_FLOAT_EQ(s.engine.eP(3, 4, 2, 9), 0.0f) << "a line that misses the bump";
    // A line along a row or column ends at its first pixel: the end test sees the zero extent at once.
    EXPECT_EQ(s.engine.eP(5, 2, 5, 12), 0.0f);
    // A shallow line toward lower columns: its steps within a row weigh by the row direction 1/sqrt(65).
    s.paint(5, 6, cv::Vec3b(90, 90, 90));
    s.paint(3, 10, cv::Vec3b(100, 90, 90));
    EXPECT_NEAR(s.engine.eP(3, 12, 4, 4), 200.0f / std::sqrt(65.0f), 1e-3f);
    // Lines to the last row and column and back to the first stay inside the photo (sanitizer build).
    EXPECT_EQ(s.engine.eP(0, 0, 9, 19), 0.0f);
    EXPECT_EQ(s.engine.eP(9, 19, 0, 0), 0.0f);
    EXPECT_EQ(s.engine.eP(9, 0, 0, 19), 0.0f);
}

TEST(Gathering, PairsOfEqualColoursAndMissingSidesGiveNoPair) {
    // Unknown pixel (5, 10) of a 40 x 12 photo. Foreground at the left, background at the right.
    struct Case {
        const char* name;
        bool background;
        bool sameColours;
        int valid;
    };
    const Case cases[] = {
        {"foreground and background", true, false, 1},
        {"no background sample", false, false, -1},
        {"background of the foreground's colour", true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallEngine s(40, 12, 255);
        cv::Mat trimap(12, 40, CV_8UC1, cv::Scalar(255));
        trimap.at<uchar>(5, 10) = 128;
        if (c.background) trimap.colRange(14, 40).setTo(0);
        cv::Mat& photo = Access::photo(s.engine);
        photo.colRange(0, 14).setTo(cv::Scalar(20, 200, 20));
        photo.colRange(14, 40).setTo(c.sameColours ? cv::Scalar(20, 200, 20) : cv::Scalar(200, 20, 20));
        photo.at<cv::Vec3b>(5, 10) = cv::Vec3b(110, 110, 20);
        ASSERT_EQ(s.engine.loadTrimap(trimap.data, 40, 12, 1), 0);
        s.engine.expandKnown();
        s.engine.gathering();
        ASSERT_EQ(Access::tuples(s.engine).size(), 1u);
        const Tuple& t = Access::tuples(s.engine)[0];
        EXPECT_EQ(t.valid, c.valid);
        if (c.valid == 1) {
            EXPECT_EQ(t.fgColour, cv::Scalar(20, 200, 20, 0));
            EXPECT_EQ(t.bgColour, cv::Scalar(200, 20, 20, 0));
            EXPECT_GE(t.fgSpread, 0.0f);
        }
    }
}

TEST(PairCost, EqualColoursCostNotANumberAndOutOfRangeAlphaTheMost) {
    SmallEngine s(20, 10, 128);
    s.paint(2, 2, cv::Vec3b(10, 10, 10));
    s.paint(2, 8, cv::Vec3b(10, 10, 10));
    s.paint(2, 5, cv::Vec3b(50, 50, 50));
    EXPECT_TRUE(std::isnan(s.engine.gP({2, 5}, {2, 2}, {2, 8}, 1.0f, 0.5f)));
    s.paint(2, 8, cv::Vec3b(30, 30, 30)); // C lies beyond F seen from B: alpha above 1.1
    EXPECT_EQ(s.engine.gP({2, 5}, {2, 8}, {2, 2}, 1.0f, 0.5f), 1e20f);
}

} // namespace
