// The named image filters and the image encoder against OpenCV's own calls, measured in the same run.
//
// - filters/<name>: each filter at its own defaults (the vignette at intensity 0.5; the motion blur also
//   along a slant of 1 radian, its general path) on a 1472 x 981
//   premultiplied RGBA image, the workspace's working size, beside a plain cv::GaussianBlur of sigma 10
//   of the same image timed in the same iterations ("reference_ms");
// - full_size_gaussian: our Gaussian blur of radius 10 on a 4000 x 3000 image against libvips' Gaussian
//   blur (vips_gaussblur, sigma 10, its default kernel cut-off, its thread pool set to OpenCV's thread
//   count): our blur is cv::GaussianBlur, so OpenCV's call would only be measured against itself (target:
//   ratio under 5);
// - encode/png, encode/jpeg: our encoder (straight alpha, channel order, and for JPEG quality 90) against
//   cv::imencode of the same pixels in OpenCV's own layout, both on one thread (ours would deflate bands
//   of rows on several; target: ratio under 1.5).
// The image is the first photo of $EVAL_DIR/grabcut with a soft oval alpha, or a synthetic photo when the
// folder is missing.
#include "bench_support.h"
#include "vips_peer.h"

#include "platform/imaging/image_encoder.h"
#include "platform/imaging/image_filter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>

#include <chrono>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsOf(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A premultiplied RGBA cut-out of `size`: the evaluation photo (or gradients) with a soft oval alpha.
cv::Mat cutOut(cv::Size size) {
    cv::Mat bgr;
    const auto photos = bench::grabcutPhotos();
    if (!photos.empty())
        bgr = imaging::decodeImageFile(photos.front().string(), imaging::DecodeChannels::Colour);
    if (bgr.empty()) {
        bgr.create(size, CV_8UC3);
        cv::RNG rng(3);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(x * 255 / size.width, y * 255 / size.height,
                                                    cv::saturate_cast<uchar>(128 + rng.gaussian(20)));
    }
    cv::resize(bgr, bgr, size, 0, 0, cv::INTER_LINEAR);
    cv::Mat alpha(size, CV_8U, cv::Scalar(0));
    cv::ellipse(alpha, {size.width / 2, size.height / 2}, {size.width * 2 / 5, size.height * 2 / 5}, 0, 0,
                360, cv::Scalar(255), cv::FILLED);
    cv::GaussianBlur(alpha, alpha, {0, 0}, 8);
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    cv::Mat channels[4];
    cv::split(rgba, channels);
    channels[3] = alpha;
    cv::merge(channels, 4, rgba);
    cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
    return rgba;
}

const cv::Mat& workingImage() {
    static const cv::Mat image = cutOut({1472, 981});
    return image;
}

// Times `ours` (the benchmark's manual time) and `peer` alternately; reports both and their ratio.
void versus(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer,
            const char* peerName, double target = 0) {
    std::vector<double> oursMs, peerMs;
    for (auto _ : state) {
        oursMs.push_back(millisecondsOf(ours));
        peerMs.push_back(millisecondsOf(peer));
        state.SetIterationTime(oursMs.back() / 1000.0);
    }
    const double ratio = bench::median(oursMs) / bench::median(peerMs);
    state.counters["ours_ms"] = bench::median(oursMs);
    state.counters[peerName] = bench::median(peerMs);
    state.counters["ratio"] = ratio;
    if (target > 0) {
        state.counters["target"] = target;
        if (ratio >= target) state.SetLabel("TARGET MISSED");
    }
}

// Our filter run on `image`, its output's pixels computed.
std::function<void()> filterRun(imaging::ImageFilter& filter, const cv::Mat& image) {
    return [&filter, &image] {
        filter.setInputImage(imaging::FilterImage(image));
        benchmark::DoNotOptimize(filter.outputImage().pixels().data);
    };
}

std::function<void()> gaussianReference(const cv::Mat& image, cv::Mat& out) {
    return [&image, &out] { cv::GaussianBlur(image, out, {0, 0}, 10); };
}

void filterBenchmark(benchmark::State& state, const std::string& name) {
    const cv::Mat& image = workingImage();
    auto filter = imaging::ImageFilter::withName(name);
    if (name == "CIVignette") filter->setValue("inputIntensity", 0.5f);
    if (state.range(0) != 0) filter->setValue("inputAngle", state.range(0) / 1000.0f);
    cv::Mat reference;
    versus(state, filterRun(*filter, image), gaussianReference(image, reference), "reference_ms");
}

void fullSizeGaussian(benchmark::State& state) {
    static const cv::Mat image = cutOut({4000, 3000});
    auto filter = imaging::ImageFilter::withName("CIGaussianBlur");
    filter->setValue("inputRadius", 10);
    vips_concurrency_set(cv::getNumThreads());
    state.counters["threads"] = cv::getNumThreads();
    versus(state, filterRun(*filter, image), bench::vipsGaussian(image, 10.0), "libvips_ms", 5.0);
}

// Both encoders on one thread: ours deflates bands of rows on OpenCV's pool, cv::imencode on the calling
// thread alone.
void encodeBenchmark(benchmark::State& state, imaging::EncodedFormat format) {
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    const cv::Mat& image = workingImage();
    cv::Mat bgra, bgr;
    cv::cvtColor(image, bgra, cv::COLOR_mRGBA2RGBA);
    cv::cvtColor(bgra, bgra, cv::COLOR_RGBA2BGRA);
    cv::cvtColor(image, bgr, cv::COLOR_RGBA2BGR);
    const bool png = format == imaging::EncodedFormat::Png;
    std::vector<unsigned char> ours, peer;
    versus(
        state, [&] { imaging::encodeImage(image, format, ours); },
        [&] {
            if (png)
                cv::imencode(".png", bgra, peer);
            else
                cv::imencode(".jpg", bgr, peer, {cv::IMWRITE_JPEG_QUALITY, 90});
        },
        "opencv_ms", 1.5);
    state.counters["ours_kB"] = ours.size() / 1024.0;
    state.counters["opencv_kB"] = peer.size() / 1024.0;
    cv::setNumThreads(threads);
}

const int registered = [] {
    for (const std::string& name : imaging::ImageFilter::names())
        benchmark::RegisterBenchmark(("filters/" + name).c_str(), filterBenchmark, name)
            ->Arg(0)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
    // The motion blur along a slant (1 radian) takes the general path.
    benchmark::RegisterBenchmark("filters/CIMotionBlur/angle_mrad", filterBenchmark,
                                 std::string("CIMotionBlur"))
        ->Arg(1000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark("full_size_gaussian", fullSizeGaussian)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2);
    benchmark::RegisterBenchmark("encode/png", encodeBenchmark, imaging::EncodedFormat::Png)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1);
    benchmark::RegisterBenchmark("encode/jpeg", encodeBenchmark, imaging::EncodedFormat::Jpeg)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1);
    return 0;
}();

} // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0]) != 0) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
