// Matte composition and the full-size pass of SharedMatting.
//
// The composed cut-out is premultiplied BGRA: transparent where the matte is near 0, the photo's own
// colours where it is near 1, the foreground estimate in between, everything scaled by the photo's own
// alpha so that transparent parts of a photo stay transparent. The full-size pass scales a working-size
// matte and background estimate up and recomputes the foreground from the full-size photo instead of
// matting at full size.
//
// Stop checks: before every row and every pixel but a row's first while composing or recomputing the
// foreground, and before the display callback. A stopped composition is never shown. The full-size pass
// recomputes the foreground as it composes (one poll per row and pixel, the composition's).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>

#include "SharedMatting.h"
#include "platform/imaging/large_image.h"

namespace {

constexpr int kTransparentMatte = 5; // at or below: fully transparent
constexpr int kOpaqueMatte = 250;    // at or above: the photo's own colour
constexpr int kLowestMixed = 6;      // the foreground is recomputed for mattes 6 to 249
constexpr int kHighestMixed = 249;
constexpr int kPreviewKernel = 3;
constexpr float kPixelsPerKernelStep = 76800.0f; // 320 x 240

// One channel of the foreground F that solves I = alpha F + (1 - alpha) B, clamped to 0..255.
int foregroundChannel(double photoValue, double backgroundValue, float alpha) {
    const float rest = 1.0f - alpha;
    const double f = (photoValue - backgroundValue * static_cast<double>(rest)) / static_cast<double>(alpha);
    if (f > 255.0) return 255;
    if (f <= 0.0) return 0;
    return static_cast<int>(f);
}

uchar scaledByte(int value, int scale) { return static_cast<uchar>(static_cast<int>(value * scale / 255.0)); }

} // namespace

int SharedMatting::smoothingKernelSize() const {
    if (!sourcePhoto.empty()) return kPreviewKernel;
    const float pixels = static_cast<float>(imageHeight * imageWidth);
    int k = static_cast<int>(std::ceil(2.0f * std::sqrt(pixels / kPixelsPerKernelStep)));
    if (k % 2 == 0) k -= 1;
    return k;
}

int SharedMatting::smoothAlpha() {
    const int k = smoothingKernelSize();
    if (k <= 1 || alphaImage.empty()) return 0;
    // Replicated borders: the matte at the photo's edge must not be pulled toward its inner neighbours.
    cv::GaussianBlur(alphaImage, alphaImage, cv::Size(k, k), 0, 0, cv::BORDER_REPLICATE);
    return 0;
}

void SharedMatting::setMatteImage() {
    if (photo.empty() || alphaImage.size() != photo.size() || foregroundImage.size() != photo.size()) return;

    const bool atSourceSize = !sourcePhoto.empty();
    const cv::Size size = atSourceSize ? sourcePhoto.size() : photo.size();
    // Composed aside and put in place only when complete: a stop keeps the last complete image.
    cv::Mat result = cv::Mat::zeros(size, CV_8UC4);
    cv::Mat matte = alphaImage;
    cv::Mat colour = photo;
    cv::Mat foreground = foregroundImage;
    if (atSourceSize) {
        cv::resize(alphaImage, matte, size, 0, 0, cv::INTER_LINEAR);
        cv::resize(foregroundImage, foreground, size, 0, 0, cv::INTER_LINEAR);
        colour = sourcePhoto;
    }
    const bool hasOwnAlpha = photoWithAlpha.type() == CV_8UC4 && photoWithAlpha.size() == size;

    for (int r = 0; r < size.height; ++r) {
        if (stopRequested(StopPlace::ComposeRow)) return;
        const uchar* a = matte.ptr<uchar>(r);
        const uchar* p = colour.ptr<uchar>(r);
        const uchar* f = foreground.ptr<uchar>(r);
        const uchar* own = hasOwnAlpha ? photoWithAlpha.ptr<uchar>(r) : nullptr;
        uchar* out = result.ptr<uchar>(r);
        for (int c = 0; c < size.width; ++c, p += 3, f += 3, out += 4) {
            if (c > 0 && stopRequested(StopPlace::ComposePixel)) return;
            if (a[c] <= kTransparentMatte) continue;
            const int s = own ? own[4 * c + 3] : 255;
            if (a[c] >= kOpaqueMatte) {
                for (int k = 0; k < 3; ++k) out[k] = scaledByte(p[k], s);
                out[3] = static_cast<uchar>(s);
            } else {
                const int mixed = std::min(static_cast<int>(s * a[c] / 255.0), 255);
                for (int k = 0; k < 3; ++k) out[k] = scaledByte(f[k], mixed);
                out[3] = static_cast<uchar>(mixed);
            }
        }
    }
    resultImage = result;
}

