// Image filters on the GPU: every catalogue filter builds, loads its uniforms and does what its name and
// parameters say (checked against a CPU reference on a small picture), bad names and broken shader files
// give invalid filters instead of aborts, and the default filter falls back to a plain draw.
#include "support/gpu_test_support.h"

#include "gpu/CDWContextInfo.h"
#include "gpu/CImageFilter.h"
#include "gpu/CTexture2D.h"
#include "platform/scene/CCFileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

using gpu_test::Picture;
using gpu_test::Rgba;

// The test picture is 64 by 64, a whole multiple of the 16-column and 8-row alpha patterns in
// TestPicture. On the 32-cell grid of the PixellatePosition reference, each cell is exactly 2 by 2
// pixels.
constexpr int kSize = 64;

// Straight colours with varied alpha (some fully transparent), stored premultiplied.
Picture TestPicture() {
    Picture p(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Column x % 16 == 5 is fully transparent (x = 5, 21, 37, 53). Otherwise, rows with y
            // % 8 == 3 are half transparent at 128, and everything else is opaque.
            const int a = (x % 16 == 5) ? 0 : (y % 8 == 3 ? 128 : 255);
            // Red climbs 0 to 252 across, green 0 to 252 down, and blue falls with x + y. At 64
            // pixels blue bottoms out at 3 at (63, 63); max only matters if kSize grows past that.
            const int r = x * 4, g = y * 4, b = 255 - (x + y) * 2;
            // (v * a + 127) / 255 premultiplies with rounding to nearest. For example r = 100, a =
            // 128 gives 12927 / 255 = 50, matching 50.2 rounded.
            p.set(x, y, Rgba{(r * a + 127) / 255, (g * a + 127) / 255, (std::max(b, 0) * a + 127) / 255, a});
        }
    }
    return p;
}

using Vec3 = std::array<double, 3>;

// Holds parameter values by name: floats in f, colours in c as 0 to 1 triples. F and C use
// map::at, so asking for a name the filter does not report throws std::out_of_range.
struct Values {
    std::map<std::string, double> f;
    std::map<std::string, Vec3> c;
    double F(const std::string& n) const { return f.at(n); }
    Vec3 C(const std::string& n) const { return c.at(n); }
};

// Reads the values back from the filter itself rather than from the case. The reference therefore
// sees what the filter really holds, including defaults for parameters a case leaves alone.
Values ValuesOf(const CImageFilter& filter) {
    _structAlgorithmItem item;
    filter.GetAlgorithm(item);
    Values v;
    for (const UNI_VARIABLE& p : item.vectorParam) {
        // Only float and RGB parameters are collected; any other type is ignored.
        if (p.nType == PARAM_TYPE_FLOAT) v.f[p.szName] = p.varValue.fValue;
        const uint32_t u = p.varValue.uColor;
        // Red sits in the low byte. For example 0x3060C0 unpacks to red 0xC0 / 255 = 0.753, green
        // 0x60 / 255 = 0.376 and blue 0x30 / 255 = 0.188.
        if (p.nType == PARAM_TYPE_RGB)
            v.c[p.szName] = Vec3{(u & 0xFF) / 255.0, ((u >> 8) & 0xFF) / 255.0, ((u >> 16) & 0xFF) / 255.0};
    }
    return v;
}

struct Sample {
    double r, g, b, a; // premultiplied, 0 to 1
};

