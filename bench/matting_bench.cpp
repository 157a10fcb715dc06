// The cut-out engine's whole cut and its matting.
//
// 1. The whole cut on the photos of $EVAL_DIR/grabcut from their benchmark rectangles, at working size
//    (these photos are below 1472 pixels, so working size is their own): the preview engine segments
//    (OneCut) and mattes at preview size, hands the trimap over, and the working engine mattes with it.
//    Beside it, OpenCV's GrabCut initialised from the rectangle (3 iterations) on the same photo at the
//    same size. Error rate: misclassified pixels over pixels whose truth is 0 or 255, our working-size
//    matte taken as foreground from 128 up.
// 2. Matting quality on $EVAL_DIR/alphamatting with both trimaps: SAD (sum of |alpha - truth| / 255, over
//    the trimap's unknown pixels, divided by 1000) and MSE, beside information-flow matting
//    (cv::alphamat::infoFlow, opencv-contrib) on the same photos and trimaps, and the time ratio. Both
//    sides run twice, with OpenCV's pool as it is set (every core it may use) and set to one thread, and
//    compare one thread against one thread beside all threads against all threads. Each side's processor
//    time over its wall time tells how many cores it kept busy (the peer's own threading, if any, is not
//    OpenCV's to limit).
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
    std::vector<double> cutMs, previewMatteMs, workingMatteMs, grabcutMs;
    double ourError = -1.0, grabcutError = -1.0;
};

void runWholeCut(benchmark::State& state, CutRun* run) {
    const bench::GrabcutPhoto& p = run->photo;
    SharedMatting preview(ignoreDisplay, keepTrimap, nullptr, nullptr);
    SharedMatting working(ignoreDisplay, nullptr, nullptr, nullptr);
    loadEngine(preview, p.own, true);
    loadEngine(working, p.own, false);
    const cv::Mat labels(p.own.rows, p.own.cols, CV_8UC1, cv::Scalar(3));
    const cv::Rect r = p.ownRect;
    for (auto _ : state) {
        QuietStdout quiet;
        auto start = Clock::now();
        preview.CutWithScibbleInRect(r.x, r.y, r.width, r.height, labels.data, labels.cols, labels.rows,
                                     kCutOneCut);
        const double cut = msSince(start);
        start = Clock::now();
        working.loadTrimap(lastTrimap.data, lastTrimap.cols, lastTrimap.rows, 1);
        working.solveAlpha();
        const double matte = msSince(start);
        // The preview matting alone, again on the trimap the cut left in the preview engine.
        start = Clock::now();
        preview.solveAlpha();
        run->previewMatteMs.push_back(msSince(start));
        run->cutMs.push_back(cut);
        run->workingMatteMs.push_back(matte);
        state.SetIterationTime((cut + matte) / 1000.0);
    }
    const cv::Mat matte = cv::cvarrToMat(working.getAlphaMatte());
    run->ourError = errorRate(matte >= 128, p.truth);
}

