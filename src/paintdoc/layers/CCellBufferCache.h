// CCellBufferCache: a raster layer's working memory of cells. It keeps the layer's touched cells in memory
// (resident buffers of CELL_DATA_SIZE bytes, premultiplied RGBA8, top row first), the newest-snapshot map
// (for each cell position with content, the StrokeID of the snapshot the layer shows) and the stroke
// number it shows. It lends cells to the brush engine (VLD_GetTileMemory), copies them for the refresh
// threads and the cut-out worker, and moves between strokes for undo and redo. The document store holds
// the full cell history; the cache is the layer at one stroke number.
//
// Design note.
//  1. Ownership. Resident buffers belong to the cache, at most one per position, kept in a hash map keyed
//     by position. A buffer appears on first access (or is handed over by SetQueuedCells) and is freed
//     only on the main thread: by SetCache and SetQueuedCells (the positions whose map entry changed),
//     RemoveCache, ResetCacheCenter, ReleaseCacheIfPosted and destruction. The capacity given at construction
//     sets no limit: nothing is evicted.
//  2. Pointers. A pointer from AllocCellBuffer or VLD_GetTileMemory is used on the main thread only and
//     only until the main thread next frees buffers (the calls in 1); the brush engine uses it within
//     one stroke call, a layer operation within itself, a caller of the cell-access functions until the
//     next refresh-pump step, undo or redo. No other thread ever holds a cell pointer.
//  3. Other threads copy. The refresh threads (GetCellBuffer, GetMaxStrokesInfo) and the cut-out worker
//     (ReadCells, through the layer's copy-out) copy whole cells within one hold of m_mutexCache and
//     never free anything. A refresh thread that wants the layer's buffers given back posts a request
//     (PostReleaseCache); the main thread carries it out (ReleaseCacheIfPosted, from the refresh pump).
//  4. Whole writes. The main thread writes resident cells inside write batches (CellWriteBatch: one
//     brush stroke point, one cell of a layer operation). A copy for another thread waits until no batch
//     is open, so every copy shows a cell as it was between two batches, never half written.
//  5. State. m_mapMaxStroke, m_nStroke, m_bPainting, the centre and the resident map change only on the
//     main thread and only under m_mutexCache; the main thread reads them without the lock, every other
//     thread under it.
//  6. No store call runs under m_mutexCache. A cell read from the store outside the lock becomes resident
//     only when the cache's generation (advanced by every change of the stroke and every release) is
//     unchanged and no other thread made the position resident meanwhile; otherwise the resident buffer
//     wins, or the loaded copy serves that one read. SetCache and RemoveCache query the store first and
//     then apply the result under the lock.
//  7. Invariant. A resident buffer of a position that the map names with stroke s holds the cell as of
//     s, or as written since in the current stroke; a resident buffer of an unmapped position holds the
//     newest snapshot at or below m_nStroke (zeros when none) or what the current stroke wrote.
//  8. Locks. m_mutexCache is taken alone: never with the layer's hand-over lock, never around a store
//     call (so never with the store's queue lock either); the only code run under it from outside is a
//     ReadCells reader, which copies bytes and calls nothing.
//
// Thread: the main thread (the thread that constructed the cache) for everything but GetCellBuffer,
// ReadCells, ReadCell, GetPixelValue, GetMaxStrokesInfo, Compare, PostReleaseCache and the observers, which
// any thread may call. Main-thread-only calls check their thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "store/CDatabase.h"

// The brush engine's cell provider VLD_GetTileMemory(context, cx, cy, readOnly) (declared in brush/vl.h,
// defined with this class) is AllocCellBuffer of the cache `context`, returning the cell pointer.

class CCellBufferCache;

// A resident position with the cache whose order it follows.
struct STROKE_POSXY_CLASS {
    int32_t posX;
    int32_t posY;
    const CCellBufferCache* pCache;
};

// The farthest-first order of resident positions around their cache's centre (CCellBufferCache::Compare).
struct stroke_posxy_class_cmp {
    bool operator()(const STROKE_POSXY_CLASS& a, const STROKE_POSXY_CLASS& b) const;
};

class CCellBufferCache {
public:
    // The layer `layerID` of `database` (not owned) as of `stroke`: loads the newest-snapshot map at
    // `stroke`; no resident buffer; painting mode off. `capacity` is kept and limits nothing; the centre
    // (centreX, centreY) is a cell position. Waits for the store's pending saves.
    CCellBufferCache(CDatabase* database, int layerID, int stroke, int capacity, int centreX, int centreY);
    ~CCellBufferCache();
    CCellBufferCache(const CCellBufferCache&) = delete;
    CCellBufferCache& operator=(const CCellBufferCache&) = delete;

    // ---- main thread: lending cells ----

