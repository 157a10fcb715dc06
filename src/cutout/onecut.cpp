// OneCut segmentation: colour bins, edge variance, the graph of contrast and bin edges, and the cut.
//
// Two neighbour walks exist and differ on purpose. The variance walks a half-window whose walk ends at
// the first row outside the image; the edge builder skips rows outside and keeps only offsets within
// the radius. With radius 1 the variance counts above, above right, right and below right, while the
// edges go to the pixel above and the pixel on the right.
//
// Capacities follow single-precision arithmetic truncated to int; the graph is sized exactly before it
// is filled (pixels first in row-major order, then the bins in label order).
#include "onecut.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

constexpr int kHardLink = INT_MAX;

int square(int v) { return v * v; }

// A capacity from a float: truncated toward zero; NaN and negatives give 0, values beyond int INT_MAX.
int toCapacity(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 2147483647.0f) return kHardLink;
    return static_cast<int>(value);
}

// Squared colour distance of two pixels, channel 1 first as the capacities were defined.
float colourDistance(const uchar* c, const uchar* d) {
    return static_cast<float>(square(c[1] - d[1]) + square(c[0] - d[0]) + square(c[2] - d[2]));
}

// Bad arguments are the caller's to handle: they raise, as checkMask does, and never stop the process.
[[noreturn]] void badArgument(const char* message, const char* function) {
    cv::error(cv::Error::StsBadArg, message, function, __FILE__, __LINE__);
}

// Pixels are read as three bytes each; anything else would read past the rows.
void requireThreeBytes(const cv::Mat& img, const char* function) {
    if (img.elemSize() != 3) badArgument("image must have CV_8UC3 type", function);
}

// The bin image must label every pixel of img with a bin node that exists: a label outside 0 to
// usedBins - 1 would name a node beyond the graph.
void checkBins(const cv::Mat& img, const cv::Mat& binImg, int usedBins, const char* function) {
    if (binImg.type() != CV_32FC1 || binImg.size() != img.size()) {
        badArgument("bins must have CV_32FC1 type and as many rows and cols as img", function);
    }
    if (usedBins < 1) badArgument("usedBins must be positive", function);
    for (int i = 0; i < binImg.rows; ++i) {
        const float* bins = binImg.ptr<float>(i);
        for (int j = 0; j < binImg.cols; ++j) {
            if (!(bins[j] >= 0.0f && bins[j] < static_cast<float>(usedBins))) {
                badArgument("bin labels must be from 0 to usedBins - 1", function);
            }
        }
    }
}

// A grey photo stored in colour may differ from grey by its codec's rounding.
constexpr int kGreyTolerance = 2;
constexpr int kTextureWindow = 5;
// Texture contrasts lie well below 64 grey levels; the gain spreads them over the bins.
constexpr double kContrastGain = 4.0;

bool isGrey(const cv::Mat& img) {
    for (int i = 0; i < img.rows; ++i) {
        const uchar* c = img.ptr<uchar>(i);
        for (int j = 0; j < img.cols; ++j, c += 3) {
            if (std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) > kGreyTolerance) return false;
        }
    }
    return true;
}

} // namespace

cv::Mat binSourceImage(const cv::Mat& img) {
    requireThreeBytes(img, "binSourceImage");
    if (img.empty() || !isGrey(img)) return img;
    const cv::Mat bytes(img.size(), CV_8UC3, img.data, img.step);
    cv::Mat grey;
    cv::cvtColor(bytes, grey, cv::COLOR_BGR2GRAY);
    cv::Mat level;
    grey.convertTo(level, CV_32F);
    const cv::Size window(kTextureWindow, kTextureWindow);
    cv::Mat mean;
    cv::Mat meanOfSquares;
    cv::blur(level, mean, window);
    cv::blur(level.mul(level), meanOfSquares, window);
    cv::Mat deviation;
    cv::sqrt(cv::max(meanOfSquares - mean.mul(mean), 0.0), deviation);
    cv::Mat channels[3];
    channels[0] = grey;
    mean.convertTo(channels[1], CV_8U);
    deviation.convertTo(channels[2], CV_8U, kContrastGain);
    cv::Mat source;
    cv::merge(channels, 3, source);
    return source;
}

void stopOneCut() { g_bStopOneCut.store(1, std::memory_order_relaxed); }

