// The paint layer's hot paths beside their limits, measured in the same run:
//  - the copy-out of a working-size (1472 x 981) layer, which the cut-out worker does before every cut,
//    against memcpy of the same bytes (target: at least a third of memcpy's rate);
//  - a 200-sample pen stroke (radius 20) through a paint layer into its cells (cell cache, store queue,
//    dirty lists; no GL) against the brush engine alone on the same samples into a plain cell array
//    (target: at most twice the time);
//  - the upload of that stroke's dirty cells, point by point as the layer draws them (cell, thumbnail),
//    against uploading as many cells in one batch as composite_bench does (target: at most 1.5 times).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "brush/vl.h"
#include "gl_bench_support.h"
#include "gpu/CDisplayTexture.h"
#include "gpu/CTexture2D.h"
#include "layers/CPaintLayer.h"

namespace {

constexpr int kWidth = 1472, kHeight = 981;
constexpr int kSamples = 200;
constexpr int kBrushRadiusSetting = 3; // radius_logarithmic in the brush settings table
constexpr int kTarget = 1024;

// ---- the plain cell array of the brush-alone baseline ----

// 48 x 24 cells around the stroke, cells (-8, -4) to (39, 19).
struct PlainCells {
    static constexpr int kColumns = 48, kRows = 24, kLeft = -8, kTop = -4;
    std::vector<unsigned char> bytes =
        std::vector<unsigned char>(size_t(kColumns) * kRows * CELL_DATA_SIZE, 0);
    unsigned char* Cell(int cx, int cy) {
        const int x = cx - kLeft, y = cy - kTop;
        if (x < 0 || x >= kColumns || y < 0 || y >= kRows) return nullptr;
        return bytes.data() + (size_t(y) * kColumns + x) * CELL_DATA_SIZE;
    }
};
PlainCells g_plain;

} // namespace

// The brush engine asks every cell of VLD_GetTileMemory; this program links it with --wrap so that the
// baseline's canvas gets plain cells while every paint layer keeps its cell cache.
extern "C" unsigned char* __real__Z17VLD_GetTileMemoryPviii(void* context, int cx, int cy, int readOnly);
extern "C" unsigned char* __wrap__Z17VLD_GetTileMemoryPviii(void* context, int cx, int cy, int readOnly) {
    if (context == &g_plain) return g_plain.Cell(cx, cy);
    return __real__Z17VLD_GetTileMemoryPviii(context, cx, cy, readOnly);
}

namespace {

struct Sample {
    int x, y;
    float pressure, dtime;
};

// A wavy pen stroke across the target, 200 pointer samples 10 ms apart.
const std::vector<Sample>& StrokeSamples() {
    static const std::vector<Sample> samples = [] {
        std::vector<Sample> s;
        for (int i = 0; i < kSamples; ++i)
            s.push_back({60 + i * 4, 400 + static_cast<int>(150 * std::sin(i / 18.0)),
                         0.6f + 0.4f * static_cast<float>(std::sin(i / 7.0)), i == 0 ? 5.1f : 0.01f});
        return s;
    }();
    return samples;
}

void* PenBrush() {
    static void* brush = [] {
        void* b = VL_CreateBrush(nullptr, BENCH_REPO_DIR "/resources/brushes/pen_1.bru");
        if (b != nullptr) VL_SetBrushParam(nullptr, b, kBrushRadiusSetting, std::log(20.0f));
        return b;
    }();
    return brush;
}

// A document in a temporary folder with one paint layer.
struct Document {
    std::filesystem::path folder;
    std::unique_ptr<CDatabase> store;
    std::unique_ptr<CPaintLayer> layer;

