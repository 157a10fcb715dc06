// Stroke smoothing over a sliding window of the last four samples.
#include "stroke_smoother.h"

#include "platform/base/fatal_assert.h"

#include <cmath>

namespace brush {
namespace {

// Each control point is its sample moved by this fraction of the offset from the split point b to
// the middle midpoint m2; at 0 the controls sit on P1 and P2 and the segment is straight.
constexpr double kSmoothing = 0.8;
// A sample within this many pixels (|dx| + |dy|) of the previous one goes on at once.
constexpr double kNear = 10.0;
// One curve point per this many pixels of segment length.
constexpr double kCurveStep = 10.0;
// The dynamics drop positions beyond 1e8 pixels, so a curve never needs more points than this; the cap
// keeps a wild jump (or a NaN) from asking for billions of them.
constexpr int kMaxCurvePoints = 1 << 20;

} // namespace

void GetControlPoint(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                     double* c1x, double* c1y, double* c2x, double* c2y) {
    const double m1x = (x0 + x1) / 2.0, m1y = (y0 + y1) / 2.0;
    const double m2x = (x1 + x2) / 2.0, m2y = (y1 + y2) / 2.0;
    const double m3x = (x2 + x3) / 2.0, m3y = (y2 + y3) / 2.0;
    const double l1 = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
    const double l2 = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    const double l3 = std::sqrt((x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2));
    // k1 and k2 split m1–m2 and m2–m3 in proportion to the neighbouring lengths; l2 is nonzero
    // because P1 differs from P2, so neither denominator is zero.
    const double k1 = l1 / (l1 + l2);
    const double k2 = l2 / (l2 + l3);
    const double b1x = m1x + (m2x - m1x) * k1, b1y = m1y + (m2y - m1y) * k1;
    const double b2x = m2x + (m3x - m2x) * k2, b2y = m2y + (m3y - m2y) * k2;
    *c1x = b1x + (m2x - b1x) * kSmoothing + x1 - b1x;
    *c1y = b1y + (m2y - b1y) * kSmoothing + y1 - b1y;
    *c2x = b2x + (m2x - b2x) * kSmoothing + x2 - b2x;
    *c2y = b2y + (m2y - b2y) * kSmoothing + y2 - b2y;
}

void curve4(std::vector<DPOINT>& out, double x1, double y1, double c1x, double c1y, double c2x, double c2y,
            double x2, double y2, int n) {
    if (n > 0) {
        // With step s = 1 / (n + 1) the n points fall at equal steps of t; n = 3 gives t = 0.25,
        // 0.5, 0.75.
        const double s = 1.0 / (n + 1);
        const double s2 = s * s, s3 = s2 * s;
        const double t1x = x1 - 2.0 * c1x + c2x, t1y = y1 - 2.0 * c1y + c2y;
        const double t2x = 3.0 * (c1x - c2x) - x1 + x2, t2y = 3.0 * (c1y - c2y) - y1 + y2;
        double fx = x1, fy = y1;
        double dfx = 3.0 * s * (c1x - x1) + 3.0 * s2 * t1x + s3 * t2x;
        double dfy = 3.0 * s * (c1y - y1) + 3.0 * s2 * t1y + s3 * t2y;
        double ddfx = 6.0 * s2 * t1x + 6.0 * s3 * t2x, ddfy = 6.0 * s2 * t1y + 6.0 * s3 * t2y;
        const double dddfx = 6.0 * s3 * t2x, dddfy = 6.0 * s3 * t2y;
        for (int i = 0; i < n; i++) {
            fx += dfx;
            fy += dfy;
            out.push_back({fx, fy});
            dfx += ddfx;
            dfy += ddfy;
            ddfx += dddfx;
            ddfy += dddfy;
        }
    }
    // P2 is appended exactly rather than stepped to, so differencing error never moves the
    // endpoint.
    out.push_back({x2, y2});
}

void StrokeSmoother::flush_pending(StrokePointSink& sink) {
    if (!m_OldPoint.empty()) {
        const STROKE_TRACK_POINT& last = m_OldPoint.back();
        if (!last.drawn) sink.stroke_point(last.x, last.y, last.pressure, last.dtime);
    }
    m_OldPoint.clear();
}

bool StrokeSmoother::stroketo(StrokePointSink& sink, float x, float y, float pressure, double dtime) {
    // Flushing first empties the window, so this sample opens the new stroke and goes on at once.
    if (dtime > 5.0) flush_pending(sink);
    if (m_OldPoint.size() == 4) m_OldPoint.erase(m_OldPoint.begin());
    // With fewer than three earlier samples there is no P0 for a curve: the sample goes on
    // directly and counts as drawn.
    if (m_OldPoint.size() <= 2) {
        const bool result = sink.stroke_point(x, y, pressure, dtime);
        m_OldPoint.push_back({x, y, pressure, dtime, 1});
        return result;
    }
    FATAL_ASSERT(m_OldPoint.size() == 3);

    const double dx = static_cast<double>(x) - m_OldPoint[2].x;
    const double dy = static_cast<double>(y) - m_OldPoint[2].y;
    // Distance is |dx| + |dy|: a move of (6, 5) measures 11, so that sample is far and waits.
    const bool near = std::fabs(dx) + std::fabs(dy) <= kNear;
    m_OldPoint.push_back({x, y, pressure, dtime, near ? 1 : 0});

    STROKE_TRACK_POINT& p2 = m_OldPoint[2];
    // An undrawn p2 was far; with its successor p3 now known, the curve from p1 to p2 can be
    // drawn.
    if (!p2.drawn) {
        const STROKE_TRACK_POINT& p0 = m_OldPoint[0];
        const STROKE_TRACK_POINT& p1 = m_OldPoint[1];
        const STROKE_TRACK_POINT& p3 = m_OldPoint[3];
        double c1x, c1y, c2x, c2y;
        GetControlPoint(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, &c1x, &c1y, &c2x, &c2y);
        const double ex = static_cast<double>(p2.x) - p1.x, ey = static_cast<double>(p2.y) - p1.y;
        // n = floor(length / 10 + 1) is at least 1, so the division below never divides by zero; a
        // 25-pixel segment gives 3.5, so 3 points, each taking a third of p2's dtime.
        const double steps = std::sqrt(ex * ex + ey * ey) / kCurveStep + 1.0;
        const int n = steps < kMaxCurvePoints ? static_cast<int>(steps) : kMaxCurvePoints;
        curve.clear();
        curve4(curve, p1.x, p1.y, c1x, c1y, c2x, c2y, p2.x, p2.y, n);
        const double dt = p2.dtime / n;
        // Only curve[0..n-1] is handed on; curve[n] is P2 itself.
        for (int i = 0; i < n; i++)
            sink.stroke_point(static_cast<float>(curve[static_cast<std::size_t>(i)].x),
                              static_cast<float>(curve[static_cast<std::size_t>(i)].y), p2.pressure, dt);
        p2.drawn = 1;
    }
    // A far sample only waits here; its curve is drawn when the next sample arrives.
    if (near) return sink.stroke_point(x, y, pressure, dtime);
    return true;
}

void StrokeSmoother::endstroke(StrokePointSink& sink) { flush_pending(sink); }

} // namespace brush
