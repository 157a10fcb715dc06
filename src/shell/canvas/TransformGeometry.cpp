// The transform controller's geometry. Intersections are worked out in double and stored as float; a
// step whose lines are parallel (a drag that folds the quadrilateral flat) is refused rather than sending
// infinite corners to the engine.
#include "TransformGeometry.h"

#include <cmath>

using cocos2d::CCPoint;

namespace shell {

namespace {

struct Vec {
    double x;
    double y;
};

Vec ToVec(const CCPoint& p) { return Vec{p.x, p.y}; }
double Cross(const Vec& u, const Vec& v) { return u.x * v.y - u.y * v.x; }

bool StoreFinite(double x, double y, CCPoint& out) {
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (!std::isfinite(fx) || !std::isfinite(fy)) return false;
    out = CCPoint(fx, fy);
    return true;
}

// Where the line through `from` and `to` (the sliding corner's track, `from` being that corner) meets the
// line through `p` with direction `dir`. A track vertical within `vertical` keeps the corner's x and moves
// its y by `dy`.
bool SlideCorner(const CCPoint& from, const CCPoint& to, const Vec& p, const Vec& dir, double vertical,
                 float dy, CCPoint& out) {
    const Vec a = ToVec(from);
    const Vec track{double(to.x) - a.x, double(to.y) - a.y};
    if (std::fabs(track.x) < vertical) return StoreFinite(a.x, a.y + double(dy), out);
    const double denom = Cross(track, dir);
    const double scale = std::hypot(track.x, track.y) * std::hypot(dir.x, dir.y);
    if (!std::isfinite(denom) || std::fabs(denom) <= 1e-12 * scale || scale == 0) return false;
    const double t = Cross(Vec{p.x - a.x, p.y - a.y}, dir) / denom;
    return StoreFinite(a.x + t * track.x, a.y + t * track.y, out);
}

// The smallest area, in square canvas pixels, of a shape the controller takes.
constexpr double kFlatArea = 1e-3;

const CCPoint& Corner(const CCPoint corners[4], int k, int i) { return corners[(k + i) % 4]; }

} // namespace

void ControllerPointsForBounds(int x, int y, int w, int h, CCPoint points[5]) {
    points[0] = CCPoint(float(x), float(y));
    points[1] = CCPoint(float(x), float(y + h));
    points[2] = CCPoint(float(x + w), float(y + h));
    points[3] = CCPoint(float(x + w), float(y));
    points[4] = CCPoint(float(x + w / 2), float(y + h / 2));
}

CCPoint ControllerCentre(const CCPoint corners[4]) {
    return CCPoint((corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2);
}

int HitControllerHandle(const CCPoint corners[4], const CCPoint& p) {
    const auto near = [&p](const CCPoint& q) { return std::fabs(p.x - q.x) < 8 && std::fabs(p.y - q.y) < 8; };
    for (int k = 0; k < 4; ++k) {
        if (near(corners[k])) return 2 * k;
        const CCPoint& next = corners[(k + 1) % 4];
        if (near(CCPoint((corners[k].x + next.x) / 2, (corners[k].y + next.y) / 2))) return 2 * k + 1;
    }
    return -1;
}

bool GetNewPoint(const CCPoint corners[4], int k, float dx, float dy, CCPoint& next, CCPoint& previous) {
    const CCPoint &q0 = Corner(corners, k, 0), &q1 = Corner(corners, k, 1), &q2 = Corner(corners, k, 2),
                  &q3 = Corner(corners, k, 3);
    const Vec n{double(q0.x) + dx, double(q0.y) + dy};
    CCPoint newNext, newPrevious;
    if (!SlideCorner(q1, q2, n, Vec{double(q1.x) - q0.x, double(q1.y) - q0.y}, 0.0001, dy, newNext) ||
        !SlideCorner(q3, q2, n, Vec{double(q3.x) - q0.x, double(q3.y) - q0.y}, 0.0001, dy, newPrevious))
        return false;
    next = newNext;
    previous = newPrevious;
    return true;
}

bool GetNewPoint2(const CCPoint corners[4], int k, float dx, float dy, CCPoint& first, CCPoint& second) {
    const CCPoint &q0 = Corner(corners, k, 0), &q1 = Corner(corners, k, 1), &q2 = Corner(corners, k, 2),
                  &q3 = Corner(corners, k, 3);
    const Vec m{(double(q0.x) + q1.x) / 2 + dx, (double(q0.y) + q1.y) / 2 + dy};
    const Vec edge{double(q1.x) - q0.x, double(q1.y) - q0.y};
    CCPoint newFirst, newSecond;
    if (!SlideCorner(q0, q3, m, edge, 0.000001, dy, newFirst) ||
        !SlideCorner(q1, q2, m, edge, 0.000001, dy, newSecond))
        return false;
    first = newFirst;
    second = newSecond;
    return true;
}

bool ReshapeController(const CCPoint corners[4], int handle, float dx, float dy, CCPoint out[4]) {
    if (handle < 0 || handle > 7 || !std::isfinite(dx) || !std::isfinite(dy)) return false;
    const int k = handle / 2;
    CCPoint shaped[4] = {corners[0], corners[1], corners[2], corners[3]};
    if (handle % 2 == 0) {
        if (!GetNewPoint(corners, k, dx, dy, shaped[(k + 1) % 4], shaped[(k + 3) % 4])) return false;
        if (!StoreFinite(double(corners[k].x) + dx, double(corners[k].y) + dy, shaped[k])) return false;
    } else if (!GetNewPoint2(corners, k, dx, dy, shaped[k], shaped[(k + 1) % 4])) {
        return false;
    }
    // A drag onto the opposite side folds the shape flat: no transform maps the layer onto a line.
    const Vec side1{double(shaped[1].x) - shaped[0].x, double(shaped[1].y) - shaped[0].y};
    const Vec side3{double(shaped[3].x) - shaped[0].x, double(shaped[3].y) - shaped[0].y};
    if (std::fabs(Cross(side1, side3)) < kFlatArea) return false;
    for (int i = 0; i < 4; ++i) out[i] = shaped[i];
    return true;
}

CCPoint ControllerDragDelta(const CCPoint& start, const CCPoint& touch, float W, float H) {
    return CCPoint((touch.x - start.x) * W / 2048, -(touch.y - start.y) * H / 2048);
}

DWAffineTransform RotationAbout(const CCPoint& centre, float degrees) {
    const float radians = static_cast<float>(double(degrees) * 3.1415926 / 180);
    DWAffineTransform t = DWAffineTransformTranslate(DWAffineTransformMakeIdentity(), centre.x, centre.y);
    t = DWAffineTransformRotate(t, radians);
    return DWAffineTransformTranslate(t, -centre.x, -centre.y);
}

std::optional<DWAffineTransform> GetTransformPoints3(const CCPoint from[4], const CCPoint to[4]) {
    const Vec f0 = ToVec(from[0]), f1 = ToVec(from[1]), f2 = ToVec(from[2]), f3 = ToVec(from[3]);
    const double det = (f0.y - f2.y) * (f0.x - f1.x) - (f0.y - f1.y) * (f0.x - f2.x);
    if (!std::isfinite(det) || std::fabs(det) < 1e-9) return std::nullopt;
    // One row of the transform: the coefficients on x and y and the offset taking f0, f1, f2 to t0, t1, t2.
    const auto solve = [&](double t0, double t1, double t2, double& onX, double& onY, double& offset) {
        onX = ((t0 - t1) * (f0.y - f2.y) - (f0.y - f1.y) * (t0 - t2)) / det;
        onY = ((f0.x - f1.x) * (t0 - t2) - (t0 - t1) * (f0.x - f2.x)) / det;
        offset = t0 - onX * f0.x - onY * f0.y;
    };
    double a, c, tx, b, d, ty;
    solve(to[0].x, to[1].x, to[2].x, a, c, tx);
    solve(to[0].y, to[1].y, to[2].y, b, d, ty);
    // Written as "not within" so that a NaN anywhere fails the check too.
    if (!(std::fabs(a * f3.x + c * f3.y + tx - to[3].x) < 0.001) ||
        !(std::fabs(b * f3.x + d * f3.y + ty - to[3].y) < 0.001))
        return std::nullopt;
    const DWAffineTransform t{float(a), float(b), float(c), float(d), float(tx), float(ty)};
    for (float v : {t.a, t.b, t.c, t.d, t.tx, t.ty})
        if (!std::isfinite(v)) return std::nullopt;
    return t;
}

ImportOffset ImportOffsetInView(int x, int y, int W, int H, int w, int h) {
    return ImportOffset{W / 2 + x - w / 2, H / 2 + y - h / 2};
}

std::optional<std::size_t> ImportBufferSize(int w, int h) {
    if (w <= 0 || h <= 0) return std::nullopt;
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4; // cannot wrap: both below 2^31
    if (bytes > kMaxImportBytes) return std::nullopt;
    return bytes;
}

} // namespace shell
