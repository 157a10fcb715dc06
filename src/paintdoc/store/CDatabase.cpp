// The document store's file: opening a ".dwdb" file (connection settings, recognising a document before
// anything in it changes, format detection, the upgrade of older formats and the tables, all in one
// transaction) and starting the save thread. The design note is in CDatabase.h.
#include "store/CDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/base/fatal_assert.h"
#include "store/CSqlStatement.h"

namespace {

// How long a statement waits for a lock that another connection holds before it fails: long enough for
// another program's short transaction, short enough that a held lock ends in a clear error.
constexpr int kBusyTimeoutMs = 2000;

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

// The document's tables with the columns that every format has; later columns are added by the upgrade.
struct DocumentTable {
    const char* name;
    std::vector<const char*> columns;
};
const DocumentTable kDocumentTables[] = {
    {"Layer",
     {"layerID", "dOrder", "bVisible", "nOffsetX", "nOffsetY", "nAlpha", "nMethod", "bActive", "bDelete"}},
    {"StrokesDataInfo", {"StrokeID", "posX", "posY", "getData"}},
    {"EventDataInfo",
     {"EventIndex", "Time", "EventClass", "StrokeID", "FileName", "Para1", "Para2", "Para3", "Para4", "Para5",
      "Para6"}},
};

} // namespace

CDatabase::CDatabase(const char* path, int cacheSize) {
    // FULLMUTEX needs a thread-safe SQLite build; without one the shared connection would corrupt memory.
    int nRet = sqlite3_threadsafe() != 0 ? SQLITE_OK : SQLITE_MISUSE;
    FATAL_ASSERT_MSG(SQLITE_OK == nRet, "SQLITE_OK == nRet");
    // One attempt: what OpenDB refuses (a foreign, damaged, unwritable or long-locked file) does not
    // change by trying again, and its lock wait is already the retry.
    OpenDB(path, cacheSize);
}

CDatabase::~CDatabase() { CloseDB(); }

std::string CDatabase::LastError() const {
    return m_pDB ? sqlite3_errmsg(m_pDB) : "the document is not open";
}

int CDatabase::RefuseOpen(const char* path, const std::string& reason) {
    std::printf("Error8:%s: %s\n", path, reason.c_str());
    sqlite3_close_v2(m_pDB);
    m_pDB = nullptr;
    m_szFileName.clear();
    return -1;
}

int CDatabase::OpenDB(const char* path, int cacheSize) {
    CloseDB();
    {
        // A closed store accepts nothing, so only a paused test can have left entries behind.
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        m_mapCellQueue.clear();
        m_setCellQueueByPos.clear();
        m_listEventQueue.clear();
        m_bFailureUnreported = false;
        m_retryAt = Clock::time_point();
    }
    if (!path) return -1;

    int rc = sqlite3_open_v2(path, &m_pDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) return RefuseOpen(path, m_pDB ? sqlite3_errmsg(m_pDB) : sqlite3_errstr(rc));
    // SQLite falls back to reading when the file or its file system refuses writing.
    if (sqlite3_db_readonly(m_pDB, "main") == 1) return RefuseOpen(path, "the file cannot be written");
    sqlite3_busy_timeout(m_pDB, kBusyTimeoutMs);
    ExecSql(m_pDB, "PRAGMA synchronous = OFF");
    ExecSql(m_pDB, SqlFormat("PRAGMA cache_size = %d", cacheSize).c_str());
    std::string failure = PrepareFile();
    if (!failure.empty()) return RefuseOpen(path, failure);

    m_szFileName = path;
    try {
        m_threadSave = std::thread(SaveThread, this);
    } catch (const std::system_error& error) {
        // Without a save thread nothing queued would ever be written, and every wait would hang.
        return RefuseOpen(path, std::string("no save thread: ") + error.what());
    }
    return 0;
}

