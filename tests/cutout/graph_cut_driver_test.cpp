// The graph-cut driver: the rectangle and scribbles in the label mask, OneCut and GrabCut from a
// rectangle end to end, a grey photo cut as its colour twin, the trimap hand-over, stops and the
// segmentation's failure path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "hand_over.h"
#include "matting_fixtures.h"
#include "shared_matting_access.h"
#include "support/image_codecs.h"
#include "support/temp_dir.h"

namespace {

using Access = SharedMattingTestAccess;

// Callbacks in the order they came: 'D' display, 'T' trimap.
std::string events;
cv::Mat handedTrimap;
cv::Size shownSize;

void recordDisplay(IplImage* image) {
    events += 'D';
    shownSize = cv::Size(image->width, image->height);
}
void recordTrimap(const char* data, int width, int height) {
    events += 'T';
    handedTrimap = cv::Mat(height, width, CV_8UC1, const_cast<char*>(data)).clone();
    std::free(const_cast<char*>(data));
}

// A red disc on a green-grey background, both with seeded noise so that the cut has many colour bins.
cv::Mat discPhoto(int width, int height) {
    cv::Mat photo(height, width, CV_8UC3);
    cv::RNG rng(7);
    const double cx = width / 2.0, cy = height / 2.0, radius = height / 4.0;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const bool inside = std::hypot(r + 0.5 - cy, c + 0.5 - cx) < radius;
            const cv::Vec3i base = inside ? cv::Vec3i(40, 50, 200) : cv::Vec3i(100, 150, 90);
            cv::Vec3b& p = photo.at<cv::Vec3b>(r, c);
            for (int k = 0; k < 3; ++k) p[k] = cv::saturate_cast<uchar>(base[k] + rng.uniform(-24, 25));
        }
    }
    return photo;
}

struct Cut : ::testing::Test {
    void SetUp() override {
        events.clear();
        handedTrimap.release();
    }
    SharedMatting engine{recordDisplay, recordTrimap, nullptr, nullptr};
    cv::Mat photo;
    cv::Mat labels;

    void load(int width, int height) {
        photo = discPhoto(width, height);
        matting_fixtures::load(engine, photo, true);
        labels = cv::Mat(height, width, CV_8UC1, cv::Scalar(3));
    }
    int cut(cv::Rect rect, int algorithm) {
        return engine.CutWithScibbleInRect(rect.x, rect.y, rect.width, rect.height, labels.data, labels.cols,
                                           labels.rows, algorithm);
    }
    // Every intermediate trimap value lies within `band` pixels of the disc's edge.
    void expectBandAtTheEdge(double band) {
        const double cx = photo.cols / 2.0, cy = photo.rows / 2.0, radius = photo.rows / 4.0;
        int intermediate = 0;
        for (int r = 0; r < handedTrimap.rows; ++r) {
            for (int c = 0; c < handedTrimap.cols; ++c) {
                const uchar v = handedTrimap.at<uchar>(r, c);
                if (v == 0 || v == 255) continue;
                ++intermediate;
                ASSERT_LT(std::fabs(std::hypot(r + 0.5 - cy, c + 0.5 - cx) - radius), band) << r << ", " << c;
            }
        }
        EXPECT_GT(intermediate, 0);
    }
};

TEST(SetRectInMask, ClampsAndNeverCoversTheLastRowOrColumn) {
    struct Case {
        INT_RECT in;
        INT_RECT out;
    };
    const Case cases[] = {
        {{0, 0, 40, 30}, {0, 0, 39, 29}},         // the whole image
        {{-5, -5, 100, 100}, {0, 0, 39, 29}},     // beyond every side
        {{10, 5, 8, 6}, {10, 5, 8, 6}},           // inside
        {{10, 5, 0, 6}, {0, 0, 0, 0}},            // no width
        {{-20, 5, 10, 6}, {0, 0, 0, 0}},          // left of the image
        {{45, 5, 10, 6}, {0, 0, 0, 0}},           // right of it
        {{39, 5, 5, 6}, {0, 0, 0, 0}},            // only the last column
        {{2147483600, 0, 100, 10}, {0, 0, 0, 0}}, // no overflow
    };
    SharedMatting engine(recordDisplay, nullptr, nullptr, nullptr);
    matting_fixtures::load(engine, cv::Mat(30, 40, CV_8UC3, cv::Scalar(1, 2, 3)));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in.x) + " " + std::to_string(c.in.y) + " " +
                     std::to_string(c.in.width));
        cv::Mat mask(30, 40, CV_8UC1, cv::Scalar(9));
        const INT_RECT r = engine.setRectInMask(mask, c.in);
        EXPECT_EQ(r.x, c.out.x);
        EXPECT_EQ(r.y, c.out.y);
        EXPECT_EQ(r.width, c.out.width);
        EXPECT_EQ(r.height, c.out.height);
        EXPECT_EQ(cv::countNonZero(mask == 3), r.width * r.height);
        EXPECT_EQ(cv::countNonZero(mask == 0), 40 * 30 - r.width * r.height);
    }
}

