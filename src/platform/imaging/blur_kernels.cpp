// The four blurs. All extend the edge pixels (BORDER_REPLICATE), so the extent is kept and no dark or
// transparent fringe comes in from outside; all work on the premultiplied values, on which averaging is
// correct, and weigh the four channels alike, so colour never exceeds alpha.
#include "filter_kernels.h"
#include "large_image.h"

#include "platform/base/cpu_clones.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

// Exact division of the disc sums by the disc's pixel count d, as a multiply and a shift: with
// m = ceil(2^k / d) and n d <= 2^k for every n below `limit`, floor(n m / 2^k) = floor(n / d). Discs too
// large for the product to fit in 64 bits divide plainly.
class Divider {
public:
    Divider(std::uint64_t d, std::uint64_t limit) : m_divisor(d) {
        if (limit > (std::uint64_t(1) << 40) / d) return;
        while ((std::uint64_t(1) << m_shift) < limit * d) ++m_shift;
        const std::uint64_t m = ((std::uint64_t(1) << m_shift) + d - 1) / d;
        if (limit - 1 <= std::numeric_limits<std::uint64_t>::max() / m) m_multiplier = m;
    }
    std::uint64_t operator()(std::uint64_t n) const {
        return m_multiplier ? (n * m_multiplier) >> m_shift : n / m_divisor;
    }
    // out[i] = (sum[i] + rounding) / d, each quotient below 256.
    void row(const std::uint32_t* sum, std::uint64_t rounding, std::uint8_t* out, int n) const;
    void row(const std::uint64_t* sum, std::uint64_t rounding, std::uint8_t* out, int n) const {
        for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((*this)(sum[i] + rounding));
    }

private:
    std::uint64_t m_divisor, m_multiplier = 0;
    int m_shift = 0;
};

// The quotients with a multiplier of 32 bits, as 32 x 32 -> 64-bit products, in wider vectors where the
// processor has them; `n + rounding` fits in 32 bits wherever the sums do (the caller's check).
AVX2_CLONES void divideRow32(const std::uint32_t* sum, std::uint32_t rounding, std::uint32_t multiplier,
                             int shift, std::uint8_t* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((std::uint64_t(sum[i] + rounding) * multiplier) >> shift);
}

