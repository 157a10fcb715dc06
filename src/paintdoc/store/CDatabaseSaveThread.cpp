// The document store's write side: the queues, the save thread and its batches, the direct writes beside
// it, the wait for pending saves with the failures it returns, and closing. The design note (invariants,
// batching, states and threads) is in CDatabase.h.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

#include "platform/base/fatal_assert.h"
#include "store/CDatabase.h"
#include "store/CSqlStatement.h"

namespace {

// A batch commits after this many rows even while the queues stay full, bounding what a crash can lose.
constexpr int kBatchRows = 256;
// Written cell buffers kept for reuse (16 MiB at most): fresh memory for every queued cell costs page
// faults on the painting thread, since the allocator hands freed memory back to the system between bursts.
constexpr size_t kFreeBuffers = 1024;
// After a failed batch the save thread tries again this much later (at once when the failure is returned
// to the owner), so a passing lock or a freed disk heals without the owner, and a lasting failure does
// not spin.
constexpr auto kRetryDelay = std::chrono::seconds(1);

const char* const kInsertCell = "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID, getData) "
                                "VALUES(?,?,?,?,?);";
const char* const kInsertEvent =
    "INSERT OR REPLACE INTO EventDataInfo(EventIndex, Time, EventClass, StrokeID , FileName, Para1, Para2, "
    "Para3, Para4, Para5, Para6, Para7, Para8,Para9, FileNameFrom) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

} // namespace

// The save thread's two inserts, prepared once (a statement prepared per row costs a parse and a 16 KiB
// record buffer for every cell), and again when preparing failed (a lock held at the time).
struct CDatabase::SaveStatements {
    std::unique_ptr<CSqlStatement> cell, event;
    int Prepare(sqlite3* db) {
        if (!cell || !cell->Prepared()) cell = std::make_unique<CSqlStatement>(db, kInsertCell);
        if (!event || !event->Prepared()) event = std::make_unique<CSqlStatement>(db, kInsertEvent);
        if (!cell->Prepared()) return cell->PrepareResult();
        return event->Prepared() ? SQLITE_OK : event->PrepareResult();
    }
};

// ---- queues -----------------------------------------------------------------------------------------

void CDatabase::RecycleLocked(std::unique_ptr<unsigned char[]> buffer) {
    if (buffer && m_vecFreeBuffers.size() < kFreeBuffers) m_vecFreeBuffers.push_back(std::move(buffer));
}

int CDatabase::SaveCellInfo(const unsigned char* cell, int posX, int posY, int strokeID, int layerID) {
    const CELL_TO_SAVE one{posX, posY, cell};
    return SaveCellInfos(&one, 1, strokeID, layerID);
}

int CDatabase::SaveCellInfos(const CELL_TO_SAVE* cells, size_t count, int strokeID, int layerID) {
    if (!IsOpen()) return -1;
    if (count == 0) return 0;
    // The copies are made outside the queue lock: fresh memory may fault, and the save thread must not wait.
    std::vector<std::unique_ptr<unsigned char[]>> buffers(count);
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        for (size_t i = 0; i < count && !m_vecFreeBuffers.empty(); ++i) {
            buffers[i] = std::move(m_vecFreeBuffers.back());
            m_vecFreeBuffers.pop_back();
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (!buffers[i]) buffers[i] = std::make_unique_for_overwrite<unsigned char[]>(CELL_DATA_SIZE);
        std::memcpy(buffers[i].get(), cells[i].cell, CELL_DATA_SIZE);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        for (size_t i = 0; i < count; ++i) {
            const STROKE_POS key{strokeID, cells[i].posX, cells[i].posY};
            auto found = m_mapCellQueue.find(key);
            if (found != m_mapCellQueue.end()) {
                // Each stroke number belongs to one layer; another layer under the same key would store
                // its pixels labelled as the first layer's.
                FATAL_ASSERT_MSG(found->second.layerID == layerID, "one stroke number paints one layer");
                found->second.pBuffer.swap(buffers[i]);
                RecycleLocked(std::move(buffers[i]));
            } else {
                m_mapCellQueue.emplace(key, CELL_INFO{layerID, std::move(buffers[i])});
                m_setCellQueueByPos.insert(key);
            }
        }
    }
    m_condWork.notify_one();
    return 0;
}