TEST(ChangeCutInputMask, ReducesLabelsByCoverageAndNeverInventsKeepLabels) {
    // 640 x 480 labels into a 320 x 240 mask: each mask pixel covers 2 x 2 labels.
    SharedMatting engine(recordDisplay, nullptr, nullptr, nullptr);
    matting_fixtures::load(engine, cv::Mat(480, 640, CV_8UC3, cv::Scalar(1, 2, 3)), true);
    cv::Mat labels(480, 640, CV_8UC1, cv::Scalar(3));
    labels.col(101).setTo(0); // a one-pixel remove stroke
    labels.col(301).setTo(1); // a one-pixel keep stroke
    labels(cv::Rect(400, 0, 1, 480)).setTo(1);
    labels(cv::Rect(401, 0, 1, 480)).setTo(0); // keep and remove in one mask pixel: remove
    cv::Mat mask(240, 320, CV_8UC1, cv::Scalar(3));
    ASSERT_EQ(engine.changeCutInputMask(mask, labels.data, 640, 480), 0);
    EXPECT_EQ(cv::countNonZero(mask.col(50) == 0), 240);
    EXPECT_EQ(cv::countNonZero(mask.col(150) == 1), 240) << "a thin keep stroke survives";
    EXPECT_EQ(cv::countNonZero(mask.col(200) == 0), 240);
    EXPECT_EQ(cv::countNonZero(mask == 1), 240) << "no keep label beside the remove strokes";
    EXPECT_EQ(cv::countNonZero(mask == 3), 240 * (320 - 3));

    // Labels of another size are read at their own size: 160 x 120 labels, each covering 2 x 2 pixels.
    cv::Mat small(120, 160, CV_8UC1, cv::Scalar(3));
    small.at<uchar>(10, 20) = 1;
    mask.setTo(3);
    ASSERT_EQ(engine.changeCutInputMask(mask, small.data, 160, 120), 0);
    EXPECT_EQ(cv::countNonZero(mask == 1), 4);
    EXPECT_EQ(mask.at<uchar>(21, 41), 1);
}

