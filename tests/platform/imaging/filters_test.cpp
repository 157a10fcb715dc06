// The named filters, by properties that a wrong filter breaks: identities, exact inverses, known values,
// shapes of blurred points, premultiplication and alpha kept, the reach that tiling relies on, and the
// filters' own defaults.
#include "platform/imaging/image_filter.h"

#include "support/rgba_fixture.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using imaging::FilterImage;
using imaging::ImageFilter;
using Settings = std::vector<std::pair<std::string, float>>;

// Every filter name the tests build. PremultiplicationAndAlphaKept runs each one at its defaults
// and at strong settings, so a name added here must keep colour within alpha. The colour filters
// must also keep alpha and transparent pixels unchanged.
const std::vector<std::string> kAllFilters = {"CIDiscBlur",
                                              "CIGaussianBlur",
                                              "CIBoxBlur",
                                              "CIMotionBlur",
                                              "CIColorControls",
                                              "CIExposureAdjust",
                                              "CIGammaAdjust",
                                              "CIHueAdjust",
                                              "CIVibrance",
                                              "CIColorInvert",
                                              "CIColorPosterize",
                                              "CIPhotoEffectChrome",
                                              "CIPhotoEffectFade",
                                              "CIPhotoEffectInstant",
                                              "CIPhotoEffectMono",
                                              "CIPhotoEffectProcess",
                                              "CIPhotoEffectTransfer",
                                              "CISepiaTone",
                                              "CIVignette"};

// These filters move colour and alpha between pixels, so PremultiplicationAndAlphaKept exempts
// them from the checks that alpha and transparent pixels stay as they were.
const std::vector<std::string> kBlurs = {"CIDiscBlur", "CIGaussianBlur", "CIBoxBlur", "CIMotionBlur"};

// Builds a filter by name and applies each setting in order. An unknown name or a key the filter
// rejects fails the test without stopping it. A null filter is returned for an unknown name so
// that callers can stop early.
std::unique_ptr<ImageFilter> makeFilter(const std::string& name, const Settings& settings) {
    auto filter = ImageFilter::withName(name);
    EXPECT_NE(filter, nullptr) << name;
    // A null filter cannot take settings, so the loop below would dereference null.
    if (!filter) return filter;
    for (const auto& [key, value] : settings) EXPECT_TRUE(filter->setValue(key, value)) << name << " " << key;
    return filter;
}

// Runs one filter once on a copy-wrapped input and returns the output pixels, or an empty Mat when
// the name is unknown.
cv::Mat run(const std::string& name, const Settings& settings, const cv::Mat& input) {
    auto filter = makeFilter(name, settings);
    if (!filter) return {};
    filter->setInputImage(FilterImage(input));
    return filter->outputImage().pixels();
}

// An opaque grey ramp, 256 pixels wide, one row.
cv::Mat greyRamp() {
    // The grey value x goes in the three colour channels and alpha is 255, so on an opaque pixel
    // the straight and premultiplied colours are the same.
    cv::Mat ramp(1, 256, CV_8UC4);
    for (int x = 0; x < 256; ++x) ramp.at<cv::Vec4b>(0, x) = cv::Vec4b(x, x, x, 255);
    return ramp;
}

// Reads only row 0, so this is meant for one-row images such as greyRamp. A one-column image
// counts as non-decreasing.
bool nonDecreasing(const cv::Mat& row, int channel) {
    for (int x = 1; x < row.cols; ++x)
        if (row.at<cv::Vec4b>(0, x)[channel] < row.at<cv::Vec4b>(0, x - 1)[channel]) return false;
    return true;
}