void runGrabCut(benchmark::State& state, CutRun* run) {
    const bench::GrabcutPhoto& p = run->photo;
    cv::Mat mask;
    for (auto _ : state) {
        cv::Mat bgd, fgd;
        const auto start = Clock::now();
        cv::grabCut(p.own, mask, p.ownRect, bgd, fgd, 3, cv::GC_INIT_WITH_RECT);
        const double ms = msSince(start);
        run->grabcutMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    run->grabcutError = errorRate(mask & 1, p.truth);
}

// --- matting quality -----------------------------------------------------------------------------------

struct MatteRun {
    std::string name;
    int trimapSet = 1;
    cv::Mat photo, trimap, truth;
    Timing ours, oursOneThread, infoFlow, infoFlowOneThread;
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

// Our matting with OpenCV's pool as it is set (every core) or, with oneThread, on the calling thread.
void runOurMatting(benchmark::State& state, MatteRun* m, bool oneThread) {
    const int threads = cv::getNumThreads();
    if (oneThread) cv::setNumThreads(1);
    SharedMatting engine(ignoreDisplay, nullptr, nullptr, nullptr);
    loadEngine(engine, m->photo, false);
    Timing& timing = oneThread ? m->oursOneThread : m->ours;
    for (auto _ : state) {
        QuietStdout quiet;
        timing.measure(state, [&] {
            engine.loadTrimap(m->trimap.data, m->trimap.cols, m->trimap.rows, 1);
            engine.solveAlpha();
        });
    }
    if (oneThread) cv::setNumThreads(threads);
    score(cv::cvarrToMat(engine.getAlphaMatte()), *m, m->oursSad, m->oursMse);
}

void runInfoFlow(benchmark::State& state, MatteRun* m, bool oneThread) {
    const int threads = cv::getNumThreads();
    if (oneThread) cv::setNumThreads(1);
    cv::Mat result;
    Timing& timing = oneThread ? m->infoFlowOneThread : m->infoFlow;
    for (auto _ : state) {
        QuietStdout quiet;
        timing.measure(state, [&] { cv::alphamat::infoFlow(m->photo, m->trimap, result); });
    }
    if (oneThread) cv::setNumThreads(threads);
    cv::Mat bytes;
    result.convertTo(bytes, CV_8U);
    score(bytes, *m, m->infoSad, m->infoMse);
}

void printCutSummary(const std::vector<std::unique_ptr<CutRun>>& runs) {
    if (runs.empty()) return;
    std::printf("\nWhole cut at working size (OneCut at preview size, trimap, preview and working mattes; "
                "OpenCV's pool on %d threads for both sides)\n",
                cv::getNumThreads());
    std::printf("%-10s %11s %8s %8s %9s %9s %9s %9s %7s\n", "image", "size", "ours%", "grabcut%", "cut ms",
                "seg ms", "matte ms", "grabcut", "ratio");
    double ourSum = 0, gcSum = 0;
    std::vector<double> whole, seg, matte, gc;
    for (const auto& run : runs) {
        const double c = bench::median(run->cutMs), pm = bench::median(run->previewMatteMs);
        const double wm = bench::median(run->workingMatteMs), g = bench::median(run->grabcutMs);
        std::printf("%-10s %5d x %-4d %8.2f %8.2f %9.1f %9.1f %9.1f %9.1f %7.3f\n", run->photo.name.c_str(),
                    run->photo.own.cols, run->photo.own.rows, run->ourError, run->grabcutError, c + wm,
                    c - pm, pm + wm, g, (c + wm) / g);
        ourSum += run->ourError;
        gcSum += run->grabcutError;
        whole.push_back(c + wm);
        seg.push_back(c - pm);
        matte.push_back(pm + wm);
        gc.push_back(g);
    }
    const double n = static_cast<double>(runs.size());
    std::printf("%-10s %11s %8.2f %8.2f %9.1f %9.1f %9.1f %9.1f %7.3f  (mean rates; medians of times)\n",
                "all", "", ourSum / n, gcSum / n, bench::median(whole), bench::median(seg),
                bench::median(matte), bench::median(gc), bench::median(whole) / bench::median(gc));
}

void printMatteSummary(const std::vector<std::unique_ptr<MatteRun>>& runs) {
    if (runs.empty()) return;
    for (int set = 1; set <= 2; ++set) {
        std::printf(
            "\nMatting quality, trimap%d (SAD / 1000, MSE over unknown pixels; times in ms, each side with "
            "OpenCV's pool on %d threads and on 1; ratio = information flow's time / ours)\n",
            set, cv::getNumThreads());
        std::printf("%-8s %7s %8s %7s %8s %8s %8s %9s %9s %7s %7s\n", "image", "SAD", "MSE", "if SAD",
                    "if MSE", "ours", "ours 1t", "infoflow", "if 1t", "ratio", "ratio1t");
        double s = 0, e = 0, is = 0, ie = 0;
        int n = 0;
        std::vector<double> ratios, oneThreadRatios;
        double cores = 0, oneThreadCores = 0, infoCores = 0, infoOneThreadCores = 0;
        for (const auto& m : runs) {
            // Cases left out by a filter have no times.
            if (m->trimapSet != set || m->ours.wallMs.empty() || m->oursOneThread.wallMs.empty() ||
                m->infoFlow.wallMs.empty() || m->infoFlowOneThread.wallMs.empty())
                continue;
            const double ours = bench::median(m->ours.wallMs), one = bench::median(m->oursOneThread.wallMs);
            const double info = bench::median(m->infoFlow.wallMs);
            const double infoOne = bench::median(m->infoFlowOneThread.wallMs);
            std::printf("%-8s %7.2f %8.5f %7.2f %8.5f %8.1f %8.1f %9.1f %9.1f %7.1f %7.1f\n", m->name.c_str(),
                        m->oursSad, m->oursMse, m->infoSad, m->infoMse, ours, one, info, infoOne, info / ours,
                        infoOne / one);
            s += m->oursSad;
            e += m->oursMse;
            is += m->infoSad;
            ie += m->infoMse;
            ratios.push_back(info / ours);
            oneThreadRatios.push_back(infoOne / one);
            cores += m->ours.busyCores();
            oneThreadCores += m->oursOneThread.busyCores();
            infoCores += m->infoFlow.busyCores();
            infoOneThreadCores += m->infoFlowOneThread.busyCores();
            ++n;
        }
        if (n > 0) {
            std::printf("%-8s %7.2f %8.5f %7.2f %8.5f %36s %7.1f %7.1f  (means; median speed-ups)\n", "all",
                        s / n, e / n, is / n, ie / n, "", bench::median(ratios),
                        bench::median(oneThreadRatios));
            std::printf(
                "cores kept busy (processor time / wall time, mean): ours %.2f, ours on one thread %.2f, "
                "information flow %.2f, information flow on one thread %.2f\n",
                cores / n, oneThreadCores / n, infoCores / n, infoOneThreadCores / n);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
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
        benchmark::RegisterBenchmark(("grabcut/" + name).c_str(), runGrabCut, run.get())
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
            for (bool oneThread : {false, true}) {
                benchmark::RegisterBenchmark(
                    ("matte/" + label + (oneThread ? "/1thread" : "/allthreads")).c_str(), runOurMatting,
                    m.get(), oneThread)
                    ->UseManualTime()
                    ->Iterations(5)
                    ->Unit(benchmark::kMillisecond);
            }
            for (bool oneThread : {false, true})
                benchmark::RegisterBenchmark(
                    ("infoflow/" + label + (oneThread ? "/1thread" : "/allthreads")).c_str(), runInfoFlow,
                    m.get(), oneThread)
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