void getBinPerPixel(cv::Mat& binImg, const cv::Mat& img, int nbin, int& usedBins) {
    if (nbin < 1 || nbin > 256) badArgument("nbin must be from 1 to 256", "getBinPerPixel");
    requireThreeBytes(img, "getBinPerPixel");
    binImg.create(img.size(), CV_32FC1);
    usedBins = 0;
    if (img.empty()) return;

    const double b = nbin;
    std::vector<int> labelOfBin(static_cast<std::size_t>(std::pow(b, 3.0)), -1);
    int nextLabel = 0;
    for (int i = 0; i < img.rows; ++i) {
        const uchar* c = img.ptr<uchar>(i);
        float* out = binImg.ptr<float>(i);
        for (int j = 0; j < img.cols; ++j, c += 3) {
            const int index =
                static_cast<int>(std::floor(c[0] / 256.0 * b) + std::floor(c[1] / 256.0 * b) * b +
                                 std::floor(c[2] / 256.0 * b) * b * b);
            int& label = labelOfBin[static_cast<std::size_t>(index)];
            if (label == -1) label = nextLabel++;
            out[j] = static_cast<float>(label);
        }
    }
    double largest = 0.0;
    cv::minMaxLoc(binImg, nullptr, &largest);
    usedBins = static_cast<int>(largest) + 1;
}

void getEdgeVariance(const cv::Mat& img, int radius, float& variance) {
    requireThreeBytes(img, "getEdgeVariance");
    variance = 0.0f;
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < img.rows; ++i) {
        for (int j = 0; j < img.cols; ++j) {
            const uchar* c = img.ptr<uchar>(i) + 3 * j;
            for (int k = -radius; k <= radius; ++k) {
                if (i + k < 0 || i + k >= img.rows) break; // a row outside ends this pixel's walk
                for (int l = 0; l <= radius; ++l) {
                    if (j + l >= img.cols) break; // a column outside moves on to the next row offset
                    if (l == 0 && (k == 0 || k == 1 || k == radius)) continue;
                    sum += colourDistance(c, img.ptr<uchar>(i + k) + 3 * (j + l));
                    ++count;
                }
            }
        }
    }
    // Without a single pair (one row) the mean is undefined; 0 makes the cut fall back to the labels.
    if (count > 0) variance = sum / static_cast<float>(count);
}

int getl1penalty(const cv::Mat& binImg, const cv::Mat& mask, int usedBins) {
    if (mask.type() != CV_8UC1 || mask.size() != binImg.size()) {
        badArgument("mask must have CV_8UC1 type and as many rows and cols as bins", "getl1penalty");
    }
    checkBins(binImg, binImg, usedBins, "getl1penalty");
    std::vector<int> foreground(static_cast<std::size_t>(std::max(usedBins, 0)), 0);
    std::vector<int> background(foreground.size(), 0);
    for (int i = 0; i < binImg.rows; ++i) {
        const float* bins = binImg.ptr<float>(i);
        const uchar* labels = mask.ptr<uchar>(i);
        for (int j = 0; j < binImg.cols; ++j) {
            const int bin = static_cast<int>(bins[j]);
            ++((labels[j] & ~2) ? foreground : background)[static_cast<std::size_t>(bin)];
        }
    }
    int overlap = 0;
    for (std::size_t b = 0; b < foreground.size(); ++b) overlap += std::min(foreground[b], background[b]);
    return overlap;
}

int addSmoothnessAndL1SeparationTerm(OneCutGraph& graph, const cv::Mat& img, const cv::Mat& mask,
                                     const cv::Mat& binImg, cv::Rect rect, int usedBins, float variance,
                                     float smooth, float sep, int radius) {
    // A uniform image has variance 0 and a single row none at all: no contrast to weigh, so the cut
    // returns the labels as given.
    if (!(variance > 0.0f) || !std::isfinite(variance)) return -1;
    requireThreeBytes(img, "addSmoothnessAndL1SeparationTerm");
    checkBins(img, binImg, usedBins, "addSmoothnessAndL1SeparationTerm");
    if (static_cast<long long>(img.rows) * img.cols + usedBins > graph.get_node_num()) {
        badArgument("graph must have a node for every pixel and bin", "addSmoothnessAndL1SeparationTerm");
    }

    const int l1 = getl1penalty(binImg, mask, usedBins);
    const long long rectArea = static_cast<long long>(rect.width) * rect.height;
    const int separation =
        l1 > 0 ? toCapacity(static_cast<float>(rectArea) / static_cast<float>(l1) * sep) : 0;

    const int rows = img.rows;
    const int cols = img.cols;
    const int firstBinNode = rows * cols;
    for (int i = 0; i < rows; ++i) {
        const float* bins = binImg.ptr<float>(i);
        for (int j = 0; j < cols; ++j) {
            const int p = i * cols + j;
            const uchar* c = img.ptr<uchar>(i) + 3 * j;
            for (int k = -radius; k <= radius; ++k) {
                if (i + k < 0 || i + k >= rows) continue;
                for (int l = 0; l <= radius; ++l) {
                    if (j + l >= cols) continue;
                    if (k >= 0 && l == 0) continue; // each pair once, from its lower or left pixel
                    if (l * l + k * k > radius * radius) continue;
                    const float d = colourDistance(c, img.ptr<uchar>(i + k) + 3 * (j + l));
                    const float w = std::exp(-d / (2.0f * variance));
                    const int capacity =
                        toCapacity(w * smooth / std::sqrt(static_cast<float>(l * l + k * k)));
                    graph.add_edge(p, (i + k) * cols + j + l, capacity, capacity);
                }
            }
            graph.add_edge(p, firstBinNode + static_cast<int>(bins[j]), separation, separation);
        }
    }
    return 0;
}