// For each filter this reads every default, then moves each value by +3. It then checks that
// inputKeys lists exactly these keys in this order, and that setDefaults brings back every listed
// default.
TEST(ImageFilters, DefaultsAreTheFiltersOwn) {
    const std::vector<std::pair<std::string, Settings>> defaults = {
        {"CIDiscBlur", {{"inputRadius", 8}}},
        {"CIGaussianBlur", {{"inputRadius", 10}}},
        {"CIBoxBlur", {{"inputRadius", 10}}},
        {"CIMotionBlur", {{"inputRadius", 20}, {"inputAngle", 0}}},
        {"CIColorControls", {{"inputSaturation", 1}, {"inputBrightness", 0}, {"inputContrast", 1}}},
        {"CIExposureAdjust", {{"inputEV", 0.5f}}},
        {"CIGammaAdjust", {{"inputPower", 0.75f}}},
        {"CIHueAdjust", {{"inputAngle", 0}}},
        {"CIVibrance", {{"inputAmount", 0}}},
        {"CIColorInvert", {}},
        {"CIColorPosterize", {{"inputLevels", 6}}},
        {"CISepiaTone", {{"inputIntensity", 1}}},
        {"CIVignette", {{"inputRadius", 1}, {"inputIntensity", 0}}},
    };
    for (const auto& [name, expected] : defaults) {
        auto filter = ImageFilter::withName(name);
        ASSERT_NE(filter, nullptr) << name;
        std::vector<std::string> keys;
        for (const auto& [key, value] : expected) {
            keys.push_back(key);
            EXPECT_EQ(filter->value(key), value) << name << " " << key;
            // Adding 3 moves every value off its default, so the setDefaults check below has
            // something to restore.
            filter->setValue(key, value + 3);
        }
        // The key order in each expected list must match inputKeys. CIColorInvert has an empty
        // list, so it must declare no keys at all.
        EXPECT_EQ(filter->inputKeys(), keys) << name;
        filter->setDefaults();
        for (const auto& [key, value] : expected)
            EXPECT_EQ(filter->value(key), value) << name << " " << key << " after setDefaults";
    }
    // Every listed name must construct, while a name not in the set gives null.
    for (const std::string& name : kAllFilters) EXPECT_NE(ImageFilter::withName(name), nullptr) << name;
    EXPECT_EQ(ImageFilter::withName("CIUnknownFilter"), nullptr);

    auto blur = ImageFilter::withName("CIGaussianBlur");
    // A key the filter lacks is rejected by setValue, and reading it gives 0.
    EXPECT_FALSE(blur->setValue("inputAngle", 1));
    EXPECT_EQ(blur->value("inputAngle"), 0);
    // With no input set, outputImage is a null image, not an error.
    EXPECT_TRUE(blur->outputImage().isNull()); // no input yet
}

// Each setting here should be a no-op, so the photo must come back byte for byte in a buffer of
// its own.
TEST(ImageFilters, IdentitySettingsLeaveTheImageUnchanged) {
    const cv::Mat input = rgba_fixture::photo();
    const std::vector<std::pair<std::string, Settings>> identities = {
        {"CIDiscBlur", {{"inputRadius", 0}}},
        {"CIDiscBlur", {{"inputRadius", 0.9f}}}, // the disc holds the centre pixel only
        {"CIGaussianBlur", {{"inputRadius", 0}}},
        {"CIBoxBlur", {{"inputRadius", 0}}},
        {"CIMotionBlur", {{"inputRadius", 0}, {"inputAngle", 1}}},
        {"CIColorControls", {{"inputSaturation", 1}, {"inputBrightness", 0}, {"inputContrast", 1}}},
        {"CIExposureAdjust", {{"inputEV", 0}}},
        {"CIGammaAdjust", {{"inputPower", 1}}},
        {"CIHueAdjust", {{"inputAngle", 0}}},
        {"CIVibrance", {{"inputAmount", 0}}},
        {"CISepiaTone", {{"inputIntensity", 0}}},
        {"CIVignette", {{"inputRadius", 1}, {"inputIntensity", 0}}},
        {"CIColorPosterize", {{"inputLevels", 256}}},
    };
    for (const auto& [name, settings] : identities) {
        const cv::Mat output = run(name, settings, input);
        EXPECT_EQ(rgba_fixture::maxDifference(output, input), 0)
            << name << " at " << rgba_fixture::firstDifference(output, input);
        // A separate buffer means a later change to the input cannot alter an output already
        // taken.
        EXPECT_NE(output.data, input.data) << name << ": outputs never share the input's buffer";
    }
}

// The first inversion must change some channel by more than 100, opaque white must invert to
// opaque black with alpha kept, and a second inversion must give back the exact bytes.
TEST(ImageFilters, InvertTwiceIsExact) {
    const cv::Mat input = rgba_fixture::photo();
    const cv::Mat once = run("CIColorInvert", {}, input);
    EXPECT_GT(rgba_fixture::maxDifference(once, input), 100);
    const cv::Mat opaqueWhite = run("CIColorInvert", {}, rgba_fixture::flat(2, 2, {255, 255, 255, 255}));
    // Only colour inverts here: alpha 255 stays 255.
    EXPECT_EQ(opaqueWhite.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 255));
    EXPECT_EQ(rgba_fixture::maxDifference(run("CIColorInvert", {}, once), input), 0);
}

