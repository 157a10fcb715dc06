// The full-size export of a 6000 x 4000 reduced photo over its own photo blurred with "Disc Blur" (the
// background's default filter, its radius scaled to full size), beside OpenCV writing the same composite
// as a PNG.
//
// Each measurement runs in a child process of its own (this program started again with --child), which
// first makes its inputs (the working-size matte and background estimate, the snapshot) and then resets
// its peak resident size, so the figure is what the full-size pass and the export add; the photo file is
// made once by the parent.
//   export/full_size: the full-size pass (decode the photo into the full-size engine, scale the matte and
//     background up, recompute the foreground, compose, hand the cut-out over as the display callback
//     does, free the engine's photo), then read and decode the background photo, replay the chain in
//     tiles, draw the cut-out, encode, write.
//   export/full_size_unfiltered: the same with the background unfiltered, to show what the blur costs.
//   export/opencv_png: cv::imwrite of the same composite (BGRA) as a PNG.
// Targets: the peak under 3 x the full-size RGBA buffer (96 MB here), the time under 3 x the PNG.
#include "result/CAImageFilterInfo.h"
#include "result/ResultExporter.h"
#include "result/ShowImageView.h"

#include "bench_support.h"

#include "cutout/SharedMatting.h"
#include "platform/ui/rgba_image.h"

#include <benchmark/benchmark.h>

#include <opencv2/core/core_c.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 6000, kHeight = 4000;
constexpr double kBufferMB = kWidth * double(kHeight) * 4 / (1024 * 1024);

std::string g_self;
fs::path g_folder;
std::map<std::string, std::vector<double>> g_seconds, g_peakMB;

// CPU seconds (user and system, all threads) and minor page faults of this process so far: the CPU time
// varies less than the wall time on a shared machine, and a first touch of fresh memory costs a fault.
struct Usage {
    double cpuSeconds = 0;
    long faults = 0;
};

Usage usage() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return {double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6,
            r.ru_minflt};
}

ExportSnapshot blurredPhotoSnapshot(const std::string& photo) {
    ExportSnapshot snapshot;
    snapshot.hasCutOut = true;
    snapshot.backgroundMode = ShowImageView::kBackgroundPhoto;
    snapshot.backgroundPath = QString::fromStdString(photo);
    snapshot.paneFrame = QSizeF(600, 450);
    snapshot.scaleBgImageRect = {0, 25, 600, 400};
    snapshot.imageRect = {0, 25, 600, 400};
    const double ratio = double(kWidth) / 1472;
    snapshot.backgroundChain = {FilterChainEntry{0, GetFilterParaCount(0), {float(8 * ratio)}}};
    return snapshot;
}

// The working-size results the full-size pass scales up: a soft oval matte and a flat background.
constexpr int kWorkingWidth = 1472, kWorkingHeight = 981;

