// The colour effects. Each says in one line what it does; grey means Rec. 709 luma of the stored values.
#include "filter_kernels.h"
#include "pixel_maps.h"

#include <cmath>

namespace imaging::detail {
namespace {

constexpr float kLumaR = 0.2126f, kLumaG = 0.7152f, kLumaB = 0.0722f;

float luma(float r, float g, float b) { return kLumaR * r + kLumaG * g + kLumaB * b; }

// Moves each channel away from (factor > 1) or toward (factor < 1) the pixel's grey.
void scaleSaturation(float& r, float& g, float& b, float factor) {
    const float y = luma(r, g, b);
    r = y + (r - y) * factor;
    g = y + (g - y) * factor;
    b = y + (b - y) * factor;
}

float srgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float linearToSrgb(float v) { return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f; }

} // namespace

// Saturation scales the distance from grey, brightness is added, contrast scales about mid-grey.
void colorControls(const cv::Mat& src, cv::Mat& dst, float saturation, float brightness, float contrast) {
    applyColourFunction(src, dst, [=](float& r, float& g, float& b) {
        scaleSaturation(r, g, b, saturation);
        for (float* c : {&r, &g, &b}) *c = (*c + brightness - 0.5f) * contrast + 0.5f;
    });
}

// Each stop doubles the light: linear values times 2^EV.
void exposureAdjust(const cv::Mat& src, cv::Mat& dst, float ev) {
    const float gain = std::exp2(ev);
    applyCurves(src, dst, makeCurves([gain](int, float v) { return linearToSrgb(srgbToLinear(v) * gain); }));
}

// Each channel raised to the power.
void gammaAdjust(const cv::Mat& src, cv::Mat& dst, float power) {
    applyCurves(src, dst, makeCurves([power](int, float v) { return std::pow(v, power); }));
}

// Turns the colour about the grey axis by the angle (in the YIQ plane), keeping its grey.
void hueAdjust(const cv::Mat& src, cv::Mat& dst, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    applyColourFunction(src, dst, [=](float& r, float& g, float& b) {
        const float y = 0.299f * r + 0.587f * g + 0.114f * b;
        const float i = 0.596f * r - 0.274f * g - 0.322f * b;
        const float q = 0.211f * r - 0.523f * g + 0.312f * b;
        const float i2 = i * c - q * s, q2 = i * s + q * c;
        r = y + 0.956f * i2 + 0.621f * q2;
        g = y - 0.272f * i2 - 0.647f * q2;
        b = y - 1.106f * i2 + 1.703f * q2;
    });
}

// Raises saturation by amount x (1 - saturation): dull colours gain most, vivid ones little.
void vibrance(const cv::Mat& src, cv::Mat& dst, float amount) {
    applyColourFunction(src, dst, [amount](float& r, float& g, float& b) {
        const float spread = std::max({r, g, b}) - std::min({r, g, b});
        scaleSaturation(r, g, b, 1.0f + amount * (1.0f - spread));
    });
}

// c -> 1 - c on the straight colour, which on premultiplied values is a - c: exact, and its own inverse.
void colorInvert(const cv::Mat& src, cv::Mat& dst) {
    mapPixels(src, dst, [](const std::uint8_t* in, std::uint8_t* o, int, int) {
        for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(std::max(0, in[3] - in[k]));
        o[3] = in[3];
    });
}

// Each channel rounded to the nearest of `levels` evenly spaced values (at least 2: black and full).
void colorPosterize(const cv::Mat& src, cv::Mat& dst, float levels) {
    const float steps = std::max(2.0f, std::round(levels)) - 1.0f;
    applyCurves(src, dst, makeCurves([steps](int, float v) { return std::round(v * steps) / steps; }));
}

// Mixes toward the classic sepia tint of the colour by the intensity (above 1 overshoots, clamped).
void sepiaTone(const cv::Mat& src, cv::Mat& dst, float intensity) {
    applyColourFunction(src, dst, [intensity](float& r, float& g, float& b) {
        const float sr = 0.393f * r + 0.769f * g + 0.189f * b;
        const float sg = 0.349f * r + 0.686f * g + 0.168f * b;
        const float sb = 0.272f * r + 0.534f * g + 0.131f * b;
        r += (sr - r) * intensity;
        g += (sg - g) * intensity;
        b += (sb - b) * intensity;
    });
}

// Colour (and not alpha) times 1 - intensity x smoothstep(distance / radius), the distance from the
// centre measured in half diagonals; beyond the radius the full intensity applies.
void vignette(const cv::Mat& src, cv::Mat& dst, float radius, float intensity) {
    const float cx = src.cols / 2.0f, cy = src.rows / 2.0f;
    const float halfDiagonal = std::max(std::hypot(cx, cy), 1e-6f);
    mapPixels(src, dst, [=](const std::uint8_t* in, std::uint8_t* o, int x, int y) {
        const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / halfDiagonal;
        const float t = radius > 0 ? clamp01(d / radius) : 1.0f;
        const float factor = clamp01(1.0f - intensity * t * t * (3.0f - 2.0f * t));
        for (int k = 0; k < 3; ++k) o[k] = static_cast<std::uint8_t>(in[k] * factor + 0.5f);
        o[3] = in[3];
    });
}

} // namespace imaging::detail
