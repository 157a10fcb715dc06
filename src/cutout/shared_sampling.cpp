// Shared-sampling matting, stages 1 and 2: expansion of the known regions and gathering of the best
// foreground/background sample pair of every unknown pixel, with the cost functions they use.
//
// Points are (x = row, y = column) throughout, the reverse of OpenCV's own convention.
//
// Both stages give the same result whatever order their pixels are visited in: expansion reads only the
// copied trimap and writes its labels after the whole scan, gathering writes one Tuple per unknown
// pixel at that pixel's index. So they run in stripes on OpenCV's pool. A stop leaves the lists in a
// state that later stages never read, because the stop flag stays set until the next job.
//
// The arithmetic keeps single and double precision where each value was defined with it, and relies on
// IEEE NaN: a pair with equal colours costs NaN and never compares below the best cost.
#include <algorithm>
#include <cmath>

#include "SharedMatting.h"
#include "matting_support.h"

using matting::colourDistance2;
using matting::colourOf;
using matting::pixelDistance;

namespace {

constexpr float kPixelsPerRadiusStep = 480000.0f;
constexpr int kLargestSearchRadius = 40;
constexpr float kNoDistance = 10000.0f;
constexpr double kPi = 3.1415926;
constexpr float kNoEnergy = 1e10f;
constexpr float kNoCost = 1e20f;
constexpr double kHighestAlpha = 1.1;
constexpr int kForeground = 255;
constexpr int kBackground = 0;

bool isKnown(int value) { return value == kForeground || value == kBackground; }

} // namespace

// The label of the first known pixel of nearly p's colour met on the rings around p, or -1.
int SharedMatting::ringLabel(int i, int j, float colourThreshold) const {
    const float reach = static_cast<float>(searchRadius);
    const uchar* colour = pixelAt(i, j);
    float best = kNoDistance;
    int label = -1;
    // A known pixel within reach and of nearly p's colour; nearer than or as near as the best so far.
    auto matches = [&](int r, int c, float d) {
        return static_cast<float>(colourDistance2(colour, pixelAt(r, c))) <= colourThreshold && d <= best;
    };
    for (int k = 0; k <= searchRadius; ++k) {
        const int top = std::max(i - k, 0);
        const int bottom = std::min(i + k, imageHeight - 1);
        const int left = std::max(j - k, 0);
        const int right = std::min(j + k, imageWidth - 1);

        for (int r = top; r <= bottom; ++r) {
            const int v = trimapValues[r][left];
            if (isKnown(v)) {
                const float d = pixelDistance(i, j, r, left);
                // Out of reach on the left hides the right end of this row.
                if (d > reach) continue;
                if (matches(r, left, d)) return v;
            }
            const int w = trimapValues[r][right];
            if (isKnown(w)) {
                const float d = pixelDistance(i, j, r, right);
                if (d <= reach && matches(r, right, d)) return w;
            }
        }

        for (int c = left; c <= right; ++c) {
            const int v = trimapValues[top][c];
            if (isKnown(v)) {
                const float d = pixelDistance(i, j, top, c);
                if (d > reach) continue;
                if (matches(top, c, d)) {
                    label = v;
                    best = d;
                }
            }
            // The bottom pixel is compared with what the top one set, so it wins a tie.
            const int w = trimapValues[bottom][c];
            if (isKnown(w)) {
                const float d = pixelDistance(i, j, bottom, c);
                if (d <= reach && matches(bottom, c, d)) return w;
            }
            if (label != -1) return label;
        }
    }
    return -1;
}

