// Tiles are filtered from clipped crops of the source and drawn one to one; when the layer lands one to
// one on the context (the background of a full-size export) the tiles go straight into it, otherwise
// into a canvas of the image's size that is then scaled into place, so the scaling never sees a tile edge.
#include "result/FilterTiles.h"

#include "platform/base/fatal_assert.h"
#include "platform/imaging/image_filter.h"
#include "platform/imaging/large_image.h"

#include <algorithm>
#include <cmath>

namespace workspace {

int filterTileCount(int pixels) {
    return pixels < kFilterTileSide ? 1 : (pixels + kFilterTileSide - 1) / kFilterTileSide;
}

namespace {

// The span of tile `index` of `count` along a side of `length`, and its crop with `overlap`.
struct Span {
    int start, size, cropStart, cropSize;
};

Span tileSpan(int index, int count, int length, int overlap) {
    const int start = kFilterTileSide * index;
    const int size = count < 2 ? length : index == count - 1 ? length - start : kFilterTileSide;
    const int cropStart = index > 0 ? std::max(0, start - overlap) : 0;
    const int cropEnd = index < count - 1 ? std::min(length, start + size + overlap) : length;
    return {start, size, cropStart, cropEnd - cropStart};
}

} // namespace

std::vector<FilterTile> filterTiles(cv::Size size, int overlap) {
    FATAL_ASSERT(overlap >= kMinFilterTileOverlap);
    const int nX = filterTileCount(size.width), nY = filterTileCount(size.height);
    std::vector<FilterTile> tiles;
    if (nX + nY <= 2) return tiles;
    for (int i = 0; i < nY; ++i)
        for (int j = 0; j < nX; ++j) {
            const Span x = tileSpan(j, nX, size.width, overlap), y = tileSpan(i, nY, size.height, overlap);
            FilterTile tile;
            tile.column = j;
            tile.row = i;
            tile.target = cv::Rect(x.start, y.start, x.size, y.size);
            // y.cropStart is measured from the bottom; the crop's rows are counted from the top.
            tile.crop = cv::Rect(x.cropStart, size.height - y.cropStart - y.cropSize, x.cropSize, y.cropSize);
            tile.source = cv::Point(x.start - x.cropStart, y.start - y.cropStart);
            tiles.push_back(tile);
        }
    return tiles;
}

namespace {

std::function<void()>& beforeTileHook() {
    static std::function<void()> hook;
    return hook;
}

} // namespace

void setBeforeTileHook(std::function<void()> hook) { beforeTileHook() = std::move(hook); }

int filterTileOverlap(const FilterChain& chain) {
    const int reach = filterChainReach(chain);
    if (reach == imaging::kReachWholeImage) return imaging::kReachWholeImage;
    return std::max(kMinFilterTileOverlap, reach);
}

} // namespace workspace

namespace {

using workspace::ViewRect;

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// Where a tiled pass may end: before each tile.
bool stoppedBeforeTile(const std::atomic<bool>* stop) {
    if (const auto& hook = workspace::beforeTileHook()) hook();
    return stopped(stop);
}

// True when `rect` covers `context` exactly, pixel for pixel, for an image of `size`.
bool drawsOneToOne(const cv::Mat& context, const ViewRect& rect, cv::Size size) {
    return rect.x == 0 && rect.y == 0 && rect.width == size.width && rect.height == size.height &&
           context.cols == size.width && context.rows == size.height;
}

} // namespace

bool drawImageWithFiltersInContex(cv::Mat& context, const ViewRect& toRect, const imaging::FilterImage& image,
                                  const FilterChain& filtersInfo, const std::atomic<bool>* stop) {
    if (image.isNull()) return true;
    const int nX = workspace::filterTileCount(image.width()), nY = workspace::filterTileCount(image.height());
    // Without filters the layer is drawn as it is, at any size.
    if (filtersInfo.empty() || nX + nY == 2 ||
        workspace::filterTileOverlap(filtersInfo) == imaging::kReachWholeImage) {
        drawImageWithFiltersInContex(context, toRect, image,
                                     ViewRect{0, 0, double(image.width()), double(image.height())},
                                     filtersInfo);
        return true;
    }
    return drawImageWithFiltersInContexInSlice(context, toRect, image, filtersInfo, stop);
}

namespace {

// Pixels of the image kept as they were before their tile was filtered, for the crops that reach them.
struct KeptPixels {
    cv::Rect rect; // in the image, rows top first
    cv::Mat pixels;
};

KeptPixels keep(const cv::Mat& image, const cv::Rect& rect) {
    const cv::Rect inside = rect & cv::Rect(0, 0, image.cols, image.rows);
    return {inside, inside.empty() ? cv::Mat() : image(inside).clone()};
}

// Puts the kept originals into `crop`, the image's pixels of `cropRect`.
void restore(cv::Mat& crop, const cv::Rect& cropRect, const KeptPixels& kept) {
    const cv::Rect common = kept.rect & cropRect;
    if (common.empty()) return;
    kept.pixels(common - kept.rect.tl()).copyTo(crop(common - cropRect.tl()));
}

} // namespace