    // `*cell` becomes the resident buffer of cell (cx, cy), read first from the store when not resident
    // (the newest snapshot at or below the current stroke; zeros when there is none). With readOnly 0 the
    // position's map entry becomes the current stroke (the cell belongs to it from now on); a read-only
    // access leaves the map alone. Always 0; the pointer is never null. See note 2 for its lifetime.
    int AllocCellBuffer(int cx, int cy, unsigned char** cell, int readOnly);

    // ---- any thread: copies ----

    // Copies cell (cx, cy) as of exactly `stroke` into `out` (CELL_DATA_SIZE bytes): the resident buffer
    // when there is one, else the store's snapshot (StrokeID == stroke), which becomes resident unless
    // the cache is in painting mode. 0, or -1 when the position has no map entry (even when resident) or
    // the snapshot does not exist.
    int GetCellBuffer(int cx, int cy, int stroke, unsigned char* out);
    // Runs `reader(const unsigned char* const* cells)` within one hold of the lock, cells[i] holding the
    // bytes of positions[i]: its resident buffer, or the newest snapshot at or below the current stroke
    // (zeros when none), which becomes resident (read access: the map is not changed). A row of cells is
    // copied at once this way. `reader` must not call the cache.
    template <class Reader> void ReadCells(const std::vector<STROKE_POSXY>& positions, Reader&& reader);
    // The same for one cell: `reader(const unsigned char* cell)`.
    template <class Reader> void ReadCell(int cx, int cy, Reader&& reader) {
        ReadCells({STROKE_POSXY{cx, cy}}, [&](const unsigned char* const* cells) { reader(cells[0]); });
    }
    // The 32-bit pixel (bytes R, G, B, A as stored) at layer pixel (x, y): from the resident buffer of its
    // cell whatever stroke it holds, else from the snapshot of exactly `stroke`, which becomes resident.
    // 0, or -1 when the cell is not resident and that snapshot does not exist.
    int GetPixelValue(int x, int y, int stroke, unsigned int& pixel);
    // `out` becomes a copy of the newest-snapshot map. Returns 0.
    int GetMaxStrokesInfo(NewestSnapshotMap& out);
    // The layer has a cell at its current stroke (the newest-snapshot map is not empty).
    bool HasCells();
    // True when `a` comes before `b` in the resident order: the larger Manhattan distance from the centre
    // first; at equal distance the larger posY, then the larger posX. Two equal positions: false.
    bool Compare(const STROKE_POSXY& a, const STROKE_POSXY& b) const;

    // ---- main thread: moving between strokes ----

    // Starts painting stroke `stroke`: it becomes the current stroke and painting mode goes on (refresh
    // reads then do not make buffers resident). The map and the buffers stay. Returns 0.
    int SetCacheForPainting(int stroke);
    // Moves the cache to `stroke` (undo, redo, layer copy): painting mode off; nothing else when `stroke`
    // is current. Otherwise the map at `stroke` is built from the current map and the rows in between
    // when `stroke` is at most 4 below or at most 8 above the current stroke, else loaded whole; the
    // buffers of positions whose entry changed are freed; the new map and stroke take over. 0, or -1
    // when the store cannot answer (the cache then stays at its stroke, painting mode off).
    int SetCache(int stroke);
    // Frees every resident buffer. With `reload`, `stroke` becomes current and the store's map at `stroke`
    // is added into the map (positions the store does not report keep their entries). 0, or -1 when the
    // reload's query failed (the buffers are freed all the same, the map and stroke unchanged).
    int RemoveCache(bool reload, int stroke);
    // A cell whose snapshot the caller has just queued to the store: its position and, when not null,
    // the CELL_DATA_SIZE bytes it queued.
    struct QueuedCell {
        STROKE_POSXY pos;
        std::unique_ptr<unsigned char[]> bytes;
    };
    // Moves the cache to `stroke` after the caller queued snapshots of this layer under `stroke` for
    // exactly the positions of `cells`, and stored nothing else for the layer between the current stroke
    // and `stroke`: the map is then the store's map at `stroke` without asking the store, so nothing waits
    // for the save thread. Each position's entry becomes `stroke` and its resident buffer the given bytes
    // (taken over; none when null, and a later read loads the queued snapshot). Other positions keep their
    // entries and buffers; painting mode is kept. 0, or -1 and nothing changed when `stroke` is below
    // the current stroke.
    int SetQueuedCells(int stroke, std::vector<QueuedCell>& cells);
    // Moves the centre of the resident order to cell (cx, cy). Returns 0.
    int SetCacheCenter(int cx, int cy);
    // RemoveCache(false, -1), then the stroke becomes `stroke` and the centre (cx, cy). Returns 0.
    int ResetCacheCenter(int cx, int cy, int stroke);

    // ---- release requests ----

    // Any thread: asks the main thread to free the resident buffers. Does not wait.
    void PostReleaseCache();
    // Main thread: when a release was posted, takes the request and frees every resident buffer
    // (RemoveCache(false, -1)). True when it did.
    bool ReleaseCacheIfPosted();

