// Shared-sampling matting, stages 3 and 4 and the run: refinement of every unknown pixel from the best
// pairs around it, local smoothing, the matte and the colour estimates, and solveAlpha itself.
//
// Invariants of a run:
//  1. Once the stop flag is set it stays set for the rest of the run; every stage returns at its next
//     poll, so a stage never reads a Tuple or an unknownIndex entry that a stopped stage did not write.
//  2. A stopped run leaves the matte (alphaImage) and the composed image as the last complete run left
//     them: the matte is extracted, smoothed and composed only when no stop came.
//  3. matteComplete is true only between the end of an unstopped run and the next trimap or photo load
//     or run start.
// Refinement gives the same result in any pixel order (it reads Tuples, writes each pixel's own Ftuple)
// and runs in stripes; local smoothing writes its colours back in place, so it runs in list order.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "SharedMatting.h"
#include "matting_support.h"

using matting::colourOf;

namespace {

constexpr int kWindowRadius = 5;
constexpr float kBestResidualStart = 1e10f;
constexpr float kNoConfidence = 1e-8f;
constexpr float kDiscRadius = 5.641896f;    // three times the square root of 100 / (9 pi)
constexpr float kSpatialScale = 3.5367765f; // 100 / (9 pi)
constexpr double kTinyWeight = 1e-200;      // double: as a float it would be 0 and give 0 / 0
constexpr double kClockScale = 2500000.0;

bool isKnown(int value) { return value == 0 || value == 255; }

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// A matte value from 0 to 1 as a byte; anything that is not a number gives 0.
int alphaByte(float alpha) {
    const float scaled = alpha * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<int>(scaled);
}

// The confidence of explaining C by a mix of fc and bc.
float mixConfidence(const cv::Scalar& C, const cv::Scalar& fc, const cv::Scalar& bc) {
    const float alpha = static_cast<float>(matting::projection(C, fc, bc) / matting::distance2(fc, bc));
    const float residual = static_cast<float>(matting::mixResidual(C, fc, bc, alpha));
    return std::exp(-10.0f * residual / 255.0f);
}

} // namespace

