// The drawing maps canvas pixels back into the image (an affine map per axis) and lets warpAffine sample;
// at a scale of one on whole-pixel rectangles the samples fall on pixel centres and the copy is exact.
#include "image_render.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace imaging {
namespace {

// First and one-past-last index of the pixels whose centres (i + 0.5) lie in [from, to), within [0, n).
cv::Range centresWithin(double from, double to, int n) {
    const int first = std::max(0, static_cast<int>(std::ceil(from - 0.5)));
    const int last = std::min(n, static_cast<int>(std::ceil(to - 0.5)));
    return {first, std::max(first, last)};
}

// Source over, premultiplied: canvas = source + canvas x (1 - source alpha).
void compositeOver(cv::Mat& canvas, const cv::Mat& source) {
    for (int y = 0; y < source.rows; ++y) {
        const std::uint8_t* s = source.ptr<std::uint8_t>(y);
        std::uint8_t* d = canvas.ptr<std::uint8_t>(y);
        for (int i = 0; i < source.cols * 4; i += 4) {
            const int keep = 255 - s[i + 3];
            for (int c = 0; c < 4; ++c)
                d[i + c] = static_cast<std::uint8_t>(std::min(255, s[i + c] + (d[i + c] * keep + 127) / 255));
        }
    }
}

} // namespace

void drawImage(cv::Mat& canvas, const FilterImage& image, const RectF& inRect, const RectF& fromRect) {
    CV_Assert(canvas.type() == CV_8UC4);
    if (image.isNull() || inRect.width <= 0 || inRect.height <= 0 || fromRect.width <= 0 ||
        fromRect.height <= 0)
        return;
    // Canvas columns and rows (rows top first) whose centres lie in inRect.
    const cv::Range cols = centresWithin(inRect.x, inRect.x + inRect.width, canvas.cols);
    const cv::Range rows =
        centresWithin(canvas.rows - inRect.y - inRect.height, canvas.rows - inRect.y, canvas.rows);
    if (cols.empty() || rows.empty()) return;

    cv::Mat source = image.pixels();
    double sx = fromRect.width / inRect.width, sy = fromRect.height / inRect.height; // image px per canvas px
    // Image coordinates of canvas pixel (c, r): col = sx c + bx, row = sy r + by (centres at + 0.5).
    double bx = fromRect.x + (0.5 - inRect.x) * sx - 0.5;
    double by = source.rows - fromRect.y - (canvas.rows - 0.5 - inRect.y) * sy - 0.5;
    if (sx > 1 || sy > 1) {
        // Shrinking: average areas first, so that thin detail does not alias.
        const double kx = std::min(1.0, 1 / sx), ky = std::min(1.0, 1 / sy);
        const cv::Size smaller(std::max(1, int(std::lround(source.cols * kx))),
                               std::max(1, int(std::lround(source.rows * ky))));
        const double fx = double(smaller.width) / source.cols, fy = double(smaller.height) / source.rows;
        cv::resize(source, source, smaller, 0, 0, cv::INTER_AREA);
        sx *= fx, bx = (bx + 0.5) * fx - 0.5;
        sy *= fy, by = (by + 0.5) * fy - 0.5;
    }
    const cv::Matx23d map(sx, 0, sx * cols.start + bx, 0, sy, sy * rows.start + by);
    cv::Mat drawn;
    cv::warpAffine(source, drawn, map, cv::Size(cols.size(), rows.size()),
                   cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
    cv::Mat target = canvas(rows, cols);
    compositeOver(target, drawn);
}

} // namespace imaging
