// The checkerboard's cells: layout from the truncated corner, parity, the cut last column and row, and
// the clipping to the visible part of a large rectangle.
#include "result/Checkerboard.h"

#include <gtest/gtest.h>

#include <algorithm>

using workspace::checkerboardCells;
using workspace::ViewRect;

namespace {

bool contains(const std::vector<ViewRect>& cells, const ViewRect& cell) {
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

TEST(Checkerboard, CellsStartAtTheTruncatedCornerAndTheLastColumnIsCut) {
    const std::vector<ViewRect> cells = checkerboardCells({15.5, 20, 100, 50});
    // 5 rows (y0 = 20 ... 60) of 11 columns (x0 = 15 ... 115); in the first row the odd cells are
    // x0 = 15, 35, 55, 75, 95 and 115, the last of them 0 wide.
    for (int x0 : {15, 35, 55, 75, 95}) EXPECT_TRUE(contains(cells, {double(x0), 20, 10, 10})) << x0;
    EXPECT_TRUE(contains(cells, {115, 20, 0, 10}));
    for (int x0 : {25, 45, 65, 85, 105})
        EXPECT_FALSE(std::any_of(cells.begin(), cells.end(), [&](const ViewRect& c) {
            return c.x == x0 && c.y == 20;
        })) << x0;
    // The row at y0 = 60 is a full 10 high (60 + 10 does not pass 70); the row at 30 starts one cell on.
    EXPECT_TRUE(contains(cells, {15, 60, 10, 10}));
    EXPECT_TRUE(contains(cells, {25, 30, 10, 10}));
    std::vector<double> rows;
    for (const ViewRect& c : cells)
        if (std::find(rows.begin(), rows.end(), c.y) == rows.end()) rows.push_back(c.y);
    EXPECT_EQ(rows, (std::vector<double>{20, 30, 40, 50, 60}));
    EXPECT_EQ(cells.size(), 6u + 5 + 6 + 5 + 6); // alternate rows start on a filled or an empty cell
}

TEST(Checkerboard, ParityFollowsTheTruncatingDivisionsBelowZeroAndTheTopRowIsCut) {
    // From (-25, -5): x0 = -25, -15, -5, 5, 15 and y0 = -5, 5, with x0 / 10 = -2, -1, 0, 0, 1 and y0 / 10 = 0
    // (flooring would make -25 odd and -5 / 10 = -1). The column at 15 is cut to 6, the row at 5 to 3.
    const std::vector<ViewRect> cells = checkerboardCells({-25.7, -5.2, 47, 13.5});
    EXPECT_EQ(cells,
              (std::vector<ViewRect>{{-15, -5, 10, 10}, {15, -5, 6, 10}, {-15, 5, 10, 3}, {15, 5, 6, 3}}));
}

TEST(Checkerboard, ClippedCellsAreTheCellsThatMeetTheVisibleArea) {
    const ViewRect rect{-3000.4, -2000.6, 8832, 5886}; // a photo zoomed in far beyond the view
    const ViewRect visible{0, 0, 600, 400};
    const std::vector<ViewRect> all = checkerboardCells(rect), clipped = checkerboardCells(rect, &visible);
    const auto meets = [&](const ViewRect& c) {
        return c.x < visible.x + visible.width && c.x + c.width > visible.x &&
               c.y < visible.y + visible.height && c.y + c.height > visible.y;
    };
    for (const ViewRect& c : all)
        if (meets(c)) {
            EXPECT_TRUE(contains(clipped, c)) << c.x << "," << c.y;
        }
    for (const ViewRect& c : clipped) EXPECT_TRUE(contains(all, c)) << c.x << "," << c.y;
    EXPECT_LT(clipped.size(), 1500u);
}

} // namespace