void SharedMatting::refinePixel(const cv::Point& p) {
    const cv::Scalar C = colourOf(pixelAt(p.x, p.y));
    const int top = std::max(p.x - kWindowRadius, 0);
    const int bottom = std::min(p.x + kWindowRadius, imageHeight - 1);
    const int left = std::max(p.y - kWindowRadius, 0);
    const int right = std::min(p.y + kWindowRadius, imageWidth - 1);

    // The three best Tuples of the window in fixed slots, best first; an equal residual does not
    // displace an earlier one and a NaN never enters.
    float residual[3] = {kBestResidualStart, kBestResidualStart, kBestResidualStart};
    const Tuple* slot[3] = {nullptr, nullptr, nullptr};
    int count = 0;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            if (isKnown(trimapValues[r][c])) continue;
            // A pixel that was known when the pairs were gathered has no pair of this list.
            const auto index = static_cast<std::size_t>(unknownIndex[r][c]);
            if (index >= tuples.size()) continue;
            const Tuple& q = tuples[index];
            if (q.valid == -1) continue;
            const float alpha = static_cast<float>(matting::projection(C, q.fgColour, q.bgColour) /
                                                   matting::distance2(q.fgColour, q.bgColour));
            const float d =
                static_cast<float>(matting::mixResidual(C, q.fgColour, q.bgColour, alpha)) / 255.0f;
            if (d < residual[0]) {
                residual[2] = residual[1];
                slot[2] = slot[1];
                residual[1] = residual[0];
                slot[1] = slot[0];
                residual[0] = d;
                slot[0] = &q;
                ++count;
            } else if (d < residual[1]) {
                residual[2] = residual[1];
                slot[2] = slot[1];
                residual[1] = d;
                slot[1] = &q;
                ++count;
            } else if (d < residual[2]) {
                residual[2] = d;
                slot[2] = &q;
                ++count;
            }
        }
    }

    const int n = std::min(count, 3);
    float fSum[3] = {0.0f, 0.0f, 0.0f};
    float bSum[3] = {0.0f, 0.0f, 0.0f};
    float fSpread = 0.0f;
    float bSpread = 0.0f;
    for (int k = 0; k < n; ++k) {
        for (int ch = 0; ch < 3; ++ch) {
            fSum[ch] += static_cast<float>(slot[k]->fgColour[ch]);
            bSum[ch] += static_cast<float>(slot[k]->bgColour[ch]);
        }
        fSpread += slot[k]->fgSpread;
        bSpread += slot[k]->bgSpread;
    }
    const float scale = static_cast<float>(1.0 / (n + 1e-10));
    cv::Scalar fMean;
    cv::Scalar bMean;
    for (int ch = 0; ch < 3; ++ch) {
        fMean[ch] = fSum[ch] * scale;
        bMean[ch] = bSum[ch] * scale;
    }
    const float sigmaF = fSpread * scale;
    const float sigmaB = bSpread * scale;

    // A pixel close to the mean sample colour is taken as a sample of its own.
    const cv::Scalar fc = static_cast<float>(matting::distance2(C, fMean)) < sigmaF ? C : fMean;
    const cv::Scalar bc = static_cast<float>(matting::distance2(C, bMean)) < sigmaB ? C : bMean;
    const bool same = fc[0] == bc[0] && fc[1] == bc[1] && fc[2] == bc[2];
    const float confidence = (n == 0 || same) ? kNoConfidence : mixConfidence(C, fc, bc);
    const float estimate =
        static_cast<float>(matting::projection(C, fc, bc) / (matting::distance2(fc, bc) + 1e-7));

    Ftuple& out = ftuples[static_cast<std::size_t>(p.x) * imageWidth + p.y];
    out.fgColour = cv::Scalar(fc[0], fc[1], fc[2], 0.0);
    out.bgColour = cv::Scalar(bc[0], bc[1], bc[2], 0.0);
    out.alphaEstimate = clamp01(estimate);
    out.confidence = confidence;
}

void SharedMatting::refineSample() {
    if (tuples.size() != unknownPixels.size()) {
        cv::error(cv::Error::StsBadArg, "gathering must run on the listed unknown pixels before refineSample",
                  "refineSample", __FILE__, __LINE__);
    }
    ftuples.resize(static_cast<std::size_t>(imageWidth) * imageHeight + 1);

    matting::forRange(imageHeight, runsSerially(), [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            if (stopRequested(StopPlace::RefineKnownRow)) return;
            for (int c = 0; c < imageWidth; ++c) {
                if (c > 0 && stopRequested(StopPlace::RefineKnownPixel)) return;
                const int v = trimapValues[r][c];
                if (!isKnown(v)) continue;
                const cv::Scalar C = colourOf(pixelAt(r, c));
                const float alpha = v == 255 ? 1.0f : 0.0f;
                ftuples[static_cast<std::size_t>(r) * imageWidth + c] = Ftuple{C, C, alpha, 1.0f};
                alphaValues[r][c] = v;
            }
        }
    });

    matting::forRange(static_cast<int>(unknownPixels.size()), runsSerially(), [&](int begin, int end) {
        for (int t = begin; t < end; ++t) {
            if (stopRequested(StopPlace::RefineUnknown)) return;
            refinePixel(unknownPixels[static_cast<std::size_t>(t)]);
        }
    });

    tuples = std::vector<Tuple>();
}

