/*
 * Lays out and paints the checkerboard in y-up view coordinates. checkerboardCells steps over
 * 10-point cells from the rectangle's truncated corner, and with a visible area it skips whole
 * rows and columns before it and stops at its far edges. drawCheckerboard maps each filled cell
 * through the frame and fills it. Nothing is kept between calls.
 */
#include "result/Checkerboard.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace workspace {

QColor checkerboardGrey() { return QColor::fromRgbF(0.859f, 0.859f, 0.859f, 1.0f); }

namespace {

constexpr int kCell = 10;

// The first cell start at or after `from - kCell` in the sequence start, start + 10, ...: the cells before
// it end before `from`.
int firstStart(int start, double from) {
    if (from - kCell <= start) return start;
    // Stays on the start + 10k grid, so cell parity matches the unclipped layout. For example,
    // start 3 and from 57 give 3 + floor(44 / 10) * 10 = 43, so at most one cell before from is
    // listed.
    return start + int(std::floor((from - kCell - start) / kCell)) * kCell;
}

} // namespace

std::vector<ViewRect> checkerboardCells(const ViewRect& rect, const ViewRect* visible) {
    double right = rect.x + rect.width, top = rect.y + rect.height;
    int x0Start = int(std::trunc(rect.x)), y0Start = int(std::trunc(rect.y));
    double xEnd = right, yEnd = top; // cells start before these
    if (visible) {
        x0Start = firstStart(x0Start, visible->x);
        y0Start = firstStart(y0Start, visible->y);
        xEnd = std::min(right, visible->x + visible->width);
        yEnd = std::min(top, visible->y + visible->height);
    }
    std::vector<ViewRect> cells;
    for (int y0 = y0Start; y0 < yEnd; y0 += kCell) {
        const int h = y0 + kCell > top ? int(top - y0) : kCell;
        for (int x0 = x0Start; x0 < xEnd; x0 += kCell) {
            // Parity uses the absolute starts, so skipping cells does not shift the pattern.
            if ((y0 / kCell + x0 / kCell) % 2 == 0) continue;
            const int w = x0 + kCell > right ? int(right - x0) : kCell;
            cells.push_back({double(x0), double(y0), double(w), double(h)});
        }
    }
    return cells;
}

void drawCheckerboard(QPainter& painter, const YUpFrame& frame, const ViewRect& rect,
                      const ViewRect& visible) {
    const QColor grey = checkerboardGrey();
    for (const ViewRect& cell : checkerboardCells(rect, &visible)) painter.fillRect(frame.toQt(cell), grey);
}

} // namespace workspace
