// The scribble view's geometry as plain functions: the main window's launch geometry, the working size's
// fit, and the mappings between the pane's window (points, y up), the paint document's canvas (pixels,
// y down) and the photo's working-size pixels, with the zoom and pan of the document's view rectangle.
//
// Rounding is part of the contract: where a value is truncated it is truncated toward zero, in the float
// or double arithmetic each function names, so a point maps to the same canvas pixel on every build.
#pragma once

#include "LaunchGeometry.h"
#include "YUpFrame.h"
#include "scribble/CutOutWorker.h"

#include <QSize>
#include <QSizeF>

#include <functional>
#include <optional>

namespace workspace {

// ---- the photo on the canvas ----

// The fit scale of a w x h photo in a W x H pane: the one of the two ratios that fits the whole photo.
float fitScale(double paneWidth, double paneHeight, int width, int height);

// The part of a pane of `paneSize` (its coordinates, y up) that `bands` leave open: where a photo is fitted.
// Bands that leave no room are ignored, and the whole pane is the area.
ViewRect photoArea(QSizeF paneSize, CoveredBands bands);
// The zoom limits for a fit scale: min(1, 0.5 s) and max(1, 6 s).
float minimumScale(float fit);
float maximumScale(float fit);

// The canvas position of the photo's top-left corner, from the workspace view's centre point (px, py) in
// its own coordinates (y up), its frame size and the fit scale: the canvas origin lies at the workspace
// view's centre, so the photo's centre lies under the pane's centre.
QPoint photoCorner(ViewPoint paneCentreInWorkspace, QSizeF workspaceSize, float scale, int width, int height);

// The brush setting radius_logarithmic for a slider value r at scale s: r - ln(s), so the brush keeps
// its size on the screen at every zoom.
float logRadius(float sliderValue, float scale);

// The scale a wheel step leads to, or nothing when it would leave [minimum, maximum]. `deltaY` is in
// wheel units (1 per notch of a mouse wheel, see wheelDeltaY).
std::optional<float> scrollZoom(float scale, double deltaY, float minimum, float maximum);
// A Qt wheel event's vertical angle delta (eighths of a degree, 120 per notch) in wheel units.
double wheelDeltaY(int angleDeltaY);

// ---- window and canvas ----

// The document's view rectangle in canvas pixels (VLD_GetPos / VLD_MoivingToPos).
struct CanvasView {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const CanvasView&) const = default;
};

// Everything a mapping reads, gathered by the view at the moment of the mapping.
struct PaneGeometry {
    ViewPoint paneOrigin;      // the pane's bottom-left corner in its window (points, y up)
    ViewPoint paneFrameOrigin; // the pane's frame origin in its parent view (points, y up)
    QSizeF paneSize;           // the pane's frame size
    QSizeF windowSize;         // the pane's window content size (CW, CH)
    QSizeF launchSize;         // the launch content size (LW, LH), launchGeometry's content
    CanvasView view;           // the document's view rectangle
    QSize canvasSize;          // VLD_GetCanvasSize (cw, ch)
    float scale = 0;           // screen points per working-size pixel
    ViewRect photoArea;        // where a fitted photo lies in the pane (y up); empty: the whole pane
};

// g.photoArea, or the whole pane when it is empty.
ViewRect fittingArea(const PaneGeometry& g);

// How far the window has been resized since launch: (FW - LW, FH - LH).
QPointF windowResizedDelta(const PaneGeometry& g);
// A window point to canvas pixels, without the resize correction (whole numbers, as floats).
QPointF convertNSViewPointToCanvasView(const PaneGeometry& g, ViewPoint windowPoint);
// A window point to the canvas pixel a stroke draws at: the mapping above with the resize correction.
QPoint strokePoint(const PaneGeometry& g, ViewPoint windowPoint);
// A layer's canvas corner corrected the other way, for comparing it with window points.
QPoint correctedLayerCorner(const PaneGeometry& g, QPoint corner);
// A canvas point to a window point.
ViewPoint convertCanvasViewToNSViewPoint(const PaneGeometry& g, QPointF canvasPoint);
ViewPoint windowToPane(const PaneGeometry& g, ViewPoint windowPoint);
ViewPoint paneToWindow(const PaneGeometry& g, ViewPoint panePoint);

// The photo's rectangle in the pane (points, y up), from the image layer's canvas corner and the working
// size.
ViewRect getImageRectInView(const PaneGeometry& g, QPoint imageCorner, int width, int height);
// The target rectangle in the pane for a rectangle of image pixels.
ViewRect grabcutViewFrame(const PaneGeometry& g, QPoint imageCorner, const ImageRect& rect);
// The target rectangle of the pane (y up) in working-size image pixels (y down).
ImageRect getGrabCutWithRect(const PaneGeometry& g, QPoint imageCorner, const ViewRect& rect);

// The view rectangle that shows the photo in the pane's fitting area at g.scale.
CanvasView moveCanvasToPos(const PaneGeometry& g, QPoint imageCorner, int width, int height);
// The view rectangle after zooming to `scale` about the centre of the pane's fitting area: the canvas
// point shown there stays there, also after the window was resized.
CanvasView changeCanvasScale(const PaneGeometry& g, float scale);
// The view rectangle after the window was resized by (dw, dh) points.
CanvasView resizeScribbleView(const PaneGeometry& g, double dw, double dh);

// ---- cells ----

// Integer division rounded toward minus and plus infinity: the cell range of canvas coordinates, which
// are negative left of and above the canvas origin.
int floorDiv(int value, int divisor);
int ceilDiv(int value, int divisor);

// The side of a paint layer's square cell, in pixels.
constexpr int kCellSide = 64;

// Writes width x height RGBA pixels (rows top first, row r at canvas row y + r) into the cells they cover,
// rows of cells from the top and cells from the left: each cell is fetched for writing with `cellForWriting`
// (kCellSide x kCellSide RGBA pixels, rows top first; null skips the cell), the parts of its rows inside the
// rectangle are replaced and the rest kept, then `saveCell` is called for it.
void setMask(const unsigned char* pixels, int x, int y, int width, int height,
             const std::function<unsigned char*(int cx, int cy)>& cellForWriting,
             const std::function<void(int cx, int cy)>& saveCell);

} // namespace workspace
