// Reading the program's window pictures (BGR, as the X driver grabs them): where a colour lies, and the
// picture once the window has settled.
#pragma once

#include "program_process.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <functional>

namespace end_to_end {

// 255 where a pixel of `area` has `colour`, 0 elsewhere.
inline cv::Mat colourMask(const cv::Mat& picture, const cv::Rect& area, bool (*colour)(const cv::Vec3b&)) {
    const cv::Rect inside = area & cv::Rect(0, 0, picture.cols, picture.rows);
    cv::Mat mask = cv::Mat::zeros(picture.size(), CV_8UC1);
    for (int y = inside.y; y < inside.br().y; ++y)
        for (int x = inside.x; x < inside.br().x; ++x)
            if (colour(picture.at<cv::Vec3b>(y, x))) mask.at<uchar>(y, x) = 255;
    return mask;
}

// The box of every pixel of `area` that has `colour`; empty when none has.
inline cv::Rect boundingBox(const cv::Mat& picture, const cv::Rect& area, bool (*colour)(const cv::Vec3b&)) {
    return cv::boundingRect(colourMask(picture, area, colour));
}

// The picture that `grab` gives once `ready` holds for it and it has stayed the same for `stillSeconds`;
// empty when that does not come within `seconds` or the program ends.
inline cv::Mat settledPicture(Program& program, const std::function<cv::Mat()>& grab,
                              const std::function<bool(const cv::Mat&)>& ready, double stillSeconds,
                              double seconds) {
    cv::Mat last, settled;
    auto since = std::chrono::steady_clock::now();
    program.waitFor(
        [&] {
            const cv::Mat shown = grab();
            const auto now = std::chrono::steady_clock::now();
            if (shown.empty() || last.size() != shown.size() || cv::norm(last, shown, cv::NORM_INF) != 0) {
                last = shown;
                since = now;
                return false;
            }
            if (!ready(shown) || std::chrono::duration<double>(now - since).count() < stillSeconds)
                return false;
            settled = shown;
            return true;
        },
        seconds);
    return settled;
}

} // namespace end_to_end
