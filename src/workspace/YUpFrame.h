// The workspace's panes keep their geometry with the origin at a view's bottom-left corner and y growing
// upward, in points: the cut-out's rectangle, the background's rectangle, the target rectangle and its
// handles, and the movements of the mouse. Qt measures from the top-left corner with y growing downward.
// Every conversion between the two goes through YUpFrame, never formula by formula.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace workspace {

// A point measured from the bottom-left corner, y up.
struct ViewPoint {
    double x = 0;
    double y = 0;

    bool operator==(const ViewPoint&) const = default;
};

// A rectangle given by its bottom-left corner (x, y) and its size, y up. Sizes are not normalised: a
// negative width or height is kept as given.
struct ViewRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool isZero() const { return x == 0 && y == 0 && width == 0 && height == 0; }
    bool operator==(const ViewRect&) const = default;
};

// The heights of the bands along a pane's top and bottom that the workspace's bars and texts cover, in
// points. The result pane shows the cut-out where the scribble pane shows the photo, so the bands are
// those of both panes.
struct CoveredBands {
    double top = 0;
    double bottom = 0;

    bool operator==(const CoveredBands&) const = default;
};

// A view (or window) of the given height in points, seen both ways.
class YUpFrame {
public:
    explicit YUpFrame(double height) : m_height(height) {}

    double height() const { return m_height; }

    QPointF toQt(const ViewPoint& p) const { return {p.x, m_height - p.y}; }
    ViewPoint fromQt(const QPointF& p) const { return {p.x(), m_height - p.y()}; }

    // The same area: the bottom-left corner (x, y) becomes the top-left corner (x, height - y - h).
    QRectF toQt(const ViewRect& r) const { return {r.x, m_height - r.y - r.height, r.width, r.height}; }
    ViewRect fromQt(const QRectF& r) const {
        return {r.x(), m_height - r.y() - r.height(), r.width(), r.height()};
    }

private:
    double m_height;
};

// A point of `widget` (Qt coordinates) as a point of its window, y up. Mapped through the widgets'
// offsets, which keeps fractions (a round trip through global coordinates may round them).
inline ViewPoint windowPointUp(const QWidget& widget, const QPointF& local) {
    const QWidget* window = widget.window();
    return YUpFrame(window->height()).fromQt(local + QPointF(widget.mapTo(window, QPoint(0, 0))));
}

} // namespace workspace