int CDatabase::SaveEventInfo(const myeventinfo* event) {
    if (!IsOpen()) return -1;
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        m_listEventQueue.push_back(*event);
    }
    m_condWork.notify_one();
    return 0;
}

bool CDatabase::NothingPendingLocked() const {
    return m_mapCellQueue.empty() && m_listEventQueue.empty() && m_mapCellBatch.empty() &&
           m_listEventBatch.empty();
}

int CDatabase::WaitPending() {
    std::unique_lock<std::mutex> lock(m_mutexQueue);
    m_condSaved.wait(lock, [this] { return m_bFailureUnreported || NothingPendingLocked(); });
    if (!m_bFailureUnreported) return 0;
    // The owner knows now: the save thread tries again at once.
    m_bFailureUnreported = false;
    m_retryAt = Clock::now();
    lock.unlock();
    m_condWork.notify_all();
    return -1;
}

int CDatabase::WaitFinfishSaving() { return WaitPending() == 0 ? 1 : -1; }

bool CDatabase::BeSaved() {
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    return NothingPendingLocked();
}

const CELL_INFO* CDatabase::PendingCellLocked(const STROKE_POS& key) const {
    // A key queued again while its older content sits in the batch: the queue's is the newer.
    auto queued = m_mapCellQueue.find(key);
    if (queued != m_mapCellQueue.end()) return &queued->second;
    auto written = m_mapCellBatch.find(key);
    return written != m_mapCellBatch.end() ? &written->second : nullptr;
}

int CDatabase::NewestPendingLocked(unsigned char* cell, int posX, int posY, int stroke, int layer) const {
    int newest = -1;
    const CELL_INFO* found = nullptr;
    // Both are ordered by position, then StrokeID: walk back from the key just above (stroke, pos).
    for (auto it = m_setCellQueueByPos.upper_bound(STROKE_POS{stroke, posX, posY});
         it != m_setCellQueueByPos.begin();) {
        --it;
        if (it->posX != posX || it->posY != posY) break;
        const CELL_INFO& entry = m_mapCellQueue.at(*it);
        if (entry.layerID == layer) {
            newest = it->StrokeID;
            found = &entry;
            break;
        }
    }
    // The batch's content of a key that is queued again is the older one: only a newer stroke wins.
    for (auto it = m_mapCellBatch.upper_bound(STROKE_POS{stroke, posX, posY});
         it != m_mapCellBatch.begin();) {
        --it;
        if (it->first.posX != posX || it->first.posY != posY) break;
        if (it->second.layerID == layer) {
            if (it->first.StrokeID > newest) {
                newest = it->first.StrokeID;
                found = &it->second;
            }
            break;
        }
    }
    if (found && cell) std::memcpy(cell, found->pBuffer.get(), CELL_DATA_SIZE);
    return newest;
}

// ---- direct writes and closing ------------------------------------------------------------------------

int CDatabase::WriteDirect(const std::function<int()>& write) {
    if (!IsOpen()) return -1;
    {
        // Announced, so the save thread ends its batch after the row it is writing and starts no other.
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        ++m_nDirectWriters;
    }
    int result;
    {
        std::lock_guard<std::mutex> writer(m_mutexWrite);
        {
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            --m_nDirectWriters;
        }
        result = write();
    }
    m_condWork.notify_all();
    return result;
}

int CDatabase::SaveEventInfoInThread(const myeventinfo* event) {
    return WriteDirect([&] {
        CSqlStatement insert(m_pDB, kInsertEvent);
        int rc = WriteEventRow(insert, *event);
        if (rc == SQLITE_OK) return 0;
        std::printf("Error6:event %d not saved: %s (%d)\n", event->EventIndex, sqlite3_errmsg(m_pDB), rc);
        return -1;
    });
}

