// In-place conversions between RGB, HSV and HSL on three floats.
//
// Every function reads all three variables and overwrites all three. Inputs are clamped to 0..1 (hue is
// wrapped into 0..1 instead), so out-of-range values from the dynamics' colour changes are safe.
#pragma once

namespace brush {

// (r, g, b) -> (h, s, v).
void rgb_to_hsv_float(float* r_h, float* g_s, float* b_v);
// (h, s, v) -> (r, g, b).
void hsv_to_rgb_float(float* h_r, float* s_g, float* v_b);
// (r, g, b) -> (h, s, l).
void rgb_to_hsl_float(float* r_h, float* g_s, float* b_l);
// (h, s, l) -> (r, g, b).
void hsl_to_rgb_float(float* h_r, float* s_g, float* l_b);
// One channel of HSL -> RGB: `hue` in sixths of the circle, -6..12.
double hsl_value(double m1, double m2, double hue);

// v held to 0..1; NaN becomes 0.
inline float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

} // namespace brush
