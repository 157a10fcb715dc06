// Shared fixtures of the document store's tests: a temporary folder, raw SQL on a file or on the store's
// own connection, recognisable cell contents and a seam that holds the save thread still.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/CDatabase.h"
#include "store/CSqlStatement.h"
#include "support/temp_dir.h"

// The store's private state, for tests that must hold queue states still or look at the connection.
struct CDatabaseTestAccess {
    static sqlite3* Connection(CDatabase& store) { return store.m_pDB; }
    // While paused the save thread takes nothing from the queues. Never wait for saves while paused.
    static void Pause(CDatabase& store, bool paused) {
        {
            std::lock_guard<std::mutex> lock(store.m_mutexQueue);
            store.m_bPaused = paused;
        }
        store.m_condWork.notify_all();
    }
    static size_t QueuedCells(CDatabase& store) {
        std::lock_guard<std::mutex> lock(store.m_mutexQueue);
        return store.m_mapCellQueue.size();
    }
};

namespace store_test {

using test_support::TempDir;

// A cell whose every byte is derived from (stroke, posX, posY), so a read tells which snapshot it found.
inline std::vector<unsigned char> CellPattern(int stroke, int posX, int posY) {
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    unsigned seed = static_cast<unsigned>(stroke * 7919 + posX * 131 + posY * 17 + 1);
    for (size_t i = 0; i < cell.size(); ++i) cell[i] = static_cast<unsigned char>((seed + i * 31) >> 3);
    return cell;
}

// Captures the standard output for the object's life; a failed assertion cannot leave it captured.
class StdoutCapture {
public:
    StdoutCapture() { testing::internal::CaptureStdout(); }
    ~StdoutCapture() {
        if (!m_done) testing::internal::GetCapturedStdout();
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string Text() {
        m_done = true;
        return testing::internal::GetCapturedStdout();
    }

private:
    bool m_done = false;
};

inline void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
}

// Every row of `sql`, each column as text ("NULL" for NULL).
inline std::vector<std::vector<std::string>> Rows(sqlite3* db, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const unsigned char* text = sqlite3_column_text(statement, c);
            row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

inline int Count(sqlite3* db, const std::string& sql) {
    auto rows = Rows(db, sql);
    return rows.empty() ? -1 : std::stoi(rows[0][0]);
}

// Writes snapshot (stroke, posX, posY) of `layer` straight into the table, holding CellPattern.
inline void PutCell(sqlite3* db, int stroke, int posX, int posY, int layer) {
    std::vector<unsigned char> cell = CellPattern(stroke, posX, posY);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT OR REPLACE INTO StrokesDataInfo(StrokeID,posX,posY,layerID,getData) "
                                 "VALUES(?,?,?,?,?)",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    sqlite3_bind_int(statement, 1, stroke);
    sqlite3_bind_int(statement, 2, posX);
    sqlite3_bind_int(statement, 3, posY);
    sqlite3_bind_int(statement, 4, layer);
    sqlite3_bind_blob(statement, 5, cell.data(), CELL_DATA_SIZE, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
}

// An event row written straight into the table: index, class, stroke, Para1 and FileName.
inline void PutEvent(sqlite3* db, int index, int eventClass, int stroke, double para1 = 0,
                     const std::string& fileName = "") {
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT OR REPLACE INTO EventDataInfo(EventIndex,Time,EventClass,StrokeID,"
                                 "FileName,Para1) VALUES(?,0,?,?,?,?)",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    sqlite3_bind_int(statement, 1, index);
    sqlite3_bind_int(statement, 2, eventClass);
    sqlite3_bind_int(statement, 3, stroke);
    sqlite3_bind_text(statement, 4, fileName.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(statement, 5, para1);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    sqlite3_finalize(statement);
}

// A raw connection to a file, closed with the object.
class RawDB {
public:
    explicit RawDB(const std::string& path) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
    }
    ~RawDB() { sqlite3_close_v2(m_db); }
    RawDB(const RawDB&) = delete;
    RawDB& operator=(const RawDB&) = delete;
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// A store on a fresh file in its own temporary folder.
struct StoreFixture : ::testing::Test {
    TempDir dir;
    std::string path = dir.File("doc.dwdb");
    std::unique_ptr<CDatabase> store = std::make_unique<CDatabase>(path.c_str(), 8000);
    sqlite3* db() { return CDatabaseTestAccess::Connection(*store); }
};

} // namespace store_test
