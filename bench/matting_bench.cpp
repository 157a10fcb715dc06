// The cut-out engine's whole cut and its matting.
//
// 1. The whole cut on the photos of $EVAL_DIR/grabcut from their benchmark rectangles, at working size
//    (these photos are below 1472 pixels, so working size is their own): the preview engine loads the
//    photo, segments (OneCut) and mattes at preview size, hands the trimap over, and the working engine
//    loads the photo and mattes with it. Every run starts from fresh engines, so the engines' loads and
//    the set-up they keep for later cuts are timed, as GrabCut makes everything afresh in every call.
//    Beside it, OpenCV's GrabCut initialised from the rectangle (3 iterations) on the same photo at the
//    same size, and on the photo at the preview size our segmentation works at (fitted into 320 x 240 or
//    240 x 320, the rectangle scaled alike), which is the peer of our segmentation alone. Error rate:
//    misclassified pixels over pixels whose truth is 0 or 255, our working-size matte taken as foreground
//    from 128 up.
// 2. Matting quality on $EVAL_DIR/alphamatting with both trimaps: SAD (sum of |alpha - truth| / 255, over
//    the trimap's unknown pixels, divided by 1000) and MSE, beside information-flow matting
//    (cv::alphamat::infoFlow, opencv-contrib) on the same photos and trimaps, and the time ratio. Each of
//    our runs starts from a fresh engine that loads the photo (the peer gets the photo and trimap and
//    makes all it needs in its call). Each side's processor time over its wall time tells how many cores
//    it kept busy.
//
// OpenCV's pool is set to one thread for the whole run, so every comparison is one core against one core
// (GrabCut and information-flow matting keep one core busy however many threads they are given).
//
// Each figure is measured inside a Google Benchmark run (median of its repetitions); the summaries print
// after the table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>
// After core: the peer's header uses core's export macros without including them.
#include <opencv2/alphamat.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_support.h"
#include "cutout/SharedMatting.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time of the whole process, every thread's, in milliseconds.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time and processor time of a side's runs.
struct Timing {
    std::vector<double> wallMs;
    double cpuMs = 0;
    double wallSumMs = 0;

    template <class Body> void measure(benchmark::State& state, Body body) {
        const double cpuStart = processCpuMs();
        const auto start = Clock::now();
        body();
        const double ms = msSince(start);
        cpuMs += processCpuMs() - cpuStart;
        wallSumMs += ms;
        wallMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    // The cores kept busy on average.
    double busyCores() const { return wallSumMs > 0 ? cpuMs / wallSumMs : 0.0; }
};

// The engine prints its stage texts; they would drown the table.
struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};
NullBuffer nullBuffer;
struct QuietStdout {
    std::streambuf* saved = std::cout.rdbuf(&nullBuffer);
    ~QuietStdout() { std::cout.rdbuf(saved); }
};

void ignoreDisplay(IplImage*) {}
cv::Mat lastTrimap;
void keepTrimap(const char* data, int width, int height) {
    lastTrimap = cv::Mat(height, width, CV_8UC1, const_cast<char*>(data)).clone();
    std::free(const_cast<char*>(data));
}

void loadEngine(SharedMatting& engine, const cv::Mat& bgr, bool preview) {
    cv::Mat bottomUp;
    cv::flip(bgr, bottomUp, 0);
    if (preview) {
        engine.loadSmallImageWithBuffer(bottomUp.data, bgr.cols, bgr.rows, 3);
    } else {
        engine.loadImageWithBuffer(bottomUp.data, bgr.cols, bgr.rows, 3);
    }
}

double errorRate(const cv::Mat& foreground, const cv::Mat& truth) {
    long wrong = 0, counted = 0;
    for (int r = 0; r < truth.rows; ++r) {
        for (int c = 0; c < truth.cols; ++c) {
            const uchar t = truth.at<uchar>(r, c);
            if (t != 0 && t != 255) continue;
            ++counted;
            wrong += (foreground.at<uchar>(r, c) != 0) != (t == 255);
        }
    }
    return counted ? 100.0 * wrong / counted : 0.0;
}

// --- the whole cut -------------------------------------------------------------------------------------