cv::Mat workingMatte() {
    cv::Mat matte = cv::Mat::zeros(kWorkingHeight, kWorkingWidth, CV_8UC1);
    cv::ellipse(matte, {kWorkingWidth / 2, kWorkingHeight / 2}, {kWorkingWidth / 4, kWorkingHeight / 3}, 0, 0,
                360, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
    cv::GaussianBlur(matte, matte, {9, 9}, 2);
    return matte;
}

// The display callback's hand-over, as the workspace makes it: a converted copy of the engine's image.
ui::RgbaImage g_fullCutOut;
void keepCutOut(IplImage* image) { g_fullCutOut = ui::RgbaImage::fromEngineBGRA(cv::cvarrToMat(image)); }

// The full-size pass of a save: the photo decoded into the full-size engine, the cut-out composed and
// handed over, the engine's photo freed. Empty when the photo cannot be read.
cv::Mat fullSizePass(const std::string& photo, cv::Mat& matte, cv::Mat& background) {
    SharedMatting engine(keepCutOut, nullptr, nullptr, nullptr);
    int width = 0, height = 0;
    if (engine.loadImageForFullSize(photo.c_str(), width, height) != 0) return {};
    IplImage alpha = cvIplImage(matte), colour = cvIplImage(background);
    engine.matteWithAlphaAndBackground(&alpha, &colour);
    engine.releasePhoto();
    cv::Mat cutOut = g_fullCutOut.pixels();
    g_fullCutOut = ui::RgbaImage();
    return cutOut;
}

// The child's work; prints "seconds peakMB cpuSeconds faults" on success.
int runChild(const std::string& what, const std::string& photo, const std::string& out) {
    ExportSnapshot snapshot = blurredPhotoSnapshot(photo);
    if (what == "unfiltered") snapshot.backgroundChain.clear();
    cv::Mat matte = workingMatte();
    cv::Mat background(kWorkingHeight, kWorkingWidth, CV_8UC3, cv::Scalar(90, 140, 60));
    cv::Mat composite;
    if (what == "png") {
        const cv::Mat cutOut = fullSizePass(photo, matte, background);
        composite = renderFullComposite(snapshot, cutOut, nullptr);
        cv::cvtColor(composite, composite, cv::COLOR_mRGBA2RGBA);
        cv::cvtColor(composite, composite, cv::COLOR_RGBA2BGRA);
    }
    const double baseline = bench::residentMB("VmRSS:");
    bench::resetPeakResident();
    const Usage before = usage();
    const auto start = std::chrono::steady_clock::now();
    bool ok;
    if (what == "png") {
        ok = cv::imwrite(out, composite);
    } else {
        cv::Mat cutOut = fullSizePass(photo, matte, background);
        const cv::Mat rendered = renderFullComposite(snapshot, cutOut, nullptr);
        ok = !rendered.empty() && writeComposite(QString::fromStdString(out), rendered, nullptr).ok();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Usage after = usage();
    if (!ok) return 1;
    std::printf("%.6f %.3f %.6f %ld\n", seconds, bench::residentMB("VmHWM:") - baseline,
                after.cpuSeconds - before.cpuSeconds, after.faults - before.faults);
    return 0;
}

bool measureInChild(const std::string& what, double& seconds, double& peakMB, double& cpuSeconds,
                    long& faults) {
    const std::string command = g_self + " --child " + what + " " + (g_folder / "photo.jpg").string() + " " +
                                (g_folder / ("out_" + what + ".png")).string();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    const bool read = std::fscanf(pipe, "%lf %lf %lf %ld", &seconds, &peakMB, &cpuSeconds, &faults) == 4;
    return pclose(pipe) == 0 && read;
}

void BM_Child(benchmark::State& state, std::string what, std::string name) {
    for (auto _ : state) {
        double seconds = 0, peakMB = 0, cpuSeconds = 0;
        long faults = 0;
        if (!measureInChild(what, seconds, peakMB, cpuSeconds, faults)) {
            state.SkipWithError("the child failed");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["peak_MB"] = peakMB;
        state.counters["peak_x_buffer"] = peakMB / kBufferMB;
        state.counters["cpu_ms"] = cpuSeconds * 1000;
        state.counters["faults"] = double(faults);
        g_seconds[name].push_back(seconds);
        g_peakMB[name].push_back(peakMB);
    }
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void makePhoto() {
    // A photo-like picture: smooth gradients under seeded grain, which a JPEG keeps at a photo's size.
    cv::Mat photo(kHeight, kWidth, CV_8UC3);
    for (int y = 0; y < kHeight; ++y) {
        cv::Vec3b* row = photo.ptr<cv::Vec3b>(y);
        for (int x = 0; x < kWidth; ++x)
            row[x] = cv::Vec3b(uchar(40 + 150 * x / kWidth), uchar(60 + 120 * y / kHeight),
                               uchar(200 - 100 * (x + y) / (kWidth + kHeight)));
    }
    cv::Mat grain(photo.size(), CV_8UC3);
    cv::theRNG().state = 7;
    cv::randn(grain, cv::Scalar::all(0), cv::Scalar::all(6));
    photo += grain;
    cv::imwrite((g_folder / "photo.jpg").string(), photo, {cv::IMWRITE_JPEG_QUALITY, 92});
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--child") return runChild(argv[2], argv[3], argv[4]);
    g_self = fs::canonical("/proc/self/exe").string();
    g_folder = fs::temp_directory_path() / ("export_bench_" + std::to_string(getpid()));
    fs::create_directories(g_folder);
    makePhoto();
    for (const auto& [name, what] : {std::pair{"export/full_size", "export"},
                                     {"export/full_size_unfiltered", "unfiltered"},
                                     {"export/opencv_png", "png"}})
        benchmark::RegisterBenchmark(name, BM_Child, std::string(what), std::string(name))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double exportSeconds = median(g_seconds["export/full_size"]);
    const double pngSeconds = median(g_seconds["export/opencv_png"]);
    const double peak = median(g_peakMB["export/full_size"]);
    if (exportSeconds > 0 && pngSeconds > 0) {
        std::printf("full-size export / OpenCV PNG = %.2f: %s (target under 3)\n", exportSeconds / pngSeconds,
                    exportSeconds / pngSeconds < 3 ? "met" : "NOT MET");
        std::printf("export peak %.0f MB = %.2f x the %.0f MB RGBA buffer: %s (target under 3)\n", peak,
                    peak / kBufferMB, kBufferMB, peak / kBufferMB < 3 ? "met" : "NOT MET");
    }
    fs::remove_all(g_folder);
    return 0;
}
