// Composition of the cut-out, alpha smoothing, foreground recomputation and the full-size pass.
#include "cutout/SharedMatting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>

#include "shared_matting_access.h"

namespace {

using Access = SharedMattingTestAccess;

// What the display callback received: plain function pointers, so one record per process.
struct Shown {
    // Display calls since the last reset of the record; tests set shown = Shown() before the call
    // they check.
    int calls = 0;
    cv::Mat image;
};
Shown shown;

void recordShownMatte(IplImage* image) {
    ++shown.calls;
    // cvarrToMat with copyData true copies the pixels, so the record stays valid after the
    // callback's image is gone.
    shown.image = cv::cvarrToMat(image, true);
}

SharedMatting makeShowingEngine() { return SharedMatting(recordShownMatte, nullptr, nullptr, nullptr); }

// Loads `bgr` as the engine's photo (a working engine, no source photo).
void loadPhoto(SharedMatting& engine, const cv::Mat& bgr) {
    cv::Mat bottomUp;
    // The buffer is handed over bottom row first; flipping makes the loaded photo match bgr row
    // for row.
    cv::flip(bgr, bottomUp, 0);
    ASSERT_EQ(engine.loadImageWithBuffer(bottomUp.data, bgr.cols, bgr.rows, 3), 0);
}

// An engine whose photo is one row holding each case's `photo` colour in turn.
template <typename Case, std::size_t N> void loadPhotoRow(SharedMatting& engine, const Case (&cases)[N]) {
    // Case i's colour lands in column i, so one setMatteImage or comForegroundImg call covers
    // every case.
    cv::Mat photo(1, static_cast<int>(N), CV_8UC3);
    for (std::size_t i = 0; i < N; ++i) photo.at<cv::Vec3b>(0, static_cast<int>(i)) = cases[i].photo;
    loadPhoto(engine, photo);
}

TEST(SetMatteImage, ComposesPremultipliedFromMattePhotoAndForeground) {
    struct Case {
        const char* name;
        int matte, ownAlpha;
        cv::Vec3b photo, foreground;
        cv::Vec4b expected;
    };
    const cv::Vec3b p(10, 20, 30);
    const cv::Vec3b f(100, 150, 200);
    // Mattes of 5 or less give a clear pixel and 250 or more the photo's own colour and alpha;
    // between, the foreground is scaled by the matte and the photo's alpha, truncating. Matte 249
    // on foreground 100 gives 100 * 249 / 255 = 97.6, so 97; with photo alpha 127 the alpha
    // becomes 249 * 127 / 255 = 124 and the colour 97.6 * 127 / 255 = 48.6, so 48.
    const Case cases[] = {
        {"matte 5 is transparent", 5, 255, p, f, {0, 0, 0, 0}},
        {"matte 6 comes from the foreground", 6, 255, p, f, {2, 3, 4, 6}},
        {"matte 249, opaque photo", 249, 255, p, f, {97, 146, 195, 249}},
        {"matte 249, half-transparent photo", 249, 127, p, f, {48, 72, 97, 124}},
        {"matte 250 is the photo", 250, 255, p, f, {10, 20, 30, 255}},
        {"matte 255 is the photo with its alpha", 255, 128, cv::Vec3b(200, 100, 50), f, {100, 50, 25, 128}},
        {"a transparent photo pixel stays so", 250, 0, p, f, {0, 0, 0, 0}},
        {"whatever the matte", 100, 0, p, f, {0, 0, 0, 0}},
    };
    const int n = static_cast<int>(std::size(cases));
    SharedMatting engine = makeShowingEngine();
    loadPhotoRow(engine, cases);
    for (int i = 0; i < n; ++i) {
        // The matte and the foreground are written straight into the engine's working images, so
        // the composition reads exactly these values.
        Access::alphaImage(engine).at<uchar>(0, i) = static_cast<uchar>(cases[i].matte);
        Access::foregroundImage(engine).at<cv::Vec3b>(0, i) = cases[i].foreground;
    }
    cv::Mat withAlpha;
    // The photo with an alpha channel is built by hand so that each case can carry its own alpha.
    cv::cvtColor(Access::photo(engine), withAlpha, cv::COLOR_BGR2BGRA);
    for (int i = 0; i < n; ++i) withAlpha.at<cv::Vec4b>(0, i)[3] = static_cast<uchar>(cases[i].ownAlpha);
    Access::photoWithAlpha(engine) = withAlpha;

    engine.setMatteImage();
    const cv::Mat& result = Access::resultImage(engine);
    ASSERT_EQ(result.type(), CV_8UC4);
    ASSERT_EQ(result.size(), cv::Size(n, 1));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(result.at<cv::Vec4b>(0, i), cases[i].expected);
    }
}

