// The full-size filter tiles: their geometry (counts, sizes, crops and where each tile is taken from the
// filtered crop), the margin a chain needs, and tiled drawing against one pass of the same chain over
// every seam, with a margin of 50 pixels and with a blur that reaches further, and a stop between tiles.
#include "result/CAImageFilterInfo.h"
#include "result/FilterTiles.h"

#include "platform/imaging/image_filter.h"

#include "support/rgba_fixture.h"

#include "platform/imaging/image_render.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

using workspace::FilterTile;
using workspace::ViewRect;

int catalogueIndex(const char* name) {
    for (int i = 0; i < GetFiltersCount(); ++i)
        if (GetFilterName(i) == QLatin1String(name)) return i;
    ADD_FAILURE() << name;
    return 0;
}

FilterChain chainOf(const char* name, std::vector<float> values) {
    const int index = catalogueIndex(name);
    return {FilterChainEntry{index, GetFilterParaCount(index), std::move(values)}};
}

TEST(FilterTiles, Geometry) {
    struct Case {
        cv::Size size;
        std::vector<int> widths, heights;    // per column, per row (from the bottom)
        std::vector<int> cropX, cropWidths;  // per column
        std::vector<int> cropY, cropHeights; // per row, rows of the crop counted from the top
        std::vector<int> sourceX, sourceY;
    } cases[] = {
        {{2048, 1536}, {}, {}, {}, {}, {}, {}, {}, {}}, // one pass
        {{2047, 2048}, {}, {}, {}, {}, {}, {}, {}, {}},
        // The first crop's margin would pass the image's right edge: it stops there.
        {{2049, 1000}, {2048, 1}, {1000}, {0, 1998}, {2049, 51}, {0}, {1000}, {0, 50}, {0}},
        {{5000, 3000},
         {2048, 2048, 904},
         {2048, 952},
         {0, 1998, 4046},
         {2098, 2148, 954},
         {902, 0},
         {2098, 1002},
         {0, 50, 50},
         {0, 50}},
        // A last row under 50 pixels high: the middle row's margin stops at the image's top.
        {{1000, 4097},
         {1000},
         {2048, 2048, 1},
         {0},
         {1000},
         {1999, 0, 0},
         {2098, 2099, 51},
         {0},
         {0, 50, 50}},
    };
    for (const Case& k : cases) {
        const std::vector<FilterTile> tiles = workspace::filterTiles(k.size, 50);
        SCOPED_TRACE(testing::Message() << k.size.width << " x " << k.size.height);
        ASSERT_EQ(tiles.size(), k.widths.size() * k.heights.size());
        std::size_t t = 0;
        for (std::size_t i = 0; i < k.heights.size(); ++i)
            for (std::size_t j = 0; j < k.widths.size(); ++j, ++t) {
                const FilterTile& tile = tiles[t];
                EXPECT_EQ(tile.row, int(i));
                EXPECT_EQ(tile.column, int(j));
                EXPECT_EQ(tile.target, cv::Rect(2048 * int(j), 2048 * int(i), k.widths[j], k.heights[i]));
                EXPECT_EQ(tile.crop, cv::Rect(k.cropX[j], k.cropY[i], k.cropWidths[j], k.cropHeights[i]));
                EXPECT_EQ(tile.source, cv::Point(k.sourceX[j], k.sourceY[i]));
            }
    }
}

TEST(FilterTiles, WiderMarginsStayInsideTheImage) {
    // A margin beyond a whole tile reaches the far edge of the image and no further.
    const std::vector<FilterTile> tiles = workspace::filterTiles({4200, 100}, 3000);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].crop, cv::Rect(0, 0, 4200, 100));
    EXPECT_EQ(tiles[1].crop, cv::Rect(0, 0, 4200, 100));
    EXPECT_EQ(tiles[1].source, cv::Point(2048, 0));
    EXPECT_EQ(tiles[2].crop, cv::Rect(1096, 0, 3104, 100));
    EXPECT_EQ(tiles[2].source, cv::Point(3000, 0));
}

TEST(FilterTiles, MarginIsTheChainsReachAndAtLeastFifty) {
    EXPECT_EQ(workspace::filterTileOverlap({}), 50);
    EXPECT_EQ(workspace::filterTileOverlap(chainOf("Gaussian Blur", {4})), 50);
    EXPECT_EQ(workspace::filterTileOverlap(chainOf("Color Invert", {})), 50);
    // Full-size radii of a reduced photo reach past 50 pixels; chained blurs add up.
    EXPECT_GE(workspace::filterTileOverlap(chainOf("Gaussian Blur", {40})), 120);
    FilterChain two = chainOf("Gaussian Blur", {20});
    two.push_back(chainOf("Box Blur", {30})[0]);
    EXPECT_EQ(workspace::filterTileOverlap(two), filterChainReach(two));
    EXPECT_GE(workspace::filterTileOverlap(two), 90);
    EXPECT_EQ(workspace::filterTileOverlap(chainOf("Motion Blur", {200, 0})),
              filterChainReach(chainOf("Motion Blur", {200, 0})));
    EXPECT_EQ(workspace::filterTileOverlap(chainOf("Vignette", {1, 1})), imaging::kReachWholeImage);
}

// The image filtered in one piece, as the tiles must reproduce it.
cv::Mat onePass(const cv::Mat& image, const FilterChain& chain) {
    cv::Mat context(image.size(), CV_8UC4, cv::Scalar::all(0));
    drawImageWithFiltersInContex(context, ViewRect{0, 0, double(image.cols), double(image.rows)},
                                 imaging::FilterImage(image),
                                 ViewRect{0, 0, double(image.cols), double(image.rows)}, chain);
    return context;
}

