// The document store: one paint document's SQLite file (".dwdb"), its save thread and write queues, and
// every query and change of its three tables (Layer, StrokesDataInfo, EventDataInfo).
//
// Design note.
//  1. One connection per store, opened with SQLITE_OPEN_FULLMUTEX, shared by the save thread and every
//     querying thread; SQLite orders their calls. No SQL is run with m_mutexQueue held.
//  2. A cell snapshot or an event is "pending" from its queueing until the transaction that wrote it has
//     committed. It is in exactly one of: the queue (m_mapCellQueue / m_listEventQueue), the in-flight
//     slot (taken by the save thread, being written), the open batch (written, not yet committed). A
//     written but uncommitted row is already visible to every reader: they share the one connection.
//  3. Read consistency: every query answers as if everything queued before it had been written. The
//     whole-table queries first wait (WaitFinfishSaving) until nothing is pending; the single-cell reads
//     look into the queue and the in-flight slot instead and never wait, so per-cell loops stay cheap.
//  4. The save thread writes at most one cell and one event per turn, cells in stroke_cmp order, events
//     in queue order, and never sleeps while anything is queued. Consecutive busy turns share one
//     transaction (at most kBatchRows rows), committed as soon as the queues run empty, so a burst of
//     cells costs one commit instead of one each. A batch that SQLite rolls back is written again row by
//     row; a row SQLite still refuses is reported on the standard output ("Error5" / "Error6").
//  5. States: closed (no connection, no thread) -> open (OpenDB succeeded, save thread running) ->
//     closing (m_bClosing set; the thread ends after a turn that found nothing queued) -> closed.
//     OpenDB on an open store closes first. A store whose file cannot be opened stays closed: IsOpen()
//     is false and every operation fails with -1 (queueing included), so nothing is accepted that would
//     never be written.
//  6. Locks: m_mutexQueue guards the queues, the in-flight slot, the pending counts and the free cell
//     buffers; it lives as long
//     as the object. m_mutexTransaction is held by whoever has an explicit transaction open (the save
//     thread's batch, DeleteBelowStrokes); lock order m_mutexTransaction, then m_mutexQueue. Never wait
//     for pending saves while holding m_mutexTransaction: the save thread needs it to make progress.
//
// Threads: SaveCellInfo, SaveEventInfo, BeSaved, WaitFinfishSaving and every query may be called from any
// thread. OpenDB and destruction belong to the owner and must not overlap other calls.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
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