TEST(ComForegroundImg, InvertsTheCompositingEquationWhereMixed) {
    struct Case {
        const char* name;
        int matte;
        cv::Vec3b photo, background, expected;
    };
    // Mattes of 5 or less and 250 or more copy the photo unchanged; between them the foreground is
    // solved from the photo, background and matte and clamped to 0 to 255.
    const Case cases[] = {
        {"matte 5 keeps the photo", 5, {90, 90, 90}, {10, 10, 10}, {90, 90, 90}},
        {"matte 250 keeps the photo", 250, {90, 90, 90}, {10, 10, 10}, {90, 90, 90}},
        // (I - B (1 - a)) / a with a = 51/255 = 0.2: (90 - 10 * 0.8) / 0.2 = 410 -> 255; (10 - 50 * 0.8) < 0;
        // (30 - 30 * 0.8) / 0.2 falls just below 30 in single precision and truncates to 29.
        {"overflow and underflow are clamped", 51, {90, 10, 30}, {10, 50, 30}, {255, 0, 29}},
        // a = 0.6: (120 - 50 * 0.4) / 0.6 = 166.66 -> 166.
        {"mixed", 153, {120, 120, 120}, {50, 50, 50}, {166, 166, 166}},
        {"matte 6 overflows", 6, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}},
    };
    const int n = static_cast<int>(std::size(cases));
    SharedMatting engine = makeShowingEngine();
    loadPhotoRow(engine, cases);
    Access::backgroundImage(engine) = cv::Mat(1, n, CV_8UC3);
    for (int i = 0; i < n; ++i) {
        Access::alphaImage(engine).at<uchar>(0, i) = static_cast<uchar>(cases[i].matte);
        Access::backgroundImage(engine).at<cv::Vec3b>(0, i) = cases[i].background;
    }
    engine.comForegroundImg();
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Access::foregroundImage(engine).at<cv::Vec3b>(0, i), cases[i].expected);
        // The single-pixel form takes the matte as a fraction of 255; for mixed mattes its first
        // channel must equal the image pass's, clamping included.
        const cv::Scalar one = engine.comForeground(
            cv::Scalar(cases[i].photo[0], cases[i].photo[1], cases[i].photo[2]),
            cv::Scalar(cases[i].background[0], cases[i].background[1], cases[i].background[2]),
            cases[i].matte / 255.0f);
        if (cases[i].matte > 5 && cases[i].matte < 250) {
            EXPECT_EQ(one[0], cases[i].expected[0]);
        }
    }
}

TEST(SmoothAlpha, KernelGrowsWithTheImage) {
    struct Case {
        int width, height, kernel;
    };
    // The kernel is odd and widens with the working size; a 1 x 1 image keeps the smallest kernel,
    // 1.
    const Case cases[] = {{320, 240, 1},  {640, 480, 3},   {800, 600, 5},    {1000, 800, 7},
                          {1200, 900, 7}, {1472, 1104, 9}, {1472, 1472, 11}, {1, 1, 1}};
    SharedMatting engine = makeShowingEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(Access::smoothingKernelSize(engine, c.width, c.height), c.kernel);
    }
    SharedMatting preview = makeShowingEngine();
    const cv::Mat photo(400, 300, CV_8UC3, cv::Scalar(0));
    ASSERT_EQ(preview.loadSmallImageWithBuffer(photo.data, 1472, 80, 1), 0) << "a buffer of 1472 x 80 bytes";
    // A plain engine's sizes of 320 wide give 1, as the first case shows; this engine, loaded as a
    // preview from a 1472 x 80 buffer, expects 3 for 320 x 17.
    EXPECT_EQ(Access::smoothingKernelSize(preview, 320, 17), 3);
}

TEST(SmoothAlpha, ReplicatesTheBorder) {
    SharedMatting engine = makeShowingEngine();
    loadPhoto(engine, cv::Mat(480, 640, CV_8UC3, cv::Scalar(0))); // kernel 3
    // One opaque column at the left edge over a clear matte.
    Access::alphaImage(engine).col(0).setTo(cv::Scalar(255));
    engine.smoothAlpha();
    // 1/4, 1/2, 1/4 across the edge column: 191 with the border replicated, 128 if it were reflected.
    EXPECT_NEAR(Access::alphaImage(engine).at<uchar>(240, 0), 191, 1);
    // Column 1 gets only its left neighbour's quarter of 255, about 64.
    EXPECT_NEAR(Access::alphaImage(engine).at<uchar>(240, 1), 64, 1);
}