void Divider::row(const std::uint32_t* sum, std::uint64_t rounding, std::uint8_t* out, int n) const {
    if (m_multiplier != 0 && m_multiplier <= std::numeric_limits<std::uint32_t>::max() &&
        rounding <= std::numeric_limits<std::uint32_t>::max()) {
        divideRow32(sum, std::uint32_t(rounding), std::uint32_t(m_multiplier), m_shift, out, n);
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((*this)(sum[i] + rounding));
}

// s[i] += the four spans (r[i] - l[i]) of four rows of a disc, as one pass over the running sums.
template <typename Sum>
[[gnu::always_inline]] inline void addFourSpans(Sum* __restrict s, const Sum* const* right,
                                                const Sum* const* left, int n) {
    const Sum* __restrict r0 = right[0];
    const Sum* __restrict r1 = right[1];
    const Sum* __restrict r2 = right[2];
    const Sum* __restrict r3 = right[3];
    const Sum* __restrict l0 = left[0];
    const Sum* __restrict l1 = left[1];
    const Sum* __restrict l2 = left[2];
    const Sum* __restrict l3 = left[3];
    for (int i = 0; i < n; ++i)
        s[i] += ((r0[i] - l0[i]) + (r1[i] - l1[i])) + ((r2[i] - l2[i]) + (r3[i] - l3[i]));
}

// The 32-bit case, which every disc up to a radius of about 2000 uses, in wider vectors where the
// processor has them.
AVX2_CLONES void addFourSpans32(std::uint32_t* s, const std::uint32_t* const* right,
                                const std::uint32_t* const* left, int n) {
    addFourSpans(s, right, left, n);
}

// The same over 16-bit running sums, which wrap: a span's difference is its sum modulo 2^16, exact while
// the spans of a group hold at most 257 pixels (257 x 255 = 65535), as the caller groups them. Twice the
// lanes of the 32-bit case in each vector.
AVX2_CLONES void addFourSpans16(std::uint32_t* __restrict s, const std::uint16_t* const* right,
                                const std::uint16_t* const* left, int n) {
    const std::uint16_t* __restrict r0 = right[0];
    const std::uint16_t* __restrict r1 = right[1];
    const std::uint16_t* __restrict r2 = right[2];
    const std::uint16_t* __restrict r3 = right[3];
    const std::uint16_t* __restrict l0 = left[0];
    const std::uint16_t* __restrict l1 = left[1];
    const std::uint16_t* __restrict l2 = left[2];
    const std::uint16_t* __restrict l3 = left[3];
    for (int i = 0; i < n; ++i)
        s[i] += static_cast<std::uint16_t>(((r0[i] - l0[i]) + (r1[i] - l1[i])) +
                                           ((r2[i] - l2[i]) + (r3[i] - l3[i])));
}

void addSpans(std::uint32_t* s, const std::uint16_t* const* right, const std::uint16_t* const* left, int n) {
    addFourSpans16(s, right, left, n);
}

void addSpans(std::uint32_t* s, const std::uint32_t* const* right, const std::uint32_t* const* left, int n) {
    addFourSpans32(s, right, left, n);
}
void addSpans(std::uint64_t* s, const std::uint64_t* const* right, const std::uint64_t* const* left, int n) {
    addFourSpans(s, right, left, n);
}

// Columns of the output per block: the block's running sums and rows of prefix sums stay in the cache.
constexpr int kDiscBlockColumns = 256;

// The disc blur of the block `rows` x `cols` of the output. Each disc is 2R + 1 row spans, each the
// difference of two running (prefix) sums of its row, which is extended by R replicated pixels at both ends
// (and rows are replicated above and below, so padded row p is source row p - R clamped); the 2R + 1 latest
// prefix rows are kept in a ring. The spans are added row of the disc by row of the disc over the whole
// output row, so the inner loop runs along memory. Sums are unsigned and wrap: a difference of two prefix
// sums is exact as long as the span's own sum fits, and the disc's sum fits in Sum (checked by the caller).
// A group of up to four consecutive rows of the disc whose spans are added in one pass.
struct SpanGroup {
    int first = 0, count = 0;
};

// The disc's rows in groups of four, or (for 16-bit running sums) of up to four holding at most 257 pixels.
std::vector<SpanGroup> spanGroups(const std::vector<int>& half, bool sixteenBits) {
    std::vector<SpanGroup> groups;
    int pixels = 0;
    for (int k = 0; k < int(half.size()); ++k) {
        const int width = 2 * half[std::size_t(k)] + 1;
        if (groups.empty() || groups.back().count == 4 || (sixteenBits && pixels + width > 257)) {
            groups.push_back({k, 0});
            pixels = 0;
        }
        ++groups.back().count;
        pixels += width;
    }
    return groups;
}

template <typename Sum, typename Prefix>
void discBlurBlock(const cv::Mat& src, cv::Mat& out, const std::vector<int>& half,
                   const std::vector<SpanGroup>& groups, const cv::Range& rows, const cv::Range& cols,
                   const Divider& divide, std::uint64_t rounding) {
    const int R = static_cast<int>(half.size() / 2), span = 2 * R + 1;
    const int width = cols.size() * 4;
    const int stride = (cols.size() + 2 * R + 1) * 4;
    std::vector<Prefix> ring(static_cast<std::size_t>(span) * stride);
    std::vector<Sum> sum(static_cast<std::size_t>(width));
    auto prefix = [&](int paddedRow) {
        return ring.data() + static_cast<std::size_t>(paddedRow % span) * stride;
    };
    // Padded column j is source column cols.start + j - R, clamped: the columns before `inside` repeat the
    // first, those from `beyond` on the last.
    const int pixels = stride / 4 - 1;
    const int inside = std::clamp(R - cols.start, 0, pixels);
    const int beyond = std::clamp(src.cols - 1 + R - cols.start, inside, pixels);
    auto fill = [&](int paddedRow) {
        const std::uint8_t* in = src.ptr<std::uint8_t>(std::clamp(paddedRow - R, 0, src.rows - 1));
        Prefix* p = prefix(paddedRow);
        Prefix running[4] = {0, 0, 0, 0};
        std::copy(running, running + 4, p);
        p += 4;
        auto add = [&](const std::uint8_t* pixel, int from, int to) {
            for (int j = from; j < to; ++j, p += 4)
                for (int c = 0; c < 4; ++c) p[c] = running[c] += pixel[c];
        };
        add(in, 0, inside);
        for (int j = inside; j < beyond; ++j, p += 4) {
            const std::uint8_t* pixel = in + (cols.start + j - R) * 4;
            for (int c = 0; c < 4; ++c) p[c] = running[c] += pixel[c];
        }
        add(in + (src.cols - 1) * 4, beyond, pixels);
    };
    for (int p = rows.start; p < rows.start + 2 * R; ++p) fill(p);
    for (int y = rows.start; y < rows.end; ++y) {
        fill(y + 2 * R);
        // The disc's rows four at a time; rows past the disc are padded with empty spans.
        std::fill(sum.begin(), sum.end(), Sum(0));
        for (const SpanGroup& group : groups) {
            const Prefix* right[4];
            const Prefix* left[4];
            for (int j = 0; j < 4; ++j) {
                const int k = group.first + j;
                const bool inGroup = j < group.count;
                const Prefix* p = prefix(y + (inGroup ? k : group.first));
                right[j] = inGroup ? p + (R + half[std::size_t(k)] + 1) * 4 : p;
                left[j] = inGroup ? p + (R - half[std::size_t(k)]) * 4 : p;
            }
            addSpans(sum.data(), right, left, width);
        }
        divide.row(sum.data(), rounding, out.ptr<std::uint8_t>(y) + cols.start * 4, width);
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
    std::uint64_t count = 0;
    for (int w : half) count += 2 * w + 1;
    // The rounded mean (sum + count / 2) / count, exact for every sum up to 255 count.
    const Divider divide(count, 255 * count + count / 2 + 1);
    cv::Mat out = largeImage(src.size(), CV_8UC4);
    // Blocks of rows and columns for the threads; each block pays 2R rows of prefix sums to start.
    const int columnBlocks = (src.cols + kDiscBlockColumns - 1) / kDiscBlockColumns;
    const int rowBlocks = std::max(1, std::min(src.rows / std::max(1, 8 * R), cv::getNumThreads()));
    const bool narrow = 255 * count + count / 2 <= std::numeric_limits<std::uint32_t>::max();
    // 16-bit running sums hold the spans of a group exactly while a single span fits in a group.
    const bool sixteenBits = narrow && 2 * R + 1 <= 257;
    const std::vector<SpanGroup> groups = spanGroups(half, sixteenBits);
    cv::parallel_for_(cv::Range(0, columnBlocks * rowBlocks), [&](const cv::Range& blocks) {
        for (int b = blocks.start; b < blocks.end; ++b) {
            const int column = b % columnBlocks, row = b / columnBlocks;
            const cv::Range cols(column * kDiscBlockColumns,
                                 std::min(src.cols, (column + 1) * kDiscBlockColumns));
            const cv::Range rows(src.rows * row / rowBlocks, src.rows * (row + 1) / rowBlocks);
            if (sixteenBits)
                discBlurBlock<std::uint32_t, std::uint16_t>(src, out, half, groups, rows, cols, divide,
                                                            count / 2);
            else if (narrow)
                discBlurBlock<std::uint32_t, std::uint32_t>(src, out, half, groups, rows, cols, divide,
                                                            count / 2);
            else
                discBlurBlock<std::uint64_t, std::uint64_t>(src, out, half, groups, rows, cols, divide,
                                                            count / 2);
        }
    });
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
