// The drawing maps canvas pixels back into the image (an affine map per axis) and lets warpAffine sample;
// at a scale of one on whole-pixel rectangles the samples fall on pixel centres and the copy is exact.
#include "image_render.h"

#include "large_image.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One source row averaged along the row: out[4 d + k] = the sum, in table order from 0, of source byte
// times weight over the entries of result pixel d, as floats (the four channels side by side).
void AreaShrink::averageAlongRow(const std::uint8_t* s, float* out) const {
    const Weight* w = m_columns.data();
    const Weight* end = w + m_columns.size();
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (w != end) {
        const int to = w->to;
        __m128 sum = _mm_setzero_ps();
        for (; w != end && w->to == to; ++w) {
            std::int32_t bytes;
            std::memcpy(&bytes, s + w->from, 4);
            const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
            // A product then a sum, each rounded, as the scalar code does.
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_cvtepi32_ps(wide), _mm_set1_ps(w->weight)));
        }
        _mm_storeu_ps(out + to, sum);
    }
#else
    while (w != end) {
        const int to = w->to;
        float sum[4] = {0.f, 0.f, 0.f, 0.f};
        for (; w != end && w->to == to; ++w)
            for (int k = 0; k < 4; ++k) sum[k] = sum[k] + s[w->from + k] * w->weight;
        std::copy(sum, sum + 4, out + to);
    }
#endif
}

namespace {

// A row of rounded, saturated bytes from float sums.
void roundRow(const float* sum, std::uint8_t* d, int width) {
    int x = 0;
#if defined(__SSE2__)
    // Round to nearest even, as cvRound, and saturate through 16 bits to 8, as saturate_cast.
    for (; x + 8 <= width; x += 8) {
        const __m128i lo = _mm_cvtps_epi32(_mm_loadu_ps(sum + x));
        const __m128i hi = _mm_cvtps_epi32(_mm_loadu_ps(sum + x + 4));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), bytes);
    }
#endif
    for (; x < width; ++x) d[x] = cv::saturate_cast<std::uint8_t>(sum[x]);
}

} // namespace

cv::Mat AreaShrink::rows(int first, int last) const {
    cv::Mat out;
    rows(first, last, out);
    return out;
}

void AreaShrink::rows(int first, int last, cv::Mat& out) const {
    first = std::clamp(first, 0, m_size.height);
    last = std::clamp(last, first, m_size.height);
    out.create(last - first, m_size.width, CV_8UC4);
    if (first == last) return;
    const int width = m_size.width * 4;
    std::vector<float> buffer(std::size_t(width) * 2);
    float* buf = buffer.data();
    float* sum = buf + width;
    std::fill(sum, sum + width, 0.f);
    const int jStart = m_firstOfRow[std::size_t(first)], jEnd = m_firstOfRow[std::size_t(last)];
    int previous = m_rows[std::size_t(jStart)].to;
    int averaged = -1; // the source row whose average `buf` holds: a row shared by two results is done once
    // The sums in cv::resize's order, so that every row comes out as it does there.
    for (int j = jStart; j < jEnd; ++j) {
        const float beta = m_rows[std::size_t(j)].weight;
        const int dy = m_rows[std::size_t(j)].to;
        const int from = m_rows[std::size_t(j)].from;
        if (from != averaged) {
            std::fill(buf, buf + width, 0.f);
            averageAlongRow(m_source.ptr<std::uint8_t>(from), buf);
            averaged = from;
        }
        if (dy != previous) {
            roundRow(sum, out.ptr<std::uint8_t>(previous - first), width);
            for (int x = 0; x < width; ++x) sum[x] = beta * buf[x];
            previous = dy;
        } else {
            for (int x = 0; x < width; ++x) sum[x] += beta * buf[x];
        }
    }
    roundRow(sum, out.ptr<std::uint8_t>(previous - first), width);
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
    // independent (each writes its own rows), so they go in parallel. A run of bands reuses its scratch
    // images: fresh memory costs a fault per page on its first touch, more than the drawing of the page.
    struct Scratch {
        cv::Mat shrunk, drawn;
    };
    // `room` holding at least `size` (with rows to spare: the bands reach a row or two more or fewer
    // source rows), its first rows as a matrix of that size.
    auto within = [](cv::Mat& room, cv::Size size) {
        if (room.rows < size.height || room.cols != size.width)
            room = largeImage(cv::Size(size.width, size.height + 4), CV_8UC4);
        return room.rowRange(0, size.height);
    };
    auto drawBand = [&](int r, int n, Scratch& scratch) {
        const double top = y0 + sy * r, bottom = y0 + sy * (r + n - 1);
        const int first = std::clamp(int(std::floor(std::min(top, bottom))) - 1, 0, sourceSize.height - 1);
        const int last = std::clamp(int(std::ceil(std::max(top, bottom))) + 2, first + 1, sourceSize.height);
        cv::Mat part = source;
        if (shrink) {
            part = within(scratch.shrunk, cv::Size(sourceSize.width, last - first));
            shrink->rows(first, last, part);
        } else {
            part = source.rowRange(first, last);
        }
        // Rows beyond the part repeat its edge: the part reaches past every sample but at the source's
        // own edges, where that is what the whole source does.
        const cv::Matx23d map(sx, 0, x0, 0, sy, top - first);
        cv::Mat drawn = within(scratch.drawn, cv::Size(cols.size(), n));
        cv::warpAffine(part, drawn, map, drawn.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        cv::Mat out = target.rowRange(r, r + n);
        compositeOver(out, drawn);
    };
    constexpr std::int64_t kBandBytes = std::int64_t(8) << 20;
    const int band = int(std::max<std::int64_t>(1, kBandBytes / (std::int64_t(cols.size()) * 4)));
    const int bands = (rows.size() + band - 1) / band;
    // Two runs per thread: a thread that the machine holds up leaves the other's second run to another.
    const int runs = std::min(bands, 2 * std::max(1, cv::getNumThreads()));
    cv::parallel_for_(
        cv::Range(0, bands),
        [&](const cv::Range& range) {
            Scratch scratch;
            for (int b = range.start; b < range.end; ++b)
                drawBand(b * band, std::min(band, rows.size() - b * band), scratch);
        },
        runs);
}

} // namespace imaging