struct CutRun {
    bench::GrabcutPhoto photo;
    // previewLoadMs: the preview engine's load; cutMs: its cut (segmentation, trimap, preview matte);
    // previewMatteMs: its matting alone, run again on the cut's trimap; workingMs: the working engine's
    // load and matting.
    std::vector<double> previewLoadMs, cutMs, previewMatteMs, workingMs, grabcutMs, grabcutPreviewMs;
    double ourError = -1.0, grabcutError = -1.0;

    // The segmentation at preview size with its set-up: the preview engine's load and cut less its matting.
    double segmentationMs() const {
        return bench::median(previewLoadMs) + bench::median(cutMs) - bench::median(previewMatteMs);
    }
    double wholeMs() const {
        return bench::median(previewLoadMs) + bench::median(cutMs) + bench::median(workingMs);
    }
};

void runWholeCut(benchmark::State& state, CutRun* run) {
    const bench::GrabcutPhoto& p = run->photo;
    const cv::Mat labels(p.own.rows, p.own.cols, CV_8UC1, cv::Scalar(3));
    const cv::Rect r = p.ownRect;
    cv::Mat matte;
    for (auto _ : state) {
        QuietStdout quiet;
        auto start = Clock::now();
        SharedMatting preview(ignoreDisplay, keepTrimap, nullptr, nullptr);
        loadEngine(preview, p.own, true);
        const double load = msSince(start);
        start = Clock::now();
        preview.CutWithScibbleInRect(r.x, r.y, r.width, r.height, labels.data, labels.cols, labels.rows,
                                     kCutOneCut);
        const double cut = msSince(start);
        start = Clock::now();
        SharedMatting working(ignoreDisplay, nullptr, nullptr, nullptr);
        loadEngine(working, p.own, false);
        working.loadTrimap(lastTrimap.data, lastTrimap.cols, lastTrimap.rows, 1);
        working.solveAlpha();
        const double workingMs = msSince(start);
        matte = cv::cvarrToMat(working.getAlphaMatte()).clone();
        // The preview matting alone, again on the trimap the cut left in the preview engine.
        start = Clock::now();
        preview.solveAlpha();
        run->previewMatteMs.push_back(msSince(start));
        run->previewLoadMs.push_back(load);
        run->cutMs.push_back(cut);
        run->workingMs.push_back(workingMs);
        state.SetIterationTime((load + cut + workingMs) / 1000.0);
    }
    run->ourError = errorRate(matte >= 128, p.truth);
}