TEST(SetMatteImage, PreviewEngineComposesAtWorkingSize) {
    cv::Mat working(300, 400, CV_8UC3, cv::Scalar(30, 60, 90));
    cv::Mat bottomUp;
    cv::flip(working, bottomUp, 0);
    SharedMatting preview = makeShowingEngine();
    ASSERT_EQ(preview.loadSmallImageWithBuffer(bottomUp.data, 400, 300, 3), 0);
    // The preview works at 320 x 240 although it was given 400 x 300.
    ASSERT_EQ(Access::photo(preview).size(), cv::Size(320, 240));
    Access::alphaImage(preview).setTo(cv::Scalar(255));
    preview.setMatteImage();
    const cv::Mat& result = Access::resultImage(preview);
    // The result comes out at the size given to the load, not at working size.
    ASSERT_EQ(result.size(), cv::Size(400, 300));
    // The right edge column is still opaque after scaling up, so the photo's own colour shows.
    EXPECT_EQ(result.at<cv::Vec4b>(150, 399), cv::Vec4b(30, 60, 90, 255)) << "opaque, the photo's colour";
}

// A full-size photo of 200 x 160 made as a F + (1 - a) B from flat colours and the upscaled matte of a
// 100 x 80 working result, as the full-size pass will see it.
struct FullSizeScene {
    const cv::Vec3b foreground{200, 40, 90};
    const cv::Vec3b background{20, 180, 60};
    // Rows alike: only the column decides the matte.
    cv::Mat workingMatte = cv::Mat(80, 100, CV_8UC1);
    cv::Mat workingBackground = cv::Mat(80, 100, CV_8UC3, cv::Scalar(20, 180, 60));
    cv::Mat fullMatte;
    cv::Mat fullPhoto = cv::Mat(160, 200, CV_8UC3);

    FullSizeScene() {
        // Matte 6 on the left tenth, then a ramp that reaches 255 before the right edge.
        for (int c = 0; c < 100; ++c)
            workingMatte.col(c).setTo(cv::Scalar(c < 10 ? 6 : std::min(255, 6 + (c - 10) * 3)));
        // Bilinear upscaling doubles each side and is the matte the photo is built from below.
        cv::resize(workingMatte, fullMatte, cv::Size(200, 160), 0, 0, cv::INTER_LINEAR);
        for (int r = 0; r < 160; ++r) {
            for (int c = 0; c < 200; ++c) {
                const double a = fullMatte.at<uchar>(r, c) / 255.0;
                for (int k = 0; k < 3; ++k) {
                    // Each full-size pixel is a F + (1 - a) B, rounded and saturated to 0 to 255.
                    fullPhoto.at<cv::Vec3b>(r, c)[k] =
                        cv::saturate_cast<uchar>(a * foreground[k] + (1 - a) * background[k]);
                }
            }
        }
        fullPhoto.at<cv::Vec3b>(5, 3) = cv::Vec3b(255, 255, 255); // matte 6 there: overflows
    }
};

TEST(MatteWithAlphaAndBackground, RecomputesTheForegroundAtFullSize) {
    const FullSizeScene scene;
    // The white pixel's matte must really be 6, or the overflow check at the end tests nothing.
    ASSERT_EQ(scene.fullMatte.at<uchar>(5, 3), 6);
    SharedMatting engine = makeShowingEngine();
    loadPhoto(engine, scene.fullPhoto);
    IplImage alpha = cvIplImage(scene.workingMatte);
    IplImage background = cvIplImage(scene.workingBackground);
    // Clears what earlier tests recorded.
    shown = Shown();

    EXPECT_EQ(engine.matteWithAlphaAndBackground(&alpha, &background), 0);
    ASSERT_EQ(shown.calls, 1);
    ASSERT_EQ(shown.image.size(), cv::Size(200, 160));
    ASSERT_EQ(shown.image.type(), CV_8UC4);

    // The foreground is not kept: it is read back from the premultiplied result, out = F a / 255.
    for (int r = 0; r < 160; ++r) {
        for (int c = 0; c < 200; ++c) {
            const int a = scene.fullMatte.at<uchar>(r, c);
            const cv::Vec4b out = shown.image.at<cv::Vec4b>(r, c);
            for (int k = 0; k < 3; ++k) ASSERT_LE(out[k], out[3]) << "premultiplied at " << r << "," << c;
            // Mattes of 5 or less become 0 and 250 or more become 255; between, the alpha equals
            // the upscaled matte.
            ASSERT_EQ(out[3], a <= 5 ? 0 : a >= 250 ? 255 : a) << "the matte as scaled, not smoothed again";
            if (a < 6 || a > 249 || (r == 5 && c == 3)) continue;
            // The photo's rounding error grows by 1 / a when the equation is inverted, and the
            // premultiplication truncates.
            const double tolerance = 0.5 * 255.0 / a + 1.0 + 255.0 / a;
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(out[k] * 255.0 / a, scene.foreground[k], tolerance) << r << "," << c;
        }
    }
    EXPECT_EQ(shown.image.at<cv::Vec4b>(5, 3), cv::Vec4b(6, 6, 6, 6)) << "clamped to 255, times 6 / 255";
    // Where the matte is 250 or more the photo's own colour shows.
    EXPECT_EQ(shown.image.at<cv::Vec4b>(80, 199),
              cv::Vec4b(scene.fullPhoto.at<cv::Vec3b>(80, 199)[0], scene.fullPhoto.at<cv::Vec3b>(80, 199)[1],
                        scene.fullPhoto.at<cv::Vec3b>(80, 199)[2], 255));
    // Only the result is kept.
    EXPECT_TRUE(Access::alphaImage(engine).empty());
    EXPECT_TRUE(Access::backgroundImage(engine).empty());
    EXPECT_TRUE(Access::foregroundImage(engine).empty());
}

