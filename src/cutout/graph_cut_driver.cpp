// The graph-cut driver of the preview engine: the user's rectangle and scribbles (in working-size
// pixels) become a label mask at preview size, OneCut or GrabCut segments the preview photo, the
// segmentation becomes a binary trimap whose blurred edge is the unknown band, the preview photo is
// matted with it and the trimap goes back to the workspace at working size.
//
// Scribble labels are reduced to the preview size by coverage, never interpolated: interpolating label
// codes would invent a "keep" label along the edge of every "remove" stroke. A preview pixel is removed
// when any label pixel it covers is, else kept when any is kept, so thin strokes survive the reduction.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

#include <opencv2/imgproc.hpp>

#include "SharedMatting.h"
#include "onecut.h"
#include "platform/base/fatal_assert.h"

namespace {

constexpr uchar kRemoveLabel = 0;
constexpr uchar kKeepLabel = 1;
constexpr uchar kProbableForeground = cv::GC_PR_FGD;
constexpr float kSmoothWeight = 20.0f;
constexpr float kSeparationWeight = 1.0f;
constexpr int kNeighbourRadius = 1;
constexpr int kGrabCutIterations = 3;
constexpr uchar kCoversRemove = 1;
constexpr uchar kCoversKeep = 2;

// The first of `count` source cells that destination cell `i` of `size` covers, and one past its last.
std::pair<int, int> coveredSpan(int i, int size, int count) {
    const long long first = static_cast<long long>(i) * count / size;
    const long long last = (static_cast<long long>(i + 1) * count + size - 1) / size;
    return {static_cast<int>(first), static_cast<int>(std::max(last, first + 1))};
}

// One rectangle component divided by the scale and truncated, in single precision.
int scaledDown(int value, float scale) { return static_cast<int>(static_cast<float>(value) / scale); }

} // namespace

INT_RECT SharedMatting::setRectInMask(cv::Mat& mask, INT_RECT rect) {
    FATAL_ASSERT_MSG(!mask.empty(), "mask is not empty");
    mask.setTo(cv::Scalar::all(cv::GC_BGD));
    // The exclusive ends stop short of the last column and row, so GrabCut always keeps background there.
    const long long x1 = std::max(rect.x, 0);
    const long long y1 = std::max(rect.y, 0);
    const long long x2 =
        std::min(static_cast<long long>(rect.x) + rect.width, static_cast<long long>(mask.cols - 1));
    const long long y2 =
        std::min(static_cast<long long>(rect.y) + rect.height, static_cast<long long>(mask.rows - 1));
    INT_RECT r;
    if (x2 - x1 > 0 && y2 - y1 > 0) {
        r = {static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 - x1),
             static_cast<int>(y2 - y1)};
        mask(cv::Rect(r.x, r.y, r.width, r.height)).setTo(cv::Scalar::all(kProbableForeground));
    }
    return r;
}

int SharedMatting::changeCutInputMask(cv::Mat& mask, const unsigned char* labels, int width, int height) {
    if (labels == nullptr || width <= 0 || height <= 0 || mask.empty()) return 0;
    // Which label kinds each mask column covers, per label row, then gathered over the covered rows.
    std::vector<uchar> coverage(static_cast<std::size_t>(mask.cols));
    std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(mask.cols));
    for (int c = 0; c < mask.cols; ++c)
        columns[static_cast<std::size_t>(c)] = coveredSpan(c, mask.cols, width);
    for (int r = 0; r < mask.rows; ++r) {
        if (stopRequested(StopPlace::CutLabelRow)) return 0;
        const auto [firstRow, endRow] = coveredSpan(r, mask.rows, height);
        std::fill(coverage.begin(), coverage.end(), uchar{0});
        for (int lr = firstRow; lr < endRow; ++lr) {
            const unsigned char* row = labels + static_cast<std::size_t>(lr) * width;
            for (int c = 0; c < mask.cols; ++c) {
                const auto [firstColumn, endColumn] = columns[static_cast<std::size_t>(c)];
                uchar& kinds = coverage[static_cast<std::size_t>(c)];
                for (int lc = firstColumn; lc < endColumn; ++lc) {
                    if (row[lc] == kRemoveLabel) kinds |= kCoversRemove;
                    if (row[lc] == kKeepLabel) kinds |= kCoversKeep;
                }
            }
        }
        uchar* out = mask.ptr<uchar>(r);
        for (int c = 0; c < mask.cols; ++c) {
            const uchar kinds = coverage[static_cast<std::size_t>(c)];
            if (kinds & kCoversRemove) {
                out[c] = cv::GC_BGD;
            } else if (kinds & kCoversKeep) {
                out[c] = cv::GC_FGD;
            }
        }
    }
    return 0;
}

int SharedMatting::mapMaskTo255(const cv::Mat& mask, cv::Mat& trimap) {
    // Not stopped part-way: a stopped cut still hands over the whole rectangle and scribble mask.
    for (int r = 0; r < mask.rows && r < trimap.rows; ++r) {
        const uchar* in = mask.ptr<uchar>(r);
        uchar* out = trimap.ptr<uchar>(r);
        for (int c = 0; c < mask.cols && c < trimap.cols; ++c)
            out[c] = (in[c] == cv::GC_BGD || in[c] == cv::GC_PR_BGD) ? 0 : 255;
    }
    return 0;
}

