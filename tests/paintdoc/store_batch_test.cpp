// The save thread's batches: a direct write never rides in one, the rows of a rolled-back batch stay
// queued and readable until written, events from many threads are committed in their queue order through
// rollbacks, and a killed process keeps every direct write that returned.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <set>
#include <thread>

#include "store_test_support.h"

using namespace store_test;

namespace {

using Batches = StoreFixture;

dw_layer_info LayerRow(int id) { return dw_layer_info{id, 0, 1.0, 1, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}; }

// Holds the save thread inside its first insert into StrokesDataInfo (the update hook runs during the
// step, with the batch's transaction open) until released.
class FirstInsertGate {
public:
    explicit FirstInsertGate(sqlite3* db) : m_db(db) { sqlite3_update_hook(db, &Hook, this); }
    ~FirstInsertGate() {
        Release();
        sqlite3_update_hook(m_db, nullptr, nullptr);
    }
    void WaitInside() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_inside; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    static void Hook(void* context, int operation, const char*, const char* table, sqlite3_int64) {
        auto* gate = static_cast<FirstInsertGate*>(context);
        if (operation != SQLITE_INSERT || std::strcmp(table, "StrokesDataInfo") != 0) return;
        std::unique_lock<std::mutex> lock(gate->m_mutex);
        if (gate->m_inside) return;
        gate->m_inside = true;
        gate->m_changed.notify_all();
        gate->m_changed.wait(lock, [gate] { return gate->m_released; });
    }
    sqlite3* m_db;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_inside = false;
    bool m_released = false;
};

// Waits until everything is saved, allowing for the failures still to be returned; the last result.
int WaitSaved(CDatabase& store, int tries = 3) {
    int result = -1;
    for (int i = 0; i < tries && result != 1; ++i) result = store.WaitFinfishSaving();
    return result;
}

} // namespace

// The batch below is open while each direct write is made, and is then rolled back by a refused row. The
// write must be in the file, as another connection sees it, once its call has returned.
TEST(BatchesAndDirectWrites, ADirectWriteIsCommittedWhenItReturnsWhateverTheBatchDoes) {
    struct DirectCase {
        const char* name;
        std::function<int(CDatabase&)> write;
        const char* check;
        std::string expected;
    } cases[] = {
        {"a new layer row",
         [](CDatabase& s) {
             dw_layer_info row = LayerRow(5);
             return s.UpdateOrCreateLayer(&row);
         },
         "SELECT COUNT(*) FROM Layer WHERE layerID = 5", "1"},
        {"a layer flagged deleted", [](CDatabase& s) { return s.UpdateDeleteLayer(1, 1); },
         "SELECT bDelete FROM Layer WHERE layerID = 1", "1"},
        {"a layer row deleted", [](CDatabase& s) { return s.DeleteLayer(1); },
         "SELECT COUNT(*) FROM Layer WHERE layerID = 1", "0"},
        {"every layer row deleted", [](CDatabase& s) { return s.DeleteLayersInfo(); },
         "SELECT COUNT(*) FROM Layer", "0"},
    };
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = dir.File("doc.dwdb");
        CDatabase store(path.c_str(), 8000);
        sqlite3* db = CDatabaseTestAccess::Connection(store);
        dw_layer_info one = LayerRow(1);
        ASSERT_EQ(store.UpdateOrCreateLayer(&one), 0);
        RefusedWrites refused(db, "StrokesDataInfo", "posX");
        refused.Refuse([](int x) { return x == 14; });
        {
            FirstInsertGate gate(db);
            for (int x = 10; x <= 14; ++x) store.SaveCellInfo(CellPattern(1, x, 0).data(), x, 0, 1, 1);
            gate.WaitInside();
            auto queue = CDatabaseTestAccess::LockQueue(store); // the thread stops after this row
            gate.Release();
            auto write = std::async(std::launch::async, [&] { return c.write(store); });
            // A write that joins the open batch returns meanwhile; a sound one waits for the batch to end.
            write.wait_for(std::chrono::milliseconds(300));
            queue.unlock();
            EXPECT_EQ(write.get(), 0);
        }
        EXPECT_EQ(store.WaitFinfishSaving(), -1); // the batch was refused
        RawDB other(path);
        sqlite3_busy_timeout(other.get(), 10000);
        EXPECT_EQ(Rows(other.get(), c.check), (std::vector<std::vector<std::string>>{{c.expected}}));

        refused.Refuse(nullptr);
        EXPECT_EQ(WaitSaved(store), 1);
        EXPECT_EQ(Count(other.get(), "SELECT COUNT(*) FROM StrokesDataInfo"), 5);
    }
}

