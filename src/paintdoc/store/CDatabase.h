// The document store: one paint document's SQLite file (".dwdb"), its save thread and write queues, and
// every query and change of its three tables (Layer, StrokesDataInfo, EventDataInfo).
//
// Design note.
//
// Invariants.
//  1. One SQLite connection per store, in serialized mode, shared by the save thread and every calling
//     thread; SQLite orders their calls. No SQL runs with m_mutexQueue held.
//  2. One writer at a time: whoever changes the file holds m_mutexWrite for the whole change, the save
//     thread for a whole batch, a direct write (the layer rows, the deletions, the opening's upgrade)
//     for its statements. An explicit transaction is therefore only ever open inside its holder, and a
//     direct write runs in autocommit mode: it is committed when its call returns and never shares a
//     transaction that may roll back.
//  3. A queued row (cell snapshot or event) is pending until the transaction that wrote it has committed,
//     and until then it is held in memory, in exactly one of: the queues (m_mapCellQueue,
//     m_listEventQueue) or the open batch (m_mapCellBatch, m_listEventBatch). Rows leave memory only
//     when their batch has committed. A batch that fails puts its rows back at the front of the queues
//     (a cell whose key was queued again since keeps the newer content), and only then is its
//     transaction rolled back.
//  4. Read consistency: every query answers as if everything queued before it had been written. The
//     whole-table queries first wait until nothing is pending; the single-cell reads look into the queue
//     and the batch (under m_mutexQueue), then into the file. By 3 a row queued before the read is in
//     memory when the read looks, or it was committed before.
//  5. A failure to write loses nothing: the rows stay pending (3); the failure is printed once
//     ("Error5") and kept until a wait, a query that waits, or CloseDB returns it (-1), once. The save
//     thread tries again kRetryDelay after a failure, at once when the failure was returned. Only CloseDB
//     gives up, after one more attempt, and prints what it could not save.
//  6. The file is a document before anything in it changes: opening recognises it (its application id,
//     its tables and their columns), then brings it up to date in one transaction, so a foreign file is
//     left untouched and a failed upgrade leaves the file as it was. A file that cannot be written, or
//     whose lock another program holds for longer than kBusyTimeoutMs, is refused at open.
//
// Batching. The save thread writes a batch in one transaction: at most kBatchRows rows, one cell (in
// stroke_cmp order) and one event (in queue order) per turn. It commits when the queues run empty, when a
// direct write is waiting, when the batch is full or when the thread is paused. So a burst of cells costs
// one commit instead of one each; a direct write waits for at most one row; a killed process loses at most
// the open batch and what was still queued, never a row whose wait returned 1 nor a direct write that
// returned 0 ("PRAGMA synchronous = OFF": a power loss may lose more).
//
// States. Closed (no connection, no thread) -> open (OpenDB: the file is open and a document, the save
// thread runs) -> closing (CloseDB or the destructor: m_bClosing set, the thread ends once nothing is
// queued, or at once after CloseDB gave up) -> closed. OpenDB on an open store closes it first. A store
// whose file did not open stays closed: IsOpen() is false and every operation returns its error code.
// While open, the save thread is idle, writing a batch, or holding off after a failure (until m_retryAt).
//
// Threads. SaveCellInfo, SaveEventInfo, BeSaved, WaitFinfishSaving, every query and every direct write may
// be called from any thread; the save thread alone takes rows from the queues and writes batches. OpenDB,
// CloseDB and destruction belong to the owner and must not overlap other calls. m_mutexQueue guards the
// queues, the batch, the failure state and the counters declared below it. Lock order: m_mutexWrite, then
// m_mutexQueue. Nobody waits for pending saves while holding m_mutexWrite (the save thread needs it).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gpu/CImageFilterInfo.h"
#include "vld.h"

struct sqlite3;
class CSqlStatement;

// The application id that new documents carry in their SQLite header ("DWDB"). Documents made before it
// carry 0 and are recognised by their tables.
constexpr int32_t kDocumentApplicationId = 0x44574442;

