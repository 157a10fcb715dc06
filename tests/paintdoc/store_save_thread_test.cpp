// The save thread and its queues: write order, overwrites, draining on close, pending writes seen by
// readers and by the wait, many producers, and a process killed while saving.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "store_test_support.h"

using namespace store_test;

namespace {

// The row ids of the cells in the order the save thread inserts them.
struct InsertLog {
    std::mutex mutex;
    std::vector<sqlite3_int64> rowids;
};

// SQLite calls this update hook on the save thread for each row change on the store's connection.
// Only inserts into StrokesDataInfo are logged, so event rows and other writes do not enter the
// order check. The lock guards the rowids vector against the test thread.
void RecordInsert(void* context, int operation, const char*, const char* table, sqlite3_int64 rowid) {
    if (operation != SQLITE_INSERT || std::string(table) != "StrokesDataInfo") return;
    auto* log = static_cast<InsertLog*>(context);
    std::lock_guard<std::mutex> lock(log->mutex);
    log->rowids.push_back(rowid);
}

// Returns the stored bytes of one cell snapshot, or an empty vector when no row matches. The tests
// compare the result whole against CellPattern.
std::vector<unsigned char> ReadBlob(sqlite3* db, int stroke, int posX, int posY) {
    std::vector<unsigned char> bytes;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT getData FROM StrokesDataInfo WHERE StrokeID = ? AND posX = ? AND posY = ?",
                       -1, &statement, nullptr);
    sqlite3_bind_int(statement, 1, stroke);
    sqlite3_bind_int(statement, 2, posX);
    sqlite3_bind_int(statement, 3, posY);
    if (sqlite3_step(statement) == SQLITE_ROW) {
        auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 0));
        bytes.assign(data, data + sqlite3_column_bytes(statement, 0));
    }
    sqlite3_finalize(statement);
    return bytes;
}

using SaveThread = StoreFixture;

} // namespace

// The expected order sorts by stroke, then posY, then posX. For example, stroke 4's cells go out
// as (9,0), (3,1), (2,2), even though they were queued as (2,2), (3,1), (9,0).
TEST_F(SaveThread, CellsGoOutByStrokeThenRowThenColumn) {
    InsertLog log;
    sqlite3_update_hook(db(), RecordInsert, &log);
    // The thread is paused so all six cells sit in the queue together. Otherwise the thread could
    // write each one as it arrives, and the order would simply follow the calls.
    CDatabaseTestAccess::Pause(*store, true);
    const STROKE_POS queued[] = {{5, 1, 0}, {5, 0, 1}, {4, 2, 2}, {5, 0, 0}, {4, 3, 1}, {4, 9, 0}};
    for (const STROKE_POS& key : queued)
        store->SaveCellInfo(CellPattern(key.StrokeID, key.posX, key.posY).data(), key.posX, key.posY,
                            key.StrokeID, 1);
    EXPECT_FALSE(store->BeSaved());
    EXPECT_EQ(CDatabaseTestAccess::QueuedCells(*store), 6u);
    CDatabaseTestAccess::Pause(*store, false);
    // The hook is removed only after the wait, so every insert has been logged by then. It must be
    // removed before `log` goes out of scope.
    store->WaitFinfishSaving();
    sqlite3_update_hook(db(), nullptr, nullptr);

    std::vector<std::vector<std::string>> order;
    // The hook gives only rowids, so each one is looked up again to recover its (stroke, posX,
    // posY) key.
    for (sqlite3_int64 rowid : log.rowids) {
        auto row = Rows(db(), SqlFormat("SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE rowid = %d",
                                        static_cast<int>(rowid)));
        ASSERT_EQ(row.size(), 1u);
        order.push_back(row[0]);
    }
    std::vector<std::vector<std::string>> expected = {{"4", "9", "0"}, {"4", "3", "1"}, {"4", "2", "2"},
                                                      {"5", "0", "0"}, {"5", "1", "0"}, {"5", "0", "1"}};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(store->BeSaved());
}