// Out-of-range coordinates clamp to the nearest edge pixel, so the Bilinear neighbours past a
// border repeat the border value.
Sample Texel(const Picture& p, int x, int y) {
    x = std::clamp(x, 0, p.width - 1);
    y = std::clamp(y, 0, p.height - 1);
    const Rgba c = p.at(x, y);
    return Sample{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
}

// Linear filtering with clamped edges at texture coordinates (s, t).
Sample Bilinear(const Picture& p, double s, double t) {
    // Texel centres sit at half-integer positions, hence the 0.5 shift. For example s = 0.5 on
    // width 64 gives fx = 31.5, x0 = 31 and wx = 0.5: an even blend of columns 31 and 32.
    const double fx = s * p.width - 0.5, fy = t * p.height - 0.5;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double wx = fx - x0, wy = fy - y0;
    const Sample a = Texel(p, x0, y0), b = Texel(p, x0 + 1, y0), c = Texel(p, x0, y0 + 1),
                 d = Texel(p, x0 + 1, y0 + 1);
    // Blends the two rows horizontally by wx, then blends those results vertically by wy. It works
    // on premultiplied values, so transparent neighbours pull colour and alpha down together.
    auto mix = [&](double va, double vb, double vc, double vd) {
        return (va * (1 - wx) + vb * wx) * (1 - wy) + (vc * (1 - wx) + vd * wx) * wy;
    };
    return Sample{mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
                  mix(a.a, b.a, c.a, d.a)};
}

// Relative luminance with the Rec. 709 weights, which sum to 1; white gives 1.
double Lum(const Vec3& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

// What each filter should make of pixel (x, y): premultiplied, before opacity.
using Reference = std::function<Sample(const Picture&, int, int, const Values&)>;

// Colour filters: straight colour in, adjusted straight colour out.
Reference Colour(std::function<Vec3(Vec3, const Values&, double t)> adjust) {
    // Unpremultiplies, applies the adjustment to straight colour, clamps each channel to 0 to 1,
    // then premultiplies again with the unchanged alpha. A fully transparent pixel enters as black
    // and leaves as all zeros.
    return [adjust](const Picture& p, int x, int y, const Values& v) {
        const Sample s = Texel(p, x, y);
        Vec3 rgb = s.a > 0 ? Vec3{s.r / s.a, s.g / s.a, s.b / s.a} : Vec3{0, 0, 0};
        // t is the vertical texture coordinate of the pixel centre: row 0 gives 0.5 / 64, about
        // 0.008. Only the Haze reference reads it.
        rgb = adjust(rgb, v, (y + 0.5) / p.height);
        // Clamping before premultiplying keeps every colour channel at or below alpha, as a
        // premultiplied result must be.
        for (double& c : rgb) c = std::clamp(c, 0.0, 1.0) * s.a;
        return Sample{rgb[0], rgb[1], rgb[2], s.a};
    };
}

// Passes each channel's index along, so per-channel parameters such as the Levels colours can pick
// their own component.
Vec3 Each(Vec3 c, const std::function<double(double, int)>& f) {
    for (int i = 0; i < 3; ++i) c[static_cast<size_t>(i)] = f(c[static_cast<size_t>(i)], i);
    return c;
}

// Gives black where ink falls and white elsewhere, both scaled by the source alpha, so transparent
// pixels stay transparent whatever the pattern says.
Sample Ink(const Sample& texel, bool ink) {
    const double shade = ink ? 0.0 : 1.0;
    return Sample{shade * texel.a, shade * texel.a, shade * texel.a, texel.a};
}

// One row of the parameterised test. The name is handed to CImageFilter as written and matched
// against catalogue names, so it must match them character for character. Colours are packed with
// red in the low byte, as ValuesOf decodes them. identityAtDefaults asks for output within 2 bytes
// of the input before any value is set.
struct FilterCase {
    const char* name;
    std::vector<std::pair<std::string, float>> floats; // set before drawing
    std::vector<std::pair<std::string, uint32_t>> colours;
    Reference reference;
    bool identityAtDefaults;
    double allowedShare; // of pixels off by more than the tolerance (edges of lines and dots)
};

// Builds a fresh table on every call. Both the parameterised suite and the coverage test read it.
std::vector<FilterCase> Cases() {
    return {
        {"Negative",
         {},
         {},
         Colour([](Vec3 c, const Values&, double) { return Each(c, [](double v, int) { return 1 - v; }); }),
         false,
         0},
        {"Grayscale",
         {},
         {},
         Colour([](Vec3 c, const Values&, double) {
             // Grayscale puts the luminance into all three channels.
             const double l = Lum(c);
             return Vec3{l, l, l};
         }),
         false,
         0},
        {"Brightness",
         {{"brightness", 0.3f}},
         {},
         Colour([](Vec3 c, const Values& v, double) {
             // Adds a constant offset. With 0.3, a channel at 0.5 becomes 0.8, and anything above
             // 0.7 clips to 1 in Colour.
             return Each(c, [&](double x, int) { return x + v.F("brightness"); });
         }),
         true,
         0},
        {"Contrast",
         {{"contrast", 1.6f}},
         {},
         Colour([](Vec3 c, const Values& v, double) {
             // Scales the distance from mid grey. With 1.6, 0.25 becomes (0.25 - 0.5) * 1.6 + 0.5
             // = 0.1.
             return Each(c, [&](double x, int) { return (x - 0.5) * v.F("contrast") + 0.5; });
         }),
         true,
         0},
        {"Exposure",
         {{"exposure", 0.5f}},
         {},
         Colour([](Vec3 c, const Values& v, double) {
             // Multiplies by 2 to the power of exposure. At 0.5 that factor is about 1.414, so 0.5
             // becomes about 0.707.
             return Each(c, [&](double x, int) { return x * std::pow(2.0, v.F("exposure")); });
         }),
         true,
         0},
        {"Gamma",
         {{"gamma", 1.4f}},
         {},
         Colour([](Vec3 c, const Values& v, double) {
             // Raises each channel to the gamma power. At 1.4, 0.5 becomes about 0.379; ends at 0
             // and 1 stay put.
             return Each(c, [&](double x, int) { return std::pow(x, v.F("gamma")); });
         }),
         true,
         0},
        {"HighlightShadow",
         {{"shadows", 0.6f}, {"highlights", 0.5f}},
         {},
         Colour([](Vec3 c, const Values& v, double) {
             const double l = Lum(c);
             // Shadows lift dark luminance by a term that shrinks as luminance rises, and
             // highlights below 1 pull bright values down. For example l = 0.2 gives s = 0.2 + 0.3
             // * 0.64 = 0.392, then target = 0.392 - 0.25 * 0.154 = 0.354.
             const double s = l + 0.5 * v.F("shadows") * (1 - l) * (1 - l);
             const double target = s + 0.5 * (v.F("highlights") - 1) * s * s;
             // Scaling every channel by target / l changes brightness while keeping the channel
             // ratios. Pure black has no ratio to keep, so it becomes grey at the target.
             return l > 0 ? Each(c, [&](double x, int) { return x * target / l; })
                          : Vec3{target, target, target};
         }),
         true,
         0},
        {"Hue",
         {{"hueAdjust", 2.0f}},
         {},
         Colour([](Vec3 c, const Values& v, double) {
             // Converts to YIQ, rotates the chroma pair (I, Q) by hueAdjust radians, and converts
             // back. Luma Y is left as it was; 2.0 radians is about 115 degrees.
             const double y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
             const double i = 0.596 * c[0] - 0.274 * c[1] - 0.322 * c[2];
             const double q = 0.211 * c[0] - 0.523 * c[1] + 0.312 * c[2];
             const double h = v.F("hueAdjust"), i2 = i * std::cos(h) - q * std::sin(h),
                          q2 = i * std::sin(h) + q * std::cos(h);
             return Vec3{y + 0.956 * i2 + 0.621 * q2, y - 0.272 * i2 - 0.647 * q2,
                         y - 1.106 * i2 + 1.703 * q2};
         }),
         false,
         0},
        {"Haze",
         {{"distance", 0.3f}, {"slope", -0.2f}},
         {},
         Colour([](Vec3 c, const Values& v, double t) {
             // The haze level changes linearly down the picture: 0.3 at the top to 0.1 at the
             // bottom for these values. The 0.95 cap keeps the divisor 1 - haze at 0.05 or more.
             const double haze = std::clamp(v.F("distance") + v.F("slope") * t, 0.0, 0.95);
             // Removes the haze and stretches the rest back to full range. For example x = 0.5
             // under haze 0.3 becomes 0.2 / 0.7, about 0.286.
             return Each(c, [&](double x, int) { return (x - haze) / (1 - haze); });
         }),
         false,
         0},
        {"Levels",
         {},
         {{"min", 0x102030},
          {"mid", 0x606060},
          {"maxInput", 0xE0F0D0},
          {"minOutput", 0x101010},
          {"maxOutput", 0xF0E0FF}},
         Colour([](Vec3 c, const Values& v, double) {
             // Each channel is mapped from its own input range [min, maxInput] to its own output
             // range [minOutput, maxOutput].
             return Each(c, [&](double x, int i) {
                 const auto k = static_cast<size_t>(i);
                 // The 1 / 255 floor keeps the division finite when min meets or passes maxInput.
                 const double range = std::clamp(v.C("maxInput")[k] - v.C("min")[k], 1 / 255.0, 1.0);
                 const double t = std::clamp((x - v.C("min")[k]) / range, 0.0, 1.0);
                 // The exponent log 0.5 / log m sends the mid level to exactly 0.5. Clamping m to
                 // 0.01 to 0.99 keeps log m negative and nonzero. For red: min 0.188, maxInput
                 // 0.816 and mid 0.376 give m = 0.3 and an exponent of about 0.576.
                 const double m = std::clamp((v.C("mid")[k] - v.C("min")[k]) / range, 0.01, 0.99);
                 const double bent = std::pow(t, std::log(0.5) / std::log(m));
                 return v.C("minOutput")[k] + (v.C("maxOutput")[k] - v.C("minOutput")[k]) * bent;
             });
         }),
         true,
         0},
        {"MonoChrome",
         {{"intensity", 0.7f}},
         {{"filterColor", 0x3060C0}},
         Colour([](Vec3 c, const Values& v, double) {
             // An overlay of the tint by luminance: multiply below 0.5, screen above. The result
             // is then mixed with the original by intensity, so 0.7 moves each channel 70% of the
             // way toward the tinted value.
             const double l = Lum(c);
             const Vec3 tint = v.C("filterColor");
             return Each(c, [&](double x, int i) {
                 const double f = tint[static_cast<size_t>(i)];
                 const double tinted = l < 0.5 ? 2 * l * f : 1 - 2 * (1 - l) * (1 - f);
                 return x + (tinted - x) * v.F("intensity");
             });
         }),
         false,
         0},
        {"Opactiy",
         {},
         {},
         [](const Picture& p, int x, int y, const Values&) { return Texel(p, x, y); },
         true,
         0},
        {"RGBFilter",
         {{"red", 1.5f}, {"green", 0.5f}, {"blue", 0.0f}},
         {},
         Colour([](Vec3 c, const Values& v, double) {
             // Multiplies channels independently. Blue at 0 removes blue entirely, and red at 1.5
             // clips wherever red passes 2/3.
             return Vec3{c[0] * v.F("red"), c[1] * v.F("green"), c[2] * v.F("blue")};
         }),
         true,
         0},
        {"PixellatePosition",
         {},
         {},
         [](const Picture& p, int x, int y, const Values&) {
             // Snaps to the centre of a fixed 32 by 32 grid. At 64 pixels, pixels 0 and 1 both map
             // to s = 1/64, where Bilinear averages columns 0 and 1 equally; so each 2 by 2 block
             // takes its mean.
             const double s = (std::floor((x + 0.5) / p.width * 32) + 0.5) / 32,
                          t = (std::floor((y + 0.5) / p.height * 32) + 0.5) / 32;
             return Bilinear(p, s, t);
         },
         false,
         0},
        {"Saturation",
         {{"saturation", 0.9f}},
         {},
         Colour([](Vec3 c, const Values& v, double) {
             // Pushes channels away from luminance by 2 * saturation, so 0.5 leaves colour
             // unchanged and 0.9 stretches the difference 1.8 times.
             const double l = Lum(c);
             return Each(c, [&](double x, int) { return l + (x - l) * 2 * v.F("saturation"); });
         }),
         true,
         0},
        {"WhiteBallance",
         {{"temperature", 7000.0f}, {"tint", 0.5f}},
         {},
         Colour([](Vec3 c, const Values& v, double) {
             // warm is 0 at 5000 and 0.4 at 7000, giving red times 1.12 and blue times 0.88. A
             // tint of 0.5 gives green times 0.85; 5000 with tint 0 changes nothing.
             const double warm = (v.F("temperature") - 5000) / 5000;
             return Vec3{c[0] * (1 + 0.3 * warm), c[1] * (1 - 0.3 * v.F("tint")), c[2] * (1 - 0.3 * warm)};
         }),
         true,
         0},
        {"BulgeDistortion",
         {{"radius", 0.4f}, {"scale", 1.5f}, {"aspectRatio", 1.2f}},
         {},
         [](const Picture& p, int x, int y, const Values& v) {
             // Outside the radius the pixel samples its own centre, which Bilinear returns
             // unchanged. aspectRatio stretches vertical distance, so the affected area is an
             // ellipse.
             const double s = (x + 0.5) / p.width, t = (y + 0.5) / p.height;
             const double ox = s - 0.5, oy = t - 0.5;
             const double dist = std::hypot(ox, oy * v.F("aspectRatio"));
             if (dist >= v.F("radius")) return Bilinear(p, s, t);
             // magnify runs from 1 - 0.5 * scale at the centre to 1 at the rim, so the shift is
             // continuous at the edge. With scale 1.5, the centre samples at a quarter of its
             // offset: four times enlarged.
             const double magnify = 1 - (1 - dist / v.F("radius")) * 0.5 * v.F("scale");
             return Bilinear(p, 0.5 + ox * magnify, 0.5 + oy * magnify);
         },
         false,
         0.01},
        {"CrossHatch",
         {{"crossHatchSpacing", 0.047f}, {"lineWidth", 0.012f}},
         {},
         [](const Picture& p, int x, int y, const Values& v) {
             const Sample texel = Texel(p, x, y);
             const Vec3 rgb =
                 texel.a > 0 ? Vec3{texel.r / texel.a, texel.g / texel.a, texel.b / texel.a} : Vec3{0, 0, 0};
             const double l = Lum(rgb), s = (x + 0.5) / p.width, t = (y + 0.5) / p.height;
             const double spacing = v.F("crossHatchSpacing"), width = v.F("lineWidth");
             // A point is on a line when its position, taken modulo the spacing, falls below the
             // line width.
             auto on = [&](double pos) { return pos - spacing * std::floor(pos / spacing) < width; };
             // Darker pixels switch on more line families, each at a lower luminance threshold:
             // two diagonals, then rows, then columns. Luminance 0.5 draws both diagonals only.
             const bool ink = (l < 0.8 && on(s + t)) || (l < 0.6 && on(s - t + 1)) || (l < 0.4 && on(t)) ||
                              (l < 0.2 && on(s));
             return Ink(texel, ink);
         },
         false,
         0.03},
        {"HalfTone",
         {{"fractionalWidthOfPixel", 2.0f}, {"dotScaling", 1.2f}},
         {},
         [](const Picture& p, int x, int y, const Values& v) {
             // Cell width is a share of the picture: 2.0 gives 0.1, about 6.4 pixels here. The
             // 0.001 floor avoids zero-width cells.
             const double cw = std::max(0.05 * v.F("fractionalWidthOfPixel"), 0.001);
             // Cell height comes from the filter's own aspectRatio value, which this case does not
             // set. F throws if the filter reports no such parameter.
             const double ch = std::max(v.F("aspectRatio"), 0.01) * cw;
             const double s = (x + 0.5) / p.width, t = (y + 0.5) / p.height;
             const double cs = (std::floor(s / cw) + 0.5) * cw, ct = (std::floor(t / ch) + 0.5) * ch;
             const Sample centre = Bilinear(p, cs, ct);
             const Vec3 rgb = centre.a > 0
                                  ? Vec3{centre.r / centre.a, centre.g / centre.a, centre.b / centre.a}
                                  : Vec3{0, 0, 0};
             // The dot radius grows with the darkness of the colour sampled at the cell centre:
             // black at dotScaling 1.2 gives 0.6 of the cell width.
             const double radius = (1 - Lum(rgb)) * v.F("dotScaling") * 0.5 * cw;
             // Dividing the vertical offset by ch / cw measures distance in cell-width units, so
             // dots are round relative to the cell shape.
             const bool ink = std::hypot(s - cs, (t - ct) / (ch / cw)) < radius;
             // The ink is decided per cell but takes its alpha from the pixel itself.
             return Ink(Texel(p, x, y), ink);
         },
         false,
         0.03},
    };
}

// Draws `source` through `filter` at `opacity` into a fresh target of its size, replacing, and reads it back.
Picture Filtered(const Picture& source, CImageFilter* filter, float opacity) {
    // CTexture2D takes a non-const pointer to the bytes, hence the const_cast.
    CTexture2D texture(const_cast<unsigned char*>(source.bytes.data()), source.width, source.height);
    // The target has the same size as the source, so output pixel (x, y) lines up with source
    // pixel (x, y) for the comparison.
    CDisplayTexture target(source.width, source.height);
    // Set last: the default filter is shared, and making the target wrote its opacity too.
    texture.SetImageFilter(filter, opacity);
    target.UpdateTextureToFBOInRect(&texture, 0, 0, float(source.width), float(source.height), 1, 1, false);
    return gpu_test::ReadBack(target);
}

// Share of pixels whose largest channel difference exceeds `tolerance` (in bytes).
double ShareOff(const Picture& got, const std::function<Sample(int, int)>& want, int tolerance,
                std::string* first) {
    // Expected values are rounded to bytes before taking the largest absolute channel difference.
    // Only the first offending pixel is described, and only when first is not null.
    int off = 0;
    for (int y = 0; y < got.height; ++y) {
        for (int x = 0; x < got.width; ++x) {
            const Rgba g = got.at(x, y);
            const Sample w = want(x, y);
            const int d = std::max(
                {std::abs(g.r - int(std::lround(w.r * 255))), std::abs(g.g - int(std::lround(w.g * 255))),
                 std::abs(g.b - int(std::lround(w.b * 255))), std::abs(g.a - int(std::lround(w.a * 255)))});
            if (d > tolerance) {
                if (off++ == 0 && first) {
                    *first = "pixel " + std::to_string(x) + "," + std::to_string(y) + ": got " +
                             std::to_string(g.r) + " " + std::to_string(g.g) + " " + std::to_string(g.b) +
                             " " + std::to_string(g.a) + ", want " + std::to_string(w.r * 255) + " " +
                             std::to_string(w.g * 255) + " " + std::to_string(w.b * 255) + " " +
                             std::to_string(w.a * 255);
                }
            }
        }
    }
    // Returns a share from 0 to 1. For example 41 bad pixels of 4096 is about 0.01, within the
    // BulgeDistortion allowance.
    return double(off) / (got.width * got.height);
}

// Lets GoogleTest show the case name in messages instead of the raw bytes of the struct.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, BuildsAndMatchesItsReference) {
    const FilterCase& c = GetParam();
    // Builds by name, the same path a layer uses when it only knows the filter name.
    CImageFilter filter(0, c.name);
    ASSERT_TRUE(filter.IsValid()) << filter.GetError();
    EXPECT_EQ(filter.GetFilterName(), c.name);
    const Picture source = TestPicture();
    std::string where;

    // Runs at full opacity before any SetValue, since the loop below changes the values from their
    // defaults.
    if (c.identityAtDefaults) {
        const Picture same = Filtered(source, &filter, 1.0f);
        EXPECT_EQ(ShareOff(
                      same, [&](int x, int y) { return Texel(source, x, y); }, 2, &where),
                  0.0)
            << "not the identity at its defaults; first " << where;
    }

    _structAlgorithmItem item;
    filter.GetAlgorithm(item);
    // Every parameter is written back: the case value where the name matches, otherwise the
    // filter's current value. Unnamed parameters therefore keep their defaults, and SetValue runs
    // for each index.
    for (size_t i = 0; i < item.vectorParam.size(); ++i) {
        VARIABLE_VALUE v = filter.GetValue(static_cast<int>(i));
        for (const auto& [name, value] : c.floats)
            if (name == item.vectorParam[i].szName) v.fValue = value;
        for (const auto& [name, value] : c.colours)
            if (name == item.vectorParam[i].szName) v.uColor = value;
        filter.SetValue(static_cast<int>(i), v);
    }
    // Read after setting, so the reference uses the values exactly as stored, not the literals in
    // the case.
    const Values values = ValuesOf(filter);
    // Drawing at 0.75 also checks opacity. The premultiplied reference is scaled by 0.75 in all
    // four channels to match.
    const Picture got = Filtered(source, &filter, 0.75f);
    const double share = ShareOff(
        got,
        [&](int x, int y) {
            Sample s = c.reference(source, x, y, values);
            return Sample{s.r * 0.75, s.g * 0.75, s.b * 0.75, s.a * 0.75};
        },
        3, &where);
    EXPECT_LE(share, c.allowedShare) << "first " << where;
    // Any GL error left behind by building, setting or drawing fails the case.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each test takes its case name as its suffix; GoogleTest accepts only letters, digits and
// underscores there, which every name here uses.
INSTANTIATE_TEST_SUITE_P(AllFilters, FilterTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FilterTableCoverage, EveryCatalogueFilterHasACase) {
    // With equal counts and every catalogue name found, the table has no extra cases, provided
    // catalogue names are distinct.
    EXPECT_EQ(Cases().size(), static_cast<size_t>(VLD_GetSupportedCount()));
    for (int index = 0; index < VLD_GetSupportedCount(); ++index) {
        char name[64];
        VLD_GetAlgorithmName(index, name);
        const auto cases = Cases();
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const FilterCase& c) {
            return c.name == std::string(name);
        })) << name;
    }
}