    // ---- main thread: write batches (note 4) ----

    // Opens / closes a batch of writes into resident cells. Batches do not nest.
    void BeginCellWrites();
    void EndCellWrites();

    // ---- the store's streamed rectangle read, at the current stroke ----

    void* BeginGetCellsInfo(VL_RECT rect);
    int GetNextCellsInfo(void* query, std::vector<CELL_ITEM>& list, int count, std::mutex* listLock,
                         const std::atomic<bool>* cancel);
    int EndGetCellsInfo(void* query);

    // ---- observers (any thread) ----

    int GetLayerID() const { return m_nLayerID; }
    int GetCapacity() const { return m_nCapacity; }
    int GetStroke() const;
    bool IsPainting() const;
    bool IsResident(int cx, int cy) const;
    size_t GetResidentCount() const;

private:
    using CellBuffer = std::unique_ptr<unsigned char[]>;
    static uint64_t PositionKey(int cx, int cy) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
    }
    // Spreads the two indices over the hash's bits (the standard hash of an integer is the integer).
    struct PositionHash {
        size_t operator()(uint64_t key) const {
            return static_cast<size_t>((key ^ (key >> 29)) * 0x9E3779B97F4A7C15ull);
        }
    };

    // The map entry of (cx, cy), -1 when none. Lock held (or the main thread).
    int GetCellMaxStroke(int cx, int cy) const;
    // Makes `buffer` the resident buffer of a position that has none. Lock held.
    void AddCellBufferToCache(int cx, int cy, CellBuffer buffer);
    // The resident buffer of (cx, cy), nullptr when none. Lock held.
    unsigned char* FindResident(int cx, int cy) const;
    // Runs `reader` under the lock on the resident buffer of (cx, cy), else on the snapshot of exactly
    // `stroke`, which then becomes resident when the map names it (for a refresh: not in painting mode).
    // A refresh read of a position without a map entry gets -1. 0, or -1 when there is nothing to read.
    int ReadExact(int cx, int cy, int stroke, bool refresh,
                  const std::function<void(const unsigned char*)>& reader);
    // Waits until no write batch of another thread is open. Lock held (through `lock`).
    void WaitForWholeCells(std::unique_lock<std::mutex>& lock) const;
    // A new buffer holding the newest snapshot at or below `stroke`, zeros when there is none. No lock.
    CellBuffer LoadNewest(int cx, int cy, int stroke) const;
    // The cells ReadCells hands to its reader, with `lock` held on return: resident buffers, or the
    // copies in `spares` of cells that could not become resident because the cache moved meanwhile.
    void AcquireForRead(const std::vector<STROKE_POSXY>& positions, std::vector<const unsigned char*>& cells,
                        std::unique_lock<std::mutex>& lock, std::vector<CellBuffer>& spares);
    // Frees every resident buffer and advances the generation. Lock held.
    void FreeAllLocked();
    void AssertMainThread() const;

    int m_nLayerID;
    bool m_bPainting = false;
    int m_nCapacity;
    std::unordered_map<uint64_t, CellBuffer, PositionHash> m_mapCellBuffer;
    NewestSnapshotMap m_mapMaxStroke;
    int m_nCenterX;
    int m_nCenterY;
    int m_nStroke;
    CDatabase* m_pDatabase;
    mutable std::mutex m_mutexCache;

    uint64_t m_nGeneration = 0;                // note 6
    std::atomic<bool> m_bReleasePosted{false}; // note 3
    std::thread::id m_mainThread;
    // Note 4: the thread whose write batch is open (none: no batch) and the copies waiting for it.
    std::thread::id m_writer;
    mutable std::condition_variable m_condWrites;
    // Which way the last SetCache built its map (for tests): 0 none, 1 from the rows in between, 2 whole.
    int m_nLastSetCachePath = 0;

    friend struct CCellBufferCacheTestAccess;
};

// Opens a write batch for its lifetime (note 4).
class CellWriteBatch {
public:
    explicit CellWriteBatch(CCellBufferCache& cache) : m_cache(cache) { m_cache.BeginCellWrites(); }
    ~CellWriteBatch() { m_cache.EndCellWrites(); }
    CellWriteBatch(const CellWriteBatch&) = delete;
    CellWriteBatch& operator=(const CellWriteBatch&) = delete;

private:
    CCellBufferCache& m_cache;
};

template <class Reader>
void CCellBufferCache::ReadCells(const std::vector<STROKE_POSXY>& positions, Reader&& reader) {
    std::vector<CellBuffer> spares; // freed after the lock is released
    std::vector<const unsigned char*> cells;
    std::unique_lock<std::mutex> lock(m_mutexCache);
    AcquireForRead(positions, cells, lock, spares);
    reader(static_cast<const unsigned char* const*>(cells.data()));
}