    Document() {
        folder = std::filesystem::temp_directory_path() / ("layers_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        store = std::make_unique<CDatabase>((folder / "doc.dwdb").c_str(), 8000);
        dw_layer_info row{};
        row.layerID = 1, row.layerType = PAINT_LAYER, row.dOrder = 1, row.bVisible = 1, row.nAlpha = 255;
        row.bActive = 1;
        layer = std::make_unique<CPaintLayer>(&row, VL_RECT{0, 0, kTarget, kTarget}, store.get(), nullptr,
                                              nullptr, -1);
    }
    ~Document() {
        layer.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }
};

// ---- copy-out ----

void BM_CopyOut(benchmark::State& state) {
    if (!bench::EnsureGLContext(state)) return;
    Document document;
    std::vector<unsigned char> picture(size_t(kWidth) * kHeight * 4);
    std::mt19937 random(1);
    for (unsigned char& b : picture) b = static_cast<unsigned char>(random());
    document.layer->ImportImageData(nullptr, picture.data(), kWidth, kHeight, 0, 0, 1);
    document.store->WaitFinfishSaving();
    std::vector<unsigned char> out(picture.size(), 0);
    for (auto _ : state) {
        document.layer->CopyToContinuousMemory(VL_RECT{0, 0, kWidth, kHeight}, out.data());
        benchmark::ClobberMemory();
    }
    if (out != picture) state.SkipWithError("the copy differs from the imported picture");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<unsigned char> from(size_t(kWidth) * kHeight * 4, 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}

// ---- a stroke ----

void BM_StrokeThroughLayer(benchmark::State& state) {
    if (!bench::EnsureGLContext(state) || PenBrush() == nullptr) {
        state.SkipWithError("no GL context or no pen brush");
        return;
    }
    Document document;
    CPaintLayer& layer = *document.layer;
    int stroke = 0;
    for (auto _ : state) {
        layer.BeginOneStroke(++stroke);
        STROKE_CELL_MAP cells;
        for (const Sample& s : StrokeSamples())
            layer.StrokeTo(nullptr, PenBrush(), 0x00FF00, s.x, s.y, s.pressure, s.dtime, cells);
        layer.EndOneStroke(nullptr);
        state.PauseTiming(); // the save thread writes behind; it must not pile up across iterations
        document.store->WaitFinfishSaving();
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(layer.GetCellCache()->GetResidentCount());
}

void BM_StrokeBrushAlone(benchmark::State& state) {
    if (PenBrush() == nullptr) {
        state.SkipWithError("no pen brush");
        return;
    }
    void* canvas = VL_CreateCanvas();
    VL_SetContext(canvas, &g_plain);
    for (auto _ : state) {
        VL_BeginOneStroke(canvas);
        for (const Sample& s : StrokeSamples()) {
            VL_StrokeTo(canvas, PenBrush(), 0x00FF00, s.x, s.y, s.pressure, s.dtime);
            benchmark::DoNotOptimize(VL_GetDirtyCellCount(canvas));
            VL_ClearDirty(canvas);
        }
        const Sample& last = StrokeSamples().back();
        VL_StrokeTo(canvas, PenBrush(), 0x00FF00, last.x, last.y, last.pressure, -1.0f);
        VL_ClearDirty(canvas);
        VL_EndOneStroke(canvas);
    }
    VL_DestroyCanvas(canvas);
}

// ---- uploading the stroke's cells ----

// The cells each point of the stroke wrote, in the order the layer draws them, on a painted layer.
struct PaintedStroke {
    Document document;
    std::vector<std::pair<int, int>> cells;
    PaintedStroke() {
        CPaintLayer& layer = *document.layer;
        layer.BeginOneStroke(1);
        for (const Sample& s : StrokeSamples()) {
            STROKE_CELL_MAP written;
            layer.StrokeTo(nullptr, PenBrush(), 0x00FF00, s.x, s.y, s.pressure, s.dtime, written);
            for (const auto& [key, unused] : written) cells.push_back({key.posX, key.posY});
        }
        layer.EndOneStroke(nullptr);
    }
};

void BM_UploadStrokeCells(benchmark::State& state) {
    if (!bench::EnsureGLContext(state) || PenBrush() == nullptr) {
        state.SkipWithError("no GL context or no pen brush");
        return;
    }
    PaintedStroke painted;
    CPaintLayer& layer = *painted.document.layer;
    std::vector<unsigned char*> cells;
    for (const auto& [cx, cy] : painted.cells) cells.push_back(layer.GetCellBuffer(cx, cy, 1));
    CDisplayTexture target(kTarget, kTarget);
    for (auto _ : state) {
        for (size_t i = 0; i < cells.size(); ++i)
            layer.UpdateCell(&target, painted.cells[i].first, painted.cells[i].second, cells[i], false);
        glFinish();
    }
    state.counters["cells"] = static_cast<double>(cells.size());
}

void BM_UploadCellsInOneBatch(benchmark::State& state) {
    if (!bench::EnsureGLContext(state) || PenBrush() == nullptr) {
        state.SkipWithError("no GL context or no pen brush");
        return;
    }
    const size_t count = PaintedStroke().cells.size();
    CDisplayTexture target(kTarget, kTarget);
    CTexture2D cellTexture(64, 64);
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    for (size_t i = 0; i < cell.size(); ++i) cell[i] = static_cast<unsigned char>(i * 7);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i) {
            cell[0] = static_cast<unsigned char>(i);
            cellTexture.UpdateData(cell.data(), 64, 64);
            cellTexture.SetImageFilter(nullptr, 1.0f);
            target.UpdateTextureToFBOInRect(&cellTexture, float(i % 16 * 64), float(i / 16 % 16 * 64), 64, 64,
                                            1, 1, false);
        }
        glFinish();
    }
    state.counters["cells"] = static_cast<double>(count);
}

// Prints the usual table and keeps each case's median time per iteration (microseconds).
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    double Median(const std::string& name) const {
        const auto it = medians.find(name);
        return it == medians.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> medians;
};

void Verdict(const char* what, double ratio, double limit, bool atMost) {
    if (ratio <= 0) {
        std::printf("  %s: not measured\n", what);
        return;
    }
    const bool met = atMost ? ratio <= limit : ratio >= limit;
    std::printf("  %s: %.3f (target %s %.3f): %s\n", what, ratio, atMost ? "at most" : "at least", limit,
                met ? "met" : "NOT met");
}

} // namespace

#define LAYER_BENCHMARK(name)                                                                                \
    BENCHMARK(name)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true)
LAYER_BENCHMARK(BM_CopyOut);
LAYER_BENCHMARK(BM_Memcpy);
LAYER_BENCHMARK(BM_StrokeThroughLayer);
LAYER_BENCHMARK(BM_StrokeBrushAlone);
LAYER_BENCHMARK(BM_UploadStrokeCells);
LAYER_BENCHMARK(BM_UploadCellsInOneBatch);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nMedians of 5 repetitions, each beside its limit from this run:\n");
    const double copy = reporter.Median("BM_CopyOut"), memcpyTime = reporter.Median("BM_Memcpy");
    Verdict("copy-out rate / memcpy rate", copy > 0 ? memcpyTime / copy : 0, 1.0 / 3.0, false);
    const double alone = reporter.Median("BM_StrokeBrushAlone");
    Verdict("stroke through the layer / brush engine alone",
            alone > 0 ? reporter.Median("BM_StrokeThroughLayer") / alone : 0, 2.0, true);
    const double batch = reporter.Median("BM_UploadCellsInOneBatch");
    Verdict("stroke's cells uploaded as drawn / one batch",
            batch > 0 ? reporter.Median("BM_UploadStrokeCells") / batch : 0, 1.5, true);
    benchmark::Shutdown();
    return 0;
}