// Bytes of one cell snapshot: 64 rows of 64 premultiplied RGBA8 pixels, top row first.
constexpr int CELL_DATA_SIZE = 64 * 64 * 4;

// The key of a cell snapshot: the stroke it was taken under and the cell's signed indices.
struct STROKE_POS {
    int32_t StrokeID;
    int32_t posX;
    int32_t posY;
    bool operator==(const STROKE_POS&) const = default;
};

// Orders snapshot keys by StrokeID, then posY, then posX, each ascending.
struct stroke_cmp {
    bool operator()(const STROKE_POS& a, const STROKE_POS& b) const {
        if (a.StrokeID != b.StrokeID) return a.StrokeID < b.StrokeID;
        if (a.posY != b.posY) return a.posY < b.posY;
        return a.posX < b.posX;
    }
};

// A cell position (signed cell indices).
struct STROKE_POSXY {
    int32_t posX;
    int32_t posY;
    bool operator==(const STROKE_POSXY&) const = default;
};

// Orders cell positions by posY, then posX, ascending.
struct stroke_posxy_cmp {
    bool operator()(const STROKE_POSXY& a, const STROKE_POSXY& b) const {
        if (a.posY != b.posY) return a.posY < b.posY;
        return a.posX < b.posX;
    }
};

// A pending snapshot: its layer and the queue's own copy of the cell.
struct CELL_INFO {
    int32_t layerID;
    std::unique_ptr<unsigned char[]> pBuffer; // CELL_DATA_SIZE bytes
};

// One entry of a layer's refresh hand-over list: stroke >= 0 for a cell, -1 the start item, -2 the end
// item (both with posX = posY = 999999), then the cell's bytes.
struct CELL_ITEM {
    int32_t stroke;
    int32_t posX;
    int32_t posY;
    unsigned char data[CELL_DATA_SIZE];
};

// A layer's newest-snapshot map: for each cell position, the StrokeID of its newest snapshot at or below
// some stroke. An absent position is transparent at that stroke.
using NewestSnapshotMap = std::map<STROKE_POSXY, int, stroke_posxy_cmp>;

class CDatabase {
public:
    // Opens (creating it when missing) the document at `path` with a page cache of `cacheSize` pages and
    // starts the save thread. A file that OpenDB refuses leaves the store closed: IsOpen() is false.
    CDatabase(const char* path, int cacheSize);
    // CloseDB; what could not be saved is reported on the standard output.
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // ---- file, save thread and queues ----

    // Closes the open file (CloseDB), then opens `path`, brings an older format up to date and starts the
    // save thread. 0, or -1 with a reason on the standard output ("Error8") when the file cannot be read
    // or written, is another program's (a foreign table or application id, or a document's table without
    // its columns), stays locked by another program for more than a few seconds, or cannot be brought up
    // to date; the file is then as it was and the store closed.
    int OpenDB(const char* path, int cacheSize);
    // Writes everything pending, stops the save thread and closes the file. 0, or -1 when a save failed
    // since the last report (reported now); what still cannot be written is then dropped and reported.
    int CloseDB();
    bool IsOpen() const { return m_pDB != nullptr; }
    // The open file's format before this opening: 0 new, 1 single-layer, 2 layered; adds the columns that
    // an older file lacks. -1 when the file cannot be read.
    int GetVersion();
    // True when `table` has a column named exactly `column` (case-sensitive).
    bool ColumnExisted(const std::string& table, const std::string& column);
    // The path of the open file ("" when closed).
    const char* GetFileName() const { return m_szFileName.c_str(); }