void SharedMatting::comForegroundImg() {
    if (imageHeight < 1 || photo.empty()) return;
    if (alphaImage.size() != photo.size() || backgroundImage.size() != photo.size() ||
        backgroundImage.type() != CV_8UC3) {
        return;
    }
    if (foregroundImage.size() != photo.size() || foregroundImage.type() != CV_8UC3) {
        foregroundImage = cv::Mat::zeros(photo.size(), CV_8UC3);
    }
    for (int r = 0; r < imageHeight; ++r) {
        if (stopRequested(StopPlace::ForegroundRow)) return;
        const uchar* a = alphaImage.ptr<uchar>(r);
        const uchar* i = photo.ptr<uchar>(r);
        const uchar* b = backgroundImage.ptr<uchar>(r);
        uchar* out = foregroundImage.ptr<uchar>(r);
        for (int c = 0; c < imageWidth; ++c, i += 3, b += 3, out += 3) {
            if (c > 0 && stopRequested(StopPlace::ForegroundPixel)) return;
            if (a[c] < kLowestMixed || a[c] > kHighestMixed) {
                std::copy(i, i + 3, out);
                continue;
            }
            const float alpha = a[c] / 255.0f;
            for (int k = 0; k < 3; ++k) out[k] = static_cast<uchar>(foregroundChannel(i[k], b[k], alpha));
        }
    }
}

cv::Scalar SharedMatting::comForeground(cv::Scalar colour, cv::Scalar background, float alpha) {
    // Without any coverage there is no foreground to recover; the photo's colour is the best guess.
    if (!(alpha > 0.0f)) return cv::Scalar(colour[0], colour[1], colour[2], 0.0);
    cv::Scalar result;
    for (int k = 0; k < 3; ++k) result[k] = foregroundChannel(colour[k], background[k], alpha);
    return result;
}

void SharedMatting::reportResult() {
    if (displayMattImageCallback == nullptr) return;
    if (IplImage* image = headerOf(resultImage, resultHeader)) displayMattImageCallback(image);
}

int SharedMatting::fullSizePass(IplImage* alpha, IplImage* colour, bool colourIsBackground) {
    if (alpha == nullptr || colour == nullptr || photo.empty()) return -1;
    const cv::Mat alphaIn = cv::cvarrToMat(alpha);
    const cv::Mat colourIn = cv::cvarrToMat(colour);
    if (alphaIn.empty() || alphaIn.type() != CV_8UC1 || colourIn.type() != CV_8UC3 ||
        alphaIn.size() != colourIn.size()) {
        return -1;
    }
    // Into fresh matrices: an input may be a view of this engine's own image.
    const cv::Size size(imageWidth, imageHeight);
    cv::Mat scaledAlpha;
    scaledAlpha.allocator = imaging::largeImageAllocator(); // a full-size image: fewer, larger pages
    cv::resize(alphaIn, scaledAlpha, size, 0, 0, cv::INTER_LINEAR);
    if (colourIsBackground) {
        // The matte lives only as long as the composition, and the background is scaled only where the
        // matte is mixed: a full-size photo's images are large, and the pass's result is all its caller
        // reads.
        foregroundImage.release();
        alphaImage.release();
        backgroundImage.release();
        const bool composed = composeWithBackground(scaledAlpha, colourIn.clone());
        scaledAlpha.release();
        if (composed && photoForOnePass) {
            // Loaded for this pass alone: the photo goes before the result is handed over.
            cv::Mat result = resultImage;
            releasePhoto();
            resultImage = result;
        }
        if (composed && !stopRequested(StopPlace::FullSizeBeforeShow)) reportResult();
        return 0;
    }
    cv::Mat scaledColour;
    cv::resize(colourIn, scaledColour, size, 0, 0, cv::INTER_LINEAR);
    alphaImage = scaledAlpha;
    foregroundImage = scaledColour;
    setMatteImage();
    if (!stopRequested(StopPlace::FullSizeBeforeShow)) reportResult();
    return 0;
}

