// The document store's file and save thread: opening a ".dwdb" file (pragmas, format detection, the
// upgrade of older formats, the tables), the write queues, the save loop and the wait for pending saves.
// The design note is in CDatabase.h.
#include "store/CDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/base/fatal_assert.h"
#include "store/CSqlStatement.h"

namespace {

// Opening is tried this often before the store gives up and stays closed.
constexpr int kOpenAttempts = 3;
// How long a statement waits for a lock that another connection holds before SQLite reports it busy.
constexpr int kBusyTimeoutMs = 5000;
// A batch commits after this many rows even while the queues stay full, bounding what a crash can lose.
constexpr int kBatchRows = 256;
// Written cell buffers kept for reuse (16 MiB at most): fresh memory for every queued cell costs page
// faults on the painting thread, since the allocator hands freed memory back to the system between bursts.
constexpr size_t kFreeBuffers = 1024;
// The save thread's idle poll; queueing wakes it at once.
constexpr auto kIdlePoll = std::chrono::milliseconds(10);

const char* const kCreateLayer =
    "CREATE TABLE IF NOT EXISTS Layer(layerID INTEGER, layerType INTEGER, dOrder Double,bVisible "
    "INTEGER,nOffsetX INTEGER,nOffsetY INTEGER,nAlpha INTEGER,nMethod INTEGER,bActive INTEGER,bDelete "
    "INTEGER,nLeft INTEGER,nTop INTEGER,nWidth INTEGER,nHeight INTEGER, PRIMARY KEY(layerID));";
const char* const kCreateStrokes = "CREATE TABLE IF NOT EXISTS StrokesDataInfo(StrokeID INTEGER,posX "
                                   "INTEGER,posY INTEGER,layerID INTEGER,getData BLOB,PRIMARY "
                                   "KEY(StrokeID,posX,posY));";
const char* const kCreateIndexes[] = {
    "CREATE index IF NOT EXISTS StrokesDataInfoIndex1 on StrokesDataInfo(StrokeID);",
    "CREATE index IF NOT EXISTS StrokesDataInfoIndex2 on StrokesDataInfo(layerID);",
    "CREATE index IF NOT EXISTS StrokesDataInfoIndex3 on StrokesDataInfo(posX,posY,layerID);",
};
const char* const kCreateEvents =
    "CREATE TABLE IF NOT EXISTS EventDataInfo(EventIndex INTEGER,Time Double,EventClass INTEGER,StrokeID "
    "INTEGER ,FileName VARCHAR, Para1 Double, Para2 Double, Para3 Double,Para4 Double,Para5 Double,Para6 "
    "Double,Para7 Double,Para8 Double,Para9 Double, FileNameFrom VARCHAR, PRIMARY KEY(EventIndex));";
const char* const kInsertCell = "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID, getData) "
                                "VALUES(?,?,?,?,?);";
const char* const kInsertEvent =
    "INSERT OR REPLACE INTO EventDataInfo(EventIndex, Time, EventClass, StrokeID , FileName, Para1, Para2, "
    "Para3, Para4, Para5, Para6, Para7, Para8,Para9, FileNameFrom) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);";

} // namespace

CDatabase::CDatabase(const char* path, int cacheSize) {
    // FULLMUTEX needs a thread-safe SQLite build; without one the shared connection would corrupt memory.
    int nRet = sqlite3_threadsafe() != 0 ? SQLITE_OK : SQLITE_MISUSE;
    FATAL_ASSERT_MSG(SQLITE_OK == nRet, "SQLITE_OK == nRet");
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        if (OpenDB(path, cacheSize) == 0) return;
    }
}

CDatabase::~CDatabase() { CloseDB(); }

void CDatabase::CloseDB() {
    if (m_threadSave.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            m_bPaused = false;
        }
        m_condWork.notify_all();
        WaitPending();
        {
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            m_bClosing = true;
        }
        m_condWork.notify_all();
        m_threadSave.join();
        m_threadSave = std::thread();
        m_bClosing = false;
    }
    if (m_pDB) {
        sqlite3_close_v2(m_pDB);
        m_pDB = nullptr;
    }
    m_szFileName.clear();
}

