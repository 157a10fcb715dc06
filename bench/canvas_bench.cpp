// The canvas from open to a refreshed picture beside its limit, measured in the same run:
//  - open a document of five paint layers, each covered by an imported 2048 x 2048 photo (5,120 cells),
//    with a 2048 x 2048 view on 2048 x 2048 targets, start a refresh and run the pump until the picture is
//    complete (the layers' threads read the cells; the pump draws them and composes the groups);
//  - the limit: the same 5,120 cells uploaded and drawn into five layer targets in one batch, and the five
//    targets composed into one, as composite_bench does.
// Target: open to refreshed in at most 1.5 times the limit.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_support.h"
#include "canvas/CPaintCanvas.h"
#include "canvas/VLDContext.h"
#include "gl_bench_support.h"
#include "gpu/CDisplayTexture.h"
#include "gpu/CTexture2D.h"
#include "layers/CPaintLayer.h"

namespace {

constexpr int kSide = 2048;
constexpr int kLayers = 5;
constexpr int kCell = 64;
constexpr int kCellsPerSide = kSide / kCell;

int QuietCallback(int, int) { return 0; }

// Seconds of every timed run of each benchmark, for the summary; the document made for the run.
std::vector<double> g_refreshSeconds, g_limitSeconds;
std::string g_document;

// The photo as layers import it (premultiplied RGBA, bottom row first): the first GrabCut photo scaled to
// 2048 x 2048, or a gradient when the evaluation data is missing.
const std::vector<unsigned char>& Photo() {
    static const std::vector<unsigned char> pixels = [] {
        std::vector<unsigned char> out(size_t(kSide) * kSide * 4);
        const std::vector<std::filesystem::path> photos = bench::grabcutPhotos();
        cv::Mat image;
        if (!photos.empty())
            image = imaging::decodeImageFile(photos.front().string(), imaging::DecodeChannels::Colour);
        if (image.empty()) {
            std::printf("photo: a gradient (no GrabCut photo under %s)\n", bench::evalDir().c_str());
            image = cv::Mat(kSide, kSide, CV_8UC3);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    image.at<cv::Vec3b>(y, x) = cv::Vec3b(x / 8, y / 8, (x + y) / 16);
        } else {
            std::printf("photo: %s scaled to %d x %d\n", photos.front().filename().c_str(), kSide, kSide);
        }
        imaging::toPremultipliedRGBA(image, kSide, kSide, imaging::RowOrder::BottomFirst, out.data());
        return out;
    }();
    return pixels;
}

// The document, made once per run: five paint layers, each with the photo imported at (0, 0).
std::string Document() {
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("canvas_bench_" + std::to_string(getpid()) + ".dwdb"))
                .string();
        VL_RECT view{0, 0, kSide, kSide};
        CPaintCanvas canvas(file.c_str(), view, QuietCallback, kSide, kSide, 0);
        for (int position = 1; position < kLayers; ++position)
            canvas.Layer_Add(position, PAINT_LAYER, -1, -1, -1);
        std::vector<unsigned char> pixels = Photo();
        for (CVirtualLayer* layer : canvas.GetLayers()) {
            static_cast<CPaintLayer*>(layer)->ImportImageData(nullptr, pixels.data(), kSide, kSide, 0, 0,
                                                              canvas.GetStroke());
            canvas.PrepareForNextStroke();
        }
        canvas.CancelRefreshing();
        g_document = file;
        return file;
    }();
    return path;
}

void BM_OpenToRefreshed(benchmark::State& state) {
    if (!bench::EnsureGLContext(state)) return;
    const std::string path = Document();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        void* handle =
            VLD_OpenDatabaseAndTable2(path.c_str(), QuietCallback, 0, 0, kSide, kSide, kSide, kSide);
        VLD_StartRefreshing(handle);
        // Host ticks as fast as the machine allows; a tick that found nothing to draw gives the processor
        // to the threads that load and draw.
        while (VLD_CanvasDisplayPrepare(handle) != 6) std::this_thread::yield();
        glFinish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        g_refreshSeconds.push_back(seconds);
        VLD_CloseDatabase(handle);
    }
    state.counters["cells"] = kLayers * kCellsPerSide * kCellsPerSide;
}
BENCHMARK(BM_OpenToRefreshed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

// The limit: the photo's cells uploaded and drawn into five layer targets in one batch, and the targets
// composed into one.
void BM_UploadAndComposeLimit(benchmark::State& state) {
    if (!bench::EnsureGLContext(state)) return;
    const std::vector<unsigned char>& photo = Photo();
    // The cells as the layers hold them (top row first), ready to upload.
    std::vector<unsigned char> cells(size_t(kCellsPerSide) * kCellsPerSide * CELL_DATA_SIZE);
    for (int cy = 0; cy < kCellsPerSide; ++cy)
        for (int cx = 0; cx < kCellsPerSide; ++cx)
            for (int row = 0; row < kCell; ++row)
                std::memcpy(&cells[(size_t(cy) * kCellsPerSide + cx) * CELL_DATA_SIZE + row * kCell * 4],
                            &photo[(size_t(kSide - 1 - (cy * kCell + row)) * kSide + cx * kCell) * 4],
                            kCell * 4);
    std::vector<std::unique_ptr<CDisplayTexture>> layers;
    for (int i = 0; i < kLayers; ++i) layers.push_back(std::make_unique<CDisplayTexture>(kSide, kSide));
    CDisplayTexture composite(kSide, kSide);
    CTexture2D cellTexture(kCell, kCell);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (auto& layer : layers) {
            layer->ClearFBO(0, 0, 0, 0);
            for (int cy = 0; cy < kCellsPerSide; ++cy) {
                for (int cx = 0; cx < kCellsPerSide; ++cx) {
                    cellTexture.UpdateData(&cells[(size_t(cy) * kCellsPerSide + cx) * CELL_DATA_SIZE], kCell,
                                           kCell);
                    cellTexture.SetImageFilter(nullptr, 1.0f);
                    layer->UpdateTextureToFBOInRect(&cellTexture, float(cx * kCell), float(cy * kCell), kCell,
                                                    kCell, 1, 1, false);
                }
            }
        }
        composite.ClearFBO(0, 0, 0, 0);
        for (auto& layer : layers) {
            layer->SetImageFilter(nullptr, 1.0f);
            composite.UpdateTextureToFBOInRect(layer.get(), 0, 0, kSide, kSide, 1, 1, true, nullptr);
        }
        glFinish();
        g_limitSeconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["cells"] = kLayers * kCellsPerSide * kCellsPerSide;
}
BENCHMARK(BM_UploadAndComposeLimit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_refreshSeconds.empty() && !g_limitSeconds.empty()) {
        const double refresh = bench::median(g_refreshSeconds), limit = bench::median(g_limitSeconds);
        std::printf("open to refreshed %.0f ms, limit %.0f ms, ratio %.2f (target at most 1.5): %s\n",
                    refresh * 1e3, limit * 1e3, refresh / limit, refresh <= 1.5 * limit ? "met" : "NOT MET");
    }
    std::error_code ec;
    if (!g_document.empty()) std::filesystem::remove(g_document, ec);
    return 0;
}