TEST_F(SaveThread, RequeuedKeysKeepOneRowWithTheNewestContent) {
    // Overwritten while still queued.
    CDatabaseTestAccess::Pause(*store, true);
    // Both calls use the same key, stroke 7 at (0,0) in layer 2. While paused, the second replaces
    // the first inside the queue, which leaves one entry.
    store->SaveCellInfo(CellPattern(1, 0, 0).data(), 0, 0, 7, 2);
    store->SaveCellInfo(CellPattern(2, 0, 0).data(), 0, 0, 7, 2);
    EXPECT_EQ(CDatabaseTestAccess::QueuedCells(*store), 1u);
    CDatabaseTestAccess::Pause(*store, false);
    store->WaitFinfishSaving();
    EXPECT_EQ(ReadBlob(db(), 7, 0, 0), CellPattern(2, 0, 0));

    // Queued again after it was written.
    store->SaveCellInfo(CellPattern(3, 0, 0).data(), 0, 0, 7, 2);
    store->WaitFinfishSaving();
    EXPECT_EQ(ReadBlob(db(), 7, 0, 0), CellPattern(3, 0, 0));
    EXPECT_EQ(Count(db(), "SELECT COUNT(*) FROM StrokesDataInfo"), 1);
    // Count reads the first column of the first row. With one row in the table, this checks that
    // its layerID is 2.
    EXPECT_EQ(Count(db(), "SELECT layerID FROM StrokesDataInfo"), 2);

    // An event queued with an index already in the file replaces its row.
    myeventinfo event;
    event.EventIndex = 4;
    event.EventClass = 11;
    event.FileName = "first";
    store->SaveEventInfo(&event);
    event.FileName = "second";
    event.Para9 = 2.5f;
    event.FileNameFrom = "first";
    // The same EventIndex is saved a second time. The second save's FileName, Para9 and
    // FileNameFrom must be the ones that survive.
    store->SaveEventInfo(&event);
    EXPECT_EQ(store->GetMaxEventIndex(), 4);
    EXPECT_EQ(Rows(db(), "SELECT FileName, Para9, FileNameFrom FROM EventDataInfo"),
              (std::vector<std::vector<std::string>>{{"second", "2.5", "first"}}));
}

// Stroke 7 is queued with layer 2 and then with layer 3. The process must abort, and its error
// output must contain the quoted message.
TEST(SaveThreadDeath, OneStrokeNumberPaintsOneLayer) {
    TempDir dir;
    std::string path = dir.File("doc.dwdb");
    EXPECT_DEATH(
        {
            CDatabase store(path.c_str(), 8000);
            CDatabaseTestAccess::Pause(store, true);
            store.SaveCellInfo(CellPattern(1, 0, 0).data(), 0, 0, 7, 2);
            store.SaveCellInfo(CellPattern(1, 0, 0).data(), 0, 0, 7, 3);
        },
        "one stroke number paints one layer");
}

TEST(SaveThreadClose, DestroyingAStoreWritesEverythingQueued) {
    TempDir dir;
    std::string path = dir.File("doc.dwdb");
    {
        CDatabase store(path.c_str(), 8000);
        CDatabaseTestAccess::Pause(store, true); // everything is still queued when the destructor runs
        for (int i = 0; i < 1000; ++i)
            store.SaveCellInfo(CellPattern(i / 50, i % 50, 0).data(), i % 50, 0, i / 50, 1);
        for (int i = 1; i <= 100; ++i) {
            myeventinfo event;
            event.EventIndex = i;
            event.EventClass = i % 7;
            event.StrokeID = i / 5;
            event.Time = 0.25f * i;
            event.Para1 = static_cast<float>(i);
            event.FileName = "file " + std::to_string(i);
            store.SaveEventInfo(&event);
        }
    }
    // A separate raw connection is opened after the store is destroyed. It sees only what actually
    // reached the file.
    RawDB raw(path);
    EXPECT_EQ(Count(raw.get(), "SELECT COUNT(*) FROM StrokesDataInfo"), 1000);
    // The step of 37 samples 28 of the 1000 cells, from 0 to 999.
    for (int i = 0; i < 1000; i += 37)
        EXPECT_EQ(ReadBlob(raw.get(), i / 50, i % 50, 0), CellPattern(i / 50, i % 50, 0));
    EXPECT_EQ(Count(raw.get(), "SELECT COUNT(*) FROM EventDataInfo"), 100);
    // Trace for index 37: Time is 0.25*37 = 9.25, class is 37%7 = 2, and StrokeID is 37/5 = 7.
    // Para1 reads back as "37.0", and FileNameFrom, which was never set, reads back as "" rather
    // than "NULL".
    EXPECT_EQ(Rows(raw.get(),
                   "SELECT Time, EventClass, StrokeID, Para1, FileName, FileNameFrom FROM EventDataInfo "
                   "WHERE EventIndex = 37"),
              (std::vector<std::vector<std::string>>{{"9.25", "2", "7", "37.0", "file 37", ""}}));
}