bool filterImageInPlace(cv::Mat& image, const FilterChain& filtersInfo, const std::atomic<bool>* stop) {
    if (filtersInfo.empty() || image.empty()) return true;
    const int overlap = workspace::filterTileOverlap(filtersInfo);
    const int nX = workspace::filterTileCount(image.cols), nY = workspace::filterTileCount(image.rows);
    if (nX + nY == 2 || overlap == imaging::kReachWholeImage || overlap > workspace::kFilterTileSide) {
        // One pass: the filtered image is computed whole before it replaces the original.
        const imaging::FilterImage filtered = applyFilterChain(imaging::FilterImage(image), filtersInfo);
        const cv::Mat& pixels = filtered.pixels();
        if (pixels.data != image.data) pixels.copyTo(image);
        return true;
    }
    // Tiles go row by row from the bottom, each row from the left. A tile's crop reaches into the tile to
    // its left and the row below, which are filtered by then: the top rows of each row and the right
    // columns of each tile are kept as they were before they are overwritten.
    KeptPixels below, rowTop, left;
    int row = -1;
    for (const workspace::FilterTile& tile : workspace::filterTiles(image.size(), overlap)) {
        if (stoppedBeforeTile(stop)) return false;
        const cv::Rect region(tile.target.x, image.rows - tile.target.y - tile.target.height,
                              tile.target.width, tile.target.height);
        if (tile.row != row) {
            below = std::move(rowTop); // the top rows of the row below, as they were
            rowTop = keep(image, cv::Rect(0, region.y, image.cols, std::min(overlap, region.height)));
            left = KeptPixels();
            row = tile.row;
        }
        cv::Mat cropped = imaging::largeImage(tile.crop.size(), CV_8UC4);
        image(tile.crop).copyTo(cropped);
        restore(cropped, tile.crop, below);
        restore(cropped, tile.crop, left);
        const imaging::FilterImage filtered = applyFilterChain(imaging::FilterImage(cropped), filtersInfo);
        const cv::Rect source(tile.source.x, tile.crop.height - tile.source.y - region.height, region.width,
                              region.height);
        const cv::Mat& pixels = filtered.pixels();
        left = keep(image, cv::Rect(region.x + region.width - overlap, region.y, overlap, region.height));
        pixels(source).copyTo(image(region));
    }
    return !stopped(stop);
}

bool drawImageWithFiltersInContexInSlice(cv::Mat& context, const ViewRect& toRect,
                                         const imaging::FilterImage& image, const FilterChain& filtersInfo,
                                         const std::atomic<bool>* stop) {
    const int nBlockX = workspace::filterTileCount(image.width());
    const int nBlockY = workspace::filterTileCount(image.height());
    FATAL_ASSERT_MSG((nBlockX + nBlockY) > 2, "(nBlockX + nBlockY) > 2");
    const int overlap = workspace::filterTileOverlap(filtersInfo);
    FATAL_ASSERT_MSG(overlap != imaging::kReachWholeImage, "a tiled chain reaches only so far");

    const bool direct = drawsOneToOne(context, toRect, image.size());
    cv::Mat canvas = context;
    if (!direct) {
        canvas = imaging::largeZeroImage(image.size(), CV_8UC4);
    }
    const cv::Mat& pixels = image.pixels();
    // Checked before every tile, which is also before every row.
    for (const workspace::FilterTile& tile : workspace::filterTiles(image.size(), overlap)) {
        if (stoppedBeforeTile(stop)) return false;
        // The crop is copied so the filters work on a plain image of its own, freed with the tile.
        cv::Mat cropped = imaging::largeImage(tile.crop.size(), CV_8UC4);
        pixels(tile.crop).copyTo(cropped);
        const imaging::FilterImage crop(cropped);
        drawImageWithFiltersInContex(canvas,
                                     ViewRect{double(tile.target.x), double(tile.target.y),
                                              double(tile.target.width), double(tile.target.height)},
                                     crop,
                                     ViewRect{double(tile.source.x), double(tile.source.y),
                                              double(tile.target.width), double(tile.target.height)},
                                     filtersInfo);
    }
    if (stopped(stop)) return false;
    if (!direct)
        drawImageWithFiltersInContex(context, toRect, imaging::FilterImage(canvas),
                                     ViewRect{0, 0, double(image.width()), double(image.height())}, {});
    return true;
}
