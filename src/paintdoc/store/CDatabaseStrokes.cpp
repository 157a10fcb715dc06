// The document store's cell history (StrokesDataInfo): newest strokes, newest-snapshot maps and their move
// for undo and redo, single-cell reads that count pending snapshots, bounds, the streamed rectangle read
// and the pruning of history above or below a stroke.
//
// A layer's content at stroke S is, per cell position, its snapshot with the largest StrokeID <= S. Every
// whole-table query waits for pending saves first; the single-cell reads consult the queue instead,
// because the cell cache calls them once per cell.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "store/CDatabase.h"
#include "store/CSqlStatement.h"

// Prints the position and stroke of a row whose data blob is missing or the wrong size; every
// caller then skips that row and goes on.
void CDatabase::ReportDamagedCell(int stroke, int posX, int posY) {
    std::printf("Error7:damaged cell (%d, %d) of stroke %d skipped\n", posX, posY, stroke);
}

// Reads the first `count` columns of the first row into `values` and returns 1; returns 0 when the
// query gave no row (values untouched) and -1 when preparing or stepping failed. An aggregate such
// as MAX over no rows still yields one row of NULLs, which sqlite3_column_int reads as 0.
int CDatabase::QueryInts(const std::string& sql, int* values, int count) {
    CSqlStatement statement(m_pDB, sql);
    if (!statement.Prepared()) return -1;
    int rc = statement.Step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? 0 : -1;
    for (int i = 0; i < count; ++i) values[i] = statement.ColumnInt(i);
    return 1;
}

// Runs a statement to its end; 0 on SQLITE_DONE, else prints the text with SQLite's message and
// returns -1. A statement that failed to prepare reports its prepare code, which is never
// SQLITE_DONE.
int CDatabase::ExecChange(const std::string& sql) {
    CSqlStatement statement(m_pDB, sql);
    int rc = statement.Prepared() ? statement.Run() : statement.PrepareResult();
    if (rc == SQLITE_DONE) return 0;
    if (m_pDB) std::printf("Error9:%s: %s\n", sql.c_str(), sqlite3_errmsg(m_pDB));
    return -1;
}

int CDatabase::RunChange(const std::string& sql) {
    return WriteDirect([&] { return ExecChange(sql); });
}

// The two forms differ on empty input: over all layers MAX of an empty table is one NULL row,
// giving 1 with stroke 0; for one layer the subquery's NULL matches no StrokeID, giving 0.
int CDatabase::QueryMaxStroke(int layer, int& stroke) {
    if (layer == -1) {
        stroke = 0;
        return QueryInts("SELECT MAX(StrokeID) AS MAXVALUE FROM StrokesDataInfo", &stroke, 1);
    }
    return QueryInts(SqlFormat("SELECT StrokeID FROM  StrokesDataInfo WHERE StrokeID = (SELECT "
                               "MAX(StrokeID) AS MAXVALUE FROM StrokesDataInfo where layerID = %d)",
                               layer),
                     &stroke, 1);
}

// Newest stroke of a layer, or of all layers for -1. A layer without strokes gives -1 because no
// row came back, while an empty table in the all-layer form gives 0.
int CDatabase::GetMaxStroke(int layer) {
    if (WaitPending() != 0) return -1;
    int stroke = 0;
    int found = QueryMaxStroke(layer, stroke);
    if (found < 0) return -1;
    return layer == -1 || found == 1 ? stroke : -1;
}

// MIN over no rows is NULL and reads as 0, so an unknown layer or an empty table gives 0, not -1.
int CDatabase::GetMinStroke(int layer) {
    if (WaitPending() != 0) return -1;
    int stroke = 0;
    std::string sql = layer == -1 ? std::string("SELECT MIN(StrokeID) AS MINVALUE FROM StrokesDataInfo")
                                  : SqlFormat("SELECT MIN(StrokeID) AS MINVALUE FROM StrokesDataInfo where "
                                              "layerID = %d",
                                              layer);
    return QueryInts(sql, &stroke, 1) < 0 ? -1 : stroke;
}