int SharedMatting::callbackTrimapMask(const cv::Mat& trimap) {
    if (trimapMaskCallback == nullptr || sourcePhoto.empty() || trimap.empty()) return -1;
    cv::Mat scaled;
    cv::resize(trimap, scaled, sourcePhoto.size(), 0, 0, cv::INTER_LINEAR);
    const std::size_t rowBytes = static_cast<std::size_t>(scaled.cols);
    auto* data = static_cast<char*>(std::malloc(rowBytes * scaled.rows));
    if (data == nullptr) return -1;
    for (int r = 0; r < scaled.rows; ++r) std::memcpy(data + rowBytes * r, scaled.ptr<uchar>(r), rowBytes);
    trimapMaskCallback(data, scaled.cols, scaled.rows);
    return 0;
}

int SharedMatting::CutWithScibbleInRect(int x, int y, int width, int height, const unsigned char* labels,
                                        int labelWidth, int labelHeight, int algorithm) {
    if (photo.empty() || labels == nullptr || labelWidth <= 0 || labelHeight <= 0) return -1;
    cv::Mat mask = cv::Mat::zeros(imageHeight, imageWidth, CV_8UC1);
    // Only the height ratio scales the rectangle; both ratios are nearly equal.
    const float scale = sourcePhoto.empty() ? 1.0f : static_cast<float>(sourcePhoto.rows) / imageHeight;
    const INT_RECT r = setRectInMask(mask, {scaledDown(x, scale), scaledDown(y, scale),
                                            scaledDown(width, scale), scaledDown(height, scale)});
    changeCutInputMask(mask, labels, labelWidth, labelHeight);

    try {
        if (!stopRequested(StopPlace::CutSegment) && r.width > 0 && r.height > 0) {
            const cv::Rect rect(r.x, r.y, r.width, r.height);
            if (algorithm == kCutOneCut) {
                oneCut(photo, mask, colourBins, usedBinCount, edgeVariance, rect, kSmoothWeight,
                       kSeparationWeight, kNeighbourRadius);
            } else if (algorithm == kCutGrabCut) {
                cv::Mat backgroundModel;
                cv::Mat foregroundModel;
                cv::grabCut(photo, mask, rect, backgroundModel, foregroundModel, kGrabCutIterations,
                            cv::GC_EVAL);
            }
        }
    } catch (const std::exception&) {
        std::cout << "grabCut error" << std::endl;
        return -1;
    }

    cv::Mat trimap = cv::Mat::zeros(imageHeight, imageWidth, CV_8UC1);
    mapMaskTo255(mask, trimap);
    // A 3 x 3 blur makes every pixel next to the object's edge unknown: a band one pixel wide each side.
    if (!stopRequested(StopPlace::CutBlur)) cv::GaussianBlur(trimap, trimap, cv::Size(3, 3), 0, 0);
    loadTrimapWithLowResolution(trimap.data, imageWidth, imageHeight, 1);
    solveAlpha();
    callbackTrimapMask(trimap);
    return 0;
}

int SharedMatting::cutoutWithGrabcutRect(INT_RECT rect) {
    if (photo.empty()) return 0;
    cv::Mat mask = cv::Mat::zeros(imageHeight, imageWidth, CV_8UC1);
    const INT_RECT r = setRectInMask(mask, rect);
    if (!stopRequested(StopPlace::CutSegment) && r.width > 0 && r.height > 0) {
        cv::Mat backgroundModel;
        cv::Mat foregroundModel;
        cv::grabCut(photo, mask, cv::Rect(r.x, r.y, r.width, r.height), backgroundModel, foregroundModel,
                    kGrabCutIterations, cv::GC_INIT_WITH_RECT);
    }
    cv::Mat trimap = cv::Mat::zeros(imageHeight, imageWidth, CV_8UC1);
    mapMaskTo255(mask, trimap);
    if (stopRequested(StopPlace::CutBlur)) return 0;
    cv::GaussianBlur(trimap, trimap, cv::Size(3, 3), 0, 0);
    if (stopRequested(StopPlace::CutBlur)) return 0;
    callbackTrimapMask(trimap);
    loadTrimapWithLowResolution(trimap.data, imageWidth, imageHeight, 1);
    solveAlpha();
    return 0;
}

void SharedMatting::grabCutInRect(int x, int y, int width, int height) {
    if (photo.empty()) return;
    const float scale = sourcePhoto.empty() ? 1.0f : static_cast<float>(sourcePhoto.rows) / imageHeight;
    const INT_RECT rect{scaledDown(x, scale), scaledDown(y, scale), scaledDown(width, scale),
                        scaledDown(height, scale)};
    if (!stopFlag.load(std::memory_order_relaxed)) cutoutWithGrabcutRect(rect);
}

int SharedMatting::resizeMask(const unsigned char* labels, int width, int height, cv::Mat& mask) {
    if (labels == nullptr || width <= 0 || height <= 0 || mask.empty()) return 0;
    const float rowRatio = static_cast<float>(height) / static_cast<float>(mask.rows);
    const float columnRatio = static_cast<float>(width) / static_cast<float>(mask.cols);
    for (int j = 0; j < mask.rows; ++j) {
        const int row = std::min(static_cast<int>(rowRatio * static_cast<float>(j)), height - 1);
        uchar* out = mask.ptr<uchar>(j);
        for (int i = 0; i < mask.cols; ++i) {
            const int column = std::min(static_cast<int>(columnRatio * static_cast<float>(i)), width - 1);
            out[i] = labels[static_cast<std::size_t>(row) * width + column];
        }
    }
    return 0;
}