int CDatabase::OpenDB(const char* path, int cacheSize) {
    CloseDB();
    {
        // A closed store accepts nothing, so only a paused test can have left entries behind.
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        m_mapCellQueue.clear();
        m_setCellQueueByPos.clear();
        m_listEventQueue.clear();
    }
    if (!path) return -1;

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::printf("Error8:%s: %s\n", path, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return -1;
    }
    m_pDB = db;
    sqlite3_busy_timeout(m_pDB, kBusyTimeoutMs);
    ExecSql(m_pDB, "PRAGMA synchronous = OFF");
    ExecSql(m_pDB, SqlFormat("PRAGMA cache_size = %d", cacheSize).c_str());

    int format = GetVersion();
    if (format < 0 || CreateTables() != 0 || (format == 1 && UpgradeSingleLayerFile() != 0)) {
        std::printf("Error8:%s: %s\n", path, sqlite3_errmsg(m_pDB));
        sqlite3_close_v2(m_pDB);
        m_pDB = nullptr;
        return -1;
    }

    m_szFileName = path;
    try {
        m_threadSave = std::thread(SaveThread, this);
    } catch (const std::system_error& error) {
        // Without a save thread nothing queued would ever be written, and every wait would hang.
        std::printf("Error8:%s: no save thread: %s\n", path, error.what());
        sqlite3_close_v2(m_pDB);
        m_pDB = nullptr;
        m_szFileName.clear();
        return -1;
    }
    return 0;
}

int CDatabase::CreateTables() {
    if (ExecSql(m_pDB, kCreateLayer) != SQLITE_OK) {
        std::printf("Error1:%s\n", sqlite3_errmsg(m_pDB));
        return -1;
    }
    if (ExecSql(m_pDB, kCreateStrokes) != SQLITE_OK) return -1;
    for (const char* index : kCreateIndexes) {
        if (ExecSql(m_pDB, index) != SQLITE_OK) return -1;
    }
    if (ExecSql(m_pDB, kCreateEvents) != SQLITE_OK) return -1;
    return 0;
}

// A single-layer file keeps its newest picture as layer 1 and loses its older stroke history.
int CDatabase::UpgradeSingleLayerFile() {
    dw_layer_info layer = {1, 0, 1.0, 1, 0, 0, 255, 0, 1, 0, 0, 0, 0, 0};
    UpdateOrCreateLayer(&layer);
    int newest = GetMaxStroke(-1);
    if (newest < 0) return -1;
    if (DeleteBelowStrokes(newest, -1) != 0) return -1;
    return DeleteBelowEvents(newest + 1);
}

int CDatabase::TableExisted(const char* table) {
    CSqlStatement statement(
        m_pDB, SqlFormat("SELECT name FROM sqlite_master WHERE type='table' AND name='%s';", table));
    if (!statement.Prepared()) return -1;
    int rc = statement.Step();
    if (rc == SQLITE_ROW) return 1;
    return rc == SQLITE_DONE ? 0 : -1;
}

int CDatabase::GetVersion() {
    int strokes = TableExisted("StrokesDataInfo");
    if (strokes <= 0) return strokes;
    int layers = TableExisted("Layer");
    if (layers < 0) return -1;
    int format = layers ? 2 : 1;
    auto alter = [this](const char* sql) { return ExecSql(m_pDB, sql) == SQLITE_OK; };
    if (format == 1 && !alter("ALTER TABLE StrokesDataInfo ADD COLUMN layerID INTEGER default 1;")) return -1;

    int events = TableExisted("EventDataInfo");
    if (events < 0) return -1;
    if (events) {
        if (!ColumnExisted("EventDataInfo", "Para7") &&
            (!alter("ALTER TABLE EventDataInfo ADD COLUMN Para7 Double default 0.0;") ||
             !alter("ALTER TABLE EventDataInfo ADD COLUMN Para8 Double default 0.0;")))
            return -1;
        if (!ColumnExisted("EventDataInfo", "Para9") &&
            !alter("ALTER TABLE EventDataInfo ADD COLUMN Para9 Double default 0.0;"))
            return -1;
        if (!ColumnExisted("EventDataInfo", "FileNameFrom") &&
            !alter("ALTER TABLE EventDataInfo ADD COLUMN FileNameFrom VARCHAR"))
            return -1;
    }
    if (format == 2) {
        if (!ColumnExisted("Layer", "layerType") &&
            !alter("ALTER TABLE Layer ADD COLUMN layerType INTEGER default 0;"))
            return -1;
        if (!ColumnExisted("Layer", "nWidth") &&
            (!alter("ALTER TABLE Layer ADD COLUMN nWidth INTEGER default 0;") ||
             !alter("ALTER TABLE Layer ADD COLUMN nHeight INTEGER default 0;") ||
             !alter("ALTER TABLE Layer ADD COLUMN nLeft INTEGER default 0;") ||
             !alter("ALTER TABLE Layer ADD COLUMN nTop INTEGER default 0;")))
            return -1;
    }
    return format;
}

