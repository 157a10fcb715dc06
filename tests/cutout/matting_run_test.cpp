// The matting run: accuracy on synthetic photos with a known matte, known trimaps, refinement of a pixel
// without samples, the stage texts, a stop at every place the run polls, runs after earlier runs, and
// parallel stages giving the single-thread result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "bad_argument.h"
#include "hand_over.h"
#include "matting_fixtures.h"
#include "shared_matting_access.h"
#include "support/env_guard.h"
#include "support/image_codecs.h"
#include "support/temp_dir.h"

namespace {

using Access = SharedMattingTestAccess;
using matting_fixtures::KnownMatte;

int displayCount = 0;
void countDisplay(IplImage*) { ++displayCount; }

std::vector<std::string> handedTrimaps;
void keepRunTrimap(const char* data, int width, int height) {
    handedTrimaps.emplace_back(data, static_cast<std::size_t>(width) * height);
    std::free(const_cast<char*>(data));
}

struct MattingRun : ::testing::Test {
    void SetUp() override { displayCount = 0; }
    SharedMatting engine{countDisplay, nullptr, keepRunTrimap, nullptr};

    void loadWith(const KnownMatte& m) {
        matting_fixtures::load(engine, m.photo);
        ASSERT_EQ(engine.loadTrimap(m.trimap.data, m.trimap.cols, m.trimap.rows, 1), 0);
    }
    cv::Mat matte() { return Access::alphaImage(engine).clone(); }
    // A random photo of w x h whose trimap knows every pixel (`inside` foreground, the rest background),
    // solved; the engine's progress lines are returned.
    std::string SolveKnownTrimap(int w, int h, cv::Rect inside, cv::Mat& photo, cv::Mat& trimap) {
        photo.create(h, w, CV_8UC3);
        cv::randu(photo, 0, 256);
        trimap = cv::Mat(h, w, CV_8UC1, cv::Scalar(0));
        trimap(inside).setTo(255);
        matting_fixtures::load(engine, photo);
        EXPECT_EQ(engine.loadTrimap(trimap.data, w, h, 1), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(engine.solveAlpha(), 0);
        return testing::internal::GetCapturedStdout();
    }
};

// A left foreground, a right background and a linear ramp between them, over a non-square photo small
// enough for no expansion and no smoothing: the recovered matte must follow the ramp.
TEST_F(MattingRun, RecoversALinearRampBetweenFlatColours) {
    const int width = 230, height = 150, rampStart = 90, rampEnd = 140;
    const cv::Vec3f F(40, 180, 220), B(200, 60, 30);
    KnownMatte m;
    m.photo.create(height, width, CV_8UC3);
    m.alpha.create(height, width, CV_32FC1);
    m.trimap.create(height, width, CV_8UC1);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const float a = std::clamp((rampEnd - 0.5f - c) / (rampEnd - rampStart), 0.0f, 1.0f);
            m.alpha.at<float>(r, c) = a;
            const cv::Vec3f mix = a * F + (1.0f - a) * B;
            m.photo.at<cv::Vec3b>(r, c) =
                cv::Vec3b(cv::saturate_cast<uchar>(mix[0]), cv::saturate_cast<uchar>(mix[1]),
                          cv::saturate_cast<uchar>(mix[2]));
            m.trimap.at<uchar>(r, c) = c < rampStart ? 255 : c >= rampEnd ? 0 : 128;
        }
    }
    loadWith(m);
    ASSERT_EQ(engine.solveAlpha(), 0);
    const cv::Mat alpha = matte();
    int worst = 0;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const int expected = static_cast<int>(m.alpha.at<float>(r, c) * 255.0f);
            if (m.trimap.at<uchar>(r, c) != 128) {
                ASSERT_EQ(alpha.at<uchar>(r, c), m.trimap.at<uchar>(r, c)) << r << ", " << c;
            } else {
                worst = std::max(worst, std::abs(alpha.at<uchar>(r, c) - expected));
            }
        }
    }
    EXPECT_LE(worst, 4);
    EXPECT_EQ(displayCount, 1);
    EXPECT_TRUE(engine.matteIsComplete());
    // The estimates carry the flat colours inside the ramp.
    const cv::Vec3b fg = Access::foregroundImage(engine).at<cv::Vec3b>(75, 115);
    const cv::Vec3b bg = Access::backgroundImage(engine).at<cv::Vec3b>(75, 115);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(fg[k], F[k], 3.0);
        EXPECT_NEAR(bg[k], B[k], 3.0);
    }
}