    // Queues a copy of the CELL_DATA_SIZE bytes at `cell` as snapshot (strokeID, posX, posY) of layer
    // `layerID`; a pending snapshot of the same key is overwritten. 0, or -1 when the store is closed.
    int SaveCellInfo(const unsigned char* cell, int posX, int posY, int strokeID, int layerID);
    // One cell of SaveCellInfos: its position and its CELL_DATA_SIZE bytes.
    struct CELL_TO_SAVE {
        int32_t posX;
        int32_t posY;
        const unsigned char* cell;
    };
    // SaveCellInfo for each of `count` cells in order, under one stroke and layer, waking the save thread
    // once: a painted point's cells cost two holds of the queue lock and one wake-up, not two and one each.
    int SaveCellInfos(const CELL_TO_SAVE* cells, size_t count, int strokeID, int layerID);
    // Queues a copy of `event`. 0, or -1 when the store is closed.
    int SaveEventInfo(const myeventinfo* event);
    // Blocks until nothing queued before the call is pending any more: 1. -1 instead, at once, when a save
    // failed since the last report (each failure is returned once; the rows stay queued and are tried
    // again).
    int WaitFinfishSaving();
    // True when nothing is pending at this moment; does not wait.
    bool BeSaved();

    // The save thread's body (public for the thread entry only).
    static void* SaveThread(void* store);
    int SaveInThread();
    // Writes one event row at once, as a direct write; 0, or -1 when SQLite refused it (reported).
    int SaveEventInfoInThread(const myeventinfo* event);

    // ---- stroke-cell queries (cell indices; "waits" = waits for pending saves first, and returns the
    //      operation's error code when the wait reports a failed save) ----

    // Newest StrokeID of the file (layer -1; 0 when empty) or of a layer (-1 when it has none). Waits.
    int GetMaxStroke(int layer);
    // Oldest StrokeID of the file (layer -1) or of a layer; 0 when none. Waits.
    int GetMinStroke(int layer);
    // The layer's newest StrokeID below `stroke` / oldest above it; 0 when none. Wait.
    int GetLastStroke(int stroke, int layer);
    int GetNextStroke(int stroke, int layer);
    // The layer of a stroke's snapshots; -1 when it has none. Waits.
    int GetStrokeLayerID(int stroke);
    // Cell-index bounds of a stroke's cells (all 0 when none); 0 or -1. Waits.
    int GetStrokeBoundRect(int stroke, int& minX, int& minY, int& maxX, int& maxY);
    // Cell-index bounds of the snapshots of `layer` (-1: all) at or below `stroke` (-1: any); 0 or -1.
    int GetBoundRect(int& minX, int& minY, int& maxX, int& maxY, int layer, int stroke);
    // Every snapshot of a stroke, keyed (stroke, posX, posY); with `withData` each value is a new copy of
    // CELL_DATA_SIZE bytes from malloc that the caller frees with free(), else null. 0 or -1. Waits.
    int GetStrokeInfo(int stroke, bool withData, std::map<STROKE_POS, void*, stroke_cmp>& cells);
    // Sets newest[pos] to the newest StrokeID at or below `stroke` for every position of `layer` (< 0: of
    // all layers); other entries stay. 0 or -1. Waits.
    int GetMaxStrokesInfo(int stroke, NewestSnapshotMap& newest, int layer);
    // `result` becomes the layer's newest-snapshot map at `to`, given the map `current` at `from`. 0, or
    // -1 with `result` untouched. Waits.
    int GetStrokesInfoFrom(int from, const NewestSnapshotMap* current, int to, NewestSnapshotMap* result,
                           int layer);
    // Copies snapshot (stroke, posX, posY) exactly into `cell` (may be null). 0, or -1 when there is none.
    int GetCellInfoDirect(unsigned char* cell, int posX, int posY, int stroke);
    // The layer's newest snapshot at (posX, posY) at or below `stroke`: its bytes into `cell` and its
    // StrokeID into `*found` (either may be null). 0, or -1 when there is none.
    int GetCellInfo(unsigned char* cell, int posX, int posY, int stroke, int layer, int* found);
    // Opens a streamed read of the newest snapshots at or below `stroke` over the cell rectangle `rect`
    // (cell indices, both ends included: x .. x + width, y .. y + height), all layers. A handle for
    // GetNextCellsInfo, or null. Waits.
    void* BeginGetCellsInfo(int stroke, VL_RECT rect);
    // Appends up to `count` further cells to `list` (under `listLock` when not null). The number appended,
    // 0 when count <= 0, -1 when `cancel` (may be null) is set.
    int GetNextCellsInfo(void* query, std::vector<CELL_ITEM>& list, int count, std::mutex* listLock,
                         const std::atomic<bool>* cancel);
    int EndGetCellsInfo(void* query);
    // Removes every snapshot above `stroke`. 0 or -1. Waits.
    int DeleteAboveStrokes(int stroke);
    // Keeps, for every cell position of `layer` (-1: of each layer), only its newest snapshot at or below
    // `stroke`; snapshots above `stroke` and other layers' cells stay. One transaction. 0 or -1. Waits.
    int DeleteBelowStrokes(int stroke, int layer);

