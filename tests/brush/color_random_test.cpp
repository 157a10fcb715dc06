// Colour conversions, the random source and locale-independent number text.
#include "brush/vl.h"
#include "c_locale.h"
#include "color_conversions.h"
#include "grand.h"

#include "support/locale_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace brush {
namespace {

// One colour as three channels in the order the converter takes them.
struct Triple {
    float a, b, c;
};

struct ConversionCase {
    const char* what;
    Triple in;
    Triple out;
};

// Compares floats exactly, so the cases must produce exact results, not near ones.
void expect_triple_eq(const Triple& actual, const Triple& expected, const char* what) {
    EXPECT_EQ(actual.a, expected.a) << what;
    EXPECT_EQ(actual.b, expected.b) << what;
    EXPECT_EQ(actual.c, expected.c) << what;
}

// The array is taken by reference so N is deduced. Each case is converted in place through its
// three channel pointers.
template <size_t N>
void expect_conversions(void (*convert)(float*, float*, float*), const ConversionCase (&cases)[N]) {
    for (const auto& c : cases) {
        Triple t = c.in;
        convert(&t.a, &t.b, &t.c);
        expect_triple_eq(t, c.out, c.what);
    }
}

TEST(ColorConversions, RgbToHsvGivesExactValuesForPureColours) {
    // Hue is a fraction of a turn: green is 1/3 and blue 2/3. For (1, 0, 0.5) the hue comes out as
    // -1/12 and wraps to 11/12. Inputs are clamped to [0, 1] first. A channel spread of 0.00005
    // still counts as grey, with value taken as the largest channel.
    const ConversionCase cases[] = {
        {"red", {1, 0, 0}, {0, 1, 1}},
        {"green", {0, 1, 0}, {1.0f / 3.0f, 1, 1}},
        {"blue", {0, 0, 1}, {2.0f / 3.0f, 1, 1}},
        {"grey", {0.5f, 0.5f, 0.5f}, {0, 0, 0.5f}},
        {"black", {0, 0, 0}, {0, 0, 0}},
        {"negative hue wraps up", {1, 0, 0.5f}, {11.0f / 12.0f, 1, 1}},
        {"inputs are clamped", {1.5f, -1, 0}, {0, 1, 1}},
        {"difference below the threshold is grey", {0.5f, 0.50005f, 0.5f}, {0, 0, 0.50005f}},
    };
    expect_conversions(rgb_to_hsv_float, cases);
}

TEST(ColorConversions, HsvAndHslToRgbGiveExactValues) {
    // With saturation 0 every channel equals the value. Saturation and value clamp to 1, and hue 1
    // equals hue 0.
    const ConversionCase hsv[] = {
        {"red", {0, 1, 1}, {1, 0, 0}},
        {"grey has no hue", {0.7f, 0, 0.25f}, {0.25f, 0.25f, 0.25f}},
        {"saturation and value are clamped", {0, 2, 3}, {1, 0, 0}},
        {"hue 1 is red", {1, 1, 1}, {1, 0, 0}},
    };
    expect_conversions(hsv_to_rgb_float, hsv);
    // With HSL saturation 0 every channel equals the lightness at any hue; lightness 1 is white.
    const ConversionCase hsl[] = {
        {"red", {0, 1, 0.5f}, {1, 0, 0}},
        {"grey at hue 0", {0, 0, 0.3f}, {0.3f, 0.3f, 0.3f}},
        {"grey at hue 0.4", {0.4f, 0, 0.3f}, {0.3f, 0.3f, 0.3f}},
        {"grey at hue 0.9", {0.9f, 0, 0.3f}, {0.3f, 0.3f, 0.3f}},
        {"white", {0.2f, 1, 1}, {1, 1, 1}},
    };
    expect_conversions(hsl_to_rgb_float, hsl);
}

TEST(ColorConversions, HueWrapsAroundTheCircle) {
    // Pairs of wrapped hue and expected hue: 1.25 and 0.25, -0.25 and 0.75, 3.5 and 0.5, and a hue
    // just below 0 reads as 0.
    const float pairs[][2] = {{1.25f, 0.25f}, {-0.25f, 0.75f}, {3.5f, 0.5f}, {-1e-9f, 0.0f}};
    for (const auto& pair : pairs) {
        Triple wrapped = {pair[0], 1, 1};
        Triple plain = {pair[1], 1, 1};
        hsv_to_rgb_float(&wrapped.a, &wrapped.b, &wrapped.c);
        hsv_to_rgb_float(&plain.a, &plain.b, &plain.c);
        EXPECT_NEAR(wrapped.a, plain.a, 1e-6) << pair[0];
        EXPECT_NEAR(wrapped.b, plain.b, 1e-6) << pair[0];
        EXPECT_NEAR(wrapped.c, plain.c, 1e-6) << pair[0];
    }
}

// The scribble colours must survive the round trip to the bytes a dab writes: green's hue of 1/3 as a
// float leaves a blue of about 3e-8, which the dab's truncation to 1/256 steps turns back into 0.
TEST(ColorConversions, PureScribbleColoursSurviveTheRoundTripToDabUnits) {
    const unsigned colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x000000};
    for (unsigned colour : colours) {
        // The low byte feeds the first channel, so 0x0000FF sets c[0] = 1.
        float c[3] = {static_cast<float>((colour & 0xFF) / 255.0),
                      static_cast<float>(((colour >> 8) & 0xFF) / 255.0),
                      static_cast<float>(((colour >> 16) & 0xFF) / 255.0)};
        VL_RGBtoHSVf(&c[0], &c[1], &c[2]);
        VL_HSVtoRGBf(&c[0], &c[1], &c[2]);
        for (int ch = 0; ch < 3; ch++) {
            // A full channel is 1.0 and gives 256; an empty one must truncate to 0.
            const int expected = ((colour >> (8 * ch)) & 0xFF) == 0xFF ? 256 : 0;
            EXPECT_EQ(static_cast<int>(c[ch] * 256.0f), expected) << std::hex << colour << " channel " << ch;
        }
    }
}

