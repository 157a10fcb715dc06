// Premultiplied RGBA images made at run time for the tests of filters, encoders and views: a smooth
// "photo" with soft alpha, flat and single-pixel images, and comparisons that say where images differ.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

namespace rgba_fixture {

// A colourful smooth image (gradients and soft blobs, a little seeded noise) with alpha falling from 255
// in the middle to 0 in the corners, premultiplied. `opaque` keeps alpha 255 everywhere.
inline cv::Mat photo(int width = 64, int height = 48, bool opaque = false, std::uint64_t seed = 7) {
    cv::Mat straight(height, width, CV_8UC4);
    cv::RNG rng(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const double blob = std::exp(-((u - 0.3) * (u - 0.3) + (v - 0.6) * (v - 0.6)) * 12);
            const double r = 40 + 180 * u + 30 * blob, g = 30 + 150 * v + 60 * blob, b = 200 - 150 * u * v;
            const double d = std::hypot(u - 0.5, v - 0.5) / std::hypot(0.5, 0.5);
            const double a = opaque ? 255 : std::clamp(255 * (1.2 - 1.3 * d), 0.0, 255.0);
            straight.at<cv::Vec4b>(y, x) = cv::Vec4b(cv::saturate_cast<std::uint8_t>(r + rng.gaussian(3)),
                                                     cv::saturate_cast<std::uint8_t>(g + rng.gaussian(3)),
                                                     cv::saturate_cast<std::uint8_t>(b + rng.gaussian(3)),
                                                     cv::saturate_cast<std::uint8_t>(a));
        }
    cv::Mat premultiplied;
    cv::cvtColor(straight, premultiplied, cv::COLOR_RGBA2mRGBA);
    return premultiplied;
}

// Seeded random pixels (straight colour and alpha uniform over 0..255), premultiplied: every pixel
// differs from its neighbours, so any change of what a filter reads shows.
inline cv::Mat noise(int width, int height, std::uint64_t seed = 5) {
    cv::Mat straight(height, width, CV_8UC4);
    cv::RNG(seed).fill(straight, cv::RNG::UNIFORM, 0, 256);
    cv::Mat premultiplied;
    cv::cvtColor(straight, premultiplied, cv::COLOR_RGBA2mRGBA);
    return premultiplied;
}

inline cv::Mat flat(int width, int height, cv::Vec4b pixel) {
    return cv::Mat(height, width, CV_8UC4, cv::Scalar(pixel[0], pixel[1], pixel[2], pixel[3]));
}

// A transparent image with one opaque white pixel at its centre.
inline cv::Mat singlePixel(int side) {
    cv::Mat image = flat(side, side, {0, 0, 0, 0});
    image.at<cv::Vec4b>(side / 2, side / 2) = cv::Vec4b(255, 255, 255, 255);
    return image;
}

// The largest difference of any channel.
inline double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}

// Peak signal-to-noise ratio in dB over every channel (infinite for identical images).
inline double psnr(const cv::Mat& a, const cv::Mat& b) { return cv::PSNR(a, b); }

// True when every pixel has colour at most its alpha (valid premultiplied data).
inline bool premultipliedValid(const cv::Mat& image) {
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const cv::Vec4b p = image.at<cv::Vec4b>(y, x);
            if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) return false;
        }
    return true;
}

// "x,y: (r,g,b,a) vs (r,g,b,a)" for the first differing pixel, for failure messages.
inline std::string firstDifference(const cv::Mat& a, const cv::Mat& b) {
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x)
            if (a.at<cv::Vec4b>(y, x) != b.at<cv::Vec4b>(y, x)) {
                std::ostringstream out;
                out << x << "," << y << ": " << a.at<cv::Vec4b>(y, x) << " vs " << b.at<cv::Vec4b>(y, x);
                return out.str();
            }
    return "none";
}

} // namespace rgba_fixture