// Nearest earlier stroke of the same layer; 0 when none lies below `stroke`, since the NULL
// maximum reads as 0.
int CDatabase::GetLastStroke(int stroke, int layer) {
    if (WaitPending() != 0) return -1;
    int last = 0;
    std::string sql = SqlFormat(
        "SELECT MAX(StrokeID) FROM StrokesDataInfo WHERE StrokeID < %d AND layerID = %d", stroke, layer);
    return QueryInts(sql, &last, 1) < 0 ? -1 : last;
}

// Nearest later stroke of the same layer; 0 when none lies above `stroke`.
int CDatabase::GetNextStroke(int stroke, int layer) {
    if (WaitPending() != 0) return -1;
    int next = 0;
    std::string sql = SqlFormat(
        "SELECT MIN(StrokeID) FROM StrokesDataInfo WHERE StrokeID > %d AND layerID = %d", stroke, layer);
    return QueryInts(sql, &next, 1) < 0 ? -1 : next;
}

int CDatabase::GetStrokeLayerID(int stroke) {
    if (WaitPending() != 0) return -1;
    int layer = -1;
    // QueryInts writes only when a row comes, so -1 stays when the stroke is unknown or the query
    // fails.
    QueryInts(SqlFormat("SELECT layerID FROM StrokesDataInfo WHERE StrokeID = %d ", stroke), &layer, 1);
    return layer;
}

namespace {

// Shared prefix for the bound queries; callers append their WHERE clause.
const char* const kBoundsSelect = "SELECT MIN(PosX) AS MINPosX, MIN(PosY) AS MINPosY, MAX(PosX) AS "
                                  "MAXPosX,MAX(PosY) AS MAXPosY FROM StrokesDataInfo ";

} // namespace

// Bounds of the cells one stroke wrote; with no rows the aggregates are NULL and all four come
// back 0.
int CDatabase::GetStrokeBoundRect(int stroke, int& minX, int& minY, int& maxX, int& maxY) {
    if (WaitPending() != 0) return -1;
    int bounds[4] = {0, 0, 0, 0};
    if (QueryInts(kBoundsSelect + SqlFormat("WHERE StrokeID = %d", stroke), bounds, 4) < 0) return -1;
    minX = bounds[0], minY = bounds[1], maxX = bounds[2], maxY = bounds[3];
    return 0;
}

// layer -1 means all layers and stroke -1 means no upper limit; the stroke condition joins with
// AND only after a layer clause. Example: layer 2, stroke 40 appends "WHERE layerID = 2 AND
// StrokeID <= 40".
int CDatabase::GetBoundRect(int& minX, int& minY, int& maxX, int& maxY, int layer, int stroke) {
    if (WaitPending() != 0) return -1;
    std::string sql = kBoundsSelect;
    if (layer != -1) {
        sql += SqlFormat(" WHERE layerID = %d ", layer);
        if (stroke != -1) sql += SqlFormat(" AND StrokeID <= %d ", stroke);
    } else if (stroke != -1) {
        sql += SqlFormat(" WHERE StrokeID <= %d ", stroke);
    }
    int bounds[4] = {0, 0, 0, 0};
    if (QueryInts(sql, bounds, 4) < 0) return -1;
    minX = bounds[0], minY = bounds[1], maxX = bounds[2], maxY = bounds[3];
    return 0;
}

