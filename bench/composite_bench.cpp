// GL compositing on the software renderer: a 2048 x 2048 canvas of five layers drawn through the
// default (opacity) filter, and 64 x 64 cells uploaded into a texture and drawn into a layer target,
// the two things the refresh pump does every frame.
#include "gl_bench_support.h"
#include "gpu/CDWContextInfo.h"
#include "gpu/CDisplayTexture.h"
#include "gpu/CTexture2D.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kCanvas = 2048;
constexpr int kCell = 64;

void BM_CompositeFiveLayers(benchmark::State& state) {
    if (!bench::EnsureGLContext(state)) return;
    CDisplayTexture canvas(kCanvas, kCanvas);
    std::vector<std::unique_ptr<CDisplayTexture>> layers;
    for (int i = 0; i < 5; ++i) {
        layers.push_back(std::make_unique<CDisplayTexture>(kCanvas, kCanvas));
        const auto v = static_cast<unsigned char>(40 * (i + 1));
        layers.back()->ClearFBO(v, static_cast<unsigned char>(v / 2), 0, v);
    }
    for (auto _ : state) {
        canvas.ClearFBO(255, 255, 255, 255);
        for (auto& layer : layers) {
            layer->SetImageFilter(nullptr, 0.8f);
            canvas.UpdateTextureToFBOInRect(layer.get(), 0, 0, kCanvas, kCanvas, 1, 1, true, nullptr);
        }
        glFinish();
    }
    state.counters["layers"] = 5;
    state.counters["megapixels/s"] =
        benchmark::Counter(5.0 * kCanvas * kCanvas / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CompositeFiveLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadCells(benchmark::State& state) {
    if (!bench::EnsureGLContext(state)) return;
    CDisplayTexture layer(kCanvas, kCanvas);
    CTexture2D cellTexture(kCell, kCell);
    std::vector<unsigned char> cell(kCell * kCell * 4);
    for (size_t i = 0; i < cell.size(); ++i) cell[i] = static_cast<unsigned char>(i * 7);
    const int cellsPerSide = kCanvas / kCell;
    for (auto _ : state) {
        // One whole layer's worth of cells, each uploaded and drawn into its place.
        for (int cy = 0; cy < cellsPerSide; ++cy) {
            for (int cx = 0; cx < cellsPerSide; ++cx) {
                cell[0] = static_cast<unsigned char>(cx + cy);
                cellTexture.UpdateData(cell.data(), kCell, kCell);
                cellTexture.SetImageFilter(nullptr, 1.0f);
                layer.UpdateTextureToFBOInRect(&cellTexture, float(cx * kCell), float(cy * kCell), kCell,
                                               kCell, 1, 1, false);
            }
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * cellsPerSide * cellsPerSide);
    state.counters["cells/s"] = benchmark::Counter(double(cellsPerSide * cellsPerSide),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_UploadCells)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
