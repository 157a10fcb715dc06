// The replay goes through the catalogue's flat interface like the preview does, so a chain means the same
// filters, keys and units in both.
#include "result/FilterChain.h"

#include "result/CAImageFilterInfo.h"

#include "platform/base/fatal_assert.h"
#include "platform/imaging/image_filter.h"

namespace {

// Stops on an index outside the catalogue or on counts that disagree with the catalogue or with
// the values. The loops below therefore index filterParaValues and vectorParam unchecked.
void checkEntry(const FilterChainEntry& entry) {
    const int nParaCount = entry.filterParaCount;
    const int nFilterIndex = entry.filterIndex;
    FATAL_ASSERT_MSG(nFilterIndex >= 0 && nFilterIndex < GetFiltersCount(),
                     "nFilterIndex < GetFiltersCount()");
    FATAL_ASSERT(nParaCount == GetFilterParaCount(nFilterIndex));
    FATAL_ASSERT_MSG(std::size_t(nParaCount) == entry.filterParaValues.size(),
                     "nParaCount == filterParaValues.size()");
}

QRectF toQRectF(const workspace::ViewRect& r) { return {r.x, r.y, r.width, r.height}; }

} // namespace

imaging::FilterImage applyFilterChain(const imaging::FilterImage& image, const FilterChain& chain) {
    imaging::FilterImage current = image;
    for (const FilterChainEntry& entry : chain) {
        checkEntry(entry);
        // Each filter runs on the previous result. All recorded values are set before the one
        // GetOutImage, so the filter's own defaults never reach the output, and the handle is
        // freed at once so only the image carries over.
        void* handle = CreateFilterForImage(current, entry.filterIndex, 0);
        for (int d = 0; d < entry.filterParaCount; ++d)
            ModifyImageFilterParm(handle, d, entry.filterParaValues[std::size_t(d)]);
        current = GetOutImage(handle);
        DestroyImageFilter(handle);
    }
    return current;
}

void drawImageWithFiltersInContex(cv::Mat& context, const workspace::ViewRect& toRect,
                                  const imaging::FilterImage& image, const workspace::ViewRect& fromRect,
                                  const FilterChain& filtersInfo) {
    RenderCIImage(context, applyFilterChain(image, filtersInfo), toQRectF(toRect), toQRectF(fromRect));
}

int filterChainReach(const FilterChain& chain) {
    const auto& items = CAImageFilterInfo::GetImageFilterInfoInstance()->items();
    int reach = 0;
    for (const FilterChainEntry& entry : chain) {
        checkEntry(entry);
        const _AstructAlgorithmItem& item = items[std::size_t(entry.filterIndex)];
        // Bare filters are made only to ask their reach with the recorded values, and none is
        // given an image.
        const auto filter = imaging::ImageFilter::withName(item.filterName);
        if (!filter) continue; // a filter the imaging layer does not provide leaves the image as it is
        for (int d = 0; d < entry.filterParaCount; ++d)
            filter->setValue(item.vectorParam[std::size_t(d)].inputKey,
                             entry.filterParaValues[std::size_t(d)]);
        const int r = filter->reach();
        // One whole-image filter ends the sum at once. For example, reaches 8 and 20 give 28, but
        // a whole-image entry anywhere in the chain gives kReachWholeImage.
        if (r == imaging::kReachWholeImage) return imaging::kReachWholeImage;
        reach += r;
    }
    return reach;
}