// Adds the stroke's cells to `cells`, keyed by stroke and position, without clearing what is
// already there. Without data every value is null; with data each is a malloc'd copy of
// CELL_DATA_SIZE bytes.
int CDatabase::GetStrokeInfo(int stroke, bool withData, std::map<STROKE_POS, void*, stroke_cmp>& cells) {
    if (WaitPending() != 0) return -1;
    std::string sql =
        withData ? SqlFormat("SELECT posX, posY, getData FROM StrokesDataInfo WHERE StrokeID = %d", stroke)
                 : SqlFormat("SELECT posX, posY FROM StrokesDataInfo WHERE StrokeID = %d", stroke);
    CSqlStatement statement(m_pDB, sql);
    if (!statement.Prepared()) return -1;
    while (statement.Step() == SQLITE_ROW) {
        STROKE_POS key{stroke, statement.ColumnInt(0), statement.ColumnInt(1)};
        void* copy = nullptr;
        if (withData) {
            const void* data = statement.ColumnBlob(2, CELL_DATA_SIZE);
            if (!data) {
                ReportDamagedCell(stroke, key.posX, key.posY);
                continue;
            }
            // The caller frees the copies with free().
            copy = std::malloc(CELL_DATA_SIZE);
            // On allocation failure the rows added so far stay in `cells`.
            if (!copy) return -1;
            std::memcpy(copy, data, CELL_DATA_SIZE);
        }
        // A key already present keeps its entry; its old buffer is freed and replaced, so each
        // buffer in the map stays owned once.
        auto [it, inserted] = cells.emplace(key, copy);
        if (!inserted) {
            std::free(it->second);
            it->second = copy;
        }
    }
    return 0;
}

// For each position, stores the largest StrokeID at or below `stroke`, from one layer or from all
// layers when `layer` is negative. Entries are assigned without clearing `newest`, so positions
// the query does not return keep earlier values.
int CDatabase::GetMaxStrokesInfo(int stroke, NewestSnapshotMap& newest, int layer) {
    if (WaitPending() != 0) return -1;
    std::string sql = layer >= 0 ? SqlFormat("SELECT MAX(StrokeID), posX,  posY FROM StrokesDataInfo WHERE "
                                             "StrokeID <= %d  AND layerID = %d group by posX, posY",
                                             stroke, layer)
                                 : SqlFormat("SELECT MAX(StrokeID), posX,  posY FROM StrokesDataInfo WHERE "
                                             "StrokeID <= %d  group by posX, posY",
                                             stroke);
    CSqlStatement statement(m_pDB, sql);
    if (!statement.Prepared()) return -1;
    while (statement.Step() == SQLITE_ROW) {
        newest[STROKE_POSXY{statement.ColumnInt(1), statement.ColumnInt(2)}] = statement.ColumnInt(0);
    }
    return 0;
}

// Moves a newest-snapshot map of one layer from stroke `from` to stroke `to`, reading only the
// strokes between them.
int CDatabase::GetStrokesInfoFrom(int from, const NewestSnapshotMap* current, int to,
                                  NewestSnapshotMap* result, int layer) {
    // Equal strokes copy the map without waiting or touching the database.
    if (to == from) {
        *result = *current;
        return 0;
    }
    if (WaitPending() != 0) return -1;
    // Both ranges exclude the lower stroke and include the upper: forward from 5 to 8 reads
    // strokes 6, 7 and 8 (`< to + 1`), and backward from 8 to 5 reads the same three.
    std::string sql = to > from
                          ? SqlFormat("SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE StrokeID > %d "
                                      "AND StrokeID < %d AND layerID = %d order by StrokeID",
                                      from, to + 1, layer)
                          : SqlFormat("SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE StrokeID > %d "
                                      "AND StrokeID <= %d AND layerID = %d order by StrokeID",
                                      to, from, layer);
    CSqlStatement statement(m_pDB, sql);
    if (!statement.Prepared()) return -1;
    // Working on a copy lets `result` and `current` be the same map.
    NewestSnapshotMap moved = *current;
    if (to > from) {
        // Rows come in ascending StrokeID, so each position ends at its newest snapshot at or below `to`.
        while (statement.Step() == SQLITE_ROW) {
            moved[STROKE_POSXY{statement.ColumnInt(1), statement.ColumnInt(2)}] = statement.ColumnInt(0);
        }
    } else {
        // A position changed after `to` falls back to its newest snapshot at or below `to`, or to nothing.
        std::set<STROKE_POSXY, stroke_posxy_cmp> changed;
        while (statement.Step() == SQLITE_ROW) {
            changed.insert(STROKE_POSXY{statement.ColumnInt(1), statement.ColumnInt(2)});
        }
        for (const STROKE_POSXY& pos : changed) {
            // A position absent from `current` has nothing to fall back from and stays absent.
            if (moved.erase(pos) == 0) continue;
            int found = -1;
            // A null cell makes GetCellInfo only look up the stroke; when nothing lies at or below
            // `to`, the position stays removed. Example: snapshots at 3 and 7, moving from 8 to 5,
            // replaces 7 by 3.
            if (GetCellInfo(nullptr, pos.posX, pos.posY, to, layer, &found) == 0) moved[pos] = found;
        }
    }
    *result = std::move(moved);
    return 0;
}