// GrabCut on the photo at working size or, with `preview`, at the preview size our segmentation works at.
void runGrabCut(benchmark::State& state, CutRun* run, bool preview) {
    const bench::GrabcutPhoto& p = run->photo;
    const cv::Mat& photo = preview ? p.preview : p.own;
    const cv::Rect rect = preview ? p.previewRect : p.ownRect;
    cv::Mat mask;
    for (auto _ : state) {
        cv::Mat bgd, fgd;
        const auto start = Clock::now();
        cv::grabCut(photo, mask, rect, bgd, fgd, 3, cv::GC_INIT_WITH_RECT);
        const double ms = msSince(start);
        (preview ? run->grabcutPreviewMs : run->grabcutMs).push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    if (!preview) run->grabcutError = errorRate(mask & 1, p.truth);
}

// --- matting quality -----------------------------------------------------------------------------------

struct MatteRun {
    std::string name;
    int trimapSet = 1;
    cv::Mat photo, trimap, truth;
    Timing ours, infoFlow;
    double oursSad = 0, oursMse = 0, infoSad = 0, infoMse = 0;
};

void score(const cv::Mat& alpha, const MatteRun& m, double& sad, double& mse) {
    double sum = 0, squares = 0;
    long count = 0;
    for (int r = 0; r < m.trimap.rows; ++r) {
        for (int c = 0; c < m.trimap.cols; ++c) {
            const uchar t = m.trimap.at<uchar>(r, c);
            if (t == 0 || t == 255) continue;
            const double e = (alpha.at<uchar>(r, c) - m.truth.at<uchar>(r, c)) / 255.0;
            sum += std::fabs(e);
            squares += e * e;
            ++count;
        }
    }
    sad = sum / 1000.0;
    mse = count ? squares / count : 0.0;
}

// Our matting from a fresh engine: the photo's load, the trimap and the matting.
void runOurMatting(benchmark::State& state, MatteRun* m) {
    cv::Mat alpha;
    for (auto _ : state) {
        QuietStdout quiet;
        m->ours.measure(state, [&] {
            SharedMatting engine(ignoreDisplay, nullptr, nullptr, nullptr);
            loadEngine(engine, m->photo, false);
            engine.loadTrimap(m->trimap.data, m->trimap.cols, m->trimap.rows, 1);
            engine.solveAlpha();
            alpha = cv::cvarrToMat(engine.getAlphaMatte()).clone();
        });
    }
    score(alpha, *m, m->oursSad, m->oursMse);
}

void runInfoFlow(benchmark::State& state, MatteRun* m) {
    cv::Mat result;
    for (auto _ : state) {
        QuietStdout quiet;
        m->infoFlow.measure(state, [&] { cv::alphamat::infoFlow(m->photo, m->trimap, result); });
    }
    cv::Mat bytes;
    result.convertTo(bytes, CV_8U);
    score(bytes, *m, m->infoSad, m->infoMse);
}

void printCutSummary(const std::vector<std::unique_ptr<CutRun>>& runs) {
    if (runs.empty()) return;
    std::printf(
        "\nWhole cut at working size from fresh engines (loads, OneCut at preview size, trimap, preview "
        "and working mattes), beside GrabCut at working size (gc) and at preview size (gc-pv); OpenCV's "
        "pool on %d thread(s)\n",
        cv::getNumThreads());
    std::printf("%-10s %11s %8s %8s %9s %9s %9s %9s %9s %7s %7s\n", "image", "size", "ours%", "grabcut%",
                "cut ms", "seg ms", "matte ms", "gc", "gc-pv", "cut/gc", "seg/pv");
    double ourSum = 0, gcSum = 0;
    std::vector<double> whole, seg, matte, gc, gcPreview, wholeRatios, segRatios;
    for (const auto& run : runs) {
        if (run->cutMs.empty() || run->grabcutMs.empty() || run->grabcutPreviewMs.empty()) continue;
        const double w = run->wholeMs(), sg = run->segmentationMs();
        const double m = bench::median(run->previewMatteMs) + bench::median(run->workingMs);
        const double g = bench::median(run->grabcutMs), gp = bench::median(run->grabcutPreviewMs);
        std::printf("%-10s %5d x %-4d %8.2f %8.2f %9.1f %9.1f %9.1f %9.1f %9.1f %7.3f %7.3f\n",
                    run->photo.name.c_str(), run->photo.own.cols, run->photo.own.rows, run->ourError,
                    run->grabcutError, w, sg, m, g, gp, w / g, sg / gp);
        ourSum += run->ourError;
        gcSum += run->grabcutError;
        whole.push_back(w);
        seg.push_back(sg);
        matte.push_back(m);
        gc.push_back(g);
        gcPreview.push_back(gp);
        wholeRatios.push_back(w / g);
        segRatios.push_back(sg / gp);
    }
    if (whole.empty()) return;
    const double n = static_cast<double>(whole.size());
    std::printf("%-10s %11s %8.2f %8.2f %9.1f %9.1f %9.1f %9.1f %9.1f %7.3f %7.3f  (mean rates; medians of "
                "times and of per-photo ratios)\n",
                "all", "", ourSum / n, gcSum / n, bench::median(whole), bench::median(seg),
                bench::median(matte), bench::median(gc), bench::median(gcPreview), bench::median(wholeRatios),
                bench::median(segRatios));
}

void printMatteSummary(const std::vector<std::unique_ptr<MatteRun>>& runs) {
    if (runs.empty()) return;
    for (int set = 1; set <= 2; ++set) {
        std::printf(
            "\nMatting quality, trimap%d (SAD / 1000, MSE over unknown pixels; times in ms from a fresh "
            "engine and of information flow, OpenCV's pool on %d thread(s); ratio = information "
            "flow's time / ours)\n",
            set, cv::getNumThreads());
        std::printf("%-8s %7s %8s %7s %8s %8s %9s %7s\n", "image", "SAD", "MSE", "if SAD", "if MSE", "ours",
                    "infoflow", "ratio");
        double s = 0, e = 0, is = 0, ie = 0;
        int n = 0;
        std::vector<double> ratios;
        double cores = 0, infoCores = 0;
        for (const auto& m : runs) {
            // Cases left out by a filter have no times.
            if (m->trimapSet != set || m->ours.wallMs.empty() || m->infoFlow.wallMs.empty()) continue;
            const double ours = bench::median(m->ours.wallMs), info = bench::median(m->infoFlow.wallMs);
            std::printf("%-8s %7.2f %8.5f %7.2f %8.5f %8.1f %9.1f %7.1f\n", m->name.c_str(), m->oursSad,
                        m->oursMse, m->infoSad, m->infoMse, ours, info, info / ours);
            s += m->oursSad;
            e += m->oursMse;
            is += m->infoSad;
            ie += m->infoMse;
            ratios.push_back(info / ours);
            cores += m->ours.busyCores();
            infoCores += m->infoFlow.busyCores();
            ++n;
        }
        if (n > 0) {
            std::printf("%-8s %7.2f %8.5f %7.2f %8.5f %18s %7.1f  (means; median speed-up)\n", "all", s / n,
                        e / n, is / n, ie / n, "", bench::median(ratios));
            std::printf(
                "cores kept busy (processor time / wall time, mean): ours %.2f, information flow %.2f\n",
                cores / n, infoCores / n);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1); // one core against one core throughout (see the head of this file)
    benchmark::Initialize(&argc, argv);
    std::vector<std::unique_ptr<CutRun>> cuts;
    for (const fs::path& path : bench::grabcutPhotos()) {
        auto run = std::make_unique<CutRun>();
        std::string why;
        if (!bench::loadGrabcutPhoto(path, run->photo, why)) {
            std::printf("matting_bench: %s skipped: %s\n", path.filename().string().c_str(), why.c_str());
            continue;
        }
        const std::string name = run->photo.name;
        benchmark::RegisterBenchmark(("whole_cut/" + name).c_str(), runWholeCut, run.get())
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
        for (bool preview : {false, true})
            benchmark::RegisterBenchmark(("grabcut/" + name + (preview ? "/preview" : "")).c_str(),
                                         runGrabCut, run.get(), preview)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
        cuts.push_back(std::move(run));
    }
    if (cuts.empty())
        std::printf("matting_bench: no photos in %s/grabcut; whole cut not measured.\n",
                    bench::evalDir().string().c_str());

    std::vector<std::unique_ptr<MatteRun>> mattes;
    const fs::path am = bench::evalDir() / "alphamatting";
    std::vector<fs::path> inputs;
    std::error_code ec;
    if (fs::is_directory(am / "input", ec)) {
        for (const auto& entry : fs::directory_iterator(am / "input")) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        const std::string name = input.stem().string();
        const cv::Mat photo = cv::imread(input.string(), cv::IMREAD_COLOR);
        const cv::Mat truth = cv::imread((am / "gt" / input.filename()).string(), cv::IMREAD_GRAYSCALE);
        if (photo.empty() || truth.empty()) continue;
        for (int set = 1; set <= 2; ++set) {
            auto m = std::make_unique<MatteRun>();
            m->name = name;
            m->trimapSet = set;
            m->photo = photo;
            m->truth = truth;
            m->trimap = cv::imread((am / ("trimap" + std::to_string(set)) / input.filename()).string(),
                                   cv::IMREAD_GRAYSCALE);
            if (m->trimap.size() != photo.size() || truth.size() != photo.size()) continue;
            const std::string label = name + "/trimap" + std::to_string(set);
            benchmark::RegisterBenchmark(("matte/" + label).c_str(), runOurMatting, m.get())
                ->UseManualTime()
                ->Iterations(5)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("infoflow/" + label).c_str(), runInfoFlow, m.get())
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            mattes.push_back(std::move(m));
        }
    }
    if (mattes.empty())
        std::printf("matting_bench: no photos in %s; matting not measured.\n", am.string().c_str());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printCutSummary(cuts);
    printMatteSummary(mattes);
    return 0;
}
