// Helpers of the colour effects: running a colour function over premultiplied RGBA with alpha divided out
// first and multiplied in again after, so that a non-linear function sees the real colour and transparent
// pixels stay transparent. Private to platform_imaging.
#pragma once

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cstdint>

namespace imaging::detail {

// The 256 straight values for alpha a (1 to 255): entry c is 255 * c / a rounded (255 for a c above a,
// which no well-formed premultiplied pixel has).
const std::uint8_t* straightTable(int alpha);

// v * a / 255 rounded half up: exact inverse of the straight table (premultiplying its result gives c back).
inline std::uint8_t premultiply(int v, int a) { return static_cast<std::uint8_t>((2 * v * a + 255) / 510); }

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

inline std::uint8_t toByte(float unit) { return static_cast<std::uint8_t>(clamp01(unit) * 255.0f + 0.5f); }

// A table of each channel's new value (red, green, blue) for every straight value.
using ChannelCurves = std::array<std::array<std::uint8_t, 256>, 3>;

// Builds the tables from f(channel, x in 0..1) -> value in 0..1 (clamped).
template <typename F> ChannelCurves makeCurves(F f) {
    ChannelCurves curves{};
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i) curves[channel][i] = toByte(f(channel, i / 255.0f));
    return curves;
}

// dst = a new image of src's size whose pixel (x, y) is f(in, out, x, y): in and out point at the pixel's
// four bytes in src and dst. Rows are shared out over OpenCV's threads.
template <typename F> void mapPixels(const cv::Mat& src, cv::Mat& dst, F f) {
    CV_Assert(src.type() == CV_8UC4);
    cv::Mat out(src.size(), CV_8UC4);
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const std::uint8_t* in = src.ptr<std::uint8_t>(y);
            std::uint8_t* o = out.ptr<std::uint8_t>(y);
            for (int x = 0; x < src.cols; ++x, in += 4, o += 4) f(in, o, x, y);
        }
    });
    dst = out;
}

// dst = the curves applied to the straight colour of src.
void applyCurves(const cv::Mat& src, cv::Mat& dst, const ChannelCurves& curves);

// dst = f(r, g, b) applied to the straight colour of src, all in 0..1; f writes its result back into its
// arguments (clamped afterwards).
template <typename F> void applyColourFunction(const cv::Mat& src, cv::Mat& dst, F f) {
    mapPixels(src, dst, [&f](const std::uint8_t* in, std::uint8_t* o, int, int) {
        const int a = in[3];
        if (a == 0) {
            o[0] = o[1] = o[2] = o[3] = 0;
            return;
        }
        const std::uint8_t* straight = straightTable(a);
        float c[3] = {straight[in[0]] / 255.0f, straight[in[1]] / 255.0f, straight[in[2]] / 255.0f};
        f(c[0], c[1], c[2]);
        for (int k = 0; k < 3; ++k) o[k] = premultiply(toByte(c[k]), a);
        o[3] = static_cast<std::uint8_t>(a);
    });
}

} // namespace imaging::detail