bool CDatabase::ColumnExisted(const std::string& table, const std::string& column) {
    CSqlStatement statement(m_pDB, SqlFormat("pragma table_info('%s')", table.c_str()));
    if (!statement.Prepared()) return false;
    while (statement.Step() == SQLITE_ROW) {
        if (statement.ColumnText(1) == column) return true; // column 1 of table_info is the name
    }
    return false;
}

// ---- queues -----------------------------------------------------------------------------------------

int CDatabase::SaveCellInfo(const unsigned char* cell, int posX, int posY, int strokeID, int layerID) {
    if (!IsOpen()) return -1;
    STROKE_POS key{strokeID, posX, posY};
    // The copy is made outside the queue lock: fresh memory may fault, and the save thread must not wait.
    std::unique_ptr<unsigned char[]> buffer;
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        if (!m_vecFreeBuffers.empty()) {
            buffer = std::move(m_vecFreeBuffers.back());
            m_vecFreeBuffers.pop_back();
        }
    }
    if (!buffer) buffer = std::make_unique_for_overwrite<unsigned char[]>(CELL_DATA_SIZE);
    std::memcpy(buffer.get(), cell, CELL_DATA_SIZE);
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        auto found = m_mapCellQueue.find(key);
        if (found != m_mapCellQueue.end()) {
            // Each stroke number belongs to one layer; another layer under the same key would store
            // its pixels labelled as the first layer's.
            FATAL_ASSERT_MSG(found->second.layerID == layerID, "one stroke number paints one layer");
            found->second.pBuffer.swap(buffer);
            if (m_vecFreeBuffers.size() < kFreeBuffers) m_vecFreeBuffers.push_back(std::move(buffer));
        } else {
            m_mapCellQueue.emplace(key, CELL_INFO{layerID, std::move(buffer)});
            m_setCellQueueByPos.insert(key);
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
    return m_mapCellQueue.empty() && m_listEventQueue.empty() && !m_bCellInFlight && !m_bEventInFlight &&
           m_nUncommitted == 0;
}

void CDatabase::WaitPending() {
    std::unique_lock<std::mutex> lock(m_mutexQueue);
    m_condSaved.wait(lock, [this] { return NothingPendingLocked(); });
}

int CDatabase::WaitFinfishSaving() {
    WaitPending();
    return 1;
}

bool CDatabase::BeSaved() {
    std::lock_guard<std::mutex> lock(m_mutexQueue);
    return NothingPendingLocked();
}

int CDatabase::NewestPendingLocked(unsigned char* cell, int posX, int posY, int stroke, int layer) const {
    int newest = -1;
    const unsigned char* bytes = nullptr;
    // The queue's entries at this position, newest stroke first.
    auto it = m_setCellQueueByPos.upper_bound(STROKE_POS{stroke, posX, posY});
    while (it != m_setCellQueueByPos.begin()) {
        --it;
        if (it->posX != posX || it->posY != posY) break;
        const CELL_INFO& entry = m_mapCellQueue.at(*it);
        if (entry.layerID == layer) {
            newest = it->StrokeID;
            bytes = entry.pBuffer.get();
            break;
        }
    }
    if (m_bCellInFlight && m_keyInFlight.posX == posX && m_keyInFlight.posY == posY &&
        m_keyInFlight.StrokeID <= stroke && m_keyInFlight.StrokeID > newest &&
        m_cellInFlight.layerID == layer) {
        newest = m_keyInFlight.StrokeID;
        bytes = m_cellInFlight.pBuffer.get();
    }
    if (bytes && cell) std::memcpy(cell, bytes, CELL_DATA_SIZE);
    return newest;
}

// ---- the save thread --------------------------------------------------------------------------------

void* CDatabase::SaveThread(void* store) {
    static_cast<CDatabase*>(store)->SaveInThread();
    return nullptr;
}

int CDatabase::WriteCellRow(CSqlStatement& insert, const STROKE_POS& key, const CELL_INFO& cell) {
    int rc = insert.RunWith([&](sqlite3_stmt* s) {
        sqlite3_bind_int(s, 1, key.StrokeID);
        sqlite3_bind_int(s, 2, key.posX);
        sqlite3_bind_int(s, 3, key.posY);
        sqlite3_bind_int(s, 4, cell.layerID);
        sqlite3_bind_blob(s, 5, cell.pBuffer.get(), CELL_DATA_SIZE, SQLITE_STATIC);
    });
    if (rc != SQLITE_DONE) {
        std::printf("Error5:cell (%d, %d) of stroke %d not saved: %s (%d)\n", key.posX, key.posY,
                    key.StrokeID, sqlite3_errmsg(m_pDB), rc);
    }
    return rc;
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
    if (rc != SQLITE_DONE) {
        std::printf("Error6:event %d not saved: %s (%d)\n", event.EventIndex, sqlite3_errmsg(m_pDB), rc);
    }
    return rc;
}

