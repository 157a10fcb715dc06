// Dab throughput of the brush engine's tiled surface, beside the memory bandwidth of a plain memcpy of
// the same bytes on this machine.
//
// Cases: dab/<hard|soft>/r<radius>: round dabs of radius 2, 8, 20, 50 and 100 pixels (hardness 1, or 0.5
// for soft), opaque white, along a zig-zag stroke over a 1024 x 1024 canvas with two dabs per radius of
// travel, the dirty cells cleared every 8 dabs as a caller does after each pointer sample. Two limits per
// radius: memcpy/r<radius> copies, per iteration, as many bytes as one such dab writes (its pixels times
// 4) between two buffers that stay in cache; memcpy_rows/r<radius> copies exactly the bytes each dab of
// the path writes, row run by row run, between two canvases laid out in cells.
//
// After the table a summary prints, per radius, the dab's bytes per second as a fraction of memcpy's and
// whether hard dabs of radius 20 and more reach a fifth of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "brush/vl.h"
#include "tiled_surface.h"

namespace {

constexpr int kCanvasCells = 16; // the canvas is kCanvasCells x kCanvasCells cells
constexpr int kRadii[] = {2, 8, 20, 50, 100};

// The cells of the benchmark canvas; positions beyond it wrap around.
struct BenchCanvas {
    std::vector<unsigned char> cells = std::vector<unsigned char>(kCanvasCells * kCanvasCells * 16384);
};

struct Dab {
    float x, y;
};

// A stroke over the canvas: left to right, down, right to left, ..., spaced half a radius.
std::vector<Dab> stroke_path(float radius) {
    std::vector<Dab> path;
    const float extent = kCanvasCells * 64.0f;
    const float step = radius / 2.0f;
    bool rightward = true;
    for (float y = radius + 0.3f; y < extent - radius && path.size() < 20000; y += 2.0f * radius + 1.0f) {
        for (float t = radius; t < extent - radius; t += step)
            path.push_back({rightward ? t + 0.37f : extent - t - 0.37f, y});
        rightward = !rightward;
    }
    return path;
}

// The pixels a dab of this radius writes: pixel centres within the radius, averaged over the path.
double pixels_per_dab(float radius) {
    const std::vector<Dab> path = stroke_path(radius);
    double total = 0;
    for (const Dab& d : path) {
        for (int py = static_cast<int>(d.y - radius) - 1; py <= static_cast<int>(d.y + radius) + 1; py++)
            for (int px = static_cast<int>(d.x - radius) - 1; px <= static_cast<int>(d.x + radius) + 1;
                 px++) {
                const double dx = px + 0.5 - d.x, dy = py + 0.5 - d.y;
                total += dx * dx + dy * dy <= static_cast<double>(radius) * radius ? 1 : 0;
            }
    }
    return total / static_cast<double>(path.size());
}

void BM_Dab(benchmark::State& state, float radius, float hardness) {
    BenchCanvas canvas;
    brush::TiledSurface surface;
    surface.set_context(&canvas);
    surface.begin_atomic();
    const std::vector<Dab> path = stroke_path(radius);
    size_t next = 0;
    int sinceClear = 0;
    for (auto _ : state) {
        const Dab& d = path[next];
        benchmark::DoNotOptimize(surface.draw_dab(d.x, d.y, radius, 1, 1, 1, 1, hardness, 1, 1, 0));
        if (++next == path.size()) {
            next = 0;
            surface.ClearStrokeDirty();
        }
        if (++sinceClear == 8) {
            sinceClear = 0;
            surface.ClearDirty();
        }
    }
    surface.end_atomic();
    const double pixels = pixels_per_dab(radius);
    const auto dabs = static_cast<double>(state.iterations());
    state.counters["dabs/s"] = benchmark::Counter(dabs, benchmark::Counter::kIsRate);
    state.counters["px/s"] = benchmark::Counter(dabs * pixels, benchmark::Counter::kIsRate);
    state.counters["px/dab"] = pixels;
    state.SetBytesProcessed(static_cast<int64_t>(dabs * pixels * 4));
}

// One run of a dab's pixels within one cell row: where it starts in the canvas buffer and its bytes.
struct Segment {
    size_t offset;
    size_t bytes;
};

// The row runs of every dab along the path, as the cells store them.
struct PathSegments {
    std::vector<Segment> segments;
    std::vector<size_t> firstOfDab; // one entry per dab, plus the end
};

PathSegments path_segments(float radius) {
    PathSegments out;
    for (const Dab& d : stroke_path(radius)) {
        out.firstOfDab.push_back(out.segments.size());
        for (int py = static_cast<int>(d.y - radius) - 1; py <= static_cast<int>(d.y + radius) + 1; py++) {
            const double dy = py + 0.5 - d.y;
            if (dy * dy > static_cast<double>(radius) * radius) continue;
            const double half = std::sqrt(static_cast<double>(radius) * radius - dy * dy);
            int x0 = static_cast<int>(std::ceil(d.x - 0.5 - half));
            const int x1 = static_cast<int>(std::floor(d.x - 0.5 + half));
            while (x0 <= x1) {
                const int cx = x0 / 64, cy = py / 64;
                const int end = std::min(x1, cx * 64 + 63);
                const size_t cell = static_cast<size_t>(cy * kCanvasCells + cx) * 16384;
                out.segments.push_back({cell + static_cast<size_t>((py - cy * 64) * 256 + (x0 - cx * 64) * 4),
                                        static_cast<size_t>(end - x0 + 1) * 4});
                x0 = end + 1;
            }
        }
    }
    out.firstOfDab.push_back(out.segments.size());
    return out;
}

// memcpy of exactly the bytes each dab writes, row run by row run, from the benchmark canvas to a second
// canvas of the same layout: the same addresses and the same cache traffic as the dabs themselves.
void BM_MemcpyRows(benchmark::State& state, float radius) {
    BenchCanvas from, to;
    std::memset(from.cells.data(), 7, from.cells.size());
    const PathSegments path = path_segments(radius);
    const size_t dabs = path.firstOfDab.size() - 1;
    size_t next = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (size_t i = path.firstOfDab[next]; i < path.firstOfDab[next + 1]; i++) {
            const Segment& seg = path.segments[i];
            std::memcpy(to.cells.data() + seg.offset, from.cells.data() + seg.offset, seg.bytes);
            bytes += static_cast<int64_t>(seg.bytes);
        }
        benchmark::ClobberMemory();
        if (++next == dabs) next = 0;
    }
    state.SetBytesProcessed(bytes);
}

