// OneCut: colour bins, edge variance, argument errors, and what the cut decides on small scenes.
#include "onecut.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/imgproc.hpp>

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
        try {
            oneCut(c.image, mask, bins, used, 1.0f, cv::Rect(0, 0, 3, 2));
            ADD_FAILURE() << "no exception";
        } catch (const cv::Exception& e) {
            EXPECT_EQ(e.code, cv::Error::StsBadArg);
            EXPECT_EQ(e.func, c.func);
            EXPECT_EQ(e.err, c.message);
        }
    }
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

TEST(OneCut, StopFromAnotherThreadLeavesZeroOneMask) {
    cv::Mat image(300, 300, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    cv::Mat mask(image.size(), CV_8UC1, cv::Scalar(cv::GC_BGD));
    mask(cv::Rect(20, 20, 260, 260)).setTo(cv::Scalar(cv::GC_PR_FGD));
    cv::Mat bins;
    int used = 0;
    float variance = 0.0f;
    getBinPerPixel(bins, image, 64, used);
    getEdgeVariance(image, 1, variance);

    std::atomic<bool> done{false};
    std::thread cut([&] {
        oneCut(image, mask, bins, used, variance, cv::Rect(20, 20, 260, 260));
        done = true;
    });
    // The cut clears the flag as it starts, so keep raising it until the cut has ended.
    while (!done) {
        stopOneCut();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    cut.join();
    EXPECT_EQ(cv::countNonZero((mask != 0) & (mask != 1)), 0);
}

} // namespace
