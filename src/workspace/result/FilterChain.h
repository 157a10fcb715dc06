// A side's filter chain: the filters applied so far to the background or the cut-out, in order, each with
// the values of its parameters on the full-size image. The preview records it as the user works; the
// full-size export replays it on the full-size image, on the cut-out worker.
//
// A chain is a plain value: copying it copies every entry, so a job that was given a copy never sees the
// main thread's later changes.
#pragma once

#include "workspace/YUpFrame.h"

#include "platform/imaging/filter_image.h"

#include <opencv2/core.hpp>

#include <vector>

struct FilterChainEntry {
    int filterIndex = 0;     // catalogue index
    int filterParaCount = 0; // the catalogue filter's parameter count
    std::vector<float>
        filterParaValues; // parameter d's value on the full-size image (filterParaCount of them)

    bool operator==(const FilterChainEntry&) const = default;
};

using FilterChain = std::vector<FilterChainEntry>;

// `image` with every filter of `chain` applied in order, each created for the result so far and given all
// of its recorded values (so the result does not depend on the filters' own defaults). An empty chain
// gives `image`. A recorded count that differs from the catalogue's is a programming error.
imaging::FilterImage applyFilterChain(const imaging::FilterImage& image, const FilterChain& chain);

// Replays `filtersInfo` on `image` and draws its part `fromRect` (the image's points, y up) into `toRect`
// of `context` (CV_8UC4 premultiplied RGBA, y up).
void drawImageWithFiltersInContex(cv::Mat& context, const workspace::ViewRect& toRect,
                                  const imaging::FilterImage& image, const workspace::ViewRect& fromRect,
                                  const FilterChain& filtersInfo);

// How far, in pixels along x or y, a pixel of the replayed chain's result depends on the input: the sum of
// the entries' reaches with their recorded values; imaging::kReachWholeImage when any entry depends on the
// whole image. A tile filtered with this much margin on each side matches the whole image inside the tile.
int filterChainReach(const FilterChain& chain);