// Reads the snapshot with exactly this stroke and position, from the save queue first and then the
// file, matching no layer. A null `cell` only tests presence. Returns -1 when neither source has
// it or the file row is damaged.
int CDatabase::GetCellInfoDirect(unsigned char* cell, int posX, int posY, int stroke) {
    if (!IsOpen()) return -1;
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        if (const CELL_INFO* pending = PendingCellLocked(STROKE_POS{stroke, posX, posY})) {
            if (cell) std::memcpy(cell, pending->pBuffer.get(), CELL_DATA_SIZE);
            return 0;
        }
    }
    CSqlStatement statement(
        m_pDB,
        SqlFormat("SELECT getData FROM StrokesDataInfo WHERE StrokeID = %d AND posX = %d AND posY = %d",
                  stroke, posX, posY));
    if (!statement.Prepared()) {
        std::printf("Error2:%s", sqlite3_errmsg(m_pDB));
        return -1;
    }
    // -1 covers both a missing row and a failed step.
    if (statement.Step() != SQLITE_ROW) return -1;
    const void* data = statement.ColumnBlob(0, CELL_DATA_SIZE);
    if (!data) {
        ReportDamagedCell(stroke, posX, posY);
        return -1;
    }
    if (cell) std::memcpy(cell, data, CELL_DATA_SIZE);
    return 0;
}

// Newest snapshot of a cell at or below `stroke` in `layer`, combining the queue and the file; on
// success stores its stroke in `found` and, when `cell` is given, its data. Returns -1 when
// neither source has one.
int CDatabase::GetCellInfo(unsigned char* cell, int posX, int posY, int stroke, int layer, int* found) {
    if (!IsOpen()) return -1;
    // Pending first: everything queued before this call is in memory or committed (design note, 3), so
    // looking into memory before the file misses nothing.
    int pending;
    {
        std::lock_guard<std::mutex> lock(m_mutexQueue);
        pending = NewestPendingLocked(cell, posX, posY, stroke, layer);
    }
    // A negative `pending` means the queue held nothing, so only the file can supply a result.
    int best = pending;
    if (pending != stroke) { // an exact pending key cannot be beaten by the file
        // The subquery finds the newest stroke for the position and layer; the outer select reads
        // that row's columns.
        const char* sql =
            cell ? "SELECT StrokeID, getData FROM StrokesDataInfo WHERE StrokeID = (SELECT "
                   "MAX(StrokeID) AS MAXVALUE FROM StrokesDataInfo WHERE StrokeID <= %d AND posX "
                   "= %d AND posY = %d AND layerID = %d) AND posX = %d AND posY = %d"
                 : "SELECT StrokeID FROM StrokesDataInfo WHERE StrokeID = (SELECT MAX(StrokeID) AS "
                   "MAXVALUE FROM StrokesDataInfo WHERE StrokeID <= %d AND posX = %d AND posY = %d "
                   "AND layerID = %d) AND posX = %d AND posY = %d";
        CSqlStatement statement(m_pDB, SqlFormat(sql, stroke, posX, posY, layer, posX, posY));
        if (!statement.Prepared()) {
            std::printf("Error3:%s", sqlite3_errmsg(m_pDB));
            return -1;
        }
        if (statement.Step() == SQLITE_ROW) {
            int fileStroke = statement.ColumnInt(0);
            // On equal strokes the queued copy wins. Example: stroke 10, queue has 7, file has 9:
            // the file's data is copied and `found` becomes 9.
            if (fileStroke > pending) {
                const void* data = cell ? statement.ColumnBlob(1, CELL_DATA_SIZE) : nullptr;
                // A damaged newer file row is reported and the queued result, if any, stands.
                if (cell && !data) {
                    ReportDamagedCell(fileStroke, posX, posY);
                } else {
                    if (cell) std::memcpy(cell, data, CELL_DATA_SIZE);
                    best = fileStroke;
                }
            }
        }
    }
    if (best < 0) return -1;
    if (found) *found = best;
    return 0;
}

