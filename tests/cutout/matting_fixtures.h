// Synthetic photos with a known matte, and engine loading without files, for the matting and cut tests.
#pragma once

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "cutout/SharedMatting.h"

namespace matting_fixtures {

// Loads a top-down BGR photo into a working-size engine (or, with `preview`, a preview engine whose
// working size is the photo's).
inline void load(SharedMatting& engine, const cv::Mat& bgr, bool preview = false) {
    cv::Mat bottomUp;
    cv::flip(bgr, bottomUp, 0);
    const int result = preview ? engine.loadSmallImageWithBuffer(bottomUp.data, bgr.cols, bgr.rows, 3)
                               : engine.loadImageWithBuffer(bottomUp.data, bgr.cols, bgr.rows, 3);
    if (result != 0) throw std::runtime_error("fixture photo did not load");
}

// A photo composed from a known matte: alpha (CV_32F, 0 to 1), the trimap made from it (255 where alpha is
// 1 and no fractional pixel lies within `band`, 0 likewise for alpha 0, 128 elsewhere), and the photo.
struct KnownMatte {
    cv::Mat photo;  // CV_8UC3
    cv::Mat alpha;  // CV_32FC1
    cv::Mat trimap; // CV_8UC1
};

// A soft disc of a smooth warm colour with thin strands reaching out, over a textured cool background.
inline KnownMatte softDisc(int width, int height, int band = 3) {
    KnownMatte m;
    m.alpha.create(height, width, CV_32FC1);
    m.photo.create(height, width, CV_8UC3);
    const float cy = height * 0.45f;
    const float cx = width * 0.4f;
    const float radius = std::min(width, height) * 0.25f;
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const float d = std::hypot(r - cy, c - cx);
            float a = std::clamp((radius - d) / 4.0f + 0.5f, 0.0f, 1.0f);
            // Strands: three thin half-covered lines to the right of the disc.
            for (int s = 0; s < 3; ++s) {
                const int strandRow = static_cast<int>(cy) - 20 + 20 * s;
                if (r == strandRow && c > cx + radius && c < cx + radius + 40) a = std::max(a, 0.6f);
            }
            m.alpha.at<float>(r, c) = a;
            const cv::Vec3f fg(40.0f + r * 0.2f, 120.0f + c * 0.1f, 220.0f);
            const bool check = ((r / 6) + (c / 6)) % 2 == 0;
            const cv::Vec3f bg = check ? cv::Vec3f(200, 140, 60) : cv::Vec3f(170, 100, 30);
            const cv::Vec3f mix = a * fg + (1.0f - a) * bg;
            m.photo.at<cv::Vec3b>(r, c) =
                cv::Vec3b(cv::saturate_cast<uchar>(mix[0]), cv::saturate_cast<uchar>(mix[1]),
                          cv::saturate_cast<uchar>(mix[2]));
        }
    }
    cv::Mat fractional = (m.alpha > 0.0f) & (m.alpha < 1.0f);
    cv::Mat near;
    cv::dilate(fractional, near,
               cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * band + 1, 2 * band + 1)));
    m.trimap.create(height, width, CV_8UC1);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            const float a = m.alpha.at<float>(r, c);
            uchar t = 128;
            if (!near.at<uchar>(r, c)) t = a >= 1.0f ? 255 : 0;
            m.trimap.at<uchar>(r, c) = t;
        }
    }
    return m;
}

// Mean absolute alpha error (0 to 1) of an 8-bit matte over the trimap's unknown pixels.
inline double unknownBandError(const cv::Mat& matte, const KnownMatte& m) {
    double sum = 0.0;
    int count = 0;
    for (int r = 0; r < matte.rows; ++r) {
        for (int c = 0; c < matte.cols; ++c) {
            if (m.trimap.at<uchar>(r, c) != 128) continue;
            sum += std::fabs(matte.at<uchar>(r, c) / 255.0 - m.alpha.at<float>(r, c));
            ++count;
        }
    }
    return count ? sum / count : 0.0;
}

} // namespace matting_fixtures