int CDatabase::CloseDB() {
    int result = 0;
    if (m_threadSave.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            m_bPaused = false;
        }
        m_condWork.notify_all();
        result = WaitPending();
        // Returning the failure made the save thread try again at once; give up when that fails too.
        bool giveUp = result != 0 && WaitPending() != 0;
        {
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            m_bGiveUp = giveUp;
            m_bClosing = true;
        }
        m_condWork.notify_all();
        m_threadSave.join();
        m_threadSave = std::thread();
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        if (!m_mapCellQueue.empty() || !m_listEventQueue.empty()) {
            std::printf("Error5:%s: closed with %zu cells and %zu events not saved\n", m_szFileName.c_str(),
                        m_mapCellQueue.size(), m_listEventQueue.size());
        }
        m_mapCellQueue.clear();
        m_setCellQueueByPos.clear();
        m_listEventQueue.clear();
        m_bClosing = m_bGiveUp = false;
    }
    if (m_pDB) {
        sqlite3_close_v2(m_pDB);
        m_pDB = nullptr;
    }
    m_szFileName.clear();
    return result;
}

// ---- the save thread --------------------------------------------------------------------------------

void* CDatabase::SaveThread(void* store) {
    static_cast<CDatabase*>(store)->SaveInThread();
    return nullptr;
}

int CDatabase::SaveInThread() {
    SaveStatements statements;
    while (WaitForWork()) WriteBatch(statements);
    return 0;
}

bool CDatabase::WaitForWork() {
    std::unique_lock<std::mutex> lock(m_mutexQueue);
    for (;;) {
        bool queued = !m_mapCellQueue.empty() || !m_listEventQueue.empty();
        if (m_bClosing && (!queued || m_bGiveUp)) return false;
        if (Clock::now() < m_retryAt) {
            m_condWork.wait_until(lock, m_retryAt);
        } else if (queued && !m_bPaused && m_nDirectWriters == 0) {
            return true;
        } else {
            m_condWork.wait(lock);
        }
    }
}

