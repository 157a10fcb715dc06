// OneCut against OpenCV's GrabCut (initialised from the rectangle, 3 iterations) on the photos of
// $EVAL_DIR/grabcut from their benchmark rectangles, at the photo's own size and at the preview size
// that the cut-out works at (fitted into 320 x 240 or 240 x 320).
//
// Both algorithms get the same photo and rectangle, and each does all its set-up inside the timed region:
// OneCut's colour bins and edge variance (which the engine makes once per loaded photo) are timed with
// the cut, as GrabCut's colour models are made inside its call. Both run on one thread (OpenCV's pool is
// set to one thread), so the ratio compares one core with one core. Every result is scored at the photo's own
// size (a preview result is scaled up bilinearly and thresholded at the middle) against the ground truth,
// counting only pixels whose truth is 0 or 255.
//
// After the benchmark table a summary prints, per image and overall, the error rates and the median
// times, their ratio, and whether OneCut meets its targets: a lower overall error rate than GrabCut's
// in at most a quarter of its time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_support.h"
#include "onecut.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

enum class Algorithm { OneCut, GrabCut };
enum class Scale { Own, Preview };

const char* nameOf(Algorithm a) { return a == Algorithm::OneCut ? "onecut" : "grabcut"; }
const char* nameOf(Scale s) { return s == Scale::Own ? "own" : "preview"; }

// One photo at one size, ready to cut.
struct Input {
    cv::Mat photo;
    cv::Rect rect;
};

struct Photo {
    std::string name;
    cv::Mat truth; // own size: 0, 255, and 128 on the mixed band
    Input sizes[2];
};

struct Run {
    const Photo* photo = nullptr;
    Algorithm algorithm = Algorithm::OneCut;
    Scale scale = Scale::Own;
    std::vector<double> seconds;
    long long wrong = -1; // misclassified pixels, -1 until scored
    long long counted = 0;
    std::string error;
};

std::vector<std::unique_ptr<Photo>> g_photos;
std::vector<std::unique_ptr<Run>> g_runs;

bool loadPhoto(const fs::path& imagePath, Photo& photo, std::string& why) {
    bench::GrabcutPhoto loaded;
    if (!bench::loadGrabcutPhoto(imagePath, loaded, why)) return false;
    photo.name = loaded.name;
    photo.truth = loaded.truth;
    photo.sizes[0] = {loaded.own, loaded.ownRect};
    photo.sizes[1] = {loaded.preview, loaded.previewRect};
    return true;
}

// Foreground (255) or background (0) of every pixel, at the input's size.
cv::Mat cut(const Input& in, Algorithm algorithm) {
    cv::Mat mask(in.photo.size(), CV_8UC1, cv::Scalar(cv::GC_BGD));
    if (algorithm == Algorithm::OneCut) {
        mask(in.rect).setTo(cv::Scalar(cv::GC_PR_FGD));
        cv::Mat bins;
        int usedBins = 0;
        float variance = 0.0f;
        getBinPerPixel(bins, in.photo, 64, usedBins);
        getEdgeVariance(in.photo, 1, variance);
        oneCut(in.photo, mask, bins, usedBins, variance, in.rect, 20.0f, 1.0f, 1);
    } else {
        cv::Mat bgdModel;
        cv::Mat fgdModel;
        cv::setRNGSeed(12345);
        cv::grabCut(in.photo, mask, in.rect, bgdModel, fgdModel, 3, cv::GC_INIT_WITH_RECT);
    }
    return (mask & 1) * 255; // 1 and 3 are foreground for both
}

void score(Run& run, const cv::Mat& result) {
    cv::Mat own = result;
    if (result.size() != run.photo->truth.size()) {
        cv::resize(result, own, run.photo->truth.size(), 0, 0, cv::INTER_LINEAR);
        own = own >= 128;
    }
    const cv::Mat& truth = run.photo->truth;
    const cv::Mat decided = (truth == 0) | (truth == 255);
    run.counted = cv::countNonZero(decided);
    run.wrong = cv::countNonZero(((own != 0) != (truth == 255)) & decided);
}

void runCut(benchmark::State& state, Run* run) {
    const Input& in = run->photo->sizes[run->scale == Scale::Own ? 0 : 1];
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        cv::Mat result;
        try {
            result = cut(in, run->algorithm);
        } catch (const cv::Exception& e) {
            run->error = e.what();
            state.SkipWithError("the cut raised an exception");
            break;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        run->seconds.push_back(seconds);
        if (run->wrong < 0) score(*run, result);
    }
    state.counters["pixels"] = static_cast<double>(in.photo.total());
}

