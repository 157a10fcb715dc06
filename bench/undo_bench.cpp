// One undo and one redo at the end of a history of 10,000 strokes beside the same at the end of 100
// strokes, measured in the same run (target: the long history at most 1.5 times the short one). Each
// iteration undoes the last stroke, runs the host's ticks until the picture is refreshed, redoes it and
// runs the ticks again: what a user waits for. Both documents paint the same 16 cells, so they differ only
// in the length of their history (events and cell snapshots).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "gl_bench_support.h"
#include "vld.h"

namespace {

constexpr int kSide = 256;

int QuietCallback(int, int) { return 0; }

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::map<int, std::vector<double>> g_seconds; // per history length
std::vector<std::string> g_documents;

// A document holding `strokes` pen strokes of three points, cycling over a 4 x 4 grid of cells.
std::string Document(int strokes) {
    static std::map<int, std::string> made;
    if (auto found = made.find(strokes); found != made.end()) return found->second;
    const std::string file =
        (std::filesystem::temp_directory_path() /
         ("undo_bench_" + std::to_string(getpid()) + "_" + std::to_string(strokes) + ".dwdb"))
            .string();
    void* handle = VLD_OpenDatabaseAndTable2(file.c_str(), QuietCallback, 0, 0, kSide, kSide, kSide, kSide);
    void* brush = VLD_CreateBrush(handle, PEN_BRUSH_FILE);
    for (int i = 0; i < strokes; ++i) {
        const int x = 32 + (i % 4) * 64, y = 32 + (i / 4 % 4) * 64;
        VLD_BeginOneStroke(handle);
        VLD_StrokeTo(handle, brush, 0x0000FF00u + static_cast<unsigned>(i % 255), x - 8, y, 1.0f, 5.1f);
        VLD_StrokeTo(handle, brush, 0x0000FF00u, x, y + 4, 1.0f, 0.01f);
        VLD_StrokeTo(handle, brush, 0x0000FF00u, x + 8, y, 1.0f, 0.01f);
        VLD_EndOneStroke(handle);
    }
    VLD_DestroyBursh(handle, brush);
    VLD_CloseDatabase(handle);
    made[strokes] = file;
    g_documents.push_back(file);
    return file;
}

void PumpUntilRefreshed(void* handle) {
    while (VLD_CanvasDisplayPrepare(handle) != 6) std::this_thread::yield();
}

void BM_UndoRedo(benchmark::State& state) {
    if (!bench::EnsureGLContext(state)) return;
    const int strokes = static_cast<int>(state.range(0));
    const std::string path = Document(strokes);
    void* handle = VLD_OpenDatabaseAndTable2(path.c_str(), QuietCallback, 0, 0, kSide, kSide, kSide, kSide);
    VLD_StartRefreshing(handle);
    PumpUntilRefreshed(handle);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (VLD_UndoStroke(handle) != 0) state.SkipWithError("undo refused");
        PumpUntilRefreshed(handle);
        if (VLD_RedoStroke(handle) != 0) state.SkipWithError("redo refused");
        PumpUntilRefreshed(handle);
        glFinish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        g_seconds[strokes].push_back(seconds);
    }
    VLD_CloseDatabase(handle);
    state.counters["strokes"] = strokes;
}
BENCHMARK(BM_UndoRedo)
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_seconds.count(100) && g_seconds.count(10000)) {
        const double shortHistory = Median(g_seconds[100]), longHistory = Median(g_seconds[10000]);
        std::printf(
            "undo + redo: 100 strokes %.2f ms, 10000 strokes %.2f ms, ratio %.2f (target at most 1.5): %s\n",
            shortHistory * 1e3, longHistory * 1e3, longHistory / shortHistory,
            longHistory <= 1.5 * shortHistory ? "met" : "NOT MET");
    }
    std::error_code ec;
    for (const std::string& file : g_documents) std::filesystem::remove(file, ec);
    return 0;
}