namespace {

// The handle of a streamed read. A finished statement is remembered: stepping it again would start the
// query over.
struct CellsQuery {
    // sqlite3_finalize accepts null, so a query that never prepared still destroys without error.
    sqlite3_stmt* statement = nullptr;
    bool finished = false;
    ~CellsQuery() { sqlite3_finalize(statement); }
};

} // namespace

// Starts a read of the newest snapshot at or below `stroke` of each position in `rect`, across all
// layers; SQLite takes the bare columns from the row holding each group's MAX. Both edges are
// inclusive: x 2 with width 3 covers columns 2 to 5. Returns an opaque handle for
// GetNextCellsInfo, or null.
void* CDatabase::BeginGetCellsInfo(int stroke, VL_RECT rect) {
    if (WaitPending() != 0 || !IsOpen()) return nullptr;
    std::string sql =
        SqlFormat("SELECT MAX(StrokeID), posX,  posY, getData FROM StrokesDataInfo WHERE StrokeID <= "
                  "%d AND posX>= %d AND posX <= %d AND posY >= %d AND posY <= %d group by posX, posY",
                  stroke, rect.x, rect.x + rect.width, rect.y, rect.y + rect.height);
    auto query = std::make_unique<CellsQuery>();
    if (sqlite3_prepare_v2(m_pDB, sql.c_str(), -1, &query->statement, nullptr) != SQLITE_OK) {
        std::printf("Error0:%s", sqlite3_errmsg(m_pDB));
        // The unique_ptr destroys the query on this path.
        return nullptr;
    }
    return query.release(); // EndGetCellsInfo takes it back
}

// Appends up to `count` rows to `list` and returns how many; after the statement has finished,
// later calls return 0. Damaged rows are skipped and not counted. A raised `cancel` returns -1,
// leaving rows already appended in `list`.
int CDatabase::GetNextCellsInfo(void* handle, std::vector<CELL_ITEM>& list, int count, std::mutex* listLock,
                                const std::atomic<bool>* cancel) {
    std::printf("before sqlite3_step \n");
    auto* query = static_cast<CellsQuery*>(handle);
    if (count <= 0 || !query) return 0;
    int appended = 0;
    while (appended < count && !query->finished) {
        if (cancel && cancel->load()) return -1;
        if (sqlite3_step(query->statement) != SQLITE_ROW) {
            query->finished = true;
            break;
        }
        std::printf("one step \n");
        CELL_ITEM item;
        item.stroke = sqlite3_column_int(query->statement, 0);
        item.posX = sqlite3_column_int(query->statement, 1);
        item.posY = sqlite3_column_int(query->statement, 2);
        const void* data = sqlite3_column_blob(query->statement, 3);
        if (!data || sqlite3_column_bytes(query->statement, 3) != CELL_DATA_SIZE) {
            ReportDamagedCell(item.stroke, item.posX, item.posY);
            continue;
        }
        std::memcpy(item.data, data, CELL_DATA_SIZE);
        // The lock is held per row only, so another thread can take rows from the list while
        // reading goes on.
        if (listLock) {
            std::lock_guard<std::mutex> lock(*listLock);
            list.push_back(item);
        } else {
            list.push_back(item);
        }
        ++appended;
    }
    return appended;
}

