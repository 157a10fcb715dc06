// Colour conversions of the brush engine: stroke colour to HSV, per-dab HSV to RGB, and the HSL round
// trip of the lightness and saturation change settings.
#include "color_conversions.h"

#include "vl.h"

#include <algorithm>
#include <cmath>

namespace brush {
namespace {

// Hue wrapped into 0..1; a non-finite hue (which no colour has) reads as red.
float wrap_hue(float h) {
    // A NaN or infinite hue would make floor non-finite too, so it is caught first; otherwise
    // -0.25 becomes -0.25 - (-1) = 0.75 and 1.5 becomes 0.5.
    if (!std::isfinite(h)) return 0.0f;
    return h - std::floor(h);
}

} // namespace

// Channels are clamped before the max and min are taken, so v is 0..1. Example (1, 0.5, 0): max 1,
// min 0, delta 1, red is the max, hue 0.5, so h = 0.5 / 6 ≈ 0.083, s = 1, v = 1.
void rgb_to_hsv_float(float* r_h, float* g_s, float* b_v) {
    const float r = clamp01(*r_h);
    const float g = clamp01(*g_s);
    const float b = clamp01(*b_v);
    const float max = std::max(r, std::max(g, b));
    const float min = std::min(r, std::min(g, b));
    const float v = max;
    const float delta = max - min;
    float h = 0.0f;
    float s = 0.0f;
    // Below this spread the colour counts as grey and keeps hue and saturation 0; above it max >=
    // delta > 0, so delta / max cannot divide by zero.
    if (delta > 0.0001f) {
        s = delta / max;
        float hue;
        if (r == max) {
            hue = (g - b) / delta;
            // When blue exceeds green the red-max hue is negative, e.g. -0.5, and adding 6 gives
            // 5.5, so h = 5.5 / 6 stays in 0..1.
            if (hue < 0.0f) hue += 6.0f;
        } else if (g == max) {
            hue = 2.0f + (b - r) / delta;
        } else {
            hue = 4.0f + (r - g) / delta;
        }
        h = hue / 6.0f;
    }
    *r_h = h;
    *g_s = s;
    *b_v = v;
}

// The hue's sextant i and the fraction f within it pick which channel is v, which is the lowest w,
// and which falls (q) or rises (t). Example h 0.5, s 1, v 1: h6 = 3, i = 3, f = 0, w 0, q 1, so
// case 3 gives (0, 1, 1).
void hsv_to_rgb_float(float* h_r, float* s_g, float* v_b) {
    const float h = wrap_hue(*h_r);
    const float s = clamp01(*s_g);
    const float v = clamp01(*v_b);
    float r, g, b;
    if (s == 0.0f) {
        r = g = b = v;
    } else {
        // h - floor(h) of a tiny negative hue rounds to exactly 1.
        const double hue = h == 1.0f ? 0.0 : h;
        const double h6 = hue * 6.0;
        // With hue in 0..1 (1 excluded), h6 is below 6, so i is 0..5.
        const int i = static_cast<int>(h6);
        const double f = h6 - i;
        const double w = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        double rd, gd, bd;
        switch (i) {
        case 0:
            rd = v, gd = t, bd = w;
            break;
        case 1:
            rd = q, gd = v, bd = w;
            break;
        case 2:
            rd = w, gd = v, bd = t;
            break;
        case 3:
            rd = w, gd = q, bd = v;
            break;
        case 4:
            rd = t, gd = w, bd = v;
            break;
        case 5:
            rd = v, gd = w, bd = q;
            break;
        default:
            rd = gd = bd = 0.0;
            break;
        }
        r = static_cast<float>(rd);
        g = static_cast<float>(gd);
        b = static_cast<float>(bd);
    }
    *h_r = r;
    *s_g = g;
    *v_b = b;
}

// Example (1, 0.5, 0): l = 0.5, delta 1; l <= 0.5 takes delta / (max + min) = 1, and the hue works
// out as in rgb_to_hsv_float to 0.5 / 6.
void rgb_to_hsl_float(float* r_h, float* g_s, float* b_l) {
    const float r = clamp01(*r_h);
    const float g = clamp01(*g_s);
    const float b = clamp01(*b_l);
    const float max = std::max(r, std::max(g, b));
    const float min = std::min(r, std::min(g, b));
    const float l = (max + min) / 2.0f;
    float h = 0.0f;
    float s = 0.0f;
    if (max != min) {
        const float delta = max - min;
        s = l <= 0.5f ? delta / (max + min) : delta / (2.0f - max - min);
        float hue = 0.0f;
        if (r == max)
            hue = (g - b) / delta;
        else if (g == max)
            hue = 2.0f + (b - r) / delta;
        else if (b == max)
            hue = 4.0f + (r - g) / delta;
        h = hue / 6.0f;
        // A negative red-max hue is wrapped here after the division, by 1 rather than by 6, with
        // the same result.
        if (h < 0.0f) h += 1.0f;
    }
    *r_h = h;
    *g_s = s;
    *b_l = l;
}

// Over 0..6 a channel rises from m1 to m2 in 0..1, holds m2 in 1..3, falls in 3..4 and stays m1 in
// 4..6; one step of 6 brings the hue into that range.
double hsl_value(double m1, double m2, double hue) {
    if (hue > 6.0)
        hue -= 6.0;
    else if (hue < 0.0)
        hue += 6.0;
    if (hue < 1.0) return m1 + (m2 - m1) * hue;
    if (hue < 3.0) return m2;
    if (hue < 4.0) return m1 + (m2 - m1) * (4.0 - hue);
    return m1;
}

void hsl_to_rgb_float(float* h_r, float* s_g, float* l_b) {
    const float h = wrap_hue(*h_r);
    const float s = clamp01(*s_g);
    const float l = clamp01(*l_b);
    float r, g, b;
    if (s == 0.0f) {
        r = g = b = l;
    } else {
        // m2 is the largest channel and m1 the smallest. Example l 0.5, s 1, h 0: m2 = 1, m1 = 0;
        // red reads hue 2 (m2 = 1), green hue 0 (m1 = 0), blue -2 wrapped to 4 (m1 = 0), giving
        // pure red.
        const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
        const float m1 = 2.0f * l - m2;
        const double h6 = h * 6.0;
        // Red is read two sixths ahead of the hue and blue two behind, so each channel's plateau
        // covers a different third of the circle.
        r = static_cast<float>(hsl_value(m1, m2, h6 + 2.0));
        g = static_cast<float>(hsl_value(m1, m2, h6));
        b = static_cast<float>(hsl_value(m1, m2, h6 - 2.0));
    }
    *h_r = r;
    *s_g = g;
    *l_b = b;
}

} // namespace brush

// Declared in vl.h; these forward the three pointers unchanged to the brush conversions.
void VL_RGBtoHSVf(float* r, float* g, float* b) { brush::rgb_to_hsv_float(r, g, b); }

void VL_HSVtoRGBf(float* h, float* s, float* v) { brush::hsv_to_rgb_float(h, s, v); }