void SharedMatting::expandKnown() {
    if (trimapImage.empty()) return;
    const float scaled = static_cast<float>(imageWidth * imageHeight) / kPixelsPerRadiusStep * 10.0f;
    searchRadius = std::min(kLargestSearchRadius, static_cast<int>(scaled));
    const float threshold = static_cast<float>(static_cast<int>(colourTolerance * colourTolerance * 3.0f));

    if (imageHeight < 1) {
        unknownPixels.clear();
        return;
    }
    if (!stopRequested(StopPlace::ExpandCopy)) {
        for (int r = 0; r < imageHeight; ++r) {
            const uchar* t = trimapImage.ptr<uchar>(r);
            int* out = trimapValues[r];
            for (int c = 0; c < imageWidth; ++c) out[c] = t[c * trimapImage.channels()];
        }
    }
    unknownPixels.clear();

    // Per row: the labels found and the pixels left unknown, joined in row order after the scan.
    std::vector<std::vector<labelPoint>> found(static_cast<std::size_t>(imageHeight));
    std::vector<std::vector<cv::Point>> unknown(static_cast<std::size_t>(imageHeight));
    matting::forRange(imageHeight, runsSerially(), [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            if (stopRequested(StopPlace::ExpandRow)) return;
            const int* row = trimapValues[i];
            for (int j = 0; j < imageWidth; ++j) {
                if (isKnown(row[j])) continue;
                const int label = ringLabel(i, j, threshold);
                if (label != -1) {
                    found[i].push_back({i, j, label});
                } else {
                    unknown[i].emplace_back(i, j);
                }
            }
        }
    });

    std::size_t unknownCount = 0;
    bool anyFound = false;
    for (int i = 0; i < imageHeight; ++i) {
        unknownCount += unknown[i].size();
        anyFound = anyFound || !found[i].empty();
    }
    unknownPixels.reserve(unknownCount);
    for (const auto& row : unknown) unknownPixels.insert(unknownPixels.end(), row.begin(), row.end());
    if (anyFound && !stopRequested(StopPlace::ExpandLabels)) {
        for (const auto& row : found) {
            for (const labelPoint& point : row) trimapValues[point.row][point.column] = point.label;
        }
    }
}

int SharedMatting::unknownPoint() {
    if (trimapImage.empty()) return 0;
    if (imageHeight < 1) {
        unknownPixels.clear();
        return 0;
    }
    if (!stopRequested(StopPlace::ExpandCopy)) {
        for (int r = 0; r < imageHeight; ++r) {
            const uchar* t = trimapImage.ptr<uchar>(r);
            for (int c = 0; c < imageWidth; ++c) trimapValues[r][c] = t[c * trimapImage.channels()];
        }
    }
    unknownPixels.clear();
    for (int r = 0; r < imageHeight; ++r) {
        if (stopRequested(StopPlace::ListUnknownRow)) break;
        for (int c = 0; c < imageWidth; ++c) {
            if (!isKnown(trimapValues[r][c])) unknownPixels.emplace_back(r, c);
        }
    }
    return 0;
}

void SharedMatting::sample(cv::Point p, std::vector<cv::Point>& F, std::vector<cv::Point>& B) const {
    if (rayCount <= 0) return;
    const float inc = static_cast<float>(360.0 / rayCount);
    // Neighbouring pixels start at different angles so that together they look in more directions.
    const float a0 = static_cast<float>(p.y % 9 + (p.x % 3) * 3) * inc / 9.0f;
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    for (int t = 0; t < rayCount; ++t) {
        const float theta =
            static_cast<float>(static_cast<double>((static_cast<float>(t) * inc + a0) / 180.0f) * kPi);
        const float ex = std::sin(theta);
        const float ey = std::cos(theta);
        bool haveForeground = false;
        bool haveBackground = false;
        for (int s = 1;; ++s) {
            const float d = static_cast<float>(2 * s);
            const int row = static_cast<int>(ex * d + x);
            const int column = static_cast<int>(d * ey + y);
            if (row >= imageHeight || column >= imageWidth || row < 0 || column < 0) break;
            const int v = trimapValues[row][column];
            if (!haveForeground && v == kForeground) {
                F.emplace_back(row, column);
                haveForeground = true;
            } else if (!haveBackground && v == kBackground) {
                B.emplace_back(row, column);
                haveBackground = true;
            }
            if (haveForeground && haveBackground) break;
        }
    }
}