    // ---- event log (every operation waits for pending saves) ----

    // Fill `event` with the newest event below `index` / the next above it (skipPoints: ignoring stroke
    // points, class 5; without it: exactly index + 1). Return event->EventIndex after the call, which is
    // the caller's own value when there is no such event; -1 when the query fails.
    int GetLastEventInfo(myeventinfo* event, int index, bool skipPoints);
    int GetNextEventInfo(myeventinfo* event, int index, bool skipPoints);
    // The newest event of a class, for a layer (matched against Para1 within 0.001; -1: any) and a stroke
    // (-1: any), among the events at or below `lastIndex` (-1: all). 0, -1 when none, -2 when the query
    // fails.
    int GetMaxEventFromClass(myeventinfo* event, int eventClass, int layer, int stroke, int lastIndex = -1);
    // Appends every class-6 event in index order. 0 or -1.
    int GetAllSetBackgroundEvents(std::vector<myeventinfo>& events);
    int GetMaxEventIndex();                     // 0 for an empty log
    int GetMaxEventIndexStroke(int stroke);     // 0 when none
    int GetStrokeFromEventIndex(int index);     // -1 when no such event
    int GetEventClassFromEventIndex(int index); // -1 when no such event
    // Newest StrokeID of a stroke end (class 11) or layer copy (class 31) at or below `index`; 0 if none.
    int GetMaxStrokeClassFromEventIndex(int index);
    // Removes the events above `index` except classes 3, 4, 7 and 8. 0 or -1.
    int DeleteAboveEvents(int index);
    int DeleteAboveAllEvents(int index);
    // Removes the events recorded below stroke `stroke` except classes 1, 2, 3, 6, 7 and 9. 0 or -1.
    int DeleteBelowEvents(int stroke);
    // Every event recorded above stroke `stroke` now carries `stroke`. 0 or -1.
    int AlterEventsStrokeID(int stroke);
    int DeleteAndAlterEvents(int n);

    // ---- layer rows, layer copy, image paste, text-layer state ----

    // The row operations write at once (not through the queue), committed when they return. 0, or -1
    // when it was not written.
    int UpdateOrCreateLayer(const dw_layer_info* layer);
    int UpdateDeleteLayer(int bDelete, int layerID);
    int DeleteLayer(int layerID);
    int DeleteLayersInfo();
    // `layers` gets the rows not flagged deleted (layerID < 0: all) in id order. 0 when it got at least
    // one, -1 when none; -1 with `layers` untouched when the query fails.
    int GetLayerInfo(int layerID, std::vector<dw_layer_info>& layers);
    // The largest id below 99999, 0 when none; -1 when the query fails.
    int GetMaxLayerID();
    // Queues the newest picture of `fromLayer` as cells of `toLayer` under the next stroke number of the
    // file. The source layer must have snapshots and a live row. 0, or -1 when the store is closed.
    int CopyLayer(int fromLayer, int toLayer);
    // Cuts the width x height premultiplied RGBA block at `pixels` (top row first) into cells of `layerID`
    // at canvas pixel (x, y), under the layer's picture at `stroke`, and queues them under `stroke`.
    int PasteImageDataToLayer(int x, int y, int layerID, const unsigned char* pixels, int width, int height,
                              int stroke);
    // A text layer's text, font (size and second number) and format from its newest events of classes 61,
    // 60 and 62; without one: "", ("", 72, 0), and the format left as the caller filled it. 0.
    int TEXT_GetText(std::string& text, int layerID, int stroke);
    int TEXT_GetFontInfo(std::string& font, int& size, int& second, int layerID, int stroke);
    int TEXT_GetFormat(DRAWING_TEXT_FORMAT* format, int layerID, int stroke);