TEST_F(MattingRun, SoftDiscWithStrandsOverTexture) {
    // 256 x 200 is above 48000 pixels, so the expansion runs too.
    const KnownMatte m = matting_fixtures::softDisc(256, 200);
    loadWith(m);
    ASSERT_EQ(engine.solveAlpha(), 0);
    const cv::Mat alpha = matte();
    EXPECT_LT(matting_fixtures::unknownBandError(alpha, m), 0.03);
    // Deep inside each known region the matte is the trimap's.
    EXPECT_EQ(alpha.at<uchar>(90, 102), 255);
    EXPECT_EQ(alpha.at<uchar>(5, 250), 0);
}

TEST_F(MattingRun, AKnownTrimapGivesItselfAndThePhotosColours) {
    cv::Mat photo, trimap;
    const std::string out = SolveKnownTrimap(230, 150, cv::Rect(40, 30, 100, 70), photo, trimap);
    EXPECT_EQ(cv::norm(Access::alphaImage(engine), trimap, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(Access::foregroundImage(engine), photo, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(Access::backgroundImage(engine), photo, cv::NORM_INF), 0.0);
    for (const char* text : {"Expanding...    over!!!\n", "Gathering...    over!!!\n",
                             "Refining...    over!!!\n", "LocalSmoothing...    over!!!\n"})
        EXPECT_NE(out.find(text), std::string::npos) << text;
    EXPECT_TRUE(Access::unknownPixels(engine).empty());
    EXPECT_TRUE(Access::ftuples(engine).empty());
}

// The debugging dump writes the matte (grey) and the colour estimates (BGR) as they are, through the
// imaging library's encoder.
TEST_F(MattingRun, TheDebugDumpHoldsTheMatteAndTheEstimates) {
    cv::Mat photo, trimap;
    SolveKnownTrimap(40, 30, cv::Rect(10, 8, 20, 12), photo, trimap);
    const test_support::TempDir dir("dump");
    const test_support::EnvGuard tmp("TMPDIR", dir.Path().c_str());
    ASSERT_EQ(engine.save(nullptr), 0);
    const std::pair<const char*, cv::Mat> files[] = {{"alpha.png", Access::alphaImage(engine)},
                                                     {"foreground.png", Access::foregroundImage(engine)},
                                                     {"background.png", Access::backgroundImage(engine)}};
    for (const auto& [name, image] : files) {
        const cv::Mat written = test_support::imread(dir.File("cutout-debug/") + name, cv::IMREAD_UNCHANGED);
        ASSERT_EQ(written.type(), image.type()) << name;
        EXPECT_EQ(cv::norm(written, image, cv::NORM_INF), 0.0) << name;
    }
}

TEST_F(MattingRun, APixelWithoutValidSamplesIsRefinedToBlackWithNoConfidence) {
    cv::Mat photo(40, 60, CV_8UC3, cv::Scalar(30, 160, 90));
    cv::Mat trimap(40, 60, CV_8UC1, cv::Scalar(255));
    trimap.at<uchar>(12, 47) = 128; // its rays meet no background
    matting_fixtures::load(engine, photo);
    ASSERT_EQ(engine.loadTrimap(trimap.data, 60, 40, 1), 0);
    engine.expandKnown();
    engine.gathering();
    ASSERT_EQ(Access::tuples(engine).size(), 1u);
    EXPECT_EQ(Access::tuples(engine)[0].valid, -1);
    engine.refineSample();
    ASSERT_EQ(Access::ftuples(engine).size(), 40u * 60u + 1u);
    const Ftuple& f = Access::ftuples(engine)[12 * 60 + 47];
    EXPECT_EQ(f.fgColour, cv::Scalar(0, 0, 0, 0));
    EXPECT_EQ(f.bgColour, cv::Scalar(0, 0, 0, 0));
    EXPECT_EQ(f.alphaEstimate, 0.0f);
    EXPECT_EQ(f.confidence, 1e-8f);
    const Ftuple& known = Access::ftuples(engine)[3 * 60 + 3];
    EXPECT_EQ(known.fgColour, cv::Scalar(30, 160, 90, 0));
    EXPECT_EQ(known.confidence, 1.0f);
    EXPECT_TRUE(Access::tuples(engine).empty()) << "refinement frees the pairs";
}

TEST_F(MattingRun, CompletenessFollowsTrimapLoadsAndTheExpandedTrimapIsHandedOver) {
    const KnownMatte m = matting_fixtures::softDisc(120, 90);
    EXPECT_EQ(engine.solveAlpha(), -1) << "no photo";
    matting_fixtures::load(engine, m.photo);
    EXPECT_EQ(engine.solveAlpha(), -1) << "no trimap";
    EXPECT_EQ(displayCount, 0);
    ASSERT_EQ(engine.loadTrimap(m.trimap.data, 120, 90, 1), 0);
    EXPECT_FALSE(engine.matteIsComplete());
    ASSERT_EQ(engine.solveAlphaWithExpandTrimp(), 0);
    EXPECT_TRUE(engine.matteIsComplete());
    handedTrimaps.clear();
    ASSERT_EQ(engine.callbackExpandTrimap(), 0);
    ASSERT_EQ(handedTrimaps.size(), 1u);
    EXPECT_EQ(0, std::memcmp(handedTrimaps[0].data(), m.trimap.data, handedTrimaps[0].size()));
    ASSERT_EQ(engine.loadTrimap(m.trimap.data, 120, 90, 1), 0);
    EXPECT_FALSE(engine.matteIsComplete());
    engine.stopThread(true);
    EXPECT_EQ(engine.callbackExpandTrimap(), -1) << "nothing is handed over while stopped";
    EXPECT_EQ(handedTrimaps.size(), 1u);
}

// Every place the run polls the stop request, stopped at its first and at its last poll: the run ends
// with no display, the matte and the composed image as the previous complete run left them, and the
// four stage texts still printed.
TEST_F(MattingRun, AStopAtAnyPlaceKeepsTheLastMatteAndShowsNothing) {
    const KnownMatte m = matting_fixtures::softDisc(256, 200);
    loadWith(m);
    std::map<StopPlace, int> polls;
    Access::setStopProbe(engine, [&](StopPlace place) { ++polls[place]; });
    ASSERT_EQ(engine.solveAlpha(), 0);
    Access::setStopProbe(engine, {});
    const cv::Mat matteBefore = matte();
    const cv::Mat resultBefore = Access::resultImage(engine).clone();

    const StopPlace places[] = {
        StopPlace::ExpandCopy,       StopPlace::ExpandRow,        StopPlace::ExpandLabels,
        StopPlace::GatherPixel,      StopPlace::GatherForeground, StopPlace::GatherBackground,
        StopPlace::RefineKnownRow,   StopPlace::RefineKnownPixel, StopPlace::RefineUnknown,
        StopPlace::SmoothPixel,      StopPlace::EstimateRow,      StopPlace::EstimatePixel,
        StopPlace::MatteAfterStages, StopPlace::ComposeRow,       StopPlace::ComposePixel,
        StopPlace::MatteBeforeShow};
    for (StopPlace place : places) {
        ASSERT_GT(polls[place], 0) << "place " << static_cast<int>(place) << " is never polled";
        for (int stopAt : {1, polls[place]}) {
            SCOPED_TRACE("place " + std::to_string(static_cast<int>(place)) + ", poll " +
                         std::to_string(stopAt));
            engine.stopThread(false);
            ASSERT_EQ(engine.loadTrimap(m.trimap.data, 256, 200, 1), 0);
            displayCount = 0;
            int seen = 0;
            Access::setStopProbe(engine, [&](StopPlace p) {
                if (p == place && ++seen == stopAt) engine.stopThread(true);
            });
            testing::internal::CaptureStdout();
            ASSERT_EQ(engine.solveAlpha(), 0);
            const std::string out = testing::internal::GetCapturedStdout();
            Access::setStopProbe(engine, {});
            EXPECT_EQ(displayCount, 0);
            EXPECT_FALSE(engine.matteIsComplete());
            EXPECT_EQ(cv::norm(matte(), matteBefore, cv::NORM_INF), 0.0);
            EXPECT_EQ(cv::norm(Access::resultImage(engine), resultBefore, cv::NORM_INF), 0.0);
            EXPECT_NE(out.find("LocalSmoothing...    over!!!"), std::string::npos);
            EXPECT_TRUE(Access::unknownPixels(engine).empty());
        }
    }
    // The engine still works after all those stops.
    engine.stopThread(false);
    ASSERT_EQ(engine.loadTrimap(m.trimap.data, 256, 200, 1), 0);
    displayCount = 0;
    ASSERT_EQ(engine.solveAlpha(), 0);
    EXPECT_EQ(displayCount, 1);
    EXPECT_EQ(cv::norm(matte(), matteBefore, cv::NORM_INF), 0.0);
}

// An engine keeps its per-pixel records' memory from run to run: a run after a wider trimap's run and a
// run stopped half-way through refinement must give what a fresh engine gives, bit for bit.
TEST_F(MattingRun, ARunAfterEarlierRunsGivesAFreshEnginesResult) {
    const KnownMatte wide = matting_fixtures::softDisc(256, 200, 8);
    const KnownMatte narrow = matting_fixtures::softDisc(256, 200, 3);
    auto images = [](SharedMatting& e) {
        return std::vector<cv::Mat>{Access::alphaImage(e).clone(), Access::foregroundImage(e).clone(),
                                    Access::backgroundImage(e).clone(), Access::resultImage(e).clone()};
    };
    SharedMatting fresh(countDisplay, nullptr, nullptr, nullptr);
    matting_fixtures::load(fresh, narrow.photo);
    ASSERT_EQ(fresh.loadTrimap(narrow.trimap.data, 256, 200, 1), 0);
    ASSERT_EQ(fresh.solveAlpha(), 0);
    const std::vector<cv::Mat> expected = images(fresh);

    loadWith(wide);
    ASSERT_EQ(engine.solveAlpha(), 0);
    ASSERT_EQ(engine.loadTrimap(narrow.trimap.data, 256, 200, 1), 0);
    int seen = 0;
    Access::setStopProbe(engine, [&](StopPlace p) {
        if (p == StopPlace::RefineUnknown && ++seen == 50) engine.stopThread(true);
    });
    ASSERT_EQ(engine.solveAlpha(), 0);
    Access::setStopProbe(engine, {});
    ASSERT_GE(seen, 50);
    engine.stopThread(false);
    ASSERT_EQ(engine.loadTrimap(narrow.trimap.data, 256, 200, 1), 0);
    ASSERT_EQ(engine.solveAlpha(), 0);
    const std::vector<cv::Mat> got = images(engine);
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(cv::norm(got[k], expected[k], cv::NORM_INF), 0.0) << "image " << k;
}

// stopThread called on another thread while the run is in a stage, as the workspace's main thread does
// while the worker mattes: the run hands over at the chosen poll and goes on once the other thread's
// call returned.
TEST_F(MattingRun, AStopFromAnotherThreadEndsTheRunAtItsNextPoll) {
    const KnownMatte m = matting_fixtures::softDisc(256, 200);
    loadWith(m);
    ASSERT_EQ(engine.solveAlpha(), 0);
    const cv::Mat matteBefore = matte();
    const cv::Mat resultBefore = Access::resultImage(engine).clone();

    for (StopPlace place : {StopPlace::GatherPixel, StopPlace::SmoothPixel, StopPlace::ComposeRow}) {
        SCOPED_TRACE("place " + std::to_string(static_cast<int>(place)));
        engine.stopThread(false);
        ASSERT_EQ(engine.loadTrimap(m.trimap.data, 256, 200, 1), 0);
        displayCount = 0;
        HandOverThread stopper([this] { engine.stopThread(true); });
        int seen = 0;
        std::vector<StopPlace> after; // polls after the hand-over
        Access::setStopProbe(engine, [&](StopPlace p) {
            if (stopper.Acted()) after.push_back(p);
            if (p == place && ++seen == 20) stopper.HandOver();
        });
        testing::internal::CaptureStdout();
        ASSERT_EQ(engine.solveAlpha(), 0);
        testing::internal::GetCapturedStdout();
        Access::setStopProbe(engine, {});
        ASSERT_TRUE(stopper.Acted());
        // Every later stage returns at its first poll (the two estimate writers poll one place each):
        // a handful of polls, not the thousands of a run that went on.
        EXPECT_LE(after.size(), 8u);
        EXPECT_EQ(displayCount, 0);
        EXPECT_FALSE(engine.matteIsComplete());
        EXPECT_EQ(cv::norm(matte(), matteBefore, cv::NORM_INF), 0.0);
        EXPECT_EQ(cv::norm(Access::resultImage(engine), resultBefore, cv::NORM_INF), 0.0);
    }
}

// The stages are the engine's public operations; calling them out of order, or with points outside the
// photo, raises instead of reading beyond the engine's lists or the photo.
TEST_F(MattingRun, StagesCalledOutOfOrderOrOffThePhotoRaiseBadArg) {
    const KnownMatte m = matting_fixtures::softDisc(120, 90);
    loadWith(m);
    std::vector<cv::Point> F, B;
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* func;
    };
    const Case cases[] = {
        {"path energy from a row below the photo", [&] { engine.eP(90, 0, 0, 0); }, "eP"},
        {"path energy to a negative column", [&] { engine.eP(0, 0, 5, -1); }, "eP"},
        {"pair cost with a sample off the photo",
         [&] {
             engine.gP({5, 5}, {5, 120}, {0, 0}, 1.0f, 0.5f);
         },
         "gP"},
        {"spread off the photo",
         [&] {
             engine.sigma2({-1, 3});
         },
         "sigma2"},
        {"foreground probability with a sample off the photo",
         [&] {
             F = {{200, 3}};
             engine.pfP({5, 5}, F, B);
         },
         "eP"},
        {"refinement before gathering",
         [&] {
             engine.expandKnown();
             engine.refineSample();
         },
         "refineSample"},
        {"smoothing before refinement",
         [&] {
             engine.expandKnown();
             engine.gathering();
             engine.localSmooth();
         },
         "localSmooth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectBadArgument(c.call, c.func);
    }
    // A stopped gathering followed by the rest of the stages once the stop is lifted reads only pairs
    // of this list (the sanitizer build checks the reads).
    engine.expandKnown();
    int polls = 0;
    Access::setStopProbe(engine, [&](StopPlace p) {
        if (p == StopPlace::GatherPixel && ++polls == 10) engine.stopThread(true);
    });
    engine.gathering();
    Access::setStopProbe(engine, {});
    engine.stopThread(false);
    engine.refineSample();
    engine.localSmooth();
    engine.getMatteAlpha();
    EXPECT_EQ(Access::alphaImage(engine).size(), cv::Size(120, 90));
}

TEST_F(MattingRun, ParallelStagesGiveTheSingleThreadResultBitForBit) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "OpenCV's thread pool is invisible to ThreadSanitizer: its loops run serially here";
#endif
    // 400 x 300 expands with radius 2.
    const KnownMatte m = matting_fixtures::softDisc(400, 300, 4);
    const int threads = cv::getNumThreads();
    std::vector<cv::Mat> results[2];
    for (int run = 0; run < 2; ++run) {
        cv::setNumThreads(run == 0 ? 1 : std::max(threads, 4));
        SharedMatting e(countDisplay, nullptr, nullptr, nullptr);
        matting_fixtures::load(e, m.photo);
        ASSERT_EQ(e.loadTrimap(m.trimap.data, 400, 300, 1), 0);
        ASSERT_EQ(e.solveAlpha(), 0);
        results[run] = {Access::alphaImage(e).clone(), Access::foregroundImage(e).clone(),
                        Access::backgroundImage(e).clone(), Access::resultImage(e).clone()};
    }
    cv::setNumThreads(threads);
    for (std::size_t k = 0; k < results[0].size(); ++k)
        EXPECT_EQ(cv::norm(results[0][k], results[1][k], cv::NORM_INF), 0.0) << "image " << k;
}

} // namespace
