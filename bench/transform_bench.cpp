// The paint layer's transform bake beside its limit, measured in the same run: a 2048 x 2048 painted
// layer (1024 cells) turned by 45 degrees about its centre, against cv::warpAffine with nearest-neighbour
// sampling of the same picture into the same destination rectangle (the cost of the sampling alone, on
// one thread like the bake). Target: the bake at most 3 times warpAffine.
//
// Two bakes are reported: "stored" is the bake as a document makes it (new cells queued to the store, the
// layer's row written and the cache given the queued cells; the save thread writes them afterwards),
// "sampled" the same bake while not recording (resampling through the cell cache, nothing queued). Before
// each bake the layer is put back to the painted picture with its cells resident and the previous bake's
// cells are deleted, outside the timing.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "gl_bench_support.h"
#include "layers/CPaintLayer.h"

namespace {

constexpr int kSide = 2048;
constexpr int kLayer = 1;
constexpr int kPainted = 1; // the stroke of the painted picture

// Seeded random opaque pixels, premultiplied R, G, B, A (alpha 255), bottom row first.
std::vector<unsigned char> Picture() {
    std::mt19937 random(7);
    std::vector<unsigned char> bytes(size_t(kSide) * kSide * 4);
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const unsigned value = random();
        bytes[i] = static_cast<unsigned char>(value);
        bytes[i + 1] = static_cast<unsigned char>(value >> 8);
        bytes[i + 2] = static_cast<unsigned char>(value >> 16);
        bytes[i + 3] = 255;
    }
    return bytes;
}

// A 45-degree turn about the layer's centre, in canvas pixels.
DWAffineTransform Turn() {
    const float centre = kSide / 2.0f;
    DWAffineTransform t = DWAffineTransformTranslate(DWAffineTransformMakeIdentity(), centre, centre);
    t = DWAffineTransformRotate(t, std::numbers::pi_v<float> / 4);
    return DWAffineTransformTranslate(t, -centre, -centre);
}

// A document on a fresh file with the painted layer.
struct Document {
    std::string folder;
    std::unique_ptr<CDatabase> store;
    std::unique_ptr<CPaintLayer> layer;

    Document() {
        folder = (std::filesystem::temp_directory_path() / ("transform_bench_" + std::to_string(getpid())))
                     .string();
        std::filesystem::create_directories(folder);
        store = std::make_unique<CDatabase>((folder + "/doc.dwdb").c_str(), 8000);
        dw_layer_info row{};
        row.layerID = kLayer;
        row.bVisible = 1;
        row.nAlpha = 255;
        row.bActive = 1;
        store->UpdateOrCreateLayer(&row);
        layer = std::make_unique<CPaintLayer>(&row, VL_RECT{0, 0, kSide, kSide}, store.get(), nullptr,
                                              nullptr, -1);
        std::vector<unsigned char> pixels = Picture();
        layer->ImportImageData(nullptr, pixels.data(), kSide, kSide, 0, 0, kPainted);
        store->WaitFinfishSaving();
    }
    ~Document() {
        layer.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }
    // Back to the painted picture at offset (0, 0), the bakes' cells gone, every cell resident (as on a
    // layer the user has just looked at).
    void Reset() {
        store->WaitFinfishSaving();
        store->DeleteAboveStrokes(kPainted);
        layer->UndoOneStroke(nullptr, kPainted);
        layer->MoveOffsetPos(0, 0);
        NewestSnapshotMap shown;
        layer->GetCellCache()->GetMaxStrokesInfo(shown);
        for (const auto& [pos, stroke] : shown)
            layer->GetCellCache()->ReadCell(pos.posX, pos.posY, [](const unsigned char*) {});
    }
};

void Bake(benchmark::State& state, bool record) {
    if (!bench::EnsureGLContext(state)) return;
    Document document;
    document.layer->SetRecord(record);
    int stroke = kPainted;
    size_t cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        document.Reset();
        DWAffineTransform turn = Turn();
        state.ResumeTiming();
        if (document.layer->ApplyTransform(nullptr, turn, ++stroke) != 0) {
            state.SkipWithError("the bake was refused");
            return;
        }
        state.PauseTiming();
        NewestSnapshotMap shown;
        document.layer->GetCellCache()->GetMaxStrokesInfo(shown);
        cells = shown.size();
        state.ResumeTiming();
    }
    state.counters["cells shown"] = static_cast<double>(cells);
}

void BM_BakeStored(benchmark::State& state) { Bake(state, true); }
void BM_BakeSampled(benchmark::State& state) { Bake(state, false); }

void BM_WarpAffineNearest(benchmark::State& state) {
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    std::vector<unsigned char> pixels = Picture();
    const cv::Mat source(kSide, kSide, CV_8UC4, pixels.data());
    // The bake's destination rectangle, and the turn moved so that it starts at (0, 0).
    VL_RECT bounds{0, 0, kSide, kSide}, area{};
    DWAffineTransform t = Turn();
    CPaintLayer::GetTransformedRect(bounds, area, t);
    const cv::Mat forward = (cv::Mat_<double>(2, 3) << t.a, t.c, t.tx - area.x, t.b, t.d, t.ty - area.y);
    cv::Mat destination;
    for (auto _ : state) {
        cv::warpAffine(source, destination, forward, cv::Size(area.width, area.height), cv::INTER_NEAREST,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
        benchmark::DoNotOptimize(destination.data);
    }
    state.counters["pixels"] = static_cast<double>(area.width) * area.height;
    cv::setNumThreads(threads);
}

} // namespace

BENCHMARK(BM_WarpAffineNearest)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BakeSampled)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BakeStored)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
