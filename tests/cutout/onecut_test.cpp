// OneCut: colour bins and their source image for grey photos, edge variance, argument errors, and what the
// cut decides on small scenes.
#include "onecut.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bad_argument.h"
#include "hand_over.h"

namespace {

// A BGR image of `rows` x `cols` from a row-major list of grey levels (all three channels equal).
cv::Mat greyImage(int rows, int cols, const std::vector<int>& levels) {
    cv::Mat image(rows, cols, CV_8UC3);
    for (int i = 0; i < rows * cols; ++i) {
        const auto v = static_cast<uchar>(levels[static_cast<std::size_t>(i)]);
        image.at<cv::Vec3b>(i / cols, i % cols) = cv::Vec3b(v, v, v);
    }
    return image;
}

std::vector<int> labelsOf(const cv::Mat& bins) {
    std::vector<int> labels;
    for (int i = 0; i < bins.rows; ++i) {
        for (int j = 0; j < bins.cols; ++j) labels.push_back(static_cast<int>(bins.at<float>(i, j)));
    }
    return labels;
}

TEST(BinSourceImage, GreyPhotosGetLevelMeanAndContrast) {
    // A colour photo is its own bin source.
    cv::Mat colour(8, 8, CV_8UC3, cv::Scalar(10, 20, 30));
    EXPECT_EQ(binSourceImage(colour).data, colour.data);
    // Grey within a codec's rounding: a flat grey gives its level, its level and no contrast.
    cv::Mat flat(8, 8, CV_8UC3, cv::Scalar(100, 101, 102));
    const cv::Mat source = binSourceImage(flat);
    ASSERT_EQ(source.type(), CV_8UC3);
    ASSERT_NE(source.data, flat.data);
    EXPECT_EQ(source.at<cv::Vec3b>(4, 4), cv::Vec3b(101, 101, 0));
    // One pixel further from grey makes it a colour photo.
    flat.at<cv::Vec3b>(7, 7) = cv::Vec3b(100, 100, 103);
    EXPECT_EQ(binSourceImage(flat).data, flat.data);
    // Stripes of 0 and 200 two pixels wide: mean and contrast over 5 x 5 pixels.
    cv::Mat stripes(10, 10, CV_8UC3);
    for (int c = 0; c < 10; ++c) stripes.col(c).setTo(cv::Scalar::all(c / 2 % 2 ? 200 : 0));
    const cv::Vec3b middle = binSourceImage(stripes).at<cv::Vec3b>(5, 4);
    EXPECT_EQ(middle[0], 0);
    EXPECT_EQ(middle[1], 120);                                // 3 of the 5 columns at 200
    EXPECT_EQ(middle[2], cv::saturate_cast<uchar>(4 * 98.0)); // 4 x the deviation of 98, saturated
    EXPECT_TRUE(binSourceImage(cv::Mat(0, 0, CV_8UC3)).empty());
    ExpectBadArgument([] { binSourceImage(cv::Mat(4, 4, CV_8UC1)); }, "binSourceImage",
                      "image must have CV_8UC3 type");
}

TEST(GetBinPerPixel, LabelsByFirstAppearance) {
    struct Case {
        const char* name;
        cv::Mat image;
        int binsPerChannel;
        std::vector<int> labels;
    };
    cv::Mat fourColours(2, 2, CV_8UC3);
    fourColours.at<cv::Vec3b>(0, 0) = cv::Vec3b(0, 0, 0);
    fourColours.at<cv::Vec3b>(0, 1) = cv::Vec3b(4, 0, 0);   // blue differs
    fourColours.at<cv::Vec3b>(1, 0) = cv::Vec3b(0, 4, 0);   // green differs
    fourColours.at<cv::Vec3b>(1, 1) = cv::Vec3b(0, 0, 255); // red differs
    const Case cases[] = {
        {"four bins", fourColours, 64, {0, 1, 2, 3}},
        {"8 and 11 share a bin, 12 does not", greyImage(1, 3, {8, 11, 12}), 64, {0, 0, 1}},
        {"repeats keep their label", greyImage(1, 5, {200, 40, 203, 40, 90}), 64, {0, 1, 0, 1, 2}},
        {"two bins per channel", greyImage(1, 3, {0, 127, 128}), 2, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat bins;
        int used = -1;
        getBinPerPixel(bins, c.image, c.binsPerChannel, used);
        EXPECT_EQ(bins.type(), CV_32FC1);
        EXPECT_EQ(labelsOf(bins), c.labels);
        EXPECT_EQ(used, *std::max_element(c.labels.begin(), c.labels.end()) + 1);
    }
}

TEST(GetEdgeVariance, WalksTheHalfWindow) {
    struct Case {
        const char* name;
        cv::Mat image;
        int radius;
        float variance;
    };
    const Case cases[] = {
        // One row: the first row's window starts above the image, so there is no pair at all.
        {"single row", greyImage(1, 4, {0, 50, 100, 200}), 1, 0.0f},
        // Pairs: (1,0)-above 3*20^2, (1,0)-above right 3*10^2, (1,0)-right 3*30^2, (1,1)-above 3*40^2.
        {"2 x 2", greyImage(2, 2, {0, 10, 20, 50}), 1, (1200.0f + 300.0f + 2700.0f + 4800.0f) / 4.0f},
        // A column: only the pixel above counts, never the one below.
        {"column", greyImage(3, 1, {0, 10, 30}), 1, (300.0f + 1200.0f) / 2.0f},
        // Radius 2: the middle pixel's window starts two rows up, outside, and ends there.
        {"column, radius 2", greyImage(3, 1, {0, 10, 30}), 2, (2700.0f + 1200.0f) / 2.0f},
        {"uniform", greyImage(3, 3, std::vector<int>(9, 77)), 1, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float variance = -1.0f;
        getEdgeVariance(c.image, c.radius, variance);
        EXPECT_FLOAT_EQ(variance, c.variance);
    }
}

TEST(OneCut, BadArgumentsRaiseBadArg) {
    const cv::Mat image = greyImage(2, 3, {0, 1, 2, 3, 4, 5});
    cv::Mat bins;
    int used = 0;
    getBinPerPixel(bins, image, 64, used);
    cv::Mat badValue(2, 3, CV_8UC1, cv::Scalar(3));
    badValue.at<uchar>(1, 2) = 4;

    struct Case {
        const char* name;
        cv::Mat image;
        cv::Mat mask;
        const char* func;
        const char* message;
    };
    const Case cases[] = {
        {"no image", cv::Mat(), cv::Mat(2, 3, CV_8UC1, cv::Scalar(3)), "oneCut", "image is empty"},
        {"no mask", image, cv::Mat(), "checkMask", "mask is empty"},
        {"16-bit mask", image, cv::Mat(2, 3, CV_16UC1, cv::Scalar(3)), "checkMask",
         "mask must have CV_8UC1 type"},
        {"mask a row short", image, cv::Mat(1, 3, CV_8UC1, cv::Scalar(3)), "checkMask",
         "mask must have as many rows and cols as img"},
        {"mask value 4", image, badValue, "checkMask",
         "mask element value must be equelGC_BGD or GC_FGD or GC_PR_BGD or GC_PR_FGD"},
        {"one-channel image", cv::Mat(2, 3, CV_8UC1, cv::Scalar(0)), cv::Mat(2, 3, CV_8UC1, cv::Scalar(3)),
         "oneCut", "image must have CV_8UC3 type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat mask = c.mask.clone();
        ExpectBadArgument([&] { oneCut(c.image, mask, bins, used, 1.0f, cv::Rect(0, 0, 3, 2)); }, c.func,
                          c.message);
    }
}

TEST(OneCut, EveryStepRaisesBadArgForArgumentsACallerCanGetWrong) {
    const cv::Mat image = greyImage(2, 3, {0, 1, 2, 3, 4, 5});
    cv::Mat bins;
    int used = 0;
    getBinPerPixel(bins, image, 64, used);
    const cv::Mat mask(2, 3, CV_8UC1, cv::Scalar(3));
    auto withLabel = [&](float label) {
        cv::Mat b = bins.clone();
        b.at<float>(1, 2) = label;
        return b;
    };
    const cv::Rect rect(0, 0, 3, 2);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* func;
        const char* message;
    };
    float variance = 0.0f;
    cv::Mat out;
    int usedOut = 0;
    const Case cases[] = {
        {"no bins per channel", [&] { getBinPerPixel(out, image, 0, usedOut); }, "getBinPerPixel",
         "nbin must be from 1 to 256"},
        {"257 bins per channel", [&] { getBinPerPixel(out, image, 257, usedOut); }, "getBinPerPixel",
         "nbin must be from 1 to 256"},
        {"grey image for bins", [&] { getBinPerPixel(out, cv::Mat(2, 2, CV_8UC1), 64, usedOut); },
         "getBinPerPixel", "image must have CV_8UC3 type"},
        {"four-channel image for the variance", [&] { getEdgeVariance(cv::Mat(2, 2, CV_8UC4), 1, variance); },
         "getEdgeVariance", "image must have CV_8UC3 type"},
        {"l1 with a mask of another size", [&] { getl1penalty(bins, cv::Mat(3, 3, CV_8UC1), used); },
         "getl1penalty", "mask must have CV_8UC1 type and as many rows and cols as bins"},
        {"l1 with a label beyond the bins", [&] { getl1penalty(withLabel(float(used)), mask, used); },
         "getl1penalty", "bin labels must be from 0 to usedBins - 1"},
        {"cut with bins of another size",
         [&] { oneCut(image, mask.clone(), cv::Mat(3, 2, CV_32FC1, cv::Scalar(0)), used, 1.0f, rect); },
         "oneCut", "bins must have CV_32FC1 type and as many rows and cols as img"},
        {"cut with 8-bit bins",
         [&] { oneCut(image, mask.clone(), cv::Mat(2, 3, CV_8UC1), used, 1.0f, rect); }, "oneCut",
         "bins must have CV_32FC1 type and as many rows and cols as img"},
        {"cut with a label equal to the count",
         [&] { oneCut(image, mask.clone(), withLabel(float(used)), used, 1.0f, rect); }, "oneCut",
         "bin labels must be from 0 to usedBins - 1"},
        {"cut with a negative label",
         [&] { oneCut(image, mask.clone(), withLabel(-1.0f), used, 1.0f, rect); }, "oneCut",
         "bin labels must be from 0 to usedBins - 1"},
        {"cut with a label that is not a number",
         [&] { oneCut(image, mask.clone(), withLabel(std::nanf("")), used, 1.0f, rect); }, "oneCut",
         "bin labels must be from 0 to usedBins - 1"},
        {"cut with no used bins", [&] { oneCut(image, mask.clone(), bins, 0, 1.0f, rect); }, "oneCut",
         "usedBins must be positive"},
        {"edges into a graph without the bin nodes",
         [&] {
             OneCutGraph graph(6, 6);
             graph.add_node(6);
             addSmoothnessAndL1SeparationTerm(graph, image, mask, bins, rect, used, 1.0f, 20.0f, 1.0f, 1);
         },
         "addSmoothnessAndL1SeparationTerm", "graph must have a node for every pixel and bin"},
        {"terminal weights from a mask of another size",
         [&] {
             OneCutGraph graph(6 + used, 6);
             graph.add_node(6 + used);
             addWeights(graph, image, cv::Mat(2, 2, CV_8UC1, cv::Scalar(3)));
         },
         "addWeights", "mask must have CV_8UC1 type and as many rows and cols as img"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBadArgument(c.call, c.func, c.message);
    }
}

// The arcs of a graph as (from, to, capacity, reverse capacity), one per edge in the order added.
std::vector<std::array<int, 4>> edgesOf(const OneCutGraph& graph) {
    std::vector<std::array<int, 4>> edges;
    for (int a = 0; a < graph.get_arc_num(); a += 2) {
        int from = 0, to = 0;
        graph.get_arc_ends(a, from, to);
        edges.push_back({from, to, graph.get_rcap(a), graph.get_rcap(a + 1)});
    }
    return edges;
}

TEST(OneCutGraph, CapacitiesOfTheContrastSeparationAndBinEdges) {
    // Greys 100 110 / 100 105 (bins 0 1 / 0 2, bin nodes 4 5 6). With variance 150 a step of 10 (D = 300)
    // weighs e^-1, of 5 e^-0.25, of 0 one: at smoothness 20 that is 7, 15 and 20 at distance 1 and
    // trunc(7.36 / sqrt 2) = 5 and trunc(15.58 / sqrt 2) = 11 across a diagonal. Separation = rectangle
    // area / L1 x weight, truncated.
    const cv::Mat image = greyImage(2, 2, {100, 110, 100, 105});
    const cv::Mat split = (cv::Mat_<uchar>(2, 2) << 0, 3, 3, 0); // bin 0 on both sides: L1 = 1
    const cv::Mat inside(2, 2, CV_8UC1, cv::Scalar(3));          // nothing on the background side: L1 = 0
    struct Case {
        const char* name;
        cv::Mat mask;
        cv::Rect rect;
        float smooth, sep;
        int radius;
        std::vector<std::array<int, 4>> edges;
    };
    const Case cases[] = {
        {"radius 1: above and right, then the bin; separation 2 / 1",
         split,
         cv::Rect(0, 0, 2, 1),
         20.0f,
         1.0f,
         1,
         {{0, 1, 7, 7},
          {0, 4, 2, 2},
          {1, 5, 2, 2},
          {2, 0, 20, 20},
          {2, 3, 15, 15},
          {2, 4, 2, 2},
          {3, 1, 15, 15},
          {3, 6, 2, 2}}},
        {"L1 of 0: the bin edges stay, with capacity 0",
         inside,
         cv::Rect(0, 0, 2, 1),
         20.0f,
         1.0f,
         1,
         {{0, 1, 7, 7},
          {0, 4, 0, 0},
          {1, 5, 0, 0},
          {2, 0, 20, 20},
          {2, 3, 15, 15},
          {2, 4, 0, 0},
          {3, 1, 15, 15},
          {3, 6, 0, 0}}},
        {"weights scale: smoothness 10, separation 9 / 1 x 0.5 = 4.5",
         split,
         cv::Rect(5, 5, 3, 3),
         10.0f,
         0.5f,
         1,
         {{0, 1, 3, 3},
          {0, 4, 4, 4},
          {1, 5, 4, 4},
          {2, 0, 10, 10},
          {2, 3, 7, 7},
          {2, 4, 4, 4},
          {3, 1, 7, 7},
          {3, 6, 4, 4}}},
        {"radius 2 adds the diagonals at distance sqrt 2",
         split,
         cv::Rect(0, 0, 2, 1),
         20.0f,
         1.0f,
         2,
         {{0, 1, 7, 7},
          {0, 3, 11, 11},
          {0, 4, 2, 2},
          {1, 5, 2, 2},
          {2, 0, 20, 20},
          {2, 1, 5, 5},
          {2, 3, 15, 15},
          {2, 4, 2, 2},
          {3, 1, 15, 15},
          {3, 6, 2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat bins;
        int used = 0;
        getBinPerPixel(bins, image, 64, used);
        ASSERT_EQ(used, 3);
        OneCutGraph graph(4 + used, 16);
        graph.add_node(4 + used);
        ASSERT_EQ(addSmoothnessAndL1SeparationTerm(graph, image, c.mask, bins, c.rect, used, 150.0f, c.smooth,
                                                   c.sep, c.radius),
                  0);
        EXPECT_EQ(edgesOf(graph), c.edges);
    }
    // Without contrast (variance 0 or not a number) nothing is added at all.
    for (float variance : {0.0f, std::nanf("")}) {
        cv::Mat bins;
        int used = 0;
        getBinPerPixel(bins, image, 64, used);
        OneCutGraph graph(4 + used, 16);
        graph.add_node(4 + used);
        EXPECT_EQ(addSmoothnessAndL1SeparationTerm(graph, image, split, bins, cv::Rect(0, 0, 2, 1), used,
                                                   variance, 20.0f, 1.0f, 1),
                  -1);
        EXPECT_EQ(graph.get_arc_num(), 0);
    }
}

TEST(OneCutGraph, TerminalCapacitiesFollowTheMaskLabels) {
    // Background is tied hard to the sink, foreground hard to the source, the probable labels pulled
    // toward the foreground by one unit.
    const cv::Mat image = greyImage(1, 4, {0, 0, 0, 0});
    const cv::Mat mask = (cv::Mat_<uchar>(1, 4) << 0, 1, 2, 3);
    OneCutGraph graph(4, 4);
    graph.add_node(4);
    EXPECT_EQ(addWeights(graph, image, mask), 0);
    EXPECT_EQ(graph.get_trcap(0), -INT_MAX);
    EXPECT_EQ(graph.get_trcap(1), INT_MAX);
    EXPECT_EQ(graph.get_trcap(2), 1);
    EXPECT_EQ(graph.get_trcap(3), 1);
    EXPECT_EQ(graph.flow_total, 0);
}

// An 80 x 80 scene on a flat background: a ring of two colours (red outer half, yellow inner half)
// around a hole of the background's own colour, framed by a rectangle with a margin. The rectangle
// holds fewer background-coloured pixels than lie outside it, as when a user frames an object.
struct Scene {
    static constexpr int size = 80;
    cv::Mat image = cv::Mat(size, size, CV_8UC3, cv::Scalar(180, 140, 90));
    cv::Rect rect{18, 18, 44, 44};
    cv::Mat object = cv::Mat(size, size, CV_8UC1, cv::Scalar(0)); // 255 on the ring
    cv::Mat hole = cv::Mat(size, size, CV_8UC1, cv::Scalar(0));   // 255 on the hole

    Scene() {
        const cv::Point centre(40, 40);
        cv::circle(object, centre, 20, cv::Scalar(255), cv::FILLED);
        cv::circle(object, centre, 6, cv::Scalar(0), cv::FILLED);
        cv::circle(hole, centre, 5, cv::Scalar(255), cv::FILLED);
        image.setTo(cv::Scalar(30, 30, 220), object);
        cv::Mat inner(size, size, CV_8UC1, cv::Scalar(0));
        cv::circle(inner, centre, 13, cv::Scalar(255), cv::FILLED);
        image.setTo(cv::Scalar(20, 220, 230), inner & object);
    }

    cv::Mat rectMask() const {
        cv::Mat mask(size, size, CV_8UC1, cv::Scalar(0));
        mask(rect).setTo(cv::Scalar(3));
        return mask;
    }

    // Runs the cut the way the engine does: bins and variance of the image, smoothness 20, radius 1.
    void cut(cv::Mat& mask, float sep = 1.0f) const {
        cv::Mat bins;
        int used = 0;
        float variance = 0.0f;
        getBinPerPixel(bins, image, 64, used);
        getEdgeVariance(image, 1, variance);
        oneCut(image, mask, bins, used, variance, rect, 20.0f, sep, 1);
    }
};

int countWhere(const cv::Mat& mask, const cv::Mat& where, int value) {
    return cv::countNonZero((mask == value) & where);
}

TEST(OneCut, SeparatesTheObjectFromBackgroundColours) {
    const Scene scene;
    cv::Mat mask = scene.rectMask();
    scene.cut(mask);

    cv::Mat outside(Scene::size, Scene::size, CV_8UC1, cv::Scalar(255));
    outside(scene.rect).setTo(cv::Scalar(0));
    const cv::Mat background = ~scene.object & ~outside;

    EXPECT_EQ(cv::countNonZero((mask != 0) & (mask != 1)), 0) << "the mask holds 1 and 0 only";
    EXPECT_EQ(countWhere(mask, scene.object, 1), cv::countNonZero(scene.object)) << "the ring is foreground";
    EXPECT_EQ(countWhere(mask, outside, 0), cv::countNonZero(outside))
        << "outside the rectangle is background";
    EXPECT_EQ(countWhere(mask, background, 0), cv::countNonZero(background))
        << "background colour inside the rectangle, the hole included, is background";
}

TEST(OneCut, WithoutSeparationTheHoleJoinsTheObject) {
    // The hole touches only the ring, across strong contrast: nothing but the shared colour bins with
    // the outside can pull it to the background.
    const Scene scene;
    cv::Mat mask = scene.rectMask();
    scene.cut(mask, /*sep=*/0.0f);
    EXPECT_EQ(countWhere(mask, scene.hole, 1), cv::countNonZero(scene.hole));
}

TEST(OneCut, ScribblesForceTheirLabels) {
    const Scene scene;
    cv::Mat mask = scene.rectMask();
    const cv::Rect keep(38, 38, 4, 4);   // green scribble in the hole
    const cv::Rect remove(23, 38, 3, 4); // red scribble on the ring's left side
    ASSERT_EQ(cv::countNonZero(scene.hole(keep)), keep.area());
    ASSERT_EQ(cv::countNonZero(scene.object(remove)), remove.area());
    mask(keep).setTo(cv::Scalar(cv::GC_FGD));
    mask(remove).setTo(cv::Scalar(cv::GC_BGD));
    scene.cut(mask);
    EXPECT_EQ(cv::countNonZero(mask(keep) == 1), keep.area());
    EXPECT_EQ(cv::countNonZero(mask(remove) == 0), remove.area());
}

TEST(OneCut, WithoutContrastTheLabelsAreTheResult) {
    // Variance 0 (a uniform image, or a single row with no neighbour pair): no edges at all.
    const cv::Mat images[] = {cv::Mat(6, 8, CV_8UC3, cv::Scalar(40, 90, 10)),
                              greyImage(1, 8, {0, 9, 80, 3, 200, 7, 0, 60})};
    for (const cv::Mat& image : images) {
        SCOPED_TRACE(image.rows);
        cv::Mat mask(image.size(), CV_8UC1, cv::Scalar(cv::GC_PR_FGD));
        mask.col(0).setTo(cv::Scalar(cv::GC_BGD));
        mask.col(3).setTo(cv::Scalar(cv::GC_FGD));
        mask.col(5).setTo(cv::Scalar(cv::GC_BGD));
        const cv::Mat expected = mask != cv::GC_BGD;
        cv::Mat bins;
        int used = 0;
        float variance = -1.0f;
        getBinPerPixel(bins, image, 64, used);
        getEdgeVariance(image, 1, variance);
        EXPECT_EQ(variance, 0.0f);
        oneCut(image, mask, bins, used, variance, cv::Rect(0, 0, image.cols, image.rows));
        EXPECT_EQ(cv::countNonZero((mask * 255) != expected), 0);
    }
}

TEST(OneCut, AStopFromAnotherThreadEndsTheSolveEarly) {
    // Random colours: a solve of hundreds of augmentations. The stopper thread raises the stop right
    // after the tenth; the cut then makes no further augmentation and leaves a mask of 1 and 0 that
    // differs from the full cut's.
    cv::Mat image(120, 120, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    const cv::Rect rect(10, 10, 100, 100);
    cv::Mat start(image.size(), CV_8UC1, cv::Scalar(cv::GC_BGD));
    start(rect).setTo(cv::Scalar(cv::GC_PR_FGD));
    cv::Mat bins;
    int used = 0;
    float variance = 0.0f;
    getBinPerPixel(bins, image, 64, used);
    getEdgeVariance(image, 1, variance);

    cv::Mat full = start.clone();
    int fullCount = 0;
    {
        HandOverAtAugmentation count(nullptr, 0);
        oneCut(image, full, bins, used, variance, rect);
        fullCount = count.Count();
    }
    ASSERT_GT(fullCount, 100);

    cv::Mat stopped = start.clone();
    HandOverThread stopper([] { stopOneCut(); });
    {
        HandOverAtAugmentation stopAt(&stopper, 10);
        oneCut(image, stopped, bins, used, variance, rect);
        EXPECT_EQ(stopAt.Count(), 10);
    }
    EXPECT_TRUE(stopper.Acted());
    EXPECT_EQ(cv::countNonZero((stopped != 0) & (stopped != 1)), 0);
    EXPECT_GT(cv::countNonZero(stopped != full), 0);

    // The next cut clears the stop and runs to the end.
    cv::Mat again = start.clone();
    oneCut(image, again, bins, used, variance, rect);
    EXPECT_EQ(cv::countNonZero(again != full), 0);
}

} // namespace