// The largest difference within 80 image pixels of any tile seam, on images drawn at `scale`.
double seamDifference(const cv::Mat& a, const cv::Mat& b, int scale) {
    double worst = 0;
    const int side = 2048 * scale, margin = 80 * scale;
    for (int x = side; x < a.cols; x += side) {
        const cv::Rect band(x - margin, 0, 2 * margin, a.rows);
        worst = std::max(worst, cv::norm(a(band), b(band), cv::NORM_INF));
    }
    for (int y = side; y < a.rows; y += side) {
        const cv::Rect band(0, a.rows - y - margin, a.cols, 2 * margin);
        worst = std::max(worst, cv::norm(a(band), b(band), cv::NORM_INF));
    }
    return worst;
}

TEST(FilterTiles, TiledEqualsOnePassAtEverySeam) {
    // Noise makes every misplaced or missing pixel of a crop show.
    const cv::Mat image = rgba_fixture::noise(4200, 2200);
    const struct {
        const char* name;
        std::vector<float> values;
        std::vector<int> scales;
    } chains[] = {
        {"Gaussian Blur", {3}, {1, 2}}, {"Gaussian Blur", {40}, {1}}, {"Motion Blur", {60, 0.7f}, {1}}};
    for (const auto& c : chains) {
        const FilterChain chain = chainOf(c.name, c.values);
        const cv::Mat filtered = onePass(image, chain);
        for (const int scale : c.scales) {
            SCOPED_TRACE(testing::Message() << c.name << " " << c.values[0] << " drawn at x" << scale);
            // Drawn one to one, straight into the context, or scaled up through a canvas of the image.
            const cv::Size size = image.size() * scale;
            const ViewRect all{0, 0, double(size.width), double(size.height)};
            cv::Mat expected(size, CV_8UC4, cv::Scalar::all(0));
            imaging::drawImage(expected, imaging::FilterImage(filtered), {0, 0, all.width, all.height},
                               {0, 0, double(image.cols), double(image.rows)});
            cv::Mat context(size, CV_8UC4, cv::Scalar::all(0));
            ASSERT_TRUE(
                drawImageWithFiltersInContex(context, all, imaging::FilterImage(image), chain, nullptr));
            // Large kernels may go through a transform whose rounding depends on the crop's size.
            EXPECT_LE(seamDifference(context, expected, scale), 1);
            EXPECT_LE(cv::norm(context, expected, cv::NORM_INF), 1);
        }
    }
}

// The in-place pass is the tiled drawing onto a transparent canvas of the image's size, byte for byte:
// every crop sees the original pixels of the tiles already filtered around it. With a blur of the
// smallest margin, one that reaches further, a chain of two and a single-tile image.
TEST(FilterTiles, InPlaceEqualsTheTiledDrawing) {
    const struct {
        cv::Size size;
        FilterChain chain;
    } cases[] = {
        {{4200, 4300}, chainOf("Disc Blur", {20})},
        {{4200, 2200}, chainOf("Gaussian Blur", {40})},
        {{2100, 4200},
         [] {
             FilterChain chain = chainOf("Disc Blur", {8});
             const FilterChain more = chainOf("Motion Blur", {30, 0.7f});
             chain.insert(chain.end(), more.begin(), more.end());
             return chain;
         }()},
        {{900, 600}, chainOf("Disc Blur", {8})},
        {{900, 600}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << ", " << c.chain.size() << " filters");
        const cv::Mat image = rgba_fixture::noise(c.size.width, c.size.height);
        cv::Mat expected(c.size, CV_8UC4, cv::Scalar::all(0));
        ASSERT_TRUE(drawImageWithFiltersInContex(expected,
                                                 ViewRect{0, 0, double(c.size.width), double(c.size.height)},
                                                 imaging::FilterImage(image.clone()), c.chain, nullptr));
        cv::Mat inPlace = image.clone();
        ASSERT_TRUE(filterImageInPlace(inPlace, c.chain, nullptr));
        EXPECT_EQ(rgba_fixture::maxDifference(inPlace, expected), 0);
    }
    std::atomic<bool> stop{true};
    cv::Mat stopped = rgba_fixture::noise(2100, 60);
    EXPECT_FALSE(filterImageInPlace(stopped, chainOf("Gaussian Blur", {2}), &stop));
}

TEST(FilterTiles, StopBeforeATileEndsThePass) {
    const cv::Mat image = rgba_fixture::noise(2100, 60);
    std::atomic<bool> stop{true};
    cv::Mat context(image.size(), CV_8UC4, cv::Scalar::all(0));
    EXPECT_FALSE(drawImageWithFiltersInContex(context, ViewRect{0, 0, 2100, 60}, imaging::FilterImage(image),
                                              chainOf("Gaussian Blur", {2}), &stop));
    EXPECT_EQ(cv::countNonZero(context.reshape(1)), 0);
    // A single tile is one pass, which runs to its end.
    const cv::Mat small = rgba_fixture::noise(300, 60);
    cv::Mat smallContext(small.size(), CV_8UC4, cv::Scalar::all(0));
    EXPECT_TRUE(drawImageWithFiltersInContex(smallContext, ViewRect{0, 0, 300, 60},
                                             imaging::FilterImage(small), chainOf("Gaussian Blur", {2}),
                                             &stop));
    EXPECT_EQ(rgba_fixture::maxDifference(smallContext, onePass(small, chainOf("Gaussian Blur", {2}))), 0);
}

} // namespace