int CDatabase::WriteCellRow(CSqlStatement& insert, const STROKE_POS& key, const CELL_INFO& cell) {
    int rc = insert.RunWith([&](sqlite3_stmt* s) {
        sqlite3_bind_int(s, 1, key.StrokeID);
        sqlite3_bind_int(s, 2, key.posX);
        sqlite3_bind_int(s, 3, key.posY);
        sqlite3_bind_int(s, 4, cell.layerID);
        sqlite3_bind_blob(s, 5, cell.pBuffer.get(), CELL_DATA_SIZE, SQLITE_STATIC);
    });
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CDatabase::WriteEventRow(CSqlStatement& insert, const myeventinfo& event) {
    int rc = insert.RunWith([&](sqlite3_stmt* s) {
        sqlite3_bind_int(s, 1, event.EventIndex);
        sqlite3_bind_double(s, 2, event.Time);
        sqlite3_bind_int(s, 3, event.EventClass);
        sqlite3_bind_int(s, 4, event.StrokeID);
        sqlite3_bind_text(s, 5, event.FileName.c_str(), static_cast<int>(event.FileName.size()),
                          SQLITE_STATIC);
        const float params[] = {event.Para1, event.Para2, event.Para3, event.Para4, event.Para5,
                                event.Para6, event.Para7, event.Para8, event.Para9};
        for (int i = 0; i < 9; ++i) sqlite3_bind_double(s, 6 + i, params[i]);
        sqlite3_bind_text(s, 15, event.FileNameFrom.c_str(), static_cast<int>(event.FileNameFrom.size()),
                          SQLITE_STATIC);
    });
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Rows move into the batch before they are written, so a reader finds them in memory until they are
// committed. Batch entries are never touched by anyone but the save thread, so the buffers can be bound
// and written without the queue lock.
void CDatabase::TakeTurnLocked(const STROKE_POS*& key, CELL_INFO*& cell, myeventinfo*& event) {
    key = nullptr;
    cell = nullptr;
    event = nullptr;
    if (m_bPaused) return;
    if (!m_mapCellQueue.empty()) {
        auto node = m_mapCellQueue.extract(m_mapCellQueue.begin());
        m_setCellQueueByPos.erase(node.key());
        auto [it, inserted] = m_mapCellBatch.try_emplace(node.key());
        if (!inserted) RecycleLocked(std::move(it->second.pBuffer)); // written earlier in this batch
        it->second = std::move(node.mapped());
        key = &it->first;
        cell = &it->second;
    }
    if (!m_listEventQueue.empty()) {
        m_listEventBatch.splice(m_listEventBatch.end(), m_listEventQueue, m_listEventQueue.begin());
        event = &m_listEventBatch.back();
    }
}

bool CDatabase::ContinueBatch(int rows) {
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    return rows < kBatchRows && !m_bPaused && m_nDirectWriters == 0 &&
           (!m_mapCellQueue.empty() || !m_listEventQueue.empty());
}

void CDatabase::WriteBatch(SaveStatements& statements) {
    std::lock_guard<std::mutex> writer(m_mutexWrite);
    int rc = statements.Prepare(m_pDB);
    if (rc == SQLITE_OK) rc = ExecSql(m_pDB, "BEGIN TRANSACTION;");
    for (int rows = 0; rc == SQLITE_OK;) {
        const STROKE_POS* key;
        CELL_INFO* cell;
        myeventinfo* event;
        {
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            TakeTurnLocked(key, cell, event);
        }
        if (!cell && !event) break;
        if (cell) {
            rc = WriteCellRow(*statements.cell, *key, *cell);
            ++rows;
        }
        if (event && rc == SQLITE_OK) {
            rc = WriteEventRow(*statements.event, *event);
            ++rows;
        }
        if (rc != SQLITE_OK || !ContinueBatch(rows)) break;
    }
    // Read before another call on the shared connection can replace it.
    std::string message = rc == SQLITE_OK ? "" : sqlite3_errmsg(m_pDB);
    if (rc == SQLITE_OK) {
        rc = ExecSql(m_pDB, "COMMIT;");
        if (rc != SQLITE_OK) message = sqlite3_errmsg(m_pDB);
    }
    if (rc == SQLITE_OK) {
        CommitBatch();
    } else {
        FailBatch(rc, message);
    }
}

void CDatabase::CommitBatch() {
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        for (auto& [key, cell] : m_mapCellBatch) RecycleLocked(std::move(cell.pBuffer));
        m_mapCellBatch.clear();
        m_listEventBatch.clear();
    }
    m_condSaved.notify_all();
}

// Back at the front of the queues in their order: cells by key (a key queued again since keeps the newer
// content), events before every event queued after them.
void CDatabase::RequeueBatchLocked() {
    while (!m_mapCellBatch.empty()) {
        auto node = m_mapCellBatch.extract(m_mapCellBatch.begin());
        if (m_mapCellQueue.count(node.key())) {
            RecycleLocked(std::move(node.mapped().pBuffer));
            continue;
        }
        m_setCellQueueByPos.insert(node.key());
        m_mapCellQueue.emplace(node.key(), std::move(node.mapped()));
    }
    m_listEventQueue.splice(m_listEventQueue.begin(), m_listEventBatch);
}

void CDatabase::FailBatch(int rc, const std::string& message) {
    bool first;
    size_t cells, events;
    {
        // Requeued before the rollback, so no reader misses a row in between (design note, 3).
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        RequeueBatchLocked();
        first = !m_bFailureUnreported;
        m_bFailureUnreported = true;
        m_retryAt = Clock::now() + kRetryDelay;
        cells = m_mapCellQueue.size();
        events = m_listEventQueue.size();
    }
    if (!sqlite3_get_autocommit(m_pDB)) ExecSql(m_pDB, "ROLLBACK;");
    if (first) {
        std::printf("Error5:%s: saving failed, %zu cells and %zu events kept queued: %s (%d)\n",
                    m_szFileName.c_str(), cells, events, message.c_str(), rc);
    }
    m_condSaved.notify_all();
}