// 11 steps per channel give 1331 colours for each of the HSV and HSL round trips, each channel
// back within 1e-6.
TEST(ColorConversions, RoundTripsOverAGrid) {
    using Convert = void (*)(float*, float*, float*);
    const struct {
        const char* what;
        Convert there, back;
    } trips[] = {{"HSV", rgb_to_hsv_float, hsv_to_rgb_float}, {"HSL", rgb_to_hsl_float, hsl_to_rgb_float}};
    for (const auto& trip : trips) {
        for (int ri = 0; ri <= 10; ri++) {
            for (int gi = 0; gi <= 10; gi++) {
                for (int bi = 0; bi <= 10; bi++) {
                    const Triple rgb = {ri / 10.0f, gi / 10.0f, bi / 10.0f};
                    Triple t = rgb;
                    trip.there(&t.a, &t.b, &t.c);
                    trip.back(&t.a, &t.b, &t.c);
                    EXPECT_NEAR(t.a, rgb.a, 1e-6)
                        << trip.what << " " << rgb.a << " " << rgb.b << " " << rgb.c;
                    EXPECT_NEAR(t.b, rgb.b, 1e-6)
                        << trip.what << " " << rgb.a << " " << rgb.b << " " << rgb.c;
                    EXPECT_NEAR(t.c, rgb.c, 1e-6)
                        << trip.what << " " << rgb.a << " " << rgb.b << " " << rgb.c;
                }
            }
        }
    }
}

TEST(ColorConversions, NonFiniteHueReadsAsRed) {
    Triple t = {NAN, 1, 1};
    hsv_to_rgb_float(&t.a, &t.b, &t.c);
    expect_triple_eq(t, {1, 0, 0}, "NaN hue");
}

TEST(RandomSource, IntPacksFourScaledDrawsLowByteFirst) {
    GRand* rand = g_rand_new();
    std::srand(7);
    unsigned expected = 0;
    // Four std::rand draws, each scaled to 0..255, go into successive bytes, first draw lowest.
    for (int i = 0; i < 4; i++)
        expected |= static_cast<unsigned>(std::rand() / 2147483647.0 * 255.0) << (8 * i);
    // Reseeding with the same value makes g_rand_int see the same four std::rand draws.
    std::srand(7);
    EXPECT_EQ(g_rand_int(rand), expected);
    g_rand_free(rand);
}

TEST(RandomSource, GaussIsBoundedAndRoughlyStandardNormal) {
    GRand* rand = g_rand_new();
    g_rand_set_seed(rand, 99);
    std::srand(12345);
    double sum = 0.0, sum_sq = 0.0;
    const int n = 100000;
    for (int i = 0; i < n; i++) {
        const float g = rand_gauss(rand);
        ASSERT_GE(g, -3.4641f);
        ASSERT_LE(g, 3.4641f);
        sum += g;
        sum_sq += static_cast<double>(g) * g;
    }
    const double mean = sum / n;
    const double deviation = std::sqrt(sum_sq / n - mean * mean);
    // Tolerances over 100000 draws: mean within 0.02 of 0, deviation within 0.05 of 1.
    EXPECT_NEAR(mean, 0.0, 0.02);
    EXPECT_NEAR(deviation, 1.0, 0.05);
    for (int i = 0; i < 1000; i++) {
        const double d = g_rand_double(rand);
        ASSERT_GE(d, 0.0);
        ASSERT_LE(d, 1.0);
    }
    g_rand_free(rand);
    // Freeing a null generator must be accepted.
    g_rand_free(nullptr);
}

TEST(CLocaleNumbers, FormatAndParseIgnoreTheUserLocale) {
    ScopedCommaLocale locale;
    EXPECT_EQ(format_c_locale("x = %f, s = %.3f", 1.5, 0.25), "x = 1.500000, s = 0.250");
    // Leading blanks are skipped, and parsing stops at the comma even though the active locale
    // uses comma decimals; text that is not a number reads as 0.
    EXPECT_EQ(atof_c_locale("  2.5,7 trailing"), 2.5);
    EXPECT_EQ(atof_c_locale("-0.125e1"), -1.25);
    EXPECT_EQ(atof_c_locale("pressure"), 0.0);
}

} // namespace
} // namespace brush