TEST_F(Cut, OneCutAndGrabCutGiveATrimapWithABandAtTheEdge) {
    struct Case {
        int width, height, algorithm;
        double band; // in working-size pixels
    };
    const Case cases[] = {
        {320, 240, kCutOneCut, 2.5},
        {320, 240, kCutGrabCut, 2.5},
        {640, 480, kCutOneCut, 6.0},
        {640, 480, kCutGrabCut, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", algorithm " +
                     std::to_string(c.algorithm));
        SetUp();
        load(c.width, c.height);
        testing::internal::CaptureStdout();
        ASSERT_EQ(cut(cv::Rect(c.width / 5, c.height / 8, c.width * 3 / 5, c.height * 3 / 4), c.algorithm),
                  0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(events, "DT") << "the display comes before the trimap";
        EXPECT_EQ(shownSize, cv::Size(c.width, c.height)) << "the preview matte is shown at working size";
        ASSERT_EQ(handedTrimap.size(), cv::Size(c.width, c.height));
        EXPECT_EQ(handedTrimap.at<uchar>(c.height / 2, c.width / 2), 255);
        EXPECT_EQ(handedTrimap.at<uchar>(0, 0), 0);
        EXPECT_EQ(handedTrimap.at<uchar>(c.height - 1, c.width - 1), 0);
        expectBandAtTheEdge(c.band);
        // The preview matte: opaque at the disc's centre, clear outside.
        EXPECT_EQ(Access::alphaImage(engine).at<uchar>(Access::photo(engine).rows / 2,
                                                       Access::photo(engine).cols / 2),
                  255);
        EXPECT_EQ(Access::alphaImage(engine).at<uchar>(2, 2), 0);
    }
}

// The foreground of OneCut's trimap for the photo file at `path`, cut from the default rectangle (the
// middle two thirds) at the photo's own size, which fits the preview.
cv::Mat oneCutForeground(const std::string& path) {
    SharedMatting engine(recordDisplay, recordTrimap, nullptr, nullptr);
    handedTrimap.release();
    if (engine.loadImageWithLowResolution(path.c_str()) != 0) return {};
    const cv::Size size = Access::sourcePhoto(engine).size();
    const cv::Mat labels(size, CV_8UC1, cv::Scalar(3));
    testing::internal::CaptureStdout();
    engine.CutWithScibbleInRect(size.width / 6, size.height / 6, size.width * 2 / 3, size.height * 2 / 3,
                                labels.data, size.width, size.height, kCutOneCut);
    testing::internal::GetCapturedStdout();
    return handedTrimap.empty() ? cv::Mat() : cv::Mat(handedTrimap > 128);
}

// A photo in grey (a grey JPEG of one channel, and the same grey in three equal channels) cuts out as the
// same photo in colour: its colours all lie on the grey line, which alone gave OneCut's separation
// nothing to tell the cup from the table by, and the cut came out empty.
TEST(GreyPhotoCut, AGreyPhotoCutsOutAsItsColourTwin) {
    const std::string data = CUTOUT_TEST_DATA;
    test_support::TempDir dir("grey-cut");
    const cv::Mat grey = test_support::imread(data + "/coffee_grey.jpg", cv::IMREAD_UNCHANGED);
    ASSERT_EQ(grey.type(), CV_8UC1);
    cv::Mat threeChannels;
    cv::cvtColor(grey, threeChannels, cv::COLOR_GRAY2BGR);
    ASSERT_TRUE(test_support::imwrite(dir.File("coffee_grey3.png"), threeChannels));

    const cv::Mat colour = oneCutForeground(data + "/coffee.jpg");
    ASSERT_FALSE(colour.empty());
    const int rectangle = (colour.cols * 2 / 3) * (colour.rows * 2 / 3);
    ASSERT_GT(cv::countNonZero(colour), rectangle / 2) << "the colour photo's cut-out is the cup and saucer";
    cv::Mat first;
    for (const std::string& path : {data + "/coffee_grey.jpg", dir.File("coffee_grey3.png")}) {
        SCOPED_TRACE(path);
        const cv::Mat cutOut = oneCutForeground(path);
        ASSERT_EQ(cutOut.size(), colour.size());
        const double overlap = double(cv::countNonZero(cutOut & colour)) / cv::countNonZero(cutOut | colour);
        EXPECT_GT(overlap, 0.8) << cv::countNonZero(cutOut) << " pixels against " << cv::countNonZero(colour);
        if (first.empty())
            first = cutOut;
        else
            EXPECT_EQ(cv::countNonZero(cutOut != first), 0) << "one channel or three, the same cut";
    }
}

TEST_F(Cut, OtherAlgorithmsKeepTheRectangleAndKeepStrokes) {
    load(320, 240);
    labels(cv::Rect(250, 100, 20, 10)).setTo(1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(cut(cv::Rect(40, 30, 100, 80), 3), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(events, "DT");
    EXPECT_EQ(handedTrimap.at<uchar>(70, 90), 255);
    EXPECT_EQ(handedTrimap.at<uchar>(105, 260), 255);
    EXPECT_EQ(handedTrimap.at<uchar>(200, 300), 0);
    const uchar edge = handedTrimap.at<uchar>(70, 40);
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
}

TEST_F(Cut, AStopBeforeSegmentingHandsOverTheUnblurredMaskOnly) {
    load(320, 240);
    labels(cv::Rect(250, 100, 20, 10)).setTo(1);
    Access::setStopProbe(engine, [&](StopPlace p) {
        if (p == StopPlace::CutSegment) engine.stopThread(true);
    });
    testing::internal::CaptureStdout();
    ASSERT_EQ(cut(cv::Rect(40, 30, 100, 80), kCutOneCut), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(events, "T") << "no display after a stop";
    cv::Mat expected(240, 320, CV_8UC1, cv::Scalar(0));
    expected(cv::Rect(40, 30, 100, 80)).setTo(255);
    expected(cv::Rect(250, 100, 20, 10)).setTo(255);
    EXPECT_EQ(cv::norm(handedTrimap, expected, cv::NORM_INF), 0.0);
}

// stopThread on another thread while OneCut solves: the solve ends after that augmentation, the cut
// still hands its trimap over, and nothing is shown.
TEST_F(Cut, AStopFromAnotherThreadDuringTheSolveEndsItAndShowsNothing) {
    load(320, 240);
    cv::Mat fullTrimap;
    int fullAugmentations = 0;
    {
        HandOverAtAugmentation count(nullptr, 0);
        testing::internal::CaptureStdout();
        ASSERT_EQ(cut(cv::Rect(40, 30, 240, 180), kCutOneCut), 0);
        testing::internal::GetCapturedStdout();
        fullAugmentations = count.Count();
        fullTrimap = handedTrimap.clone();
    }
    ASSERT_GT(fullAugmentations, 20);
    ASSERT_EQ(events, "DT");

    events.clear();
    engine.stopThread(false);
    HandOverThread stopper([this] { engine.stopThread(true); });
    HandOverAtAugmentation stopAt(&stopper, 5);
    testing::internal::CaptureStdout();
    ASSERT_EQ(cut(cv::Rect(40, 30, 240, 180), kCutOneCut), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(stopper.Acted());
    EXPECT_EQ(stopAt.Count(), 5) << "the solve ended at the stop";
    EXPECT_EQ(events, "T") << "the trimap is handed over, nothing is shown";
    EXPECT_GT(cv::countNonZero(handedTrimap != fullTrimap), 0);
}

TEST_F(Cut, RemoveStrokesStayBackgroundAndKeepStrokesForeground) {
    load(640, 480);
    labels(cv::Rect(300, 150, 3, 180)).setTo(0); // a thin remove stroke across the disc
    labels(cv::Rect(150, 60, 3, 40)).setTo(1);   // a thin keep stroke outside it, inside the rectangle
    testing::internal::CaptureStdout();
    ASSERT_EQ(cut(cv::Rect(120, 50, 400, 380), kCutOneCut), 0);
    testing::internal::GetCapturedStdout();
    // The strokes are one preview pixel wide, so the blur leaves them in the unknown band, but on their
    // own side: the remove stroke below the middle value inside the disc, the keep stroke above it.
    for (int r = 160; r < 320; r += 20) EXPECT_LT(handedTrimap.at<uchar>(r, 301), 128) << r;
    EXPECT_GT(handedTrimap.at<uchar>(80, 151), 128);
}

TEST_F(Cut, FailuresReturnMinusOneWithoutCallbacks) {
    load(320, 240);
    // A segmentation that raises, whichever algorithm.
    Access::setStopProbe(engine, [](StopPlace p) {
        if (p == StopPlace::CutSegment)
            cv::error(cv::Error::StsBadArg, "mocked failure", "segment", __FILE__, 0);
    });
    for (int algorithm : {kCutOneCut, kCutGrabCut}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(cut(cv::Rect(40, 30, 100, 80), algorithm), -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "grabCut error\n");
        EXPECT_EQ(events, "");
    }
    Access::setStopProbe(engine, {});

    EXPECT_EQ(engine.CutWithScibbleInRect(40, 30, 100, 80, nullptr, 320, 240, kCutOneCut), -1);
    EXPECT_EQ(engine.CutWithScibbleInRect(40, 30, 100, 80, labels.data, 0, 240, kCutOneCut), -1);
    SharedMatting empty(recordDisplay, recordTrimap, nullptr, nullptr);
    EXPECT_EQ(empty.CutWithScibbleInRect(40, 30, 100, 80, labels.data, 320, 240, kCutOneCut), -1);
    EXPECT_EQ(events, "");
}

} // namespace