TEST_F(SaveThread, WaitingOnEmptyQueuesReturnsAtOnce) {
    auto start = std::chrono::steady_clock::now();
    // A wait on empty queues returns 1.
    EXPECT_EQ(store->WaitFinfishSaving(), 1);
    EXPECT_TRUE(store->BeSaved());
    // Generous: a wait on nothing must not sleep a poll period or more per call.
    for (int i = 0; i < 50; ++i) store->WaitFinfishSaving();
    // 51 waits must together stay under 400 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
}

// Holds the save thread inside the insert of one cell (through the update hook, which runs during the
// step) while another thread looks at the store.
TEST_F(SaveThread, ACellBeingWrittenIsStillPending) {
    // The hook sets `inside` once the save thread reaches the insert. The test sets `release` to
    // let that insert finish. Both are guarded by `mutex`, with `changed` signalling either side.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool inside = false;
        bool release = false;
    } gate;
    sqlite3_update_hook(
        db(),
        [](void* context, int, const char*, const char*, sqlite3_int64) {
            auto* g = static_cast<Gate*>(context);
            std::unique_lock<std::mutex> lock(g->mutex);
            g->inside = true;
            g->changed.notify_all();
            g->changed.wait(lock, [g] { return g->release; });
        },
        &gate);
    // The thread is not paused, so the save thread takes the cell at once.
    store->SaveCellInfo(CellPattern(6, 2, 3).data(), 2, 3, 6, 1);
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        // This returns only once the save thread is blocked inside the insert.
        gate.changed.wait(lock, [&] { return gate.inside; });
    }
    // The cell has left the queue but is not in the file: readers and the wait must still see it.
    EXPECT_EQ(CDatabaseTestAccess::QueuedCells(*store), 0u);
    EXPECT_FALSE(store->BeSaved());
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    int found = -1;
    EXPECT_EQ(store->GetCellInfo(cell.data(), 2, 3, 6, 1, &found), 0);
    EXPECT_EQ(found, 6);
    EXPECT_EQ(cell, CellPattern(6, 2, 3));
    // The buffer is zeroed first, so the direct read has to supply the bytes itself.
    std::fill(cell.begin(), cell.end(), 0);
    EXPECT_EQ(store->GetCellInfoDirect(cell.data(), 2, 3, 6), 0);
    EXPECT_EQ(cell, CellPattern(6, 2, 3));

    std::atomic<bool> waited{false};
    // The wait has to cover the cell that is being written. The waiter must stay blocked while the
    // insert is held, and the 30 ms sleep gives a wrong early return time to show.
    std::thread waiter([&] {
        store->WaitFinfishSaving();
        waited = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(waited.load());
    {
        // `release` is set under the gate's lock so the hook's predicate cannot miss it.
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.release = true;
    }
    gate.changed.notify_all();
    waiter.join();
    EXPECT_TRUE(waited.load());
    // The wait has returned, so the held insert has completed before the hook is removed.
    sqlite3_update_hook(db(), nullptr, nullptr);
    EXPECT_EQ(ReadBlob(db(), 6, 2, 3), CellPattern(6, 2, 3));
}

TEST_F(SaveThread, ManyProducersAndAReader) {
    constexpr int kProducers = 4;
    constexpr int kStrokes = 12;
    constexpr int kCells = 8;
    std::atomic<bool> stop{false};
    std::atomic<int> readerErrors{0};
    // The reader runs throughout the test. A read that returns nonzero (nothing found yet) is
    // skipped.
    std::thread reader([&] {
        std::vector<unsigned char> cell(CELL_DATA_SIZE);
        while (!stop) {
            int found = -1;
            // Whatever the reader finds at (p, c) must be an intact snapshot of that position.
            for (int p = 0; p < kProducers; ++p) {
                // Stroke 1<<20 lies above every saved stroke, so the read asks for the newest
                // snapshot at (p, 0) in layer p+1. Its bytes must match the stroke it reports, so
                // a torn or mixed-up cell counts as an error.
                if (store->GetCellInfo(cell.data(), p, 0, 1 << 20, p + 1, &found) == 0 &&
                    cell != CellPattern(found, p, 0))
                    ++readerErrors;
            }
        }
    });
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // Producer p writes only posX p in layer p+1. Its strokes run 1+p, 5+p, ... up to 45+p, so
        // no two producers share a stroke number.
        producers.emplace_back([&, p] {
            for (int s = 0; s < kStrokes; ++s) {
                int stroke = 1 + s * kProducers + p; // each stroke number belongs to one producer's layer
                for (int c = 0; c < kCells; ++c)
                    store->SaveCellInfo(CellPattern(stroke, p, c).data(), p, c, stroke, p + 1);
                myeventinfo event;
                event.EventIndex = stroke;
                event.StrokeID = stroke;
                store->SaveEventInfo(&event);
            }
        });
    }
    for (auto& producer : producers) producer.join();
    store->WaitFinfishSaving();
    stop = true;
    reader.join();
    EXPECT_EQ(readerErrors.load(), 0);
    // Expected: 4 producers × 12 strokes × 8 cells = 384 rows.
    EXPECT_EQ(Count(db(), "SELECT COUNT(*) FROM StrokesDataInfo"), kProducers * kStrokes * kCells);
    // Event indices are the stroke numbers 1..48, so the maximum is 4*12 = 48.
    EXPECT_EQ(store->GetMaxEventIndex(), kProducers * kStrokes);
    EXPECT_EQ(Count(db(), "SELECT COUNT(*) FROM EventDataInfo"), kProducers * kStrokes);
    for (int p = 0; p < kProducers; ++p)
        EXPECT_EQ(store->GetMaxStroke(p + 1), 1 + (kStrokes - 1) * kProducers + p);
}

