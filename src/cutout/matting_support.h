// Helpers shared by the matting stages: colour arithmetic on stored-order pixels and the parallel loop
// of the stages whose result does not depend on the order in which pixels are visited.
#pragma once

#include <cmath>

#include <opencv2/core.hpp>

namespace matting {

// Squared colour distance of two pixels, three bytes each.
inline int colourDistance2(const uchar* a, const uchar* b) {
    const int d0 = a[0] - b[0];
    const int d1 = a[1] - b[1];
    const int d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// Distance of two pixels in single precision from the integer sum of squares.
inline float pixelDistance(int r1, int c1, int r2, int c2) {
    const int dr = r1 - r2;
    const int dc = c1 - c2;
    return std::sqrt(static_cast<float>(dr * dr + dc * dc));
}

inline cv::Scalar colourOf(const uchar* p) { return cv::Scalar(p[0], p[1], p[2], 0.0); }

// (C - B) . (F - B) and |F - B|^2 over three channels, in double precision.
inline double projection(const cv::Scalar& C, const cv::Scalar& F, const cv::Scalar& B) {
    return (C[0] - B[0]) * (F[0] - B[0]) + (C[1] - B[1]) * (F[1] - B[1]) + (C[2] - B[2]) * (F[2] - B[2]);
}
inline double distance2(const cv::Scalar& a, const cv::Scalar& b) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

// |C - (alpha F + (1 - alpha) B)| in double precision.
inline double mixResidual(const cv::Scalar& C, const cv::Scalar& F, const cv::Scalar& B, float alpha) {
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double e = C[k] - alpha * F[k] - (1.0f - alpha) * B[k];
        sum += e * e;
    }
    return std::sqrt(sum);
}

// Runs body(begin, end) over [0, count): on the calling thread when `serial`, else in stripes on
// OpenCV's thread pool. Only for bodies whose writes depend on the index alone.
template <typename Body> void forRange(int count, bool serial, const Body& body) {
    if (count <= 0) return;
    if (serial) {
        body(0, count);
        return;
    }
    cv::parallel_for_(cv::Range(0, count), [&](const cv::Range& range) { body(range.start, range.end); });
}

} // namespace matting
