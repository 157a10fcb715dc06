// The document store: cells saved per second by the save thread, beside plain SQLite inserting the same
// 16 KiB blobs in one transaction on the same disk (the limit), and the newest-snapshot queries on a layer
// with 10,000 strokes.
//
// Files go to $STORE_BENCH_DIR, else $TMPDIR, else /tmp, and are removed afterwards.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "store/CDatabase.h"

// The store's test seam: hold the save thread still while cells are queued.
struct CDatabaseTestAccess {
    static void Pause(CDatabase& store, bool paused) {
        {
            std::lock_guard<std::mutex> lock(store.m_mutexQueue);
            store.m_bPaused = paused;
        }
        store.m_condWork.notify_all();
    }
};

namespace {

constexpr int kCellsPerRun = 2000;
constexpr int kStrokes = 10000;

std::string BenchFolder() {
    for (const char* name : {"STORE_BENCH_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "/tmp";
}

// A fresh file path, removed (with its journal) when the object goes.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name) : m_path(BenchFolder() + "/store_bench_" + name + ".dwdb") {
        Remove();
    }
    ~ScratchFile() { Remove(); }
    const std::string& Path() const { return m_path; }

private:
    void Remove() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
        std::filesystem::remove(m_path + "-journal", ignored);
    }
    std::string m_path;
};

std::vector<unsigned char> Cell(int seed) {
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    for (size_t i = 0; i < cell.size(); ++i) cell[i] = static_cast<unsigned char>(seed * 31 + i * 7);
    return cell;
}

// Queues kCellsPerRun new cells in strokes of 64, continuing from `stroke`.
void QueueCells(CDatabase& store, const std::vector<unsigned char>& cell, int& stroke) {
    for (int i = 0; i < kCellsPerRun; ++i) {
        if (i % 64 == 0) ++stroke;
        store.SaveCellInfo(cell.data(), i % 8, (i / 8) % 8, stroke, 1);
    }
}

// Arg 0, end to end: queue 2,000 cells (strokes of 64) on this thread beside the running save thread and
// wait until all are in the file. Arg 1, the save thread's own rate: the cells are all queued while it is
// held still, then it drains them. Each run uses new keys, so every cell is a new row.
void BM_SaveThreadCells(benchmark::State& state) {
    const bool drainOnly = state.range(0) == 1;
    ScratchFile file(drainOnly ? "drain" : "save_thread");
    CDatabase store(file.Path().c_str(), 8000);
    std::vector<unsigned char> cell = Cell(1);
    int stroke = 1;
    for (auto _ : state) {
        if (drainOnly) {
            state.PauseTiming();
            CDatabaseTestAccess::Pause(store, true);
        }
        QueueCells(store, cell, stroke);
        if (drainOnly) {
            state.ResumeTiming();
            CDatabaseTestAccess::Pause(store, false);
        }
        store.WaitFinfishSaving();
    }
    state.SetItemsProcessed(state.iterations() * kCellsPerRun);
}
BENCHMARK(BM_SaveThreadCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The limit: the same schema, connection settings and rows, one prepared statement, one transaction.
void BM_PlainSqliteCells(benchmark::State& state) {
    ScratchFile file("plain");
    { CDatabase schema(file.Path().c_str(), 8000); } // the document's tables and indexes
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.Path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA cache_size = 8000", nullptr, nullptr, nullptr);
    std::vector<unsigned char> cell = Cell(1);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID, getData) "
                       "VALUES(?,?,?,?,?);",
                       -1, &insert, nullptr);
    int stroke = 1;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kCellsPerRun; ++i) {
            if (i % 64 == 0) ++stroke;
            sqlite3_bind_int(insert, 1, stroke);
            sqlite3_bind_int(insert, 2, i % 8);
            sqlite3_bind_int(insert, 3, (i / 8) % 8);
            sqlite3_bind_int(insert, 4, 1);
            sqlite3_bind_blob(insert, 5, cell.data(), CELL_DATA_SIZE, SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kCellsPerRun);
}
BENCHMARK(BM_PlainSqliteCells)->Unit(benchmark::kMillisecond)->UseRealTime();

// A document whose layer 1 has 10,000 strokes of 1 to 3 cells each on a 32 x 32 grid (about 20,000
// snapshots), and a second layer beside it. Built once for the query benchmarks.
struct HistoryFixture {
    ScratchFile file{"history"};
    std::unique_ptr<CDatabase> store;
    HistoryFixture() {
        { CDatabase schema(file.Path().c_str(), 8000); }
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.Path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO StrokesDataInfo VALUES(?,?,?,?,?)", -1, &insert,
                           nullptr);
        std::vector<unsigned char> cell = Cell(2);
        std::mt19937 random(7);
        for (int stroke = 1; stroke <= kStrokes + kStrokes / 4; ++stroke) {
            int layer = stroke <= kStrokes ? 1 : 2;
            int cells = 1 + static_cast<int>(random() % 3);
            for (int c = 0; c < cells; ++c) {
                sqlite3_bind_int(insert, 1, stroke);
                sqlite3_bind_int(insert, 2, static_cast<int>(random() % 32));
                sqlite3_bind_int(insert, 3, static_cast<int>(random() % 32));
                sqlite3_bind_int(insert, 4, layer);
                sqlite3_bind_blob(insert, 5, cell.data(), CELL_DATA_SIZE, SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        store = std::make_unique<CDatabase>(file.Path().c_str(), 8000);
    }
};

HistoryFixture& History() {
    static HistoryFixture fixture;
    return fixture;
}

// The layer's newest-snapshot map at its newest stroke (what a layer builds when a document opens) and
// in the middle of its history (what undo far back builds).
void BM_NewestSnapshotMap(benchmark::State& state) {
    CDatabase& store = *History().store;
    int stroke = static_cast<int>(state.range(0));
    size_t positions = 0;
    for (auto _ : state) {
        NewestSnapshotMap newest;
        store.GetMaxStrokesInfo(stroke, newest, 1);
        positions = newest.size();
        benchmark::DoNotOptimize(newest);
    }
    state.counters["positions"] = static_cast<double>(positions);
}
BENCHMARK(BM_NewestSnapshotMap)->Arg(kStrokes)->Arg(kStrokes / 2)->Unit(benchmark::kMillisecond);

// One cell's newest snapshot at a stroke, with its bytes (what the cell cache reads per cell).
void BM_NewestSnapshotOfACell(benchmark::State& state) {
    CDatabase& store = *History().store;
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    std::mt19937 random(11);
    for (auto _ : state) {
        int found = -1;
        benchmark::DoNotOptimize(store.GetCellInfo(cell.data(), static_cast<int>(random() % 32),
                                                   static_cast<int>(random() % 32), kStrokes / 2, 1, &found));
    }
}
BENCHMARK(BM_NewestSnapshotOfACell)->Unit(benchmark::kMicrosecond);

// Undo of 50 strokes: move the map back and forth.
void BM_MoveSnapshotMap(benchmark::State& state) {
    CDatabase& store = *History().store;
    NewestSnapshotMap at, back;
    store.GetMaxStrokesInfo(kStrokes, at, 1);
    for (auto _ : state) {
        store.GetStrokesInfoFrom(kStrokes, &at, kStrokes - 50, &back, 1);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_MoveSnapshotMap)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
