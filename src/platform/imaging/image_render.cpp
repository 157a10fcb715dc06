// The drawing maps canvas pixels back into the image (an affine map per axis) and lets warpAffine sample;
// at a scale of one on whole-pixel rectangles the samples fall on pixel centres and the copy is exact.
#include "image_render.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

AreaShrink::AreaShrink(const cv::Mat& source, cv::Size size) : m_source(source), m_size(size) {
    CV_Assert(source.type() == CV_8UC4 && size.width <= source.cols && size.height <= source.rows);
    const double scaleX = 1. / (double(size.width) / source.cols),
                 scaleY = 1. / (double(size.height) / source.rows);
    m_columns = table(source.cols, size.width, 4, scaleX);
    m_rows = table(source.rows, size.height, 1, scaleY);
    m_firstOfRow.assign(std::size_t(size.height) + 1, int(m_rows.size()));
    for (std::size_t k = m_rows.size(); k-- > 0;) m_firstOfRow[std::size_t(m_rows[k].to)] = int(k);
}

// cv::resize's table of an axis: for each result index, the source indexes it averages and their weights.
std::vector<AreaShrink::Weight> AreaShrink::table(int sourceLength, int length, int channels, double scale) {
    std::vector<Weight> tab;
    for (int d = 0; d < length; ++d) {
        const double from = d * scale, to = from + scale;
        const double cell = std::min(scale, sourceLength - from);
        int first = int(std::ceil(from)), last = int(std::floor(to));
        last = std::min(last, sourceLength - 1);
        first = std::min(first, last);
        if (first - from > 1e-3)
            tab.push_back({(first - 1) * channels, d * channels, float((first - from) / cell)});
        for (int s = first; s < last; ++s) tab.push_back({s * channels, d * channels, float(1.0 / cell)});
        if (to - last > 1e-3)
            tab.push_back(
                {last * channels, d * channels, float(std::min(std::min(to - last, 1.), cell) / cell)});
    }
    return tab;
}

cv::Mat AreaShrink::rows(int first, int last) const {
    first = std::clamp(first, 0, m_size.height);
    last = std::clamp(last, first, m_size.height);
    cv::Mat out(last - first, m_size.width, CV_8UC4);
    if (first == last) return out;
    const int width = m_size.width * 4;
    std::vector<float> buffer(std::size_t(width) * 2);
    float* buf = buffer.data();
    float* sum = buf + width;
    std::fill(sum, sum + width, 0.f);
    const int jStart = m_firstOfRow[std::size_t(first)], jEnd = m_firstOfRow[std::size_t(last)];
    int previous = m_rows[std::size_t(jStart)].to;
    // The sums in cv::resize's order, so that every row comes out as it does there.
    for (int j = jStart; j < jEnd; ++j) {
        const float beta = m_rows[std::size_t(j)].weight;
        const int dy = m_rows[std::size_t(j)].to;
        const std::uint8_t* s = m_source.ptr<std::uint8_t>(m_rows[std::size_t(j)].from);
        std::fill(buf, buf + width, 0.f);
        for (const Weight& w : m_columns) {
            const float alpha = w.weight;
            for (int k = 0; k < 4; ++k) buf[w.to + k] = buf[w.to + k] + s[w.from + k] * alpha;
        }
        if (dy != previous) {
            std::uint8_t* d = out.ptr<std::uint8_t>(previous - first);
            for (int x = 0; x < width; ++x) {
                d[x] = cv::saturate_cast<std::uint8_t>(sum[x]);
                sum[x] = beta * buf[x];
            }
            previous = dy;
        } else {
            for (int x = 0; x < width; ++x) sum[x] += beta * buf[x];
        }
    }
    std::uint8_t* d = out.ptr<std::uint8_t>(previous - first);
    for (int x = 0; x < width; ++x) d[x] = cv::saturate_cast<std::uint8_t>(sum[x]);
    return out;
}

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
    std::unique_ptr<AreaShrink> shrink;
    if (sx > 1 || sy > 1) {
        // Shrinking: average areas first, so that thin detail does not alias.
        const double kx = std::min(1.0, 1 / sx), ky = std::min(1.0, 1 / sy);
        const cv::Size smaller(std::max(1, int(std::lround(source.cols * kx))),
                               std::max(1, int(std::lround(source.rows * ky))));
        const double fx = double(smaller.width) / source.cols, fy = double(smaller.height) / source.rows;
        if (AreaShrink::applies(source, smaller))
            shrink = std::make_unique<AreaShrink>(source, smaller); // averaged band by band, as drawn
        else
            cv::resize(source, source, smaller, 0, 0, cv::INTER_AREA);
        sx *= fx, bx = (bx + 0.5) * fx - 0.5;
        sy *= fy, by = (by + 0.5) * fy - 0.5;
    }
    const cv::Size sourceSize = shrink ? shrink->size() : source.size();
    cv::Mat target = canvas(rows, cols);
    // One to one on whole pixels: the samples fall on pixel centres, so the drawing is the source itself.
    const double x0 = sx * cols.start + bx, y0 = sy * rows.start + by;
    if (!shrink && sx == 1 && sy == 1 && x0 == std::floor(x0) && y0 == std::floor(y0) && x0 >= 0 && y0 >= 0 &&
        x0 + cols.size() <= sourceSize.width && y0 + rows.size() <= sourceSize.height) {
        compositeOver(target, source(cv::Rect(int(x0), int(y0), cols.size(), rows.size())));
        return;
    }
    // In bands of rows, so that a full-size layer needs no second image of its size: each band samples the
    // source rows it reaches (with a row to spare on each side), shifted to their first. Bands are
    // independent (each writes its own rows), so they go in parallel.
    auto drawBand = [&](int r, int n) {
        const double top = y0 + sy * r, bottom = y0 + sy * (r + n - 1);
        const int first = std::clamp(int(std::floor(std::min(top, bottom))) - 1, 0, sourceSize.height - 1);
        const int last = std::clamp(int(std::ceil(std::max(top, bottom))) + 2, first + 1, sourceSize.height);
        const cv::Mat part = shrink ? shrink->rows(first, last) : source.rowRange(first, last);
        // Rows beyond the part repeat its edge: the part reaches past every sample but at the source's
        // own edges, where that is what the whole source does.
        const cv::Matx23d map(sx, 0, x0, 0, sy, top - first);
        cv::Mat drawn;
        cv::warpAffine(part, drawn, map, cv::Size(cols.size(), n), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        cv::Mat out = target.rowRange(r, r + n);
        compositeOver(out, drawn);
    };
    constexpr std::int64_t kBandBytes = std::int64_t(8) << 20;
    const int band = int(std::max<std::int64_t>(1, kBandBytes / (std::int64_t(cols.size()) * 4)));
    const int bands = (rows.size() + band - 1) / band;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b)
            drawBand(b * band, std::min(band, rows.size() - b * band));
    });
}

} // namespace imaging