// A driver may drop a uniform that a shader never reads, so a missing one is only a warning at run time;
// our own shaders must read every parameter, or a slider would move nothing.
TEST(FilterTableCoverage, EveryCatalogueParameterHasItsUniform) {
    // Builds each catalogue filter by its id, not its name, and requires building to print
    // nothing.
    const CImageFilterInfo* catalogue = CImageFilterInfo::GetImageFilterInfoInstance();
    for (int index = 0; index < catalogue->GetCount(); ++index) {
        const _structAlgorithmItem* item = catalogue->GetItemAt(index);
        SCOPED_TRACE(item->Name);
        // Capture starts before construction so that any warning printed while compiling or
        // looking up uniforms lands in the captured text.
        testing::internal::CaptureStderr();
        CImageFilter filter(0, static_cast<ENUM_IMAGE_ALGORITHM>(item->nAlgorithm));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no warning while building";
        ASSERT_TRUE(filter.IsValid());
        // A location of -1 means the linked program has no such uniform.
        for (const UNI_VARIABLE& p : item->vectorParam)
            EXPECT_GE(filter.GetProgram()->getUniformLocationForName(p.szName), 0) << p.szName;
    }
}

TEST(ImageFilter, ByNameAndById) {
    // A name outside the catalogue gives an invalid filter with no program, type -1, and an error
    // that names what was asked for.
    CImageFilter sepia(0, std::string("Sepia"));
    EXPECT_FALSE(sepia.IsValid());
    EXPECT_EQ(sepia.GetProgram(), nullptr);
    EXPECT_EQ(sepia.GetType(), -1);
    EXPECT_NE(sepia.GetError().find("Sepia"), std::string::npos);

    CImageFilter gamma(0, std::string("Gamma"));
    ASSERT_TRUE(gamma.IsValid());
    // Building by name resolves to the same type and default parameters as building by id; Gamma's
    // parameter 1 starts at 1.0.
    EXPECT_EQ(gamma.GetType(), 7);
    EXPECT_EQ(gamma.GetValue(1).fValue, 1.0f);

    CImageFilter badId(0, static_cast<ENUM_IMAGE_ALGORITHM>(16));
    EXPECT_FALSE(badId.IsValid());
}

