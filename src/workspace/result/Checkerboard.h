// The transparent background's checkerboard: grey 10-point cells over a rectangle, laid out from the
// rectangle's corner truncated to whole points, so the pattern stays put while the rectangle moves by
// fractions of a point.
#pragma once

#include "YUpFrame.h"

#include <QColor>

#include <vector>

class QPainter;

namespace workspace {

// The grey of the filled cells.
QColor checkerboardGrey();

// The filled cells over `rect` (y up). Rows start at y0 = trunc(y) and step by 10 while y0 < y + height,
// columns likewise from trunc(x); a cell is filled when y0 / 10 + x0 / 10 (divisions truncating toward
// zero) is odd. Cells are 10 x 10 except the last column and row, cut to int(edge - start), which may
// leave them 0 wide or high. With `visible`, only the cells that meet it are listed (a zoomed-in photo's
// rectangle may be far larger than the view).
std::vector<ViewRect> checkerboardCells(const ViewRect& rect, const ViewRect* visible = nullptr);

// Fills the cells of `rect` that meet `visible` on `painter`, whose device is the view seen through
// `frame`.
void drawCheckerboard(QPainter& painter, const YUpFrame& frame, const ViewRect& rect,
                      const ViewRect& visible);

} // namespace workspace