TEST(ImageFilters, ExposureDoublesLinearLightPerStop) {
    const cv::Mat ramp = greyRamp();
    const cv::Mat up = run("CIExposureAdjust", {{"inputEV", 1}}, ramp);
    // sRGB 188 is linear 0.50: one stop up is full white; sRGB 128 is linear 0.216, doubled 0.432,
    // which is sRGB 0.690 (176).
    EXPECT_NEAR(up.at<cv::Vec4b>(0, 188)[1], 255, 1);
    EXPECT_NEAR(up.at<cv::Vec4b>(0, 128)[1], 176, 1);
    // Black is linear 0, and 0 doubled is still 0.
    EXPECT_EQ(up.at<cv::Vec4b>(0, 0)[1], 0);
    EXPECT_TRUE(nonDecreasing(up, 1));
    // EV -1 halves linear light. The checked span ends below 188, because 188 and above were
    // clipped to white by the step up and cannot be halved back.
    const cv::Mat back = run("CIExposureAdjust", {{"inputEV", -1}}, up);
    for (int x = 10; x < 180; ++x) EXPECT_NEAR(back.at<cv::Vec4b>(0, x)[1], x, 1) << x;
}

// With n levels, every colour channel must land on a multiple of 255 / (n - 1). Only colour
// channels are checked.
TEST(ImageFilters, PosterizeKeepsOnlyItsLevels) {
    const cv::Mat input = rgba_fixture::photo(64, 48, true);
    for (int levels : {2, 6}) {
        const cv::Mat output = run("CIColorPosterize", {{"inputLevels", float(levels)}}, input);
        // The integer division is exact for these counts. For 2 levels the step is 255, so only 0
        // and 255 may appear. For 6 levels the step is 51, giving 0, 51, 102, 153, 204 and 255.
        const int step = 255 / (levels - 1);
        for (int y = 0; y < output.rows; ++y)
            for (int x = 0; x < output.cols; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(output.at<cv::Vec4b>(y, x)[c] % step, 0)
                        << levels << " levels at " << x << "," << y;
    }
    // Partly transparent pixels are posterized in their straight colour.
    const cv::Mat soft =
        run("CIColorPosterize", {{"inputLevels", 2}}, rgba_fixture::flat(1, 1, {100, 20, 0, 128}));
    const cv::Vec4b p = soft.at<cv::Vec4b>(0, 0);
    // Red 100 at alpha 128 is straight 199, which goes up to 255 and is premultiplied back to 128.
    // Green 20 is straight 40, which goes down to 0. Posterizing the premultiplied 100 directly
    // would give 0 instead.
    EXPECT_EQ(p, cv::Vec4b(128, 0, 0, 128));
}

// Mono must leave greys exactly as they are and make every photo pixel grey. Sepia must keep the
// ramp's order in each channel and tone the middle warm, including at intensity 2.
TEST(ImageFilters, MonoAndSepiaOnGreys) {
    const cv::Mat ramp = greyRamp();
    EXPECT_EQ(rgba_fixture::maxDifference(run("CIPhotoEffectMono", {}, ramp), ramp), 0);
    const cv::Mat mono = run("CIPhotoEffectMono", {}, rgba_fixture::photo());
    for (int y = 0; y < mono.rows; ++y)
        for (int x = 0; x < mono.cols; ++x) {
            const cv::Vec4b p = mono.at<cv::Vec4b>(y, x);
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
        }
    for (float intensity : {0.5f, 1.0f, 2.0f}) {
        const cv::Mat sepia = run("CISepiaTone", {{"inputIntensity", intensity}}, ramp);
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(nonDecreasing(sepia, c)) << intensity << " channel " << c;
        const cv::Vec4b mid = sepia.at<cv::Vec4b>(0, 128);
        EXPECT_GT(mid[0], mid[1]) << intensity; // toned warm: red over green over blue
        EXPECT_GT(mid[1], mid[2]) << intensity;
    }
}

// Each look must keep each channel of the ramp in order. The flags choose which further curve
// property is checked on the green channel at ramp values 64, 128 and 192.
TEST(ImageFilters, PhotoEffectsFollowTheirCurves) {
    const cv::Mat ramp = greyRamp();
    struct Look {
        const char* name;
        // moreContrast needs green at 192 minus green at 64 to exceed the ramp's own gap of 128 by
        // more than 10. liftedBlacks needs black above 5 and a gap under 128. warm needs mid red
        // to exceed mid blue by more than 10.
        bool moreContrast, liftedBlacks, warm;
    } looks[] = {
        {"CIPhotoEffectChrome", true, false, false},   {"CIPhotoEffectProcess", true, false, false},
        {"CIPhotoEffectFade", false, true, false},     {"CIPhotoEffectInstant", false, true, true},
        {"CIPhotoEffectTransfer", false, false, true},
    };
    for (const Look& look : looks) {
        const cv::Mat out = run(look.name, {}, ramp);
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(nonDecreasing(out, c)) << look.name << " channel " << c;
        const int dark = out.at<cv::Vec4b>(0, 64)[1], light = out.at<cv::Vec4b>(0, 192)[1];
        if (look.moreContrast) {
            EXPECT_GT(light - dark, 128 + 10) << look.name;
        }
        if (look.liftedBlacks) {
            EXPECT_GT(out.at<cv::Vec4b>(0, 0)[1], 5) << look.name;
            EXPECT_LT(light - dark, 128) << look.name;
        }
        const cv::Vec4b mid = out.at<cv::Vec4b>(0, 128);
        if (look.warm) {
            EXPECT_GT(mid[0], mid[2] + 10) << look.name;
        }
        // Every look keeps the ramp opaque.
        EXPECT_EQ(mid[3], 255);
    }
}

// Brightness adds on the 0–255 scale: grey 100 plus 0.2 × 255 gives 151. Contrast 2 scales the
// distance from mid-grey: (100 − 128) × 2 + 128 gives 72, while 128 itself stays put.
TEST(ImageFilters, ColourControlsHueAndVibrance) {
    const cv::Mat grey = rgba_fixture::flat(1, 1, {100, 100, 100, 255});
    const cv::Mat red = rgba_fixture::flat(1, 1, {200, 40, 40, 255});
    auto pixel = [](const cv::Mat& m) { return m.at<cv::Vec4b>(0, 0); };

    const cv::Vec4b desaturated = pixel(run("CIColorControls", {{"inputSaturation", 0}}, red));
    // Saturation 0 must leave the three colour channels equal.
    EXPECT_TRUE(desaturated[0] == desaturated[1] && desaturated[1] == desaturated[2]);
    EXPECT_NEAR(pixel(run("CIColorControls", {{"inputBrightness", 0.2f}}, grey))[0], 151, 1);
    EXPECT_NEAR(pixel(run("CIColorControls", {{"inputContrast", 2}}, grey))[0], 72, 1); // about mid-grey
    EXPECT_NEAR(pixel(run("CIColorControls", {{"inputContrast", 2}},
                          rgba_fixture::flat(1, 1, {128, 128, 128, 255})))[0],
                128, 1);

    // Hue: a grey stays; red turned a third of a turn is no longer reddest; a full turn is the identity.
    EXPECT_EQ(pixel(run("CIHueAdjust", {{"inputAngle", 2}}, grey)), cv::Vec4b(100, 100, 100, 255));
    // Turning by 2π/3 radians, a third of a turn, must leave the red channel below the larger of
    // green and blue.
    const cv::Vec4b turned =
        pixel(run("CIHueAdjust", {{"inputAngle", float(2 * std::numbers::pi / 3)}}, red));
    EXPECT_LT(turned[0], std::max(turned[1], turned[2]));
    const cv::Mat photo = rgba_fixture::photo();
    // A full turn of 2π may differ from the photo by at most 1, which allows for float rounding.
    EXPECT_LE(rgba_fixture::maxDifference(
                  run("CIHueAdjust", {{"inputAngle", float(2 * std::numbers::pi)}}, photo), photo),
              1);

    // Vibrance lifts a dull colour's saturation by more than a vivid one's.
    auto spread = [](const cv::Vec4b& p) {
        // Spread is max minus min of the colour channels, used here as a measure of saturation.
        // Dull (140, 120, 120) has a spread of 20, and red (200, 40, 40) has 160.
        return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
    };
    const cv::Mat dull = rgba_fixture::flat(1, 1, {140, 120, 120, 255});
    const double dullGain =
        double(spread(pixel(run("CIVibrance", {{"inputAmount", 1}}, dull)))) / spread(pixel(dull));
    const double vividGain =
        double(spread(pixel(run("CIVibrance", {{"inputAmount", 1}}, red)))) / spread(pixel(red));
    // Dull's spread must grow past 30, while red's must end between 160 and 240.
    EXPECT_GT(dullGain, 1.5);
    EXPECT_LT(vividGain, 1.5);
    EXPECT_GE(vividGain, 1.0);
}

// On a white 41 × 31 image, the centre must stay near white and the corner near black. Along row
// 15, pixels must never brighten from the centre to the right edge, and alpha must stay 255.
TEST(ImageFilters, VignetteDarkensTowardTheCorners) {
    const cv::Mat white = rgba_fixture::flat(41, 31, {255, 255, 255, 255});
    const cv::Mat out = run("CIVignette", {{"inputRadius", 1}, {"inputIntensity", 1}}, white);
    // This is row 15, column 20: the centre of 31 rows and 41 columns.
    EXPECT_GE(out.at<cv::Vec4b>(15, 20)[0], 250);
    EXPECT_LE(out.at<cv::Vec4b>(0, 0)[0], 10);
    for (int x = 21; x < 41; ++x)
        EXPECT_LE(out.at<cv::Vec4b>(15, x)[0], out.at<cv::Vec4b>(15, x - 1)[0]) << x;
    EXPECT_EQ(out.at<cv::Vec4b>(0, 0)[3], 255);
    // A smaller radius reaches full darkness sooner.
    const cv::Mat tight = run("CIVignette", {{"inputRadius", 0.5f}, {"inputIntensity", 1}}, white);
    // At column 35 the radius-0.5 vignette must already be darker than the radius-1 one.
    EXPECT_LT(tight.at<cv::Vec4b>(15, 35)[0], out.at<cv::Vec4b>(15, 35)[0]);
}

// Every filter, at its defaults and at strong settings, keeps colour within alpha, and the colour filters
// keep alpha itself and the transparent pixels.
TEST(ImageFilters, PremultiplicationAndAlphaKept) {
    // The input's alpha channel is kept apart so that each colour filter's output alpha can be
    // compared with it.
    const cv::Mat input = rgba_fixture::photo();
    std::vector<cv::Mat> inputChannels;
    cv::split(input, inputChannels);
    // Two runs per filter: defaults, and one list holding every key any filter takes. Each filter
    // rejects the keys it lacks, so the return value of setValue is ignored. inputAngle appears
    // twice and is applied in order, 0.7 then 3.
    const std::vector<Settings> strong = {{},
                                          {{"inputRadius", 5},
                                           {"inputAngle", 0.7f},
                                           {"inputSaturation", 2},
                                           {"inputBrightness", 1},
                                           {"inputContrast", 2},
                                           {"inputEV", 2},
                                           {"inputPower", 0.2f},
                                           {"inputAngle", 3},
                                           {"inputAmount", 1},
                                           {"inputLevels", 3},
                                           {"inputIntensity", 2}}};
    for (const std::string& name : kAllFilters)
        for (const Settings& all : strong) {
            // No null check is made here, since the first test asserts that every name in
            // kAllFilters constructs.
            auto filter = ImageFilter::withName(name);
            for (const auto& [key, value] : all) filter->setValue(key, value);
            filter->setInputImage(FilterImage(input));
            const cv::Mat out = filter->outputImage().pixels();
            EXPECT_TRUE(rgba_fixture::premultipliedValid(out)) << name;
            const bool blur = std::find(kBlurs.begin(), kBlurs.end(), name) != kBlurs.end();
            if (blur) continue;
            std::vector<cv::Mat> channels;
            cv::split(out, channels);
            // An infinity norm of 0 means every alpha byte is identical to the input's.
            EXPECT_EQ(cv::norm(channels[3], inputChannels[3], cv::NORM_INF), 0) << name;
            // This counts pixels whose input alpha is 0 and whose output has any nonzero colour
            // channel. There must be none.
            EXPECT_EQ(cv::countNonZero((inputChannels[3] == 0) & (channels[0] | channels[1] | channels[2])),
                      0)
                << name << ": transparent pixels stay transparent";
        }
}

// Each blur must return a constant image exactly, borders included. A blur that pulled in zeros
// from outside the image, or whose weights did not sum to one, would change the edge or every
// pixel.
TEST(ImageFilters, BlursKeepAConstantImage) {
    const cv::Mat constant = rgba_fixture::flat(40, 30, {90, 60, 30, 200});
    const std::vector<std::pair<std::string, Settings>> blurs = {
        {"CIDiscBlur", {{"inputRadius", 7}}},
        {"CIGaussianBlur", {{"inputRadius", 6}}},
        {"CIBoxBlur", {{"inputRadius", 9}}},
        {"CIMotionBlur", {{"inputRadius", 12}, {"inputAngle", 0}}},
        {"CIMotionBlur", {{"inputRadius", 12}, {"inputAngle", 0.7f}}},
    };
    for (const auto& [name, settings] : blurs)
        EXPECT_EQ(rgba_fixture::maxDifference(run(name, settings, constant), constant), 0) << name;
}

// Where a blurred point's light lands: every pixel within the shape, none outside.
// The disc blur by its definition: the rounded mean of the pixels with dx² + dy² <= r², edges extended.
// Each row of the disc is a run of its row's pixels, summed from that row's running totals (the test code
// is unoptimised in the sanitizer builds, where a sum pixel by pixel would take minutes).
cv::Mat discBlurByDefinition(const cv::Mat& input, float radius) {
    // R is the whole-pixel reach. A radius below 1 gives 0, so only the centre pixel counts. The
    // 1e-4 keeps a float just under a whole number from flooring one too low; for example, 2.5
    // gives R = 2.
    const int R = radius >= 1 ? static_cast<int>(std::floor(radius + 1e-4)) : 0;
    // totals[(y * (width + 1) + i) * 4 + c]: channel c of row y's first i pixels, the row extended by R
    // copies of its edge pixels on each side.
    const int width = input.cols + 2 * R;
    // Each row has width + 1 prefix slots per channel, and slot 0 stays 0, so the sum of pixels i
    // to j is slot j + 1 minus slot i.
    std::vector<long long> totals(std::size_t(input.rows) * (width + 1) * 4, 0);
    for (int y = 0; y < input.rows; ++y)
        for (int i = 0; i < width; ++i) {
            // Extended position i maps to column i − R, clamped, which repeats each edge pixel R
            // times.
            const cv::Vec4b& p = input.at<cv::Vec4b>(y, std::clamp(i - R, 0, input.cols - 1));
            long long* total = &totals[(std::size_t(y) * (width + 1) + i) * 4];
            // Slot i + 1 holds slot i plus pixel i, the running prefix sum.
            for (int c = 0; c < 4; ++c) total[4 + c] = total[c] + p[c];
        }
    // Each entry is the half-width of the disc's row at dy, the floor of sqrt(r² − dy²). For r =
    // 2.5: dy 0 and ±1 give 2, and ±2 gives 1. That makes rows of 5, 5, 5, 3 and 3 pixels, 21 in
    // all.
    std::vector<int> halves(2 * R + 1);
    for (int dy = -R; dy <= R; ++dy)
        halves[dy + R] =
            static_cast<int>(std::floor(std::sqrt(std::max(0.0, double(radius) * radius - dy * dy)) + 1e-4));
    cv::Mat out(input.size(), CV_8UC4);
    for (int y = 0; y < input.rows; ++y)
        for (int x = 0; x < input.cols; ++x) {
            long long sum[4] = {0, 0, 0, 0}, count = 0;
            for (int dy = -R; dy <= R; ++dy) {
                const int half = halves[dy + R];
                // Rows above and below the image are clamped to the edge rows, which extends the
                // edges vertically too.
                const std::size_t row = std::size_t(std::clamp(y + dy, 0, input.rows - 1)) * (width + 1);
                // Pixels x - half to x + half of the row are extended pixels x - half + R to x + half + R.
                const long long* first = &totals[(row + x - half + R) * 4];
                const long long* end = &totals[(row + x + half + R + 1) * 4];
                for (int c = 0; c < 4; ++c) sum[c] += end[c] - first[c];
                count += 2 * half + 1;
            }
            // Adding count / 2 rounds half up. With count 21, a sum of 10 gives 0 and a sum of 11
            // gives 1.
            for (int c = 0; c < 4; ++c)
                out.at<cv::Vec4b>(y, x)[c] = static_cast<uchar>((sum[c] + count / 2) / count);
        }
    return out;
}

// The disc blur works in blocks of rows and columns on several threads with running sums: it must give
// exactly the mean over the disc, for discs smaller and larger than a block, wider than the image, on
// images narrower, wider and taller than a block.
TEST(ImageFilters, DiscBlurIsExactlyTheMeanOverTheDisc) {
    // These cases cover a radius of 45 wider than its 30 × 20 image, a narrow tall 20 × 700 image,
    // and fractional radii, where the half-widths floor.
    const struct {
        int width, height;
        float radius;
    } cases[] = {{40, 30, 1},       {40, 30, 2.5f}, {300, 41, 5.5f}, {530, 120, 8},
                 {600, 400, 32.6f}, {20, 700, 12},  {30, 20, 45}};
    for (const auto& [width, height, radius] : cases) {
        const cv::Mat input = rgba_fixture::noise(width, height, width + height);
        const cv::Mat blurred = run("CIDiscBlur", {{"inputRadius", radius}}, input);
        // firstDifference reports "none" only when the two images match exactly.
        EXPECT_EQ(rgba_fixture::firstDifference(blurred, discBlurByDefinition(input, radius)), "none")
            << width << " x " << height << " radius " << radius;
    }
    // Opaque white over a large disc: the largest sums, divided without rounding error.
    const cv::Mat white = rgba_fixture::flat(700, 300, {255, 255, 255, 255});
    // A radius of 120 sums tens of thousands of 255s per channel, and each mean must still come
    // out as exactly 255.
    EXPECT_EQ(rgba_fixture::maxDifference(run("CIDiscBlur", {{"inputRadius", 120}}, white), white), 0);
}

// A lone white point at centre c = 15 is blurred by each shape. Every output pixel must stay
// premultiplied white, with colour equal to alpha, and lit pixels may fall only inside the shape.
// Flat kernels must light the whole shape at a single level, and every result must be symmetric
// and brightest at the centre.
TEST(ImageFilters, APointSpreadsOverTheBlursShape) {
    const int side = 31, c = side / 2;
    const cv::Mat point = rgba_fixture::singlePixel(side);
    struct Shape {
        std::string name;
        Settings settings;
        std::function<bool(int dx, int dy)> inside;
        bool flat;
    } shapes[] = {
        {"CIDiscBlur", {{"inputRadius", 4}}, [](int dx, int dy) { return dx * dx + dy * dy <= 16; }, true},
        {"CIBoxBlur",
         {{"inputRadius", 2}},
         [](int dx, int dy) { return std::abs(dx) <= 2 && std::abs(dy) <= 2; },
         true},
        {"CIMotionBlur",
         {{"inputRadius", 3}, {"inputAngle", 0}},
         [](int dx, int dy) { return dy == 0 && std::abs(dx) <= 3; },
         true},
        {"CIMotionBlur",
         {{"inputRadius", 3}, {"inputAngle", float(std::numbers::pi / 2)}},
         [](int dx, int dy) { return dx == 0 && std::abs(dy) <= 3; },
         true},
        {"CIMotionBlur",
         {{"inputRadius", 4}, {"inputAngle", float(std::numbers::pi / 4)}},
         [](int dx, int dy) { return std::abs(dx + dy) <= 1 && std::abs(dx) <= 3 && std::abs(dy) <= 3; },
         false},
        {"CIGaussianBlur",
         {{"inputRadius", 2}},
         [](int dx, int dy) { return std::abs(dx) <= 6 && std::abs(dy) <= 6; },
         false},
    };
    for (const Shape& shape : shapes) {
        const cv::Mat out = run(shape.name, shape.settings, point);
        int lit = 0, expectedLit = 0;
        std::set<int> levels;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const cv::Vec4b p = out.at<cv::Vec4b>(y, x);
                const bool inside = shape.inside(x - c, y - c);
                expectedLit += inside;
                EXPECT_TRUE(p[0] == p[3] && p[1] == p[3] && p[2] == p[3])
                    << shape.name << " white stays white";
                // Unlit pixels are skipped, so only lit pixels are counted and checked against the
                // shape.
                if (p[3] == 0) continue;
                ++lit;
                levels.insert(p[3]);
                EXPECT_TRUE(inside) << shape.name << " lit outside its shape at " << x - c << "," << y - c;
            }
        if (shape.flat) {
            EXPECT_EQ(lit, expectedLit) << shape.name;
            EXPECT_EQ(levels.size(), 1u) << shape.name << ": a flat kernel spreads evenly";
        }
        // Symmetric about the centre, brightest there.
        cv::Mat turned;
        cv::rotate(out, turned, cv::ROTATE_180);
        // A 180° turn of a symmetric spread matches itself within 1, which allows for rounding.
        EXPECT_LE(rgba_fixture::maxDifference(out, turned), 1) << shape.name;
        double maxAlpha = 0;
        std::vector<cv::Mat> channels;
        cv::split(out, channels);
        cv::minMaxLoc(channels[3], nullptr, &maxAlpha);
        EXPECT_EQ(out.at<cv::Vec4b>(c, c)[3], maxAlpha) << shape.name;
    }
}