int CDatabase::SaveEventInfoInThread(const myeventinfo* event) {
    CSqlStatement insert(m_pDB, kInsertEvent);
    return WriteEventRow(insert, *event) == SQLITE_DONE ? 0 : -1;
}

// Ends the save thread's open transaction. When SQLite rolled it back (a refused statement of any thread
// can do that) or the commit fails, the batch's rows are written again one by one, each reported if it
// is still refused, so a producer's 0 is never silently lost. Without `begun` the rows were committed one
// by one as they were written.
void CDatabase::CommitBatch(std::vector<BatchRow>& batch, bool begun, CSqlStatement& insertCell,
                            CSqlStatement& insertEvent) {
    bool committed = !sqlite3_get_autocommit(m_pDB) && ExecSql(m_pDB, "COMMIT;") == SQLITE_OK;
    if (begun && !committed) {
        if (!sqlite3_get_autocommit(m_pDB)) ExecSql(m_pDB, "ROLLBACK;");
        for (const BatchRow& row : batch) {
            if (row.bCell) {
                WriteCellRow(insertCell, row.key, row.cell);
            } else {
                WriteEventRow(insertEvent, row.event);
            }
        }
    }
    m_mutexTransaction.unlock();
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        m_nUncommitted = 0;
        for (BatchRow& row : batch) {
            if (row.bCell && m_vecFreeBuffers.size() < kFreeBuffers)
                m_vecFreeBuffers.push_back(std::move(row.cell.pBuffer));
        }
    }
    batch.clear();
    m_condSaved.notify_all();
}

int CDatabase::SaveInThread() {
    // Prepared once for the thread's life: a statement prepared per row costs a parse and a 16 KiB record
    // buffer allocated and freed for every cell.
    CSqlStatement insertCell(m_pDB, kInsertCell);
    CSqlStatement insertEvent(m_pDB, kInsertEvent);
    std::vector<BatchRow> batch;
    bool inTransaction = false;
    bool begun = false;
    auto beginBatch = [&] {
        if (inTransaction) return;
        m_mutexTransaction.lock();
        inTransaction = true;
        // Should BEGIN fail, each row simply commits on its own.
        begun = ExecSql(m_pDB, "BEGIN TRANSACTION;") == SQLITE_OK;
    };

    for (;;) {
        bool tookCell = false;
        bool tookEvent = false;
        {
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            if (!m_bPaused && !m_mapCellQueue.empty()) {
                auto node = m_mapCellQueue.extract(m_mapCellQueue.begin());
                m_setCellQueueByPos.erase(node.key());
                m_keyInFlight = node.key();
                m_cellInFlight = std::move(node.mapped());
                m_bCellInFlight = tookCell = true;
            }
        }
        if (tookCell) {
            beginBatch();
            WriteCellRow(insertCell, m_keyInFlight, m_cellInFlight);
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            batch.push_back(BatchRow{true, m_keyInFlight, std::move(m_cellInFlight), {}});
            m_bCellInFlight = false;
            ++m_nUncommitted;
        }

        myeventinfo event;
        {
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            if (!m_bPaused && !m_listEventQueue.empty()) {
                event = std::move(m_listEventQueue.front());
                m_listEventQueue.pop_front();
                m_bEventInFlight = tookEvent = true;
            }
        }
        if (tookEvent) {
            beginBatch();
            WriteEventRow(insertEvent, event);
            std::lock_guard<std::mutex> lock(m_mutexQueue);
            batch.push_back(BatchRow{false, {}, {}, std::move(event)});
            m_bEventInFlight = false;
            ++m_nUncommitted;
        }

        std::unique_lock<std::mutex> lock(m_mutexQueue);
        bool queuesEmpty = m_mapCellQueue.empty() && m_listEventQueue.empty();
        if (inTransaction && (queuesEmpty || m_bPaused || static_cast<int>(batch.size()) >= kBatchRows)) {
            lock.unlock();
            CommitBatch(batch, begun, insertCell, insertEvent);
            inTransaction = false;
            lock.lock();
        }
        if (tookCell || tookEvent) continue;
        if (m_bClosing && queuesEmpty) break;
        m_condWork.wait_for(lock, kIdlePoll, [this] {
            return m_bClosing || (!m_bPaused && (!m_mapCellQueue.empty() || !m_listEventQueue.empty()));
        });
    }
    return 0;
}
