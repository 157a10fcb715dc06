// The result pane's redraw at the working size beside the cost of the filter its background carries.
//
// Cases, on Qt's offscreen platform, with a pane of 1472 x 981 points showing a cut-out of 1472 x 981
// pixels (half of it transparent) over:
// - pane/redraw/photo: a 1472 x 981 photo background under the default "Disc Blur" (radius 8), its
//   preview already rendered: what every redraw of the pane costs (the pane's own drawing, without its
//   controls);
// - pane/redraw/checkerboard: the transparent background's checkerboard instead;
// - pane/slider_move: a move of the background filter's slider as the main thread sees it (the filter and
//   the preview's scaling run on the renderer's thread; every 64 moves the benchmark waits for the preview
//   outside the timing, so requests do not pile up);
// - peer/vips_gaussblur (the peer): libvips' Gaussian blur of sigma 8 of the same 1472 x 981 photo, computed
//   into memory, its thread pool set to OpenCV's thread count: the cost of a blur of the background's
//   radius in a library of image operations;
// - filter/disc_blur: our own "Disc Blur" of radius 8 alone on the same photo (a fresh output each time, so
//   the pixels are computed), for reference: it is not the peer, being our code.
// After the table a summary prints the medians, the redraw as a fraction of libvips' blur and whether it
// is under one half.
// First: glib's headers name a member `signals`, which Qt's headers make a keyword.
#include "vips_peer.h"

#include "result/CAImageFilterInfo.h"
#include "result/ShowImageView.h"
#include "widgets/FloatSlider.h"

#include "platform/imaging/image_filter.h"
#include "platform/ui/rgba_image.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1472, kHeight = 981;

// A photo-like picture: gradients, a disc and a bar, premultiplied RGBA.
cv::Mat photo() {
    cv::Mat rgba(kHeight, kWidth, CV_8UC4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            rgba.at<cv::Vec4b>(y, x) = cv::Vec4b(90, uchar(255 * y / kHeight), uchar(255 * x / kWidth), 255);
    cv::circle(rgba, {kWidth / 3, kHeight / 2}, kHeight / 4, cv::Scalar(20, 240, 250, 255), cv::FILLED);
    cv::rectangle(rgba, cv::Rect(kWidth * 3 / 5, kHeight / 5, kWidth / 6, kHeight * 3 / 5),
                  cv::Scalar(220, 30, 10, 255), cv::FILLED);
    return rgba;
}

struct Pane {
    std::unique_ptr<ShowImageView> view = std::make_unique<ShowImageView>();
    QImage target = QImage(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);

    explicit Pane(int mode) {
        view->resize(kWidth, kHeight);
        ui::RgbaImage cutOut(kWidth, kHeight);
        cutOut.pixels().colRange(0, kWidth / 2).setTo(cv::Scalar(200, 120, 40, 255));
        view->setImage(cutOut);
        view->setImageSize(QSize(kWidth, kHeight));
        view->changeImageRect({0, 0, double(kWidth), double(kHeight)});
        view->setImageBackground(imaging::FilterImage(photo()), {0, 0, kWidth, kHeight},
                                 {0, 0, kWidth, kHeight});
        view->finishFilterPreviews();
        view->setBackgroundMode(mode);
    }

    void redraw() {
        target.fill(Qt::transparent);
        view->render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
    }
};

std::map<std::string, std::vector<double>> g_seconds; // per case, seconds per iteration of each repetition

void record(benchmark::State& state, const std::string& name, double seconds) {
    g_seconds[name].push_back(seconds / double(state.iterations()));
}

void BM_Redraw(benchmark::State& state, int mode, const std::string& name) {
    Pane pane(mode);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pane.redraw();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(pane.target.constBits());
    }
    record(state, name, seconds);
}

void BM_SliderMove(benchmark::State& state) {
    Pane pane(ShowImageView::kBackgroundPhoto);
    FloatSlider* slider = pane.view->filterSlider();
    int tick = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        slider->moveToTick(200 + tick % 600);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (++tick % 64 == 0) {
            state.PauseTiming();
            pane.view->finishFilterPreviews();
            state.ResumeTiming();
        }
    }
    pane.view->finishFilterPreviews();
    record(state, "pane/slider_move", seconds);
}

void BM_DiscBlur(benchmark::State& state) {
    const imaging::FilterImage input(photo());
    auto filter = imaging::ImageFilter::withName("CIDiscBlur");
    filter->setInputImage(input);
    filter->setValue("inputRadius", 8);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const imaging::FilterImage output = filter->outputImage();
        benchmark::DoNotOptimize(output.pixels().data);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    record(state, "filter/disc_blur", seconds);
}

void BM_VipsGaussian(benchmark::State& state) {
    const cv::Mat image = photo();
    vips_concurrency_set(cv::getNumThreads());
    const std::function<void()> blur = bench::vipsGaussian(image, 8.0);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        blur();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["threads"] = cv::getNumThreads();
    record(state, "peer/vips_gaussblur", seconds);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void printSummary() {
    std::printf("\nmedians per call:\n");
    for (const auto& [name, values] : g_seconds)
        std::printf("  %-26s %9.3f ms\n", name.c_str(), median(values) * 1e3);
    const double redraw = median(g_seconds["pane/redraw/photo"]),
                 blur = median(g_seconds["peer/vips_gaussblur"]);
    if (blur <= 0) return;
    const double ratio = redraw / blur;
    std::printf("pane redraw (photo background) / libvips' Gaussian blur (sigma 8, %d threads) = %.3f: %s "
                "(target under 0.5)\n",
                cv::getNumThreads(), ratio, ratio < 0.5 ? "met" : "NOT MET");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (VIPS_INIT(argv[0]) != 0) return 1;
    benchmark::RegisterBenchmark("pane/redraw/photo", BM_Redraw, ShowImageView::kBackgroundPhoto,
                                 std::string("pane/redraw/photo"))
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("pane/redraw/checkerboard", BM_Redraw, ShowImageView::kBackgroundTransparent,
                                 std::string("pane/redraw/checkerboard"))
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
    // A fixed count: the paused waits for the previews would otherwise multiply with the iterations.
    benchmark::RegisterBenchmark("pane/slider_move", BM_SliderMove)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(256)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("filter/disc_blur", BM_DiscBlur)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("peer/vips_gaussblur", BM_VipsGaussian)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    vips_shutdown();
    return 0;
}