TEST(ImageFilter, SetValueLeavesProgramCurrentWithUniformsLoaded) {
    CImageFilter levels(0, IMAGE_ALGORITHM_LEVELS);
    ASSERT_TRUE(levels.IsValid());
    // Unbinding first means that a bound program seen afterwards can only come from SetValue.
    glUseProgram(0);
    VARIABLE_VALUE mid = levels.GetValue(2);
    // Colours pack red in the low byte, so this sets mid to red 0x99, green 0x66, blue 0x33.
    mid.uColor = 0x336699; // red 0x99, green 0x66, blue 0x33
    levels.SetValue(2, mid);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const GLuint program = levels.GetProgram()->getProgram();
    EXPECT_EQ(static_cast<GLuint>(current), program);

    // Four slots, so a vector uniform cannot overrun the buffer.
    GLfloat loaded[4] = {};
    glGetUniformfv(program, glGetUniformLocation(program, "mid"), loaded);
    EXPECT_FLOAT_EQ(loaded[0], 0x99 / 255.0f);
    EXPECT_FLOAT_EQ(loaded[1], 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(loaded[2], 0x33 / 255.0f);
    // The maximum input level has its own uniform, still white: "mid" is not overwritten by it.
    glGetUniformfv(program, glGetUniformLocation(program, "maxInput"), loaded);
    EXPECT_FLOAT_EQ(loaded[0], 1.0f);
    // Opacity is loaded as 1 even though no draw has set it yet.
    glGetUniformfv(program, glGetUniformLocation(program, "opacity"), loaded);
    EXPECT_FLOAT_EQ(loaded[0], 1.0f);
}

TEST(ImageFilterDeathTest, ParameterIndexOutsideIsAProgrammingError) {
    CImageFilter gamma(0, IMAGE_ALGORITHM_GAMMA);
    // Index 2 is past Gamma's parameters, as this test expects. Both directions stop on an
    // assertion whose message contains "false".
    EXPECT_DEATH(gamma.GetValue(2), "false");
    EXPECT_DEATH(gamma.SetValue(-1, VARIABLE_VALUE{}), "false");
}

// Broken shader resources: a folder searched before the program's resources holds bad versions.
class BrokenShaders : public ::testing::Test {
protected:
    void SetUp() override {
        // The search paths are saved so TearDown can restore them exactly; otherwise later tests
        // would keep loading the broken files.
        m_saved = cocos2d::CCFileUtils::sharedFileUtils()->getSearchPaths();
        // The process id keeps parallel test processes from sharing or deleting each other's
        // folder.
        m_dir = std::filesystem::temp_directory_path() / ("broken_shaders_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        cocos2d::CCFileUtils::sharedFileUtils()->addSearchPath(m_dir.c_str());
    }
    void TearDown() override {
        cocos2d::CCFileUtils::sharedFileUtils()->setSearchPaths(m_saved);
        std::filesystem::remove_all(m_dir);
    }
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before a filter reads it.
    void Write(const char* name, const char* text) { std::ofstream(m_dir / name) << text; }

    std::vector<std::string> m_saved;
    std::filesystem::path m_dir;
};

TEST_F(BrokenShaders, FailingOrUniformlessShadersGiveInvalidOrQuietFilters) {
    Write("GammaFilter.fsh", "void main() { gl_FragColor = nonsense; }");
    CImageFilter gamma(0, IMAGE_ALGORITHM_GAMMA);
    EXPECT_FALSE(gamma.IsValid());
    EXPECT_NE(gamma.GetError().find("do not compile"), std::string::npos) << gamma.GetError();
    // A failed build still keeps the parameter record, so values can be read.
    EXPECT_EQ(gamma.GetValue(1).fValue, 1.0f); // the record is there: the layer can still name it

    // A shader that lacks a parameter's uniform: the filter works, the parameter is skipped.
    Write("ContrastFilter.fsh",
          "varying vec2 v_texCoord; uniform float opacity;\n"
          "void main() { gl_FragColor = texture2D(CC_Texture0, v_texCoord) * opacity; }");
    // The replacement shader declares only opacity, so the contrast parameter has no uniform.
    // SetValue is expected to skip it.
    CImageFilter contrast(0, IMAGE_ALGORITHM_CONTRAST);
    ASSERT_TRUE(contrast.IsValid());
    VARIABLE_VALUE v = contrast.GetValue(1);
    v.fValue = 2.0f;
    contrast.SetValue(1, v); // no abort
}

TEST_F(BrokenShaders, DefaultFilterFailureFallsBackToAPlainDraw) {
    // Breaks the default opacity shader, which InitMyProgram then reports with -1.
    Write("OpacityFilter.fsh", "this is not GLSL");
    int canvas = 0;
    // The address of a local int serves as the context key; FreeAll releases everything made under
    // it at the end.
    CDWContextInfo::GetCDWContextInfo()->SetCurrentContext(&canvas);
    EXPECT_EQ(InitMyProgram(), -1);
    Picture source(4, 4);
    source.fill(Rgba{200, 100, 50, 200});
    // With a null filter and a failed default program, the draw still copies pixels unchanged, so
    // the 0.5 opacity has no effect.
    const Picture got = Filtered(source, nullptr, 0.5f); // opacity cannot be applied, but the picture shows
    EXPECT_EQ(got.at(1, 1), (Rgba{200, 100, 50, 200}));
    CDWContextInfo::GetCDWContextInfo()->FreeAll(&canvas);
}

TEST(DefaultFilter, HalfOpacityHalvesEveryChannel) {
    Picture source(8, 8);
    source.fill(Rgba{200, 100, 50, 200});
    // A null filter uses the default filter, which scales every premultiplied channel by the
    // opacity: 200, 100, 50, 200 becomes 100, 50, 25, 100, give or take 1 for rounding.
    const Picture got = Filtered(source, nullptr, 0.5f);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Rgba px = got.at(x, y);
            EXPECT_NEAR(px.r, 100, 1);
            EXPECT_NEAR(px.g, 50, 1);
            EXPECT_NEAR(px.b, 25, 1);
            EXPECT_NEAR(px.a, 100, 1);
        }
}

} // namespace