// Every failure is returned once, and each makes the thread try again at once: many rollbacks in a short
// time, while a reader keeps looking for the rows.
TEST_F(Batches, ARolledBackBatchStaysQueuedAndReadableUntilWritten) {
    RefusedWrites refused(db(), "StrokesDataInfo", "posX");
    refused.Refuse([](int x) { return x == 14; });
    CDatabaseTestAccess::Pause(*store, true); // one batch of all five
    for (int x = 10; x <= 14; ++x) store->SaveCellInfo(CellPattern(1, x, 0).data(), x, 0, 1, 1);
    CDatabaseTestAccess::Pause(*store, false);
    StdoutCapture quiet; // a hundred failures, each printed once
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::thread reader([&] {
        std::vector<unsigned char> cell(CELL_DATA_SIZE);
        while (!stop) {
            for (int x = 10; x <= 14; ++x) {
                int found = -1;
                if (store->GetCellInfo(cell.data(), x, 0, 1, 1, &found) != 0 || found != 1 ||
                    cell != CellPattern(1, x, 0))
                    ++misses;
            }
        }
    });
    int failures = 0;
    while (refused.Refusals() < 100 && store->WaitFinfishSaving() == -1) ++failures;
    stop = true;
    reader.join();
    EXPECT_EQ(misses.load(), 0);
    int refusals = refused.Refusals();
    EXPECT_GE(refusals, 100);
    EXPECT_TRUE(failures == refusals || failures == refusals - 1) << failures << " of " << refusals;
    EXPECT_FALSE(store->BeSaved());
    RawDB other(path);
    sqlite3_busy_timeout(other.get(), 10000);
    EXPECT_EQ(Count(other.get(), "SELECT COUNT(*) FROM StrokesDataInfo"), 0); // nothing half-written

    refused.Refuse(nullptr);
    EXPECT_EQ(WaitSaved(*store), 1);
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    for (int x = 10; x <= 14; ++x) {
        ASSERT_EQ(store->GetCellInfoDirect(cell.data(), x, 0, 1), 0);
        EXPECT_EQ(cell, CellPattern(1, x, 0));
    }
    EXPECT_EQ(Count(other.get(), "SELECT COUNT(*) FROM StrokesDataInfo"), 5);
}

// The committed order of the event inserts, taken from the connection's hooks: what a rolled-back
// transaction inserted is dropped from it.
struct CommitLog {
    std::mutex mutex;
    std::vector<int> pending, committed;

    void Attach(sqlite3* db) {
        sqlite3_update_hook(
            db,
            [](void* context, int operation, const char*, const char* table, sqlite3_int64 rowid) {
                auto* log = static_cast<CommitLog*>(context);
                if (operation != SQLITE_INSERT || std::strcmp(table, "EventDataInfo") != 0) return;
                std::lock_guard<std::mutex> lock(log->mutex);
                log->pending.push_back(static_cast<int>(rowid)); // EventIndex is the row id
            },
            this);
        sqlite3_commit_hook(
            db,
            [](void* context) {
                auto* log = static_cast<CommitLog*>(context);
                std::lock_guard<std::mutex> lock(log->mutex);
                log->committed.insert(log->committed.end(), log->pending.begin(), log->pending.end());
                log->pending.clear();
                return 0;
            },
            this);
        sqlite3_rollback_hook(
            db,
            [](void* context) {
                auto* log = static_cast<CommitLog*>(context);
                std::lock_guard<std::mutex> lock(log->mutex);
                log->pending.clear();
            },
            this);
    }
    static void Detach(sqlite3* db) {
        sqlite3_update_hook(db, nullptr, nullptr);
        sqlite3_commit_hook(db, nullptr, nullptr);
        sqlite3_rollback_hook(db, nullptr, nullptr);
    }
};