void BM_Memcpy(benchmark::State& state, float radius) {
    const size_t bytes = static_cast<size_t>(pixels_per_dab(radius) * 4);
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// Prints the usual table and keeps each case's bytes per second for the summary: the median over the
// repetitions (--benchmark_repetitions), since other work on the machine slows single runs unevenly.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            if (run.run_type == Run::RT_Iteration)
                samples[run.run_name.str()].push_back(it->second.value);
            else if (run.aggregate_name == "median")
                medians[run.run_name.str()] = it->second.value;
        }
    }

    // The median bytes per second of a case, 0 when it did not run.
    double rate(const std::string& name) const {
        if (const auto median = medians.find(name); median != medians.end()) return median->second;
        const auto it = samples.find(name);
        if (it == samples.end() || it->second.empty()) return 0.0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> samples;
    std::map<std::string, double> medians; // when only the aggregates are reported
};

} // namespace

unsigned char* VLD_GetTileMemory(void* context, int cx, int cy, int /*readOnly*/) {
    auto* canvas = static_cast<BenchCanvas*>(context);
    const int x = ((cx % kCanvasCells) + kCanvasCells) % kCanvasCells;
    const int y = ((cy % kCanvasCells) + kCanvasCells) % kCanvasCells;
    return canvas->cells.data() + (y * kCanvasCells + x) * 16384;
}

int main(int argc, char** argv) {
    for (int r : kRadii) {
        const float radius = static_cast<float>(r);
        const std::string suffix = "/r" + std::to_string(r);
        benchmark::RegisterBenchmark(("dab/hard" + suffix).c_str(), BM_Dab, radius, 1.0f);
        benchmark::RegisterBenchmark(("dab/soft" + suffix).c_str(), BM_Dab, radius, 0.5f);
        benchmark::RegisterBenchmark(("memcpy" + suffix).c_str(), BM_Memcpy, radius);
        benchmark::RegisterBenchmark(("memcpy_rows" + suffix).c_str(), BM_MemcpyRows, radius);
    }
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf(
        "\nDab bytes per second as a fraction of memcpy of the same bytes: contiguous in cache "
        "(memcpy) and the dab's own row runs in the canvas cells (memcpy_rows).\nTarget: hard dabs of "
        "radius 20 and more at 0.2 or better.\n");
    bool met[2] = {true, true};
    bool measured = false;
    for (int r : kRadii) {
        const std::string suffix = "/r" + std::to_string(r);
        const double copy = reporter.rate("memcpy" + suffix), rows = reporter.rate("memcpy_rows" + suffix);
        if (copy <= 0 || rows <= 0) continue;
        for (const char* kind : {"hard", "soft"}) {
            const double dab = reporter.rate(std::string("dab/") + kind + suffix);
            if (dab <= 0) continue;
            std::printf("  %s r%-3d  %6.2f GB/s;  memcpy %6.2f GB/s: %.3f;  memcpy_rows %6.2f GB/s: %.3f\n",
                        kind, r, dab / 1e9, copy / 1e9, dab / copy, rows / 1e9, dab / rows);
            if (std::string(kind) == "hard" && r >= 20) {
                measured = true;
                met[0] = met[0] && dab / copy >= 0.2;
                met[1] = met[1] && dab / rows >= 0.2;
            }
        }
    }
    if (measured)
        std::printf("Target against memcpy: %s; against memcpy_rows: %s.\n", met[0] ? "met" : "NOT met",
                    met[1] ? "met" : "NOT met");
    benchmark::Shutdown();
    return 0;
}