void SharedMatting::localSmooth() {
    if (!unknownPixels.empty() && ftuples.size() < static_cast<std::size_t>(imageWidth) * imageHeight) {
        cv::error(cv::Error::StsBadArg, "refineSample must run before localSmooth", "localSmooth", __FILE__,
                  __LINE__);
    }
    for (const cv::Point& p : unknownPixels) {
        if (stopRequested(StopPlace::SmoothPixel)) break;
        const cv::Scalar C = colourOf(pixelAt(p.x, p.y));
        const std::size_t index = static_cast<std::size_t>(p.x) * imageWidth + p.y;
        const float alphaP = ftuples[index].alphaEstimate;

        const int top = std::max(static_cast<int>(static_cast<float>(p.x) - kDiscRadius), 0);
        const int bottom = std::min(static_cast<int>(static_cast<float>(p.x) + kDiscRadius), imageHeight - 1);
        const int left = std::max(static_cast<int>(static_cast<float>(p.y) - kDiscRadius), 0);
        const int right = std::min(static_cast<int>(static_cast<float>(p.y) + kDiscRadius), imageWidth - 1);

        double SF[3] = {0.0, 0.0, 0.0};
        double SB[3] = {0.0, 0.0, 0.0};
        float WF = 0.0f, WB = 0.0f, SW = 0.0f, SA = 0.0f, DFB = 0.0f, WFB = 0.0f;
        for (int r = top; r <= bottom; ++r) {
            for (int c = left; c <= right; ++c) {
                const int dr = r - p.x;
                const int dc = c - p.y;
                const float d2 = static_cast<float>(dr * dr + dc * dc);
                const float d = std::sqrt(d2);
                if (d > kDiscRadius) continue;
                const Ftuple& q = ftuples[static_cast<std::size_t>(r) * imageWidth + c];
                const float aq = q.alphaEstimate;
                const float wc = std::exp(d * d / -kSpatialScale) * q.confidence;
                const float wa = (dr == 0 && dc == 0) ? wc : std::fabs(aq - alphaP) * wc;
                const float wfA = wa * aq;
                const float wbA = wa * (1.0f - aq);
                WF += wfA;
                WB += wbA;
                for (int ch = 0; ch < 3; ++ch) {
                    SF[ch] += static_cast<double>(wfA) * q.fgColour[ch];
                    SB[ch] += static_cast<double>(wbA) * q.bgColour[ch];
                }
                const float wfb = q.confidence * aq * (1.0f - aq);
                WFB += wfb;
                DFB += std::sqrt(static_cast<float>(matting::distance2(q.fgColour, q.bgColour))) * wfb;
                const float delta = isKnown(trimapValues[r][c]) ? 1.0f : 0.0f;
                SW += wc + delta;
                SA += aq * (wc + delta);
            }
        }

        cv::Scalar F;
        cv::Scalar B;
        for (int ch = 0; ch < 3; ++ch) {
            F[ch] = std::clamp(SF[ch] / (WF + kTinyWeight), 0.0, 255.0);
            B[ch] = std::clamp(SB[ch] / (WB + kTinyWeight), 0.0, 255.0);
        }
        const float dfb = static_cast<float>(DFB / (WFB + kTinyWeight));
        // Later pixels of the list read these smoothed colours.
        ftuples[index].fgColour = F;
        ftuples[index].bgColour = B;

        const float separation = std::sqrt(static_cast<float>(matting::distance2(F, B)));
        const float conf1 = std::min(1.0f, separation / dfb);
        const float conf2 = mixConfidence(C, F, B);
        const float alphaL = clamp01(static_cast<float>(SA / (SW + kTinyWeight)));
        const float both = conf1 * conf2;
        const float projected =
            static_cast<float>(matting::projection(C, F, B) / (matting::distance2(F, B) + 1e-7));
        const float alpha = (1.0f - both) * alphaL + both * projected;
        alphaValues[p.x][p.y] = alphaByte(alpha);
    }

    setForegoundData();
    setBackgoundData();
    ftuples.clear();
    unknownPixels = std::vector<cv::Point>();
}