namespace {

// Bilinear scaling of a small BGR image to `size`, one pixel at a time, with the taps, weights and fixed
// point of cv::resize (INTER_LINEAR, 8 bits): 11-bit weights, products summed in integers, rounded once.
// OpenCV's vectorised rows round the two rows' products apart, so a value may differ from cv::resize's by
// one.
class BilinearSampler {
public:
    BilinearSampler(const cv::Mat& source, cv::Size size) : m_source(source) {
        m_columns = taps(source.cols, size.width);
        m_rows = taps(source.rows, size.height);
    }
    // Channel k of pixel (r, c) of the scaled image.
    int at(int r, int c, int k) const {
        const Tap& y = m_rows[std::size_t(r)];
        const Tap& x = m_columns[std::size_t(c)];
        const uchar* row0 = m_source.ptr<uchar>(y.first);
        const uchar* row1 = m_source.ptr<uchar>(y.second);
        const int a = x.first * 3 + k, b = x.second * 3 + k;
        const int d0 = row0[a] * x.weight0 + row0[b] * x.weight1;
        const int d1 = row1[a] * x.weight0 + row1[b] * x.weight1;
        return std::clamp((d0 * y.weight0 + d1 * y.weight1 + (1 << 21)) >> 22, 0, 255);
    }

private:
    struct Tap {
        int first = 0, second = 0;
        int weight0 = 0, weight1 = 0;
    };
    static std::vector<Tap> taps(int sourceLength, int length) {
        const double scale = 1.0 / (double(length) / sourceLength);
        std::vector<Tap> result(static_cast<std::size_t>(length));
        for (int d = 0; d < length; ++d) {
            float f = static_cast<float>((d + 0.5) * scale - 0.5);
            int s = static_cast<int>(std::floor(f));
            f -= static_cast<float>(s);
            if (s < 0) f = 0, s = 0;
            if (s >= sourceLength - 1) f = 0, s = sourceLength - 1;
            Tap& t = result[std::size_t(d)];
            t.first = s;
            t.second = std::min(s + 1, sourceLength - 1);
            t.weight0 = cv::saturate_cast<short>((1.f - f) * 2048);
            t.weight1 = cv::saturate_cast<short>(f * 2048);
        }
        return result;
    }

    cv::Mat m_source;
    std::vector<Tap> m_columns, m_rows;
};

} // namespace

// setMatteImage with the foreground of comForegroundImg, computed for each mixed pixel as it is composed,
// the background scaled up there alone: the same values, without a foreground or a full-size background.
// A stop keeps the previous result; false then.
bool SharedMatting::composeWithBackground(const cv::Mat& matte, const cv::Mat& smallBackground) {
    const cv::Size size = photo.size();
    const BilinearSampler background(smallBackground, size);
    const bool hasOwnAlpha = photoWithAlpha.type() == CV_8UC4 && photoWithAlpha.size() == size;
    cv::Mat result = imaging::largeImage(size, CV_8UC4);
    std::atomic<bool> stopped{false};
    auto composeRows = [&](const cv::Range& rows) {
        for (int r = rows.start; r < rows.end; ++r) {
            if (stopped.load(std::memory_order_relaxed) || stopRequested(StopPlace::ComposeRow)) {
                stopped = true;
                return;
            }
            const uchar* a = matte.ptr<uchar>(r);
            const uchar* p = photo.ptr<uchar>(r);
            const uchar* own = hasOwnAlpha ? photoWithAlpha.ptr<uchar>(r) : nullptr;
            uchar* out = result.ptr<uchar>(r);
            for (int c = 0; c < size.width; ++c, p += 3, out += 4) {
                if (c > 0 && stopRequested(StopPlace::ComposePixel)) {
                    stopped = true;
                    return;
                }
                if (a[c] <= kTransparentMatte) {
                    out[0] = out[1] = out[2] = out[3] = 0;
                    continue;
                }
                const int s = own ? own[4 * c + 3] : 255;
                if (a[c] >= kOpaqueMatte) {
                    if (s == 255) {
                        std::copy(p, p + 3, out); // scaledByte(value, 255) is the value
                    } else {
                        for (int k = 0; k < 3; ++k) out[k] = scaledByte(p[k], s);
                    }
                    out[3] = static_cast<uchar>(s);
                    continue;
                }
                // kLowestMixed to kHighestMixed: the foreground solves I = a F + (1 - a) B.
                const float alpha = a[c] / 255.0f;
                const int mixed = std::min(static_cast<int>(s * a[c] / 255.0), 255);
                for (int k = 0; k < 3; ++k)
                    out[k] = scaledByte(foregroundChannel(p[k], background.at(r, c, k), alpha), mixed);
                out[3] = static_cast<uchar>(mixed);
            }
        }
    };
    // Row bands are independent; under a stop probe the rows go in order on this thread.
    if (runsSerially())
        composeRows(cv::Range(0, size.height));
    else
        cv::parallel_for_(cv::Range(0, size.height), composeRows);
    if (stopped) return false;
    resultImage = result;
    return true;
}

int SharedMatting::matteWithAlphaAndBackground(IplImage* alpha, IplImage* background) {
    return fullSizePass(alpha, background, true);
}

int SharedMatting::matteWithAlphaAndForeground(IplImage* alpha, IplImage* foreground) {
    return fullSizePass(alpha, foreground, false);
}
