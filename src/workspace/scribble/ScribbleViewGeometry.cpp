// The float and double mix below is deliberate: the view rectangle's centre and the window mapping work in
// float as the view's scale does, the resize corrections form their half products in double.
#include "scribble/ScribbleViewGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace workspace {

namespace {

// Before a photo is shown the pane has no scale, and a mapping through it is no number: that maps to 0, and
// values beyond int's range to its ends, instead of to an undefined conversion.
int truncToInt(double value) {
    // std::clamp on a NaN returns the NaN, since both of its comparisons are false, and converting
    // a NaN to int is undefined; this test has to come first.
    if (std::isnan(value)) return 0;
    // Truncation is toward zero, so 3.9 gives 3 and -3.9 gives -3; 1e12 clamps to INT_MAX.
    return static_cast<int>(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

} // namespace

float fitScale(double paneWidth, double paneHeight, int width, int height) {
    // An empty or negative photo size yields 0, the "no scale yet" value that the other functions
    // test for.
    if (width <= 0 || height <= 0) return 0;
    // The photo's height-to-width ratio is compared with the pane's. In an 800 x 600 pane, a 1000
    // x 1000 photo (1 > 0.75) is height-bound at 0.6, and a 2000 x 500 photo (0.25) is width-bound
    // at 0.4.
    if (double(height) / width > paneHeight / paneWidth) return static_cast<float>(paneHeight / height);
    return static_cast<float>(paneWidth / width);
}

ViewRect photoArea(QSizeF paneSize, CoveredBands bands) {
    const double height = paneSize.height() - bands.top - bands.bottom;
    // A negative band, or bands that together leave no height, fall back to the whole pane.
    if (height <= 0 || bands.top < 0 || bands.bottom < 0) return {0, 0, paneSize.width(), paneSize.height()};
    // With y up, the area starts above the bottom band: a pane of 800 x 600 with top 40 and bottom
    // 30 gives {0, 30, 800, 530}.
    return {0, bands.bottom, paneSize.width(), height};
}

// For a fit of 0.4 the limits are 0.2 and 2.4; for a fit of 0.1 they are 0.05 and 1, so 1:1 is
// always within reach.
float minimumScale(float fit) { return std::min(1.0f, 0.5f * fit); }
float maximumScale(float fit) { return std::max(1.0f, 6.0f * fit); }

QPoint photoCorner(ViewPoint paneCentreInWorkspace, QSizeF workspaceSize, float scale, int width,
                   int height) {
    const double gw = workspaceSize.width(), gh = workspaceSize.height();
    // A pane not laid out yet has no fitting scale: the photo is centred on the canvas origin then.
    const bool scaled = scale > 0;
    const int cx = scaled ? truncToInt((paneCentreInWorkspace.x - gw / 2) / scale) : 0;
    // The pane's centre is flipped to y down and measured from the workspace's centre. With a 1000
    // x 800 workspace, centre (700, 400) and scale 0.5, the result is cx 400, cy 0, and a 600 x
    // 400 photo gets the corner (100, -200).
    const int cy = scaled ? truncToInt(((gh - paneCentreInWorkspace.y) - gh / 2) / scale) : 0;
    return QPoint(truncToInt(cx - width * 0.5), truncToInt(cy - height * 0.5));
}

float logRadius(float sliderValue, float scale) { return sliderValue - std::log(scale); }

std::optional<float> scrollZoom(float scale, double deltaY, float minimum, float maximum) {
    // One notch (deltaY 1) moves the scale by 0.01. A step that would cross a limit is dropped
    // whole rather than clamped.
    const float t = static_cast<float>(scale + deltaY / 100);
    if (t < minimum || t > maximum) return std::nullopt;
    return t;
}

// 120 gives one notch; high-resolution wheels send fractions of it.
double wheelDeltaY(int angleDeltaY) { return angleDeltaY / 120.0; }

ViewRect fittingArea(const PaneGeometry& g) {
    if (g.photoArea.width > 0 && g.photoArea.height > 0) return g.photoArea;
    return {0, 0, g.paneSize.width(), g.paneSize.height()};
}

QPointF windowResizedDelta(const PaneGeometry& g) {
    return QPointF(g.windowSize.width() - g.launchSize.width(),
                   g.windowSize.height() - g.launchSize.height());
}

namespace {

// Half the window's growth since launch, in canvas pixels. Without a photo there is no scale yet, and so
// no shift.
QPointF halfResizeShift(const PaneGeometry& g) {
    // Written as !(scale > 0) so that a NaN scale also gives no shift.
    if (!(g.scale > 0)) return {};
    const QPointF d = windowResizedDelta(g);
    // Each half is divided in float and then halved in double. A window grown by 100 x 40 points
    // at scale 0.5 shifts by 100 x 40 canvas pixels.
    return QPointF(static_cast<double>(static_cast<float>(d.x()) / g.scale) * 0.5,
                   static_cast<double>(static_cast<float>(d.y()) / g.scale) * 0.5);
}

} // namespace

QPointF convertNSViewPointToCanvasView(const PaneGeometry& g, ViewPoint p) {
    const float cx = std::trunc(g.view.x + g.view.width * 0.5f);
    // The view's centre is truncated in float. A view with x -500 and width 1000 has its centre at
    // 0.
    const float cy = std::trunc(g.view.y + g.view.height * 0.5f);
    const float cw = static_cast<float>(g.windowSize.width()), ch = static_cast<float>(g.windowSize.height());
    const float x = std::trunc(cx + (static_cast<float>(p.x) - cw * 0.5f) / g.scale);
    // The window's y (up) is flipped to canvas y (down). In a 1000 x 800 window at scale 0.5, with
    // the view centred on 0, the point (600, 500) maps to (200, -200).
    const float y = std::trunc(cy + ((ch - static_cast<float>(p.y)) - ch * 0.5f) / g.scale);
    return QPointF(x, y);
}

QPoint strokePoint(const PaneGeometry& g, ViewPoint windowPoint) {
    const QPointF plain = convertNSViewPointToCanvasView(g, windowPoint);
    const QPointF half = halfResizeShift(g);
    // The shift is added on x and subtracted on y, because canvas y runs down. Continuing the
    // example with a half shift of (100, 40), the result is (300, -240).
    return QPoint(truncToInt(plain.x() + half.x()), truncToInt(plain.y() - half.y()));
}

QPoint correctedLayerCorner(const PaneGeometry& g, QPoint corner) {
    const QPointF half = halfResizeShift(g);
    // The signs are the reverse of strokePoint's, so the corner and an uncorrected window mapping
    // differ by the same offset that a stroke point and the raw corner do.
    return QPoint(truncToInt(corner.x() - half.x()), truncToInt(corner.y() + half.y()));
}

ViewPoint convertCanvasViewToNSViewPoint(const PaneGeometry& g, QPointF canvasPoint) {
    // A zero-width view would divide by zero, so it maps to the origin.
    if (g.view.width == 0) return {};
    // k is canvas size over view size, in effect the scale read back from the view. The view's
    // centre here uses int division, unlike the float truncation in the other direction.
    const float k = static_cast<float>(g.canvasSize.width()) / static_cast<float>(g.view.width);
    const int cx = g.view.x + g.view.width / 2;
    const int cy = g.view.y + g.view.height / 2;
    const double cw = g.windowSize.width(), ch = g.windowSize.height();
    // This is the inverse of the earlier mapping. The canvas point (200, -200), with the view
    // centred on 0, k 0.5 and a 1000 x 800 window, gives back (600, 500).
    return {(canvasPoint.x() - cx) * k + cw * 0.5, ch - (ch * 0.5 + (canvasPoint.y() - cy) * k)};
}

ViewPoint windowToPane(const PaneGeometry& g, ViewPoint p) {
    return {p.x - g.paneOrigin.x, p.y - g.paneOrigin.y};
}
ViewPoint paneToWindow(const PaneGeometry& g, ViewPoint p) {
    return {p.x + g.paneOrigin.x, p.y + g.paneOrigin.y};
}

ViewRect getImageRectInView(const PaneGeometry& g, QPoint imageCorner, int width, int height) {
    const QPoint corner = correctedLayerCorner(g, imageCorner);
    const ViewPoint q = windowToPane(g, convertCanvasViewToNSViewPoint(g, corner));
    const double s = g.scale;
    // The corner maps to the photo's top-left (y up), so its bottom edge lies height x scale below
    // it.
    return {q.x, q.y - height * s, width * s, height * s};
}

ViewRect grabcutViewFrame(const PaneGeometry& g, QPoint imageCorner, const ImageRect& rect) {
    const QPoint corner = correctedLayerCorner(g, imageCorner);
    const QPointF canvas(corner.x() + rect.x, corner.y() + rect.y);
    const ViewPoint q = windowToPane(g, convertCanvasViewToNSViewPoint(g, canvas));
    const double s = g.scale;
    // This +1 and the -1 in getGrabCutWithRect cancel, so a frame built here maps back to the same
    // top edge.
    return {q.x, q.y - rect.height * s + 1, rect.width * s, rect.height * s};
}

ImageRect getGrabCutWithRect(const PaneGeometry& g, QPoint imageCorner, const ViewRect& r) {
    // The top edge of a y-up rectangle is y + height; the window point is needed because the
    // canvas mapping works in window coordinates.
    const ViewPoint topLeft = paneToWindow(g, {r.x, r.y + r.height - 1});
    const QPointF c = convertNSViewPointToCanvasView(g, topLeft);
    const QPoint corner = correctedLayerCorner(g, imageCorner);
    // Width and height are divided by the scale, not mapped, and each part is truncated toward
    // zero.
    return {float(truncToInt(c.x() - corner.x())), float(truncToInt(c.y() - corner.y())),
            float(truncToInt(r.width / g.scale)), float(truncToInt(r.height / g.scale))};
}

CanvasView moveCanvasToPos(const PaneGeometry& g, QPoint imageCorner, int width, int height) {
    const double s = g.scale;
    const double cw = g.canvasSize.width(), ch = g.canvasSize.height();
    // This is the view's size in canvas pixels: a 1000 x 800 canvas at scale 0.5 shows 2000 x
    // 1600.
    const int vw = truncToInt(cw / s), vh = truncToInt(ch / s);
    const QPointF d = windowResizedDelta(g);
    double x0 = 0, y0 = 0;
    // With the window at its launch size, the view is centred on the canvas origin; in the example
    // that gives x0 -1000 and y0 -800.
    if (d.x() == 0 && d.y() == 0) {
        x0 = truncToInt(-(cw / s) * 0.5);
        y0 = truncToInt(-(ch / s) * 0.5);
    } else {
        // The photo's top-left corner in the area: a relatively taller photo reaches the area's top, a
        // wider one its left side.
        const ViewRect area = fittingArea(g);
        const double pw = area.width, ph = area.height;
        // The same ratio test as in fitScale picks the side of the area the photo touches.
        const ViewPoint inPane = double(height) / width > ph / pw
                                     ? ViewPoint{area.x + (pw - width * s) * 0.5, area.y + ph}
                                     : ViewPoint{area.x, area.y + ph - (ph - height * s) * 0.5};
        const ViewPoint p = paneToWindow(g, inPane);
        const double wcw = g.windowSize.width(), wch = g.windowSize.height();
        x0 = imageCorner.x() - (p.x - wcw * 0.5) / s - vw * 0.5;
        // The origin is solved from the window-to-canvas mapping so that the canvas point
        // imageCorner appears at window point p.
        y0 = imageCorner.y() - ((wch - p.y) - wch * 0.5) / s - vh * 0.5;
    }
    const QPointF half = halfResizeShift(g);
    // x0 and y0 are truncated before the half shift and truncated again after it.
    return {truncToInt(truncToInt(x0) - half.x()), truncToInt(truncToInt(y0) + half.y()), vw, vh};
}

CanvasView changeCanvasScale(const PaneGeometry& g, float t) {
    const ViewRect area = fittingArea(g);
    const ViewPoint centre{g.paneFrameOrigin.x + area.x + area.width / 2,
                           g.paneFrameOrigin.y + area.y + area.height / 2};
    // The canvas point shown at the centre is the one a stroke there draws at: once the window was resized,
    // the mapping without the resize correction lies half the resize away from it.
    const QPointF plain = convertNSViewPointToCanvasView(g, paneToWindow(g, centre));
    const QPointF half = halfResizeShift(g);
    const QPointF c(plain.x() + half.x(), plain.y() - half.y());
    // Each side's distance from c is scaled by old/new scale. Going from 0.5 to 1 with c.x 200 and
    // view.x -1000, the new x is 200 - 1200 x 0.5 = -400.
    const double ratio = double(g.scale) / t;
    return {truncToInt(c.x() - (c.x() - g.view.x) * ratio), truncToInt(c.y() - (c.y() - g.view.y) * ratio),
            truncToInt(g.canvasSize.width() / double(t)), truncToInt(g.canvasSize.height() / double(t))};
}

CanvasView resizeScribbleView(const PaneGeometry& g, double dw, double dh) {
    if (g.view.width == 0) return g.view;
    const float k = static_cast<float>(g.canvasSize.width()) / static_cast<float>(g.view.width);
    // The view moves by half the growth in canvas pixels: dw 100 at k 0.5 moves x left by 100, and
    // y moves the other way because the canvas y runs down.
    return {truncToInt(g.view.x - (dw / k) * 0.5), truncToInt((dh / k) * 0.5 + g.view.y), g.view.width,
            g.view.height};
}

int floorDiv(int value, int divisor) {
    const int q = value / divisor;
    // C++ division truncates toward zero, so a remainder of the opposite sign steps one down:
    // floorDiv(-1, 64) is -1, not 0.
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? q - 1 : q;
}

int ceilDiv(int value, int divisor) {
    const int q = value / divisor;
    // ceilDiv(65, 64) is 2, and ceilDiv(-1, 64) is 0.
    return (value % divisor != 0 && (value < 0) == (divisor < 0)) ? q + 1 : q;
}

void setMask(const unsigned char* pixels, int x, int y, int width, int height,
             const std::function<unsigned char*(int cx, int cy)>& cellForWriting,
             const std::function<void(int cx, int cy)>& saveCell) {
    // The cell ranges are half-open: a rectangle with x -10 and width 20 covers columns of cells
    // -1 and 0.
    for (int cy = floorDiv(y, kCellSide); cy < ceilDiv(y + height, kCellSide); ++cy) {
        for (int cx = floorDiv(x, kCellSide); cx < ceilDiv(x + width, kCellSide); ++cx) {
            unsigned char* cell = cellForWriting(cx, cy);
            if (cell == nullptr) continue;
            const int left = std::max(cx * kCellSide, x);
            // This is the rectangle's overlap with the cell's columns. For cell -1 in that
            // example, left is -10 and right is 0, so 10 pixels are written.
            const int right = std::min(cx * kCellSide + kCellSide, x + width);
            for (int k = 0; k < kCellSide; ++k) {
                // r is the source row. Cell rows outside the rectangle are skipped, which keeps
                // their old pixels.
                const int r = cy * kCellSide + k - y;
                if (r < 0 || r >= height) continue;
                // Offsets count RGBA bytes (x4). They are widened to size_t before the
                // multiplications, so large rectangles do not overflow int.
                std::memcpy(cell + (static_cast<std::size_t>(k) * kCellSide + (left - cx * kCellSide)) * 4,
                            pixels + (static_cast<std::size_t>(r) * width + (left - x)) * 4,
                            static_cast<std::size_t>(right - left) * 4);
            }
            // Only cells that were fetched reach saveCell; a null cell was skipped by the continue
            // above.
            saveCell(cx, cy);
        }
    }
}

} // namespace workspace