// The full-size pass composes as the foreground recomputation and the composition did one after the
// other, with a photo of its own alpha too: pixel for pixel but where the background, scaled up pixel by
// pixel, rounds apart from cv::resize's, by one.
TEST(MatteWithAlphaAndBackground, ComposesAsForegroundThenComposition) {
    const FullSizeScene scene;
    cv::Mat alphaOfPhoto(160, 200, CV_8UC1);
    // Random alpha from 0 to 255 per pixel, used for the second round only.
    cv::randu(alphaOfPhoto, 0, 256);
    for (const bool ownAlpha : {false, true}) {
        SCOPED_TRACE(ownAlpha ? "own alpha" : "opaque");
        SharedMatting stepwise = makeShowingEngine();
        loadPhoto(stepwise, scene.fullPhoto);
        cv::Mat withAlpha;
        cv::cvtColor(scene.fullPhoto, withAlpha, cv::COLOR_BGR2BGRA);
        if (ownAlpha) cv::insertChannel(alphaOfPhoto, withAlpha, 3);
        Access::photoWithAlpha(stepwise) = withAlpha;
        // The stepwise engine gets the matte and background scaled up by cv::resize, then runs the
        // two steps by hand.
        cv::resize(scene.workingMatte, Access::alphaImage(stepwise), cv::Size(200, 160), 0, 0,
                   cv::INTER_LINEAR);
        cv::resize(scene.workingBackground, Access::backgroundImage(stepwise), cv::Size(200, 160), 0, 0,
                   cv::INTER_LINEAR);
        stepwise.comForegroundImg();
        stepwise.setMatteImage();

        SharedMatting fused = makeShowingEngine();
        loadPhoto(fused, scene.fullPhoto);
        Access::photoWithAlpha(fused) = withAlpha;
        IplImage alpha = cvIplImage(scene.workingMatte);
        IplImage background = cvIplImage(scene.workingBackground);
        shown = Shown();
        ASSERT_EQ(fused.matteWithAlphaAndBackground(&alpha, &background), 0);
        ASSERT_EQ(shown.calls, 1);
        // The fused pass scales the background pixel by pixel, so results may differ from the
        // stepwise one by one level.
        EXPECT_LE(cv::norm(shown.image, Access::resultImage(stepwise), cv::NORM_INF), 1);
        EXPECT_TRUE(Access::photo(fused).empty() == false) << "a working engine keeps its photo";
    }
}

