// The full-size replay of a filter chain: an image up to 2048 pixels on each side is filtered in one
// pass; a larger one in tiles of 2048 x 2048 pixels, each filtered with a margin of its neighbours' pixels
// so that no filter ever works on more than a tile and its margins, and a stop flag ends the pass between
// tiles.
//
// The margin is the chain's reach and never less than 50 pixels: a tile filtered with that much of the
// image around it equals the whole image filtered, inside the tile, so blurs show no seams. Any thread.
#pragma once

#include "YUpFrame.h"
#include "result/FilterChain.h"

#include "platform/imaging/filter_image.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <functional>
#include <vector>

namespace workspace {

inline constexpr int kFilterTileSide = 2048;
inline constexpr int kMinFilterTileOverlap = 50;

// The number of tiles along a side of `pixels`: 1 up to 2048 pixels, else (pixels + 2047) / 2048.
int filterTileCount(int pixels);

struct FilterTile {
    int column = 0; // from the left
    int row = 0;    // from the bottom
    // The tile's pixels in the image, y up: (2048 column, 2048 row) and its size.
    cv::Rect target;
    // The part of the image filtered for it, rows top first (as a crop of the image's pixels): the tile
    // and up to `overlap` pixels on each side that has a neighbour.
    cv::Rect crop;
    // Where the tile lies in the filtered crop, y up from the crop's bottom-left corner.
    cv::Point source;
};

// The tiles of an image of `size`, row by row from the bottom, each row from the left; empty when the
// image is filtered in one pass (one tile each way). `overlap` is at least 50.
std::vector<FilterTile> filterTiles(cv::Size size, int overlap);

// The margin a tile of `chain` needs: max(50, the chain's reach); imaging::kReachWholeImage when a
// filter depends on the whole image, which no tiling reproduces.
int filterTileOverlap(const FilterChain& chain);

// A test seam: `hook` runs on the filtering thread before each tile of a tiled pass, before the pass looks
// at its stop flag; none by default. Nothing guards it against a pass that runs meanwhile: it is put in
// before a pass starts and taken away (an empty function) after the pass has ended.
void setBeforeTileHook(std::function<void()> hook);

} // namespace workspace

// Draws `image` (all of it) with `filtersInfo` replayed into `toRect` of `context` (CV_8UC4 premultiplied
// RGBA, y up, source over): in one pass when the chain is empty, the image needs a single tile or a filter
// of the chain depends on the whole image, else in tiles. A tiled pass checks `stop` (may be null) before
// each row and each tile; true when the layer was drawn, false when the stop ended the pass, in which case
// the context may hold part of the layer and is to be discarded.
bool drawImageWithFiltersInContex(cv::Mat& context, const workspace::ViewRect& toRect,
                                  const imaging::FilterImage& image, const FilterChain& filtersInfo,
                                  const std::atomic<bool>* stop);

// The same layer drawn one to one onto a transparent canvas of its own size, made in place: `image`
// (CV_8UC4 premultiplied RGBA) becomes itself with `filtersInfo` replayed, tiled as above. A tiled pass
// keeps only the originals of the margins that later tiles read, so it needs no second image. True when
// done; false when `stop` ended it, the image then partly filtered and to be discarded.
bool filterImageInPlace(cv::Mat& image, const FilterChain& filtersInfo, const std::atomic<bool>* stop);

// The tiled pass on its own; the image must need more than one tile.
bool drawImageWithFiltersInContexInSlice(cv::Mat& context, const workspace::ViewRect& toRect,
                                         const imaging::FilterImage& image, const FilterChain& filtersInfo,
                                         const std::atomic<bool>* stop);