// The classes of the event log's events (EventClass): what changed, and which fields carry what.
enum EVENT_CLASS : int32_t {
    EVENT_BRUSH_CREATE = 3,
    EVENT_STROKE_POINT = 5,
    EVENT_BACKGROUND_LEGACY = 6,
    EVENT_BRUSH_DESTROY = 7,
    EVENT_BRUSH_PARAM = 8,
    EVENT_BACKGROUND_OLD = 9,
    EVENT_STROKE_BEGIN = 10,
    EVENT_STROKE_END = 11,
    EVENT_BACKGROUND = 12,
    EVENT_BACKGROUND_RATIO = 14,
    EVENT_SELECTION = 15,
    EVENT_LAYER_ADD = 30,
    EVENT_LAYER_COPY = 31,
    EVENT_LAYER_DELETE = 32,
    EVENT_LAYER_ACTIVE = 34,
    EVENT_LAYER_ORDER = 35,
    EVENT_LAYER_VISIBLE = 36,
    EVENT_LAYER_OFFSET = 37,
    EVENT_LAYER_ALPHA = 38,
    EVENT_LAYER_CLEAR = 40,
    EVENT_LAYER_CONVERT = 41,
    EVENT_LAYER_LIMIT = 42,
    EVENT_SELECTION_MASK = 44,
    EVENT_TEXT_FONT = 60,
    EVENT_TEXT = 61,
    EVENT_TEXT_FORMAT = 62,
    EVENT_LAYER_FILTERS = 70, // FileName: the layer's new filter list; FileNameFrom: the list before
    EVENT_IMAGE_IMPORT = 80,
    EVENT_PLUGIN = 90,
};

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
    // starts the save thread. A file that cannot be opened (not a database, damaged, unreadable) is tried
    // a few times; then the store stays closed and IsOpen() is false.
    CDatabase(const char* path, int cacheSize);
    // Writes everything pending, stops the save thread and closes the file.
    ~CDatabase();
    CDatabase(const CDatabase&) = delete;
    CDatabase& operator=(const CDatabase&) = delete;

    // ---- file, save thread and queues ----

    // Closes the open file (after writing everything pending), then opens `path`, brings an older format
    // up to date and starts the save thread. 0, or -1 when the file cannot be opened or its tables cannot
    // be created (the store is then closed).
    int OpenDB(const char* path, int cacheSize);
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
    // Queues a copy of `event`. 0, or -1 when the store is closed.
    int SaveEventInfo(const myeventinfo* event);
    // Blocks until nothing queued before the call is pending any more; returns 1.
    int WaitFinfishSaving();
    // True when nothing is pending at this moment; does not wait.
    bool BeSaved();

    // The save thread's body (public for the thread entry only).
    static void* SaveThread(void* store);
    int SaveInThread();
    // Writes one event row; 0, or -1 when SQLite refused it (reported).
    int SaveEventInfoInThread(const myeventinfo* event);

    // ---- stroke-cell queries (cell indices; "waits" = waits for pending saves first) ----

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
    // (-1: any). 0, -1 when none, -2 when the query fails.
    int GetMaxEventFromClass(myeventinfo* event, int eventClass, int layer, int stroke);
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

    // Writes the row at once (not through the queue). 0, or -1 when it was not written.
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
    // A row written in the open batch, kept until the batch commits so a rollback can be repaired.
    struct BatchRow {
        bool bCell;
        STROKE_POS key;
        CELL_INFO cell;
        myeventinfo event;
    };

    void CloseDB();
    int CreateTables();
    int UpgradeSingleLayerFile();
    int TableExisted(const char* table);
    // Blocks until nothing is pending; the shared body of WaitFinfishSaving and the queries.
    void WaitPending();
    bool NothingPendingLocked() const;
    // Write one row with the prepared insert (reset afterwards); a refused row is reported. SQLite's
    // final result code.
    int WriteCellRow(CSqlStatement& insert, const STROKE_POS& key, const CELL_INFO& cell);
    int WriteEventRow(CSqlStatement& insert, const myeventinfo& event);
    void CommitBatch(std::vector<BatchRow>& batch, bool begun, CSqlStatement& insertCell,
                     CSqlStatement& insertEvent);
    // The newest pending snapshot of `layer` at (posX, posY) with StrokeID <= stroke; copies its bytes
    // into `cell` (may be null). Called with m_mutexQueue held; its StrokeID, or -1 when none.
    int NewestPendingLocked(unsigned char* cell, int posX, int posY, int stroke, int layer) const;
    // Event queries: whole events of `sql`, appended to `events`; -1 when the query fails.
    int ReadEvents(const std::string& sql, std::vector<myeventinfo>& events);
    // The first row's first `count` integers of `sql` into `values`: 1 when there is a row, 0 when none
    // (values untouched), -1 when the query fails.
    int QueryInts(const std::string& sql, int* values, int count);
    // Runs a change; 0, or -1 (reported on the standard output) when SQLite refuses it.
    int RunChange(const std::string& sql);
    // Reports a damaged snapshot that a read skips.
    static void ReportDamagedCell(int stroke, int posX, int posY);

    sqlite3* m_pDB = nullptr;
    std::thread m_threadSave;
    std::atomic<bool> m_bClosing{false};

    mutable std::mutex m_mutexQueue;
    std::condition_variable m_condWork;  // something was queued, or closing began
    std::condition_variable m_condSaved; // pending work was committed
    std::map<STROKE_POS, CELL_INFO, stroke_cmp> m_mapCellQueue;
    // The same keys ordered by position then StrokeID, for the newest-pending lookup of GetCellInfo.
    struct pos_stroke_cmp {
        bool operator()(const STROKE_POS& a, const STROKE_POS& b) const {
            if (a.posY != b.posY) return a.posY < b.posY;
            if (a.posX != b.posX) return a.posX < b.posX;
            return a.StrokeID < b.StrokeID;
        }
    };
    std::set<STROKE_POS, pos_stroke_cmp> m_setCellQueueByPos;
    std::list<myeventinfo> m_listEventQueue;
    bool m_bCellInFlight = false; // m_keyInFlight / m_cellInFlight hold the cell being written
    STROKE_POS m_keyInFlight{};
    CELL_INFO m_cellInFlight{};
    bool m_bEventInFlight = false;
    std::vector<std::unique_ptr<unsigned char[]>> m_vecFreeBuffers; // written cells' buffers, for reuse
    int m_nUncommitted = 0; // rows written in the save thread's open transaction

    bool m_bPaused = false; // test seam: the save thread takes nothing while set

    std::mutex m_mutexTransaction;
    std::string m_szFileName;

    friend struct CDatabaseTestAccess;
};