void SharedMatting::Sample(std::vector<std::vector<cv::Point>>& F,
                           std::vector<std::vector<cv::Point>>& B) const {
    constexpr int kSureForeground = 200;
    constexpr int kSureBackground = 50;
    F.clear();
    B.clear();
    if (rayCount <= 0) return;
    const float inc = static_cast<float>(360.0 / rayCount);
    for (const cv::Point& p : unknownPixels) {
        std::vector<cv::Point>& fg = F.emplace_back();
        std::vector<cv::Point>& bg = B.emplace_back();
        const float a0 = static_cast<float>((p.x + p.y) % 9) * inc / 9.0f;
        for (int t = 0; t < rayCount; ++t) {
            const float theta =
                static_cast<float>(static_cast<double>((static_cast<float>(t) * inc + a0) / 180.0f) * kPi);
            const float ex = std::sin(theta);
            const float ey = std::cos(theta);
            bool haveForeground = false;
            bool haveBackground = false;
            for (int s = 1;; ++s) {
                const float d = static_cast<float>(s);
                const int row = static_cast<int>(ex * d + static_cast<float>(p.x));
                const int column = static_cast<int>(d * ey + static_cast<float>(p.y));
                if (row >= imageHeight || column >= imageWidth || row < 0 || column < 0) break;
                const int v = trimapValues[row][column];
                if (!haveForeground && v > kSureForeground) {
                    fg.emplace_back(row, column);
                    haveForeground = true;
                } else if (!haveBackground && v < kSureBackground) {
                    bg.emplace_back(row, column);
                    haveBackground = true;
                }
                if (haveForeground && haveBackground) break;
            }
        }
    }
}

void SharedMatting::requireInPhoto(cv::Point p, const char* function) const {
    if (p.x < 0 || p.y < 0 || p.x >= imageHeight || p.y >= imageWidth) {
        cv::error(cv::Error::StsBadArg, "points must lie in the photo (x a row, y a column)", function,
                  __FILE__, __LINE__);
    }
}

float SharedMatting::eP(int r1, int c1, int r2, int c2) const {
    requireInPhoto(cv::Point(r1, c1), "eP");
    requireInPhoto(cv::Point(r2, c2), "eP");
    const float dr = static_cast<float>(r2 - r1);
    const float dc = static_cast<float>(c2 - c1);
    const float z = static_cast<float>(static_cast<double>(std::sqrt(dr * dr + dc * dc)) + 1e-7);
    const float er = dr / z;
    const float ec = dc / z;
    const float h =
        static_cast<float>(std::min(1.0 / (std::fabs(er) + 1e-10), 1.0 / (std::fabs(ec) + 1e-10)));

    float energy = 0.0f;
    float t = 0.0f;
    int previousRow = r1;
    int previousColumn = c1;
    for (;;) {
        // Truncation toward zero keeps the last step's overshoot past a line end at row or column 0.
        const int row = static_cast<int>(static_cast<double>(static_cast<float>(r1) + er * t) + 0.5);
        const int column = static_cast<int>(static_cast<double>(static_cast<float>(c1) + ec * t) + 0.5);
        if (row >= imageHeight || column >= imageWidth || row < 0 || column < 0) break;
        float w = 1.0f;
        if (row < previousRow && column == previousColumn) {
            w = ec;
        } else if (row == previousRow && column < previousColumn) {
            w = er;
        }
        energy +=
            static_cast<float>(colourDistance2(pixelAt(row, column), pixelAt(previousRow, previousColumn))) *
            w;
        if (std::fabs(er * t) >= std::fabs(dr) || std::fabs(ec * t) >= std::fabs(dc)) break;
        t += h;
        previousRow = row;
        previousColumn = column;
    }
    return energy;
}

float SharedMatting::pfP(cv::Point p, const std::vector<cv::Point>& F,
                         const std::vector<cv::Point>& B) const {
    float fmin = kNoEnergy;
    for (const cv::Point& f : F) fmin = std::min(fmin, eP(p.x, p.y, f.x, f.y));
    float bmin = kNoEnergy;
    for (const cv::Point& b : B) bmin = std::min(bmin, eP(p.x, p.y, b.x, b.y));
    const float sum = fmin + bmin + 1e-10f;
    return static_cast<float>(static_cast<double>(bmin) / sum);
}

float SharedMatting::nP(int r, int c, const cv::Scalar& F, const cv::Scalar& B) const {
    const int top = std::max(r - 1, 0);
    const int bottom = std::min(r + 1, imageHeight - 1);
    const int left = std::max(c - 1, 0);
    const int right = std::min(c + 1, imageWidth - 1);
    const double spread = matting::distance2(F, B);
    float sum = 0.0f;
    for (int k = top; k <= bottom; ++k) {
        for (int l = left; l <= right; ++l) {
            const cv::Scalar C = colourOf(pixelAt(k, l));
            const float alpha = static_cast<float>(matting::projection(C, F, B) / spread);
            const float m = static_cast<float>(matting::mixResidual(C, F, B, alpha)) / 255.0f;
            sum += m * m;
        }
    }
    return sum;
}

