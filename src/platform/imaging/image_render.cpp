// The drawing maps canvas pixels back into the image (an affine map per axis) and lets warpAffine sample;
// at a scale of one on whole-pixel rectangles the samples fall on pixel centres and the copy is exact.
#include "image_render.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace imaging {
namespace {

// First and one-past-last index of the pixels whose centres (i + 0.5) lie in [from, to), within [0, n).
cv::Range centresWithin(double from, double to, int n) {
    const int first = std::max(0, static_cast<int>(std::ceil(from - 0.5)));
    const int last = std::min(n, static_cast<int>(std::ceil(to - 0.5)));
    return {first, std::max(first, last)};
}

// Source over, premultiplied: canvas = source + canvas x (1 - source alpha). Runs of opaque source pixels
// are copied and runs of transparent ones skipped, which is what the sum gives for them.
void compositeOver(cv::Mat& canvas, const cv::Mat& source) {
    for (int y = 0; y < source.rows; ++y) {
        const std::uint8_t* s = source.ptr<std::uint8_t>(y);
        std::uint8_t* d = canvas.ptr<std::uint8_t>(y);
        const int end = source.cols * 4;
        for (int i = 0; i < end;) {
            const std::uint8_t alpha = s[i + 3];
            int run = i + 4;
            while (run < end && s[run + 3] == alpha) run += 4;
            if (alpha == 255) {
                std::memcpy(d + i, s + i, static_cast<std::size_t>(run - i));
            } else if (alpha != 0) {
                const int keep = 255 - alpha;
                for (int j = i; j < run; ++j)
                    d[j] = static_cast<std::uint8_t>(std::min(255, s[j] + (d[j] * keep + 127) / 255));
            } else {
                // Transparent premultiplied pixels are zero; anything else in them is still added.
                for (int j = i; j < run; ++j) d[j] = static_cast<std::uint8_t>(std::min(255, s[j] + d[j]));
            }
            i = run;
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
    cv::Mat target = canvas(rows, cols);
    // One to one on whole pixels: the samples fall on pixel centres, so the drawing is the source itself.
    const double x0 = sx * cols.start + bx, y0 = sy * rows.start + by;
    if (sx == 1 && sy == 1 && x0 == std::floor(x0) && y0 == std::floor(y0) && x0 >= 0 && y0 >= 0 &&
        x0 + cols.size() <= source.cols && y0 + rows.size() <= source.rows) {
        compositeOver(target, source(cv::Rect(int(x0), int(y0), cols.size(), rows.size())));
        return;
    }
    // In bands of rows, so that a full-size layer needs no second image of its size.
    constexpr std::int64_t kBandBytes = std::int64_t(8) << 20;
    const int band = int(std::max<std::int64_t>(1, kBandBytes / (std::int64_t(cols.size()) * 4)));
    cv::Mat drawn;
    for (int r = 0; r < rows.size(); r += band) {
        const int n = std::min(band, rows.size() - r);
        const cv::Matx23d map(sx, 0, x0, 0, sy, y0 + sy * r);
        cv::warpAffine(source, drawn, map, cv::Size(cols.size(), n), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        cv::Mat part = target.rowRange(r, r + n);
        compositeOver(part, drawn);
    }
}

} // namespace imaging
