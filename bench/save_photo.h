// The photo that the save benchmarks save at full size: 6000 x 4000, smooth gradients under seeded grain,
// with a warm oval object to cut out, as a JPEG of quality 92. save_bench saves it through the program's
// objects, launch_bench through the running program, so both figures are of the same picture.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>

namespace bench {

inline constexpr int kSavePhotoWidth = 6000, kSavePhotoHeight = 4000;

inline void makeSavePhoto(const std::filesystem::path& file) {
    constexpr int w = kSavePhotoWidth, h = kSavePhotoHeight;
    cv::Mat photo(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y) {
        cv::Vec3b* row = photo.ptr<cv::Vec3b>(y);
        for (int x = 0; x < w; ++x)
            row[x] = cv::Vec3b(uchar(120 + 100 * x / w), uchar(140 + 60 * y / h),
                               uchar(60 + 40 * (x + y) / (w + h)));
    }
    cv::ellipse(photo, {w / 2, h / 2}, {w / 5, h / 4}, 0, 0, 360, cv::Scalar(40, 80, 210), cv::FILLED,
                cv::LINE_AA);
    cv::Mat grain(photo.size(), CV_8UC3);
    cv::theRNG().state = 7;
    cv::randn(grain, cv::Scalar::all(0), cv::Scalar::all(6));
    photo += grain;
    cv::imwrite(file.string(), photo, {cv::IMWRITE_JPEG_QUALITY, 92});
}

} // namespace bench