// A child process saves strokes, telling the parent each time a stroke's save completed, and is killed
// in the middle of later ones. The file must open, be intact and hold every completed stroke.
TEST(SaveThreadDurability, AKilledProcessLeavesAnIntactFileWithItsCompletedStrokes) {
    TempDir dir;
    std::string path = dir.File("killed.dwdb");
    // The child loops forever; only the kill after 40 reports ends it. RunUntilKilled also drains
    // any reports already in the pipe and returns the last one.
    int completed = RunUntilKilled(40, [&](const std::function<void(int)>& report) {
        CDatabase store(path.c_str(), 8000);
        for (int stroke = 1;; ++stroke) {
            for (int c = 0; c < 32; ++c)
                store.SaveCellInfo(CellPattern(stroke, c, 0).data(), c, 0, stroke, 1);
            myeventinfo event;
            event.EventIndex = stroke;
            event.StrokeID = stroke;
            store.SaveEventInfo(&event);
            store.WaitFinfishSaving();
            // A stroke is reported only after its wait returns, so every reported stroke should
            // already be in the file.
            report(stroke);
            // The next stroke is queued and being written when the kill comes.
        }
    });
    // This also fails when the child ended by itself, because RunUntilKilled then returns -1.
    ASSERT_GE(completed, 40);

    CDatabase store(path.c_str(), 8000);
    ASSERT_TRUE(store.IsOpen());
    sqlite3* db = CDatabaseTestAccess::Connection(store);
    EXPECT_EQ(Rows(db, "pragma integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
    // Strokes after `completed` may be partly written, so the counts cover only strokes up to it:
    // 32 rows for each stroke.
    EXPECT_EQ(Count(db, SqlFormat("SELECT COUNT(*) FROM StrokesDataInfo WHERE StrokeID <= %d", completed)),
              32 * completed);
    EXPECT_EQ(Count(db, SqlFormat("SELECT COUNT(*) FROM EventDataInfo WHERE EventIndex <= %d", completed)),
              completed);
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    // Cell (31, 0) is the last one queued for the last completed stroke.
    ASSERT_EQ(store.GetCellInfoDirect(cell.data(), 31, 0, completed), 0);
    EXPECT_EQ(cell, CellPattern(completed, 31, 0));
}