void SharedMatting::writeEstimate(cv::Mat& image, bool foreground) {
    if (image.size() != cv::Size(imageWidth, imageHeight) || image.type() != CV_8UC3) {
        image = cv::Mat::zeros(imageHeight, imageWidth, CV_8UC3);
    }
    if (imageHeight <= 0 || ftuples.size() < static_cast<std::size_t>(imageWidth) * imageHeight) return;
    for (int r = 0; r < imageHeight; ++r) {
        if (stopRequested(StopPlace::EstimateRow)) return;
        uchar* out = image.ptr<uchar>(r);
        const Ftuple* in = ftuples.data() + static_cast<std::size_t>(r) * imageWidth;
        for (int c = 0; c < imageWidth; ++c, out += 3) {
            if (c > 0 && stopRequested(StopPlace::EstimatePixel)) return;
            const cv::Scalar& colour = foreground ? in[c].fgColour : in[c].bgColour;
            for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<uchar>(static_cast<int>(colour[ch]) & 0xff);
        }
    }
}

void SharedMatting::setForegoundData() { writeEstimate(foregroundImage, true); }

void SharedMatting::setBackgoundData() { writeEstimate(backgroundImage, false); }

void SharedMatting::getMatteAlpha() {
    if (alphaImage.size() != cv::Size(imageWidth, imageHeight) || alphaImage.type() != CV_8UC1) {
        alphaImage = cv::Mat::zeros(imageHeight, imageWidth, CV_8UC1);
    }
    for (int r = 0; r < imageHeight; ++r) {
        uchar* out = alphaImage.ptr<uchar>(r);
        const int* in = alphaValues[r];
        for (int c = 0; c < imageWidth; ++c) out[c] = static_cast<uchar>(in[c] & 0xff);
    }
}

int SharedMatting::runMatting(bool expand) {
    matteComplete = false;
    if (photo.empty() || trimapImage.empty()) return -1;

    struct Stage {
        const char* text;
        void (SharedMatting::*run)();
    };
    const Stage stages[] = {
        {"Expanding...", expand ? &SharedMatting::expandKnown : nullptr},
        {"Gathering...", &SharedMatting::gathering},
        {"Refining...", &SharedMatting::refineSample},
        {"LocalSmoothing...", &SharedMatting::localSmooth},
    };
    for (const Stage& stage : stages) {
        const std::clock_t start = std::clock();
        std::cout << stage.text << std::flush;
        if (stage.run != nullptr) {
            (this->*stage.run)();
        } else {
            unknownPoint();
        }
        const auto ticks = static_cast<std::uint32_t>(std::clock() - start);
        std::cout << "    over!!!\n" << static_cast<float>(ticks) / kClockScale << '\n' << std::flush;
    }

    // A stopped run keeps the last complete matte and composition as they are: the new matte is made
    // in a buffer of its own and the previous one comes back when a stop arrives while composing.
    if (stopRequested(StopPlace::MatteAfterStages)) return 0;
    const cv::Mat previousMatte = alphaImage;
    alphaImage.release();
    getMatteAlpha();
    smoothAlpha();
    setMatteImage();
    if (stopRequested(StopPlace::MatteBeforeShow)) {
        alphaImage = previousMatte;
        return 0;
    }
    matteComplete = true;
    reportResult();
    return 0;
}

int SharedMatting::solveAlpha() { return runMatting(true); }

int SharedMatting::solveAlphaWithExpandTrimp() { return runMatting(false); }

int SharedMatting::callbackExpandTrimap() {
    if (expandTrimapCallback == nullptr || imageHeight <= 0 || imageWidth <= 0 || trimapValues.empty())
        return -1;
    // A stopped run's map may be half copied: nothing is handed over rather than a wrong trimap.
    if (stopFlag.load(std::memory_order_relaxed)) return -1;
    const std::size_t size = static_cast<std::size_t>(imageWidth) * imageHeight;
    auto* data = static_cast<char*>(std::calloc(size, 1));
    if (data == nullptr) return -1;
    for (int r = 0; r < imageHeight; ++r) {
        const int* in = trimapValues[r];
        char* out = data + static_cast<std::size_t>(r) * imageWidth;
        for (int c = 0; c < imageWidth; ++c) out[c] = static_cast<char>(in[c] & 0xff);
    }
    expandTrimapCallback(data, imageWidth, imageHeight);
    return 0;
}