    // ---- codecs ----
    // Text forms carried in events' FileName and FileNameFrom: tokens "key=value" separated by single
    // blanks, read by position (keys are not compared). Numbers are written and read the same in every
    // locale: "%u", "%d", and "%f" with six decimals.

    // The twenty fields in order, "FontColor=%u EdgeColor=%u TxtMode=%d Spacing=%f BPx0=%f ... LineS=%f
    // TextStyleIndex=%d", without a trailing blank.
    static std::string SerialStringDrawingTextFormat(const DRAWING_TEXT_FORMAT* format);
    // Overwrites `format`'s fields from the twenty "key=value" tokens of `text`, in field order; a token
    // whose value does not convert, or that is missing, leaves its field. 0.
    static int DecodeStringToDrawingTextFormat(const std::string& text, DRAWING_TEXT_FORMAT* format);
    // "FiltersCount=%d ", then per filter "nAlgorithm=%d Name=%s Type=%d ParamsCount=%d " and per parameter
    // "ParaType=%d " and its value token by type: 0 "name=%d", 1 "name=%f", 2 and 8 "name=text", 3 and 4
    // "name=%u" (all 32 bits), 5, 6 and invalid codes a second "ParaType=%d" (no value); each token ends
    // with a blank. A parameter of the reserved type 7 is a programming error.
    static std::string SerialStringAlgorithms(const std::vector<_structAlgorithmItem>& filters);
    // Appends the filters of a filter list to `filters`, each checked against the filter catalogue: its
    // name must name an algorithm of that id with that many parameters, each parameter of the catalogue's
    // type; the values start from the catalogue's and are read by type (types 5, 6 and invalid codes keep
    // the catalogue's value). 0 (a count of 0 or less appends nothing), or -1 with nothing appended and a
    // message on the standard output when the list does not match the catalogue or ends early.
    static int DecodeStringToAlgorithms(const std::string& text, std::vector<_structAlgorithmItem>& filters);
    // The same against the algorithms of `catalogue` (in registry order) instead of the filter catalogue.
    static int DecodeStringToAlgorithms(const std::string& text, std::vector<_structAlgorithmItem>& filters,
                                        const std::vector<_structAlgorithmItem>& catalogue);

private:
    using Clock = std::chrono::steady_clock;
    struct SaveStatements;

    // ---- opening (CDatabase.cpp) ----
    int RefuseOpen(const char* path, const std::string& reason);
    // Recognises the document and brings it up to date in one transaction; "" or the reason it failed.
    std::string PrepareFile();
    std::string PrepareInTransaction(bool& changed);
    // "" when the open file is a document (isNew: it has no tables yet), else why it is not one.
    std::string RecogniseDocument(bool& isNew);
    int CreateTables();
    int UpgradeColumns();
    int UpgradeSingleLayerFile();
    int TableExisted(const char* table);
    std::string LastError() const;