// The reach is what a tiled render needs: a tile filtered with that much margin equals the whole image's
// result; with less, a seam shows.
TEST(ImageFilters, ReachIsTheMarginATileNeeds) {
    // A 24 × 20 tile at (36, 30) is cut from a 96 × 80 noise image. Every crop with up to a reach
    // of margin then stays inside the image.
    const cv::Mat input = rgba_fixture::noise(96, 80);
    const cv::Rect tile(36, 30, 24, 20);
    struct Case {
        std::string name;
        Settings settings;
        bool tight; // a flat kernel: one pixel less margin must show (a Gaussian's tail is too faint)
    } cases[] = {
        {"CIDiscBlur", {{"inputRadius", 5.5f}}, true},
        {"CIGaussianBlur", {{"inputRadius", 2.5f}}, false},
        {"CIBoxBlur", {{"inputRadius", 4}}, true},
        {"CIMotionBlur", {{"inputRadius", 6}, {"inputAngle", 0}}, true},
        {"CIMotionBlur", {{"inputRadius", 6}, {"inputAngle", 2.0f}}, true},
        {"CISepiaTone", {}, false},
    };
    for (const auto& [name, settings, tight] : cases) {
        auto filter = makeFilter(name, settings);
        // Reach is read before any input is set, so it must depend on the settings alone.
        const int reach = filter->reach();
        filter->setInputImage(FilterImage(input));
        const cv::Mat whole = filter->outputImage().pixels();
        for (int margin : {reach, reach - 1}) {
            // A reach of 0 gives margin −1, which is skipped. So is margin reach − 1 for a filter
            // that is not tight.
            if (margin < 0 || (margin < reach && !tight)) continue;
            const cv::Rect crop(tile.x - margin, tile.y - margin, tile.width + 2 * margin,
                                tile.height + 2 * margin);
            // clone gives the crop a contiguous buffer of its own.
            filter->setInputImage(FilterImage(input(crop).clone()));
            const cv::Mat part =
                filter->outputImage().pixels()(cv::Rect(margin, margin, tile.width, tile.height));
            const double difference = rgba_fixture::maxDifference(part, whole(tile));
            if (margin == reach)
                EXPECT_LE(difference, 1) << name << " reach " << reach;
            else
                EXPECT_GT(difference, 1) << name << " reach " << reach << " is larger than needed";
        }
    }
    // The vignette darkens by position in the whole image, as the vignette test shows, so no
    // margin is enough.
    EXPECT_EQ(makeFilter("CIVignette", {})->reach(), imaging::kReachWholeImage);
    // Radius 10 gives a reach of 30, three times the radius.
    EXPECT_EQ(makeFilter("CIGaussianBlur", {{"inputRadius", 10}})->reach(), 30);
}

// An output taken before a setting changes must keep its old result. Here radius 0 leaves the
// photo unchanged, while radius 5 changes it.
TEST(ImageFilters, OutputKeepsTheSettingsItWasMadeWith) {
    const cv::Mat input = rgba_fixture::photo();
    auto filter = makeFilter("CIGaussianBlur", {{"inputRadius", 0}});
    filter->setInputImage(FilterImage(input));
    const FilterImage before = filter->outputImage();
    filter->setValue("inputRadius", 5);
    const FilterImage after = filter->outputImage();
    EXPECT_EQ(before.size(), input.size());
    EXPECT_EQ(rgba_fixture::maxDifference(before.pixels(), input), 0);
    EXPECT_GT(rgba_fixture::maxDifference(after.pixels(), input), 0);
    // The same address on both calls shows that pixels() returns a stored result, not a new one
    // per call.
    EXPECT_EQ(&after.pixels(), &after.pixels()); // computed once and kept
}

} // namespace