// The write lock is taken first (BEGIN IMMEDIATE), so the lock wait is bounded by the busy timeout and
// nobody changes the file between its recognition and its upgrade. A file that needed nothing is still
// probed for writing (a journal is made and dropped) and rolled back, so its bytes stay as they were.
std::string CDatabase::PrepareFile() {
    if (ExecSql(m_pDB, "BEGIN IMMEDIATE;") != SQLITE_OK) {
        int code = sqlite3_errcode(m_pDB) & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) return "another program holds the file's lock";
        return LastError();
    }
    bool changed = false;
    std::string failure = PrepareInTransaction(changed);
    if (failure.empty() && changed && ExecSql(m_pDB, "COMMIT;") != SQLITE_OK)
        failure = "the file cannot be written: " + LastError();
    if (failure.empty() && !changed) {
        int id = 0;
        if (QueryInts("PRAGMA application_id", &id, 1) != 1 ||
            ExecSql(m_pDB, SqlFormat("PRAGMA application_id = %d", id).c_str()) != SQLITE_OK)
            failure = "the file cannot be written: " + LastError();
    }
    if (!sqlite3_get_autocommit(m_pDB)) ExecSql(m_pDB, "ROLLBACK;");
    return failure;
}

std::string CDatabase::PrepareInTransaction(bool& changed) {
    bool isNew = false;
    std::string failure = RecogniseDocument(isNew);
    if (!failure.empty()) return failure;
    int schemaBefore = 0;
    QueryInts("PRAGMA schema_version", &schemaBefore, 1);
    sqlite3_int64 changesBefore = sqlite3_total_changes64(m_pDB);

    int format = GetVersion();
    if (format < 0 || CreateTables() != 0) return "the document's tables cannot be completed: " + LastError();
    if (isNew &&
        ExecSql(m_pDB, SqlFormat("PRAGMA application_id = %d", kDocumentApplicationId).c_str()) != SQLITE_OK)
        return LastError();
    if (format == 1 && UpgradeSingleLayerFile() != 0) return "the single-layer file cannot be upgraded";

    int schemaAfter = schemaBefore;
    QueryInts("PRAGMA schema_version", &schemaAfter, 1);
    changed = isNew || schemaAfter != schemaBefore || sqlite3_total_changes64(m_pDB) != changesBefore;
    return "";
}

// A document has no tables but the document's own, each with the columns that every format has, and
// either no application id (older documents) or its own.
std::string CDatabase::RecogniseDocument(bool& isNew) {
    int id = 0;
    if (QueryInts("PRAGMA application_id", &id, 1) != 1) return LastError();
    if (id != 0 && id != kDocumentApplicationId)
        return SqlFormat("another program's file (application id %d)", id);
    CSqlStatement tables(m_pDB, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                "'sqlite\\_%' ESCAPE '\\'");
    if (!tables.Prepared()) return LastError();
    std::vector<std::string> names;
    int rc;
    while ((rc = tables.Step()) == SQLITE_ROW) names.push_back(tables.ColumnText(0));
    if (rc != SQLITE_DONE) return LastError();
    for (const std::string& name : names) {
        const DocumentTable* known = nullptr;
        for (const DocumentTable& table : kDocumentTables) {
            if (name == table.name) known = &table;
        }
        if (!known) return "not a document: it has a table " + name;
        for (const char* column : known->columns) {
            if (!ColumnExisted(name, column)) return "table " + name + " lacks column " + column;
        }
    }
    auto has = [&names](const char* table) {
        return std::find(names.begin(), names.end(), table) != names.end();
    };
    // In the layered format every snapshot names its layer.
    if (has("Layer") && has("StrokesDataInfo") && !ColumnExisted("StrokesDataInfo", "layerID"))
        return "table StrokesDataInfo lacks column layerID";
    isNew = names.empty();
    return "";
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
    if (UpdateOrCreateLayer(&layer) != 0) return -1;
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
    return WriteDirect([this] { return UpgradeColumns(); });
}

int CDatabase::UpgradeColumns() {
    int strokes = TableExisted("StrokesDataInfo");
    if (strokes <= 0) return strokes;
    int layers = TableExisted("Layer");
    if (layers < 0) return -1;
    int format = layers ? 2 : 1;
    auto alter = [this](const char* sql) { return ExecSql(m_pDB, sql) == SQLITE_OK; };
    if (format == 1 && !ColumnExisted("StrokesDataInfo", "layerID") &&
        !alter("ALTER TABLE StrokesDataInfo ADD COLUMN layerID INTEGER default 1;"))
        return -1;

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