// Takes back ownership so the CellsQuery destructor finalizes; a null handle is accepted.
int CDatabase::EndGetCellsInfo(void* handle) {
    std::unique_ptr<CellsQuery> query(static_cast<CellsQuery*>(handle));
    return 0;
}

// Drops every snapshot above `stroke` in all layers, after the queue is flushed so queued ones are
// deleted as well.
int CDatabase::DeleteAboveStrokes(int stroke) {
    if (WaitPending() != 0) return -1;
    return RunChange(SqlFormat("DELETE FROM StrokesDataInfo WHERE StrokeID > %d", stroke));
}

// Compaction works per layer: the key of a snapshot has no layer, and a position that several layers
// painted must keep each layer's newest picture. Snapshots above `stroke` stay (they may be redone). A
// savepoint, not a transaction: the opening's upgrade runs this inside its own transaction.
int CDatabase::DeleteBelowStrokes(int stroke, int layer) {
    if (!IsOpen()) return -1;
    std::vector<int> layers;
    if (layer >= 0) {
        // The wait for pending saves happens inside GetMaxStrokesInfo on this path.
        layers.push_back(layer);
    } else {
        if (WaitPending() != 0) return -1;
        CSqlStatement statement(
            m_pDB, SqlFormat("SELECT DISTINCT layerID FROM StrokesDataInfo WHERE StrokeID <= %d", stroke));
        if (!statement.Prepared()) return -1;
        while (statement.Step() == SQLITE_ROW) layers.push_back(statement.ColumnInt(0));
    }
    // The newest strokes are read before any delete, so the deletions cannot change which
    // snapshots are kept.
    std::vector<NewestSnapshotMap> newest(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        if (GetMaxStrokesInfo(stroke, newest[i], layers[i]) != 0) return -1;
    }
    return WriteDirect([&] {
        // With autocommit on, SAVEPOINT opens the transaction itself, so a failure must roll back
        // the whole transaction; inside a caller's transaction only the savepoint is undone.
        bool outermost = sqlite3_get_autocommit(m_pDB) != 0;
        if (ExecChange("SAVEPOINT compact;") != 0) return -1;
        bool done = true;
        for (size_t i = 0; i < layers.size() && done; ++i) {
            for (const auto& [pos, newestStroke] : newest[i]) {
                // Example: position (3,4) of layer 1 with snapshots 2, 5 and 9, stroke 7: the
                // newest is 5, so 2 is deleted while 5 and 9 stay.
                done = ExecChange(SqlFormat("delete from StrokesDataInfo where StrokeID <> %d AND posX = %d "
                                            "AND posY =%d AND layerID = %d AND StrokeID <= %d",
                                            newestStroke, pos.posX, pos.posY, layers[i], stroke)) == 0;
                if (!done) break;
            }
        }
        if (done && ExecChange("RELEASE compact;") == 0) return 0;
        // Nothing of the compaction stays, and no transaction outlives the direct write.
        if (outermost) {
            // A failed RELEASE can leave the transaction open; autocommit being off shows that.
            if (!sqlite3_get_autocommit(m_pDB)) ExecSql(m_pDB, "ROLLBACK;");
        } else {
            ExecSql(m_pDB, "ROLLBACK TO compact;");
            // RELEASE after ROLLBACK TO removes the savepoint, leaving the caller's transaction as
            // it was.
            ExecSql(m_pDB, "RELEASE compact;");
        }
        return -1;
    });
}