void registerCases() {
    const std::vector<fs::path> paths = bench::grabcutPhotos();
    if (paths.empty()) {
        std::printf("onecut_bench: no photos in %s/grabcut/images; nothing to measure.\n",
                    bench::evalDir().string().c_str());
        return;
    }
    for (const fs::path& path : paths) {
        auto photo = std::make_unique<Photo>();
        std::string why;
        if (!loadPhoto(path, *photo, why)) {
            std::printf("onecut_bench: %s skipped: %s\n", path.filename().string().c_str(), why.c_str());
            continue;
        }
        for (Scale scale : {Scale::Preview, Scale::Own}) {
            for (Algorithm algorithm : {Algorithm::OneCut, Algorithm::GrabCut}) {
                auto run = std::make_unique<Run>();
                run->photo = photo.get();
                run->algorithm = algorithm;
                run->scale = scale;
                const std::string name =
                    std::string(nameOf(scale)) + "/" + photo->name + "/" + nameOf(algorithm);
                benchmark::RegisterBenchmark(name.c_str(), runCut, run.get())
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(0.2);
                g_runs.push_back(std::move(run));
            }
        }
        g_photos.push_back(std::move(photo));
    }
}

const Run* find(const Photo* photo, Algorithm algorithm, Scale scale) {
    for (const auto& run : g_runs) {
        if (run->photo == photo && run->algorithm == algorithm && run->scale == scale) return run.get();
    }
    return nullptr;
}

double errorRate(const Run* run) {
    return run && run->counted > 0 ? 100.0 * run->wrong / run->counted : -1.0;
}

void printSummary(Scale scale) {
    std::printf(
        "\nOneCut vs GrabCut at %s size: error rate in %% of decided pixels (scored at own size), median "
        "time in ms\n",
        nameOf(scale));
    std::printf("%-12s %11s %9s %9s %10s %10s %7s\n", "image", "size", "onecut%", "grabcut%", "onecut ms",
                "grabcut ms", "ratio");
    struct Totals {
        long long wrong = 0, counted = 0;
        double rateSum = 0.0;
        std::vector<double> medians;
    } totals[2];
    int complete = 0;
    for (const auto& photo : g_photos) {
        const Run* runs[2] = {find(photo.get(), Algorithm::OneCut, scale),
                              find(photo.get(), Algorithm::GrabCut, scale)};
        if (!runs[0] || !runs[1] || runs[0]->seconds.empty() || runs[1]->seconds.empty() ||
            runs[0]->wrong < 0 || runs[1]->wrong < 0) {
            std::printf("%-12s not measured\n", photo->name.c_str());
            continue;
        }
        ++complete;
        double ms[2];
        for (int a = 0; a < 2; ++a) {
            ms[a] = 1000.0 * bench::median(runs[a]->seconds);
            totals[a].wrong += runs[a]->wrong;
            totals[a].counted += runs[a]->counted;
            totals[a].rateSum += errorRate(runs[a]);
            totals[a].medians.push_back(ms[a]);
        }
        const cv::Size size = photo->sizes[scale == Scale::Own ? 0 : 1].photo.size();
        std::printf("%-12s %5d x %-4d %9.2f %9.2f %10.2f %10.2f %7.3f\n", photo->name.c_str(), size.width,
                    size.height, errorRate(runs[0]), errorRate(runs[1]), ms[0], ms[1], ms[0] / ms[1]);
    }
    if (complete == 0) return;
    double mean[2], pooled[2], med[2];
    for (int a = 0; a < 2; ++a) {
        mean[a] = totals[a].rateSum / complete;
        pooled[a] = 100.0 * totals[a].wrong / totals[a].counted;
        med[a] = bench::median(totals[a].medians);
    }
    std::printf("%-12s %11s %9.2f %9.2f %10.2f %10.2f %7.3f   (mean of per-image rates; median of medians)\n",
                "overall", "", mean[0], mean[1], med[0], med[1], med[0] / med[1]);
    std::printf("%-12s %11s %9.2f %9.2f   (all decided pixels pooled)\n", "pooled", "", pooled[0], pooled[1]);
    std::printf("Targets at %s size: error below GrabCut's: %s (%.2f%% vs %.2f%%); time at most a quarter of "
                "GrabCut's: %s (ratio %.3f)\n",
                nameOf(scale), mean[0] < mean[1] ? "met" : "NOT met", mean[0], mean[1],
                med[0] <= 0.25 * med[1] ? "met" : "NOT met", med[0] / med[1]);
}

} // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1); // one core each: GrabCut's and OneCut's set-up would otherwise use the pool
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerCases();
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary(Scale::Preview);
    printSummary(Scale::Own);
    for (const auto& run : g_runs) {
        if (!run->error.empty())
            std::printf("%s %s: %s\n", run->photo->name.c_str(), nameOf(run->algorithm), run->error.c_str());
    }
    return 0;
}