float SharedMatting::gP(cv::Point p, cv::Point fp, cv::Point bp, float dpf, float pf) const {
    requireInPhoto(p, "gP");
    requireInPhoto(fp, "gP");
    requireInPhoto(bp, "gP");
    const cv::Scalar F = colourOf(pixelAt(fp.x, fp.y));
    const cv::Scalar B = colourOf(pixelAt(bp.x, bp.y));
    const cv::Scalar C = colourOf(pixelAt(p.x, p.y));
    const float alpha = static_cast<float>(matting::projection(C, F, B) / (matting::distance2(F, B) + 1e-7));
    if (alpha > kHighestAlpha || alpha < 0) return kNoCost;
    const float np = nP(p.x, p.y, F, B);
    const float ap = pf + (1.0f - 2.0f * pf) * alpha;
    const float dpb = pixelDistance(p.x, p.y, bp.x, bp.y);
    const float dpb2 = dpb * dpb;
    return ap * ap * np * np * np * dpf * dpb2 * dpb2;
}

float SharedMatting::sigma2(cv::Point p) const {
    requireInPhoto(p, "sigma2");
    const int top = std::max(p.x - 2, 0);
    const int bottom = std::min(p.x + 2, imageHeight - 1);
    const int left = std::max(p.y - 2, 0);
    const int right = std::min(p.y + 2, imageWidth - 1);
    const uchar* centre = pixelAt(p.x, p.y);
    float sum = 0.0f;
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) sum += static_cast<float>(colourDistance2(centre, pixelAt(r, c)));
    }
    const int count = (bottom - top + 1) * (right - left + 1);
    return static_cast<float>(sum / (count + 1e-10));
}

// The best pair of p's samples; F and B are the caller's, reused from pixel to pixel.
Tuple SharedMatting::bestPair(cv::Point p, std::vector<cv::Point>& F, std::vector<cv::Point>& B) {
    F.clear();
    B.clear();
    sample(p, F, B);
    const float pf = pfP(p, F, B);
    float best = kNoCost;
    const cv::Point* bestF = nullptr;
    const cv::Point* bestB = nullptr;
    for (const cv::Point& f : F) {
        if (stopRequested(StopPlace::GatherForeground)) break;
        if (B.empty()) continue;
        const float dpf = pixelDistance(p.x, p.y, f.x, f.y);
        for (std::size_t k = 0; k < B.size(); ++k) {
            if (k > 0 && stopRequested(StopPlace::GatherBackground)) break;
            const float g = gP(p, f, B[k], dpf, pf);
            // Strictly less: ties keep the earlier pair, and a NaN cost never wins.
            if (g < best) {
                best = g;
                bestF = &f;
                bestB = &B[k];
            }
        }
    }
    Tuple tuple;
    if (bestF != nullptr) {
        tuple.fgColour = colourOf(pixelAt(bestF->x, bestF->y));
        tuple.bgColour = colourOf(pixelAt(bestB->x, bestB->y));
        tuple.fgSpread = sigma2(*bestF);
        tuple.bgSpread = sigma2(*bestB);
        tuple.valid = 1;
    }
    return tuple;
}

void SharedMatting::gathering() {
    // One Tuple per unknown pixel, written at its own index; a stopped stage leaves the rest invalid.
    tuples.assign(unknownPixels.size(), Tuple{});
    // Every listed pixel's index is written up front, so that refinement never meets an index of an
    // earlier list, even after a stopped stage.
    for (std::size_t t = 0; t < unknownPixels.size(); ++t)
        unknownIndex[unknownPixels[t].x][unknownPixels[t].y] = static_cast<int>(t);
    matting::forRange(static_cast<int>(unknownPixels.size()), runsSerially(), [&](int begin, int end) {
        std::vector<cv::Point> F;
        std::vector<cv::Point> B;
        F.reserve(static_cast<std::size_t>(rayCount));
        B.reserve(static_cast<std::size_t>(rayCount));
        for (int t = begin; t < end; ++t) {
            if (stopRequested(StopPlace::GatherPixel)) return;
            const cv::Point p = unknownPixels[static_cast<std::size_t>(t)];
            tuples[static_cast<std::size_t>(t)] = bestPair(p, F, B);
        }
    });
}
