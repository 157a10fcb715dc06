// The four blurs. All extend the edge pixels (BORDER_REPLICATE), so the extent is kept and no dark or
// transparent fringe comes in from outside; all work on the premultiplied values, on which averaging is
// correct, and weigh the four channels alike, so colour never exceeds alpha.
#include "filter_kernels.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace imaging::detail {
namespace {

// Guards the rounding of lengths that are whole numbers up to float noise (20.000001 is 20).
constexpr double kLengthSlack = 1e-4;

int roundedRadius(float radius) { return radius > 0 ? static_cast<int>(std::lround(radius)) : 0; }

// Half widths of the disc's rows, dy = -R..R: the pixels with dx² + dy² <= r².
std::vector<int> discRowHalfWidths(float radius, int R) {
    std::vector<int> half(2 * R + 1);
    const double r2 = double(radius) * radius;
    for (int dy = -R; dy <= R; ++dy)
        half[dy + R] = static_cast<int>(std::floor(std::sqrt(std::max(0.0, r2 - dy * dy)) + kLengthSlack));
    return half;
}

// The disc blur of rows [rows.start, rows.end) of the output, from `padded` (the source with R pixels of
// replicated border on every side). Each output pixel sums 2R + 1 row spans through running sums of the
// padded rows, of which the 2R + 1 latest are kept in a ring.
void discBlurRows(const cv::Mat& padded, cv::Mat& out, const std::vector<int>& half, const cv::Range& rows) {
    const int R = static_cast<int>(half.size() / 2), span = 2 * R + 1;
    const int stride = (padded.cols + 1) * 4;
    std::int64_t count = 0;
    for (int w : half) count += 2 * w + 1;
    std::vector<std::int32_t> ring(static_cast<std::size_t>(span) * stride);
    auto prefix = [&](int paddedRow) { return ring.data() + (paddedRow % span) * stride; };
    auto fill = [&](int paddedRow) {
        const std::uint8_t* in = padded.ptr<std::uint8_t>(paddedRow);
        std::int32_t* p = prefix(paddedRow);
        p[0] = p[1] = p[2] = p[3] = 0;
        for (int i = 0; i < padded.cols * 4; ++i) p[i + 4] = p[i] + in[i];
    };
    for (int p = rows.start; p < rows.start + 2 * R; ++p) fill(p);
    for (int y = rows.start; y < rows.end; ++y) {
        fill(y + 2 * R);
        std::uint8_t* o = out.ptr<std::uint8_t>(y);
        for (int x = 0; x < out.cols; ++x) {
            std::int64_t sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < span; ++k) {
                const std::int32_t* p = prefix(y + k);
                const std::int32_t* right = p + (x + R + half[k] + 1) * 4;
                const std::int32_t* left = p + (x + R - half[k]) * 4;
                for (int c = 0; c < 4; ++c) sum[c] += right[c] - left[c];
            }
            for (int c = 0; c < 4; ++c)
                o[x * 4 + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
}

// The motion blur's kernel: 2R + 1 samples spaced one pixel apart along (dx, dy), each spread over its
// four nearest kernel cells by bilinear weights.
cv::Mat streakKernel(int R, double dx, double dy, int reach) {
    cv::Mat kernel(2 * reach + 1, 2 * reach + 1, CV_32F, cv::Scalar(0));
    const double weight = 1.0 / (2 * R + 1);
    for (int t = -R; t <= R; ++t) {
        const double px = t * dx + reach, py = t * dy + reach;
        const int x0 = static_cast<int>(std::floor(px + kLengthSlack)),
                  y0 = static_cast<int>(std::floor(py + kLengthSlack));
        const double fx = std::max(0.0, px - x0), fy = std::max(0.0, py - y0);
        const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        const int cx[4] = {x0, x0 + 1, x0, x0 + 1}, cy[4] = {y0, y0, y0 + 1, y0 + 1};
        for (int i = 0; i < 4; ++i)
            if (w[i] > 1e-9 && cx[i] <= 2 * reach && cy[i] <= 2 * reach)
                kernel.at<float>(cy[i], cx[i]) += static_cast<float>(w[i] * weight);
    }
    return kernel / cv::sum(kernel)[0];
}

} // namespace

void gaussianBlur(const cv::Mat& src, cv::Mat& dst, float radius) {
    const int reach = gaussianReach(radius);
    if (reach == 0) {
        dst = src.clone();
        return;
    }
    cv::GaussianBlur(src, dst, cv::Size(2 * reach + 1, 2 * reach + 1), radius, radius, cv::BORDER_REPLICATE);
}

int gaussianReach(float radius) {
    return radius > 0 ? static_cast<int>(std::ceil(3.0 * radius - kLengthSlack)) : 0;
}

void boxBlur(const cv::Mat& src, cv::Mat& dst, float radius) {
    const int r = roundedRadius(radius);
    if (r == 0) {
        dst = src.clone();
        return;
    }
    cv::blur(src, dst, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
}

int boxReach(float radius) { return roundedRadius(radius); }

void discBlur(const cv::Mat& src, cv::Mat& dst, float radius) {
    CV_Assert(src.type() == CV_8UC4);
    const int R = discReach(radius);
    if (R == 0) {
        dst = src.clone();
        return;
    }
    const std::vector<int> half = discRowHalfWidths(radius, R);
    cv::Mat padded;
    cv::copyMakeBorder(src, padded, R, R, R, R, cv::BORDER_REPLICATE);
    cv::Mat out(src.size(), CV_8UC4);
    cv::parallel_for_(cv::Range(0, src.rows),
                      [&](const cv::Range& rows) { discBlurRows(padded, out, half, rows); });
    dst = out;
}

int discReach(float radius) { return radius >= 1 ? static_cast<int>(std::floor(radius + kLengthSlack)) : 0; }

// Angle counter-clockwise from the x axis with y up, as on screen: rows grow downward, so dy = -sin.
void motionBlur(const cv::Mat& src, cv::Mat& dst, float radius, float angle) {
    const int R = roundedRadius(radius);
    const int reach = motionReach(radius, angle);
    if (R == 0) {
        dst = src.clone();
        return;
    }
    const double dx = std::cos(double(angle)), dy = -std::sin(double(angle));
    if (reach == R && std::abs(std::abs(dx) - 1) < kLengthSlack) {
        cv::blur(src, dst, cv::Size(2 * R + 1, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        return;
    }
    if (reach == R && std::abs(std::abs(dy) - 1) < kLengthSlack) {
        cv::blur(src, dst, cv::Size(1, 2 * R + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        return;
    }
    cv::filter2D(src, dst, -1, streakKernel(R, dx, dy, reach), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
}

int motionReach(float radius, float angle) {
    const int R = roundedRadius(radius);
    const double along = std::max(std::abs(std::cos(double(angle))), std::abs(std::sin(double(angle))));
    return static_cast<int>(std::ceil(R * along - kLengthSlack));
}

} // namespace imaging::detail