int addWeights(OneCutGraph& graph, const cv::Mat& img, const cv::Mat& mask) {
    if (mask.type() != CV_8UC1 || mask.size() != img.size()) {
        badArgument("mask must have CV_8UC1 type and as many rows and cols as img", "addWeights");
    }
    if (static_cast<long long>(img.rows) * img.cols > graph.get_node_num()) {
        badArgument("graph must have a node for every pixel", "addWeights");
    }
    for (int i = 0; i < img.rows; ++i) {
        const uchar* labels = mask.ptr<uchar>(i);
        for (int j = 0; j < img.cols; ++j) {
            const int p = i * img.cols + j;
            switch (labels[j]) {
            case cv::GC_BGD:
                graph.add_tweights(p, 0, kHardLink);
                break;
            case cv::GC_FGD:
                graph.add_tweights(p, kHardLink, 0);
                break;
            // Probable background (2) gets the same small pull toward the foreground as probable
            // foreground: the cut-out never passes 2, and stored behaviour keeps it so.
            default:
                graph.add_tweights(p, 1, 0);
                break;
            }
        }
    }
    return 0;
}

void checkMask(const cv::Mat& img, const cv::Mat& mask) {
    if (!mask.data || mask.empty()) {
        cv::error(cv::Error::StsBadArg, "mask is empty", "checkMask", __FILE__, __LINE__);
    }
    if (mask.type() != CV_8UC1) {
        cv::error(cv::Error::StsBadArg, "mask must have CV_8UC1 type", "checkMask", __FILE__, __LINE__);
    }
    if (mask.cols != img.cols || mask.rows != img.rows) {
        cv::error(cv::Error::StsBadArg, "mask must have as many rows and cols as img", "checkMask", __FILE__,
                  __LINE__);
    }
    for (int i = 0; i < mask.rows; ++i) {
        const uchar* labels = mask.ptr<uchar>(i);
        for (int j = 0; j < mask.cols; ++j) {
            if (labels[j] > cv::GC_PR_FGD) {
                cv::error(cv::Error::StsBadArg,
                          "mask element value must be equelGC_BGD or GC_FGD or GC_PR_BGD or GC_PR_FGD",
                          "checkMask", __FILE__, __LINE__);
            }
        }
    }
}

void oneCut(cv::InputArray img, cv::InputOutputArray mask, cv::Mat bins, int usedBins, float variance,
            cv::Rect rect, float smooth, float sep, int radius) {
    g_bStopOneCut.store(0, std::memory_order_relaxed);
    const cv::Mat image = img.getMat();
    cv::Mat& labels = mask.getMatRef();
    if (!image.data || image.empty()) {
        cv::error(cv::Error::StsBadArg, "image is empty", "oneCut", __FILE__, __LINE__);
    }
    requireThreeBytes(image, "oneCut");
    checkMask(image, labels);
    checkBins(image, bins, usedBins, "oneCut");

    const long long pixels = static_cast<long long>(image.rows) * image.cols;
    if (pixels + usedBins > INT_MAX / 12) {
        cv::error(cv::Error::StsBadArg, "image is too large", "oneCut", __FILE__, __LINE__);
    }
    const int pixelCount = static_cast<int>(pixels);
    auto graph = std::make_unique<OneCutGraph>(usedBins + pixelCount, 12 * pixelCount);
    graph->add_node(usedBins + pixelCount);
    addSmoothnessAndL1SeparationTerm(*graph, image, labels, bins, rect, usedBins, variance, smooth, sep,
                                     radius);
    addWeights(*graph, image, labels);
    graph->maxflow(false, nullptr);

    for (int i = 0; i < image.rows; ++i) {
        uchar* out = labels.ptr<uchar>(i);
        for (int j = 0; j < image.cols; ++j) {
            out[j] =
                graph->what_segment(i * image.cols + j, OneCutGraph::SOURCE) == OneCutGraph::SINK ? 0 : 1;
        }
    }
}