    // ---- queues, batches and waits (CDatabaseSaveThread.cpp) ----
    // Runs `write` as the one writer (design note, 2); its result, or -1 when the store is closed.
    int WriteDirect(const std::function<int()>& write);
    // Blocks until nothing is pending: 0; or -1 when a save failed since the last report (now reported).
    int WaitPending();
    bool NothingPendingLocked() const;
    // Blocks until there is something to write (true) or the thread must end (false).
    bool WaitForWork();
    void WriteBatch(SaveStatements& statements);
    // Moves the first queued cell and the front event into the batch; each pointer null when none.
    void TakeTurnLocked(const STROKE_POS*& key, CELL_INFO*& cell, myeventinfo*& event);
    bool ContinueBatch(int rows);
    void CommitBatch();
    void FailBatch(int rc, const std::string& message);
    void RequeueBatchLocked();
    void RecycleLocked(std::unique_ptr<unsigned char[]> buffer);
    // One row with a prepared insert (reset afterwards): SQLITE_OK or SQLite's error code.
    static int WriteCellRow(CSqlStatement& insert, const STROKE_POS& key, const CELL_INFO& cell);
    static int WriteEventRow(CSqlStatement& insert, const myeventinfo& event);
    // The newest pending snapshot of `layer` at (posX, posY) with StrokeID <= stroke; copies its bytes
    // into `cell` (may be null). Called with m_mutexQueue held; its StrokeID, or -1 when none.
    int NewestPendingLocked(unsigned char* cell, int posX, int posY, int stroke, int layer) const;
    // The pending snapshot with exactly this key, or null. Called with m_mutexQueue held.
    const CELL_INFO* PendingCellLocked(const STROKE_POS& key) const;

    // ---- queries (CDatabaseStrokes.cpp, CDatabaseEvents.cpp) ----
    // Event queries: whole events of `sql`, appended to `events`; -1 when the query fails.
    int ReadEvents(const std::string& sql, std::vector<myeventinfo>& events);
    // The first row's first `count` integers of `sql` into `values`: 1 when there is a row, 0 when none
    // (values untouched), -1 when the query fails.
    int QueryInts(const std::string& sql, int* values, int count);
    // The newest StrokeID of the file (layer -1) or of a layer into `stroke`, without waiting; as
    // QueryInts.
    int QueryMaxStroke(int layer, int& stroke);
    // Runs a change as a direct write; 0, or -1 (reported on the standard output) when SQLite refuses it.
    int RunChange(const std::string& sql);
    // The same, inside a direct write that the caller already holds.
    int ExecChange(const std::string& sql);
    // Reports a damaged snapshot that a read skips.
    static void ReportDamagedCell(int stroke, int posX, int posY);

    // The same keys as m_mapCellQueue ordered by position, then StrokeID: the newest-pending lookup.
    struct pos_stroke_cmp {
        bool operator()(const STROKE_POS& a, const STROKE_POS& b) const {
            if (a.posY != b.posY) return a.posY < b.posY;
            if (a.posX != b.posX) return a.posX < b.posX;
            return a.StrokeID < b.StrokeID;
        }
    };

    sqlite3* m_pDB = nullptr;
    std::thread m_threadSave;
    std::mutex m_mutexWrite; // held by the one writer (design note, 2)

    mutable std::mutex m_mutexQueue;
    std::condition_variable m_condWork;  // something to write, a writer done, a failure returned, closing
    std::condition_variable m_condSaved; // a batch committed or failed
    std::map<STROKE_POS, CELL_INFO, stroke_cmp> m_mapCellQueue;
    std::set<STROKE_POS, pos_stroke_cmp> m_setCellQueueByPos;
    std::list<myeventinfo> m_listEventQueue;
    std::map<STROKE_POS, CELL_INFO, pos_stroke_cmp> m_mapCellBatch; // written, not yet committed
    std::list<myeventinfo> m_listEventBatch;
    std::vector<std::unique_ptr<unsigned char[]>> m_vecFreeBuffers; // written cells' buffers, for reuse
    int m_nDirectWriters = 0;                                       // direct writes waiting for m_mutexWrite
    bool m_bFailureUnreported = false; // a save failed since a wait last returned a failure
    Clock::time_point m_retryAt{};     // the save thread holds off until then after a failure
    bool m_bClosing = false;
    bool m_bGiveUp = false; // CloseDB dropped what cannot be written
    bool m_bPaused = false; // test seam: the save thread takes nothing while set

    std::string m_szFileName;

    friend struct CDatabaseTestAccess;
};
