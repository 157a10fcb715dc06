// Stroke smoothing: sits between the interface's stroke samples and the brush dynamics.
//
// Close samples go straight on. A sample far from its predecessor waits for the next one, and the segment
// to it is then drawn along a cubic Bezier curve through its neighbours, as a run of intermediate points.
// The curve ends just short of the far sample itself: the sample is never handed on, so the dynamics cut
// the corner there.
#pragma once

#include <vector>

namespace brush {

// One remembered pointer sample.
struct STROKE_TRACK_POINT {
    float x, y;     // canvas pixels
    float pressure; // 0..1
    double dtime;   // seconds since the previous sample
    int drawn;      // 1 once the dynamics received this sample, or the curve ending at it
};

// A point of a curve.
struct DPOINT {
    double x, y;
};

// The two inner control points of the curve from P1 to P2, given its neighbours P0 and P3. P1 must differ
// from P2.
void GetControlPoint(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3,
                     double* c1x, double* c1y, double* c2x, double* c2y);

// Appends to `out` the cubic Bezier curve P1 C1 C2 P2 at t = k / (n + 1), k = 1..n (forward differencing),
// then P2 exactly. n 0 appends only P2.
void curve4(std::vector<DPOINT>& out, double x1, double y1, double c1x, double c1y, double c2x, double c2y,
            double x2, double y2, int n);

// Receives the points the smoother hands on.
class StrokePointSink {
public:
    virtual bool stroke_point(float x, float y, float pressure, double dtime) = 0;

protected:
    ~StrokePointSink() = default;
};

class StrokeSmoother {
public:
    // Takes one sample. Returns the sink's result when the sample went on at once, else true (the sample
    // waits for the next one, or for endstroke). A dtime above 5 seconds starts a new stroke: the previous
    // stroke's waiting sample is handed on first.
    bool stroketo(StrokePointSink& sink, float x, float y, float pressure, double dtime);
    // Hands on the waiting sample, if any, and forgets every sample.
    void endstroke(StrokePointSink& sink);

    const std::vector<STROKE_TRACK_POINT>& points() const { return m_OldPoint; }

private:
    void flush_pending(StrokePointSink& sink);

    std::vector<STROKE_TRACK_POINT> m_OldPoint; // oldest first, at most 4
    std::vector<DPOINT> curve;                  // scratch, kept to reuse its memory
};

} // namespace brush