TEST_F(Batches, EventsFromManyThreadsAreCommittedInQueueOrderThroughRollbacks) {
    constexpr int kThreads = 4;
    constexpr int kEach = 400;
    CommitLog log;
    log.Attach(db());
    RefusedWrites refused(db(), "EventDataInfo", "EventIndex");
    // Each refused the first time it is written: its batch rolls back and is written again.
    std::set<int> once = {37, 410, 777, 1203, 1599};
    refused.Refuse([once](int index) mutable { return once.erase(index) > 0; });

    std::vector<std::thread> threads;
    for (int p = 0; p < kThreads; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < kEach; ++i) {
                myeventinfo event;
                event.EventIndex = p * kEach + i + 1;
                event.StrokeID = i;
                event.FileName = std::to_string(p);
                store->SaveEventInfo(&event);
            }
        });
    }
    threads.emplace_back([&] { // direct writes cut the batches short at any point
        for (int id = 1; id <= 40; ++id) {
            dw_layer_info row = LayerRow(id);
            EXPECT_EQ(store->UpdateOrCreateLayer(&row), 0);
        }
    });
    for (auto& thread : threads) thread.join();
    int failures = 0;
    int result;
    while ((result = store->WaitFinfishSaving()) == -1 && failures < 10) ++failures;
    EXPECT_EQ(result, 1);
    EXPECT_EQ(refused.Refusals(), 5);
    EXPECT_GE(failures, 1);
    EXPECT_LE(failures, 5);
    CommitLog::Detach(db());
    EXPECT_EQ(Count(db(), "SELECT COUNT(*) FROM EventDataInfo"), kThreads * kEach);
    EXPECT_EQ(Count(db(), "SELECT COUNT(*) FROM Layer"), 40);

    std::vector<int> committed;
    {
        std::lock_guard<std::mutex> lock(log.mutex); // never held around SQL: the hooks take it inside
        committed = log.committed;
    }
    ASSERT_EQ(committed.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(std::set<int>(committed.begin(), committed.end()).size(), committed.size());
    std::vector<int> last(kThreads, 0);
    for (int index : committed) {
        int p = (index - 1) / kEach;
        EXPECT_GT(index, last[p]) << "producer " << p << " out of order";
        last[p] = index;
    }
}

// The child makes direct writes while a producer keeps the save thread's batches open, telling the parent
// each time a write returned, and is killed. Every write that returned must be in the file.
TEST(BatchDurability, AKilledProcessKeepsEveryDirectWriteThatReturned) {
    TempDir dir;
    std::string path = dir.File("killed.dwdb");
    int returned = RunUntilKilled(300, [&](const std::function<void(int)>& report) {
        CDatabase store(path.c_str(), 8000);
        std::thread producer([&] {
            std::vector<unsigned char> cell = CellPattern(1, 0, 0);
            for (int stroke = 1;; ++stroke) {
                for (int c = 0; c < 16; ++c) store.SaveCellInfo(cell.data(), c, 0, stroke, 1);
                while (CDatabaseTestAccess::QueuedCells(store) > 256)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        for (int id = 1;; ++id) {
            dw_layer_info row = LayerRow(id);
            if (store.UpdateOrCreateLayer(&row) != 0) _exit(3);
            report(id);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    ASSERT_GE(returned, 300);

    RawDB raw(path);
    EXPECT_EQ(Rows(raw.get(), "pragma integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
    EXPECT_EQ(Count(raw.get(), SqlFormat("SELECT COUNT(*) FROM Layer WHERE layerID <= %d", returned)),
              returned);
}