TEST(MatteWithAlphaAndBackground, RefusesUnusableInputsWithoutCallback) {
    const FullSizeScene scene;
    // Half the matte's size in each direction: sizes that disagree are refused.
    cv::Mat smallBackground(40, 50, CV_8UC3, cv::Scalar(0));
    // One channel where three are needed.
    cv::Mat greyBackground(80, 100, CV_8UC1, cv::Scalar(0));
    IplImage alpha = cvIplImage(scene.workingMatte);
    IplImage background = cvIplImage(scene.workingBackground);
    IplImage small = cvIplImage(smallBackground);
    IplImage grey = cvIplImage(greyBackground);

    SharedMatting engine = makeShowingEngine();
    loadPhoto(engine, scene.fullPhoto);
    SharedMatting unloaded = makeShowingEngine();
    shown = Shown();
    EXPECT_EQ(engine.matteWithAlphaAndBackground(nullptr, &background), -1);
    EXPECT_EQ(engine.matteWithAlphaAndBackground(&alpha, nullptr), -1);
    EXPECT_EQ(engine.matteWithAlphaAndBackground(&alpha, &small), -1);
    EXPECT_EQ(engine.matteWithAlphaAndBackground(&alpha, &grey), -1);
    // Swapped arguments: a three-channel matte and a one-channel background are refused.
    EXPECT_EQ(engine.matteWithAlphaAndBackground(&background, &alpha), -1);
    EXPECT_EQ(engine.matteWithAlphaAndForeground(nullptr, &background), -1);
    // An engine with no photo loaded refuses as well.
    EXPECT_EQ(unloaded.matteWithAlphaAndBackground(&alpha, &background), -1);
    EXPECT_EQ(shown.calls, 0);

    // The stop stays set until stopThread(false); the pass then returns 0 yet shows nothing.
    engine.stopThread(true);
    EXPECT_EQ(engine.matteWithAlphaAndBackground(&alpha, &background), 0);
    EXPECT_EQ(shown.calls, 0) << "a stopped pass shows nothing";
}

// The full-size pass polls the stop request while it recomputes the foreground and composes, and
// before it shows: a stop at any of those places shows nothing.
TEST(MatteWithAlphaAndBackground, AStopAtAnyPollShowsNothing) {
    const FullSizeScene scene;
    IplImage alpha = cvIplImage(scene.workingMatte);
    IplImage background = cvIplImage(scene.workingBackground);
    SharedMatting engine = makeShowingEngine();
    loadPhoto(engine, scene.fullPhoto);
    std::map<StopPlace, int> polls;
    // Counts every poll of one full run by place, with no stop raised.
    Access::setStopProbe(engine, [&](StopPlace p) { ++polls[p]; });
    ASSERT_EQ(engine.matteWithAlphaAndBackground(&alpha, &background), 0);
    Access::setStopProbe(engine, {});
    // Rows and pixels of the 200 x 160 photo (the foreground is recomputed as it is composed), then one
    // poll before the display.
    EXPECT_EQ(polls[StopPlace::ForegroundRow], 0);
    EXPECT_EQ(polls[StopPlace::ForegroundPixel], 0);
    EXPECT_EQ(polls[StopPlace::ComposeRow], 160);
    // 199 pixel polls for each of the 160 rows of 200 pixels.
    EXPECT_EQ(polls[StopPlace::ComposePixel], 160 * 199);
    EXPECT_EQ(polls[StopPlace::FullSizeBeforeShow], 1);

    for (const auto& [place, count] : polls) {
        if (count == 0) continue;
        // A stop at the first and at the last poll of each place that was polled.
        for (int stopAt : {1, count}) {
            SCOPED_TRACE("place " + std::to_string(static_cast<int>(place)) + ", poll " +
                         std::to_string(stopAt));
            // Clears the stop left by the previous round.
            engine.stopThread(false);
            shown = Shown();
            int seen = 0;
            // Init-captures copy the place and poll number, since a lambda cannot capture a
            // structured binding before C++20.
            Access::setStopProbe(engine, [&, place = place, stopAt = stopAt](StopPlace p) {
                // The stop is raised from inside the pass, at poll stopAt of that place.
                if (p == place && ++seen == stopAt) engine.stopThread(true);
            });
            EXPECT_EQ(engine.matteWithAlphaAndBackground(&alpha, &background), 0);
            Access::setStopProbe(engine, {});
            EXPECT_EQ(shown.calls, 0);
        }
    }
}

TEST(MatteWithAlphaAndForeground, ScalesTheGivenForeground) {
    const FullSizeScene scene;
    // A flat foreground, so every pixel of the scaled one must keep its colour exactly.
    cv::Mat workingForeground(80, 100, CV_8UC3, cv::Scalar(200, 40, 90));
    IplImage alpha = cvIplImage(scene.workingMatte);
    IplImage foreground = cvIplImage(workingForeground);
    SharedMatting engine = makeShowingEngine();
    loadPhoto(engine, scene.fullPhoto);
    shown = Shown();
    EXPECT_EQ(engine.matteWithAlphaAndForeground(&alpha, &foreground), 0);
    ASSERT_EQ(shown.calls, 1);
    // The given 100 x 80 foreground is scaled up to the photo's 200 x 160 and kept.
    EXPECT_EQ(Access::foregroundImage(engine).size(), cv::Size(200, 160));
    EXPECT_EQ(Access::foregroundImage(engine).at<cv::Vec3b>(100, 100), cv::Vec3b(200, 40, 90));
}

} // namespace
