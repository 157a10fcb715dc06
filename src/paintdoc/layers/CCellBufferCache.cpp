// The cell buffer cache: resident cells lent to the brush engine and the layer operations, copies for the
// refresh threads and the cut-out worker, and the moves between strokes. The design note with the cache's
// invariants heads CCellBufferCache.h; the reasons for each step are given where they are taken.
#include "layers/CCellBufferCache.h"

#include <cstdlib>

#include "brush/vl.h"
#include "platform/base/fatal_assert.h"

namespace {

constexpr int kCellShift = 6; // cells are 64 pixels wide: a shift divides by 64 rounding toward -infinity

} // namespace

bool stroke_posxy_class_cmp::operator()(const STROKE_POSXY_CLASS& a, const STROKE_POSXY_CLASS& b) const {
    return a.pCache->Compare(STROKE_POSXY{a.posX, a.posY}, STROKE_POSXY{b.posX, b.posY});
}

CCellBufferCache::CCellBufferCache(CDatabase* database, int layerID, int stroke, int capacity, int centreX,
                                   int centreY)
    : m_nLayerID(layerID), m_nCapacity(capacity), m_nCenterX(centreX), m_nCenterY(centreY), m_nStroke(stroke),
      m_pDatabase(database), m_mainThread(std::this_thread::get_id()) {
    FATAL_ASSERT(database != nullptr);
    m_pDatabase->GetMaxStrokesInfo(stroke, m_mapMaxStroke, layerID);
}

CCellBufferCache::~CCellBufferCache() {
    std::lock_guard<std::mutex> lock(m_mutexCache);
    FreeAllLocked();
}

void CCellBufferCache::AssertMainThread() const {
    FATAL_ASSERT_MSG(std::this_thread::get_id() == m_mainThread, "cell cache changed off its main thread");
}

// ---- lending ----

int CCellBufferCache::AllocCellBuffer(int cx, int cy, unsigned char** cell, int readOnly) {
    AssertMainThread();
    std::unique_lock<std::mutex> lock(m_mutexCache);
    unsigned char* resident = FindResident(cx, cy);
    if (resident == nullptr) {
        const int stroke = m_nStroke;
        lock.unlock();
        CellBuffer loaded = LoadNewest(cx, cy, stroke);
        lock.lock();
        // Only this thread moves the stroke, so the load is current; a copy on another thread may have
        // made the same cell resident meanwhile, and then that buffer is the one.
        resident = FindResident(cx, cy);
        if (resident == nullptr) {
            resident = loaded.get();
            AddCellBufferToCache(cx, cy, std::move(loaded));
        }
    }
    if (readOnly == 0) m_mapMaxStroke[STROKE_POSXY{cx, cy}] = m_nStroke;
    *cell = resident;
    return 0;
}

unsigned char* VLD_GetTileMemory(void* context, int cx, int cy, int readOnly) {
    unsigned char* cell = nullptr;
    static_cast<CCellBufferCache*>(context)->AllocCellBuffer(cx, cy, &cell, readOnly);
    return cell;
}

// Named in the engine's link options: every program that links the engine loads this object, and with it
// the brush engine's cell provider, before the linker reaches the brush library.
extern "C" const int paintdoc_cell_provider_anchor;
const int paintdoc_cell_provider_anchor = 1;

// ---- copies for any thread ----

int CCellBufferCache::GetCellBuffer(int cx, int cy, int stroke, unsigned char* out) {
    // Painting keeps the resident set to the cells it writes.
    return ReadExact(cx, cy, stroke, true,
                     [out](const unsigned char* cell) { std::memcpy(out, cell, CELL_DATA_SIZE); });
}

int CCellBufferCache::ReadExact(int cx, int cy, int stroke, bool refresh,
                                const std::function<void(const unsigned char*)>& reader) {
    std::unique_lock<std::mutex> lock(m_mutexCache);
    if (refresh && m_mapMaxStroke.count(STROKE_POSXY{cx, cy}) == 0) return -1;
    WaitForWholeCells(lock);
    if (const unsigned char* resident = FindResident(cx, cy)) {
        reader(resident);
        return 0;
    }
    const uint64_t generation = m_nGeneration;
    lock.unlock();
    CellBuffer loaded = std::make_unique_for_overwrite<unsigned char[]>(CELL_DATA_SIZE);
    const bool found = m_pDatabase->GetCellInfoDirect(loaded.get(), cx, cy, stroke) == 0;
    lock.lock();
    WaitForWholeCells(lock);
    if (const unsigned char* resident = FindResident(cx, cy)) {
        reader(resident);
        return 0;
    }
    if (!found) return -1;
    reader(loaded.get());
    // A load the cache has moved past, or that is not the snapshot the map names, would break the
    // invariant of resident buffers.
    if (!(refresh && m_bPainting) && generation == m_nGeneration && GetCellMaxStroke(cx, cy) == stroke)
        AddCellBufferToCache(cx, cy, std::move(loaded));
    return 0;
}

void CCellBufferCache::AcquireForRead(const std::vector<STROKE_POSXY>& positions,
                                      std::vector<const unsigned char*>& cells,
                                      std::unique_lock<std::mutex>& lock, std::vector<CellBuffer>& spares) {
    spares.resize(positions.size());
    cells.assign(positions.size(), nullptr);
    for (;;) {
        // Every round looks every position up again: buffers may have been freed while the lock was out.
        WaitForWholeCells(lock);
        std::vector<size_t> missing;
        for (size_t i = 0; i < positions.size(); ++i) {
            const unsigned char* resident = FindResident(positions[i].posX, positions[i].posY);
            cells[i] = resident != nullptr ? resident : spares[i].get();
            if (cells[i] == nullptr) missing.push_back(i);
        }
        if (missing.empty()) return;
        const int stroke = m_nStroke;
        const uint64_t generation = m_nGeneration;
        lock.unlock();
        for (size_t i : missing) spares[i] = LoadNewest(positions[i].posX, positions[i].posY, stroke);
        lock.lock();
        // When the cache moved meanwhile, the loads stay copies: the cells as they were when the read began.
        if (generation != m_nGeneration) continue;
        for (size_t i : missing) {
            if (FindResident(positions[i].posX, positions[i].posY) == nullptr)
                AddCellBufferToCache(positions[i].posX, positions[i].posY, std::move(spares[i]));
            spares[i].reset();
        }
    }
}

int CCellBufferCache::GetPixelValue(int x, int y, int stroke, unsigned int& pixel) {
    const int cx = x >> kCellShift, cy = y >> kCellShift;
    const size_t offset = (static_cast<size_t>(y - (cy << kCellShift)) * 64 + (x - (cx << kCellShift))) * 4;
    return ReadExact(cx, cy, stroke, false,
                     [&pixel, offset](const unsigned char* cell) { std::memcpy(&pixel, cell + offset, 4); });
}

bool CCellBufferCache::HasCells() {
    std::lock_guard<std::mutex> lock(m_mutexCache);
    return !m_mapMaxStroke.empty();
}

int CCellBufferCache::GetMaxStrokesInfo(NewestSnapshotMap& out) {
    std::lock_guard<std::mutex> lock(m_mutexCache);
    out = m_mapMaxStroke;
    return 0;
}

bool CCellBufferCache::Compare(const STROKE_POSXY& a, const STROKE_POSXY& b) const {
    long long centreX, centreY;
    {
        std::lock_guard<std::mutex> lock(m_mutexCache);
        centreX = m_nCenterX;
        centreY = m_nCenterY;
    }
    const long long da = std::llabs(a.posX - centreX) + std::llabs(a.posY - centreY);
    const long long db = std::llabs(b.posX - centreX) + std::llabs(b.posY - centreY);
    if (da != db) return da > db;
    if (a.posY != b.posY) return a.posY > b.posY;
    return a.posX > b.posX;
}

// ---- moving between strokes ----

int CCellBufferCache::SetCacheForPainting(int stroke) {
    AssertMainThread();
    std::lock_guard<std::mutex> lock(m_mutexCache);
    if (stroke != m_nStroke) ++m_nGeneration;
    m_nStroke = stroke;
    m_bPainting = true;
    return 0;
}

int CCellBufferCache::SetCache(int stroke) {
    AssertMainThread();
    int from;
    {
        std::lock_guard<std::mutex> lock(m_mutexCache);
        m_bPainting = false;
        m_nLastSetCachePath = 0;
        if (stroke == m_nStroke) return 0;
        from = m_nStroke;
    }
    // Short moves update the map from the rows between the two strokes; the store reads the current map
    // without the lock, which is safe because only this thread changes it.
    const long long to = stroke, current = from;
    const bool incremental = (to < current && to + 4 >= current) || (to > current && current + 8 >= to);
    NewestSnapshotMap next;
    m_nLastSetCachePath = incremental ? 1 : 2;
    const int rc = incremental
                       ? m_pDatabase->GetStrokesInfoFrom(from, &m_mapMaxStroke, stroke, &next, m_nLayerID)
                       : m_pDatabase->GetMaxStrokesInfo(stroke, next, m_nLayerID);
    if (rc != 0) return -1;

    std::lock_guard<std::mutex> lock(m_mutexCache);
    FATAL_ASSERT_MSG(m_writer == std::thread::id(), "no cell write batch open while the cache moves");
    m_nStroke = stroke;
    ++m_nGeneration;
    for (auto it = m_mapCellBuffer.begin(); it != m_mapCellBuffer.end();) {
        const STROKE_POSXY pos{static_cast<int32_t>(it->first >> 32), static_cast<int32_t>(it->first)};
        const auto before = m_mapMaxStroke.find(pos), after = next.find(pos);
        const bool same = (before == m_mapMaxStroke.end())
                              ? after == next.end()
                              : (after != next.end() && after->second == before->second);
        it = same ? std::next(it) : m_mapCellBuffer.erase(it);
    }
    m_mapMaxStroke.swap(next);
    return 0;
}

int CCellBufferCache::RemoveCache(bool reload, int stroke) {
    AssertMainThread();
    NewestSnapshotMap reloaded;
    bool loaded = false;
    if (reload) {
        reloaded = m_mapMaxStroke; // the store adds its positions into the current map
        loaded = m_pDatabase->GetMaxStrokesInfo(stroke, reloaded, m_nLayerID) == 0;
    }
    std::lock_guard<std::mutex> lock(m_mutexCache);
    FreeAllLocked();
    if (loaded) {
        m_nStroke = stroke;
        m_mapMaxStroke.swap(reloaded);
    }
    return reload && !loaded ? -1 : 0;
}

int CCellBufferCache::SetQueuedCells(int stroke, std::vector<QueuedCell>& cells) {
    AssertMainThread();
    std::lock_guard<std::mutex> lock(m_mutexCache);
    // Below the current stroke the map would keep entries newer than `stroke`.
    if (stroke < m_nStroke) return -1;
    FATAL_ASSERT_MSG(m_writer == std::thread::id(), "no cell write batch open while the cache moves");
    // Loads begun before this call are of the cells as they were; they must not become resident.
    ++m_nGeneration;
    m_nStroke = stroke;
    for (QueuedCell& cell : cells) {
        m_mapMaxStroke[cell.pos] = stroke;
        m_mapCellBuffer.erase(PositionKey(cell.pos.posX, cell.pos.posY));
        if (cell.bytes) AddCellBufferToCache(cell.pos.posX, cell.pos.posY, std::move(cell.bytes));
    }
    return 0;
}

int CCellBufferCache::SetCacheCenter(int cx, int cy) {
    AssertMainThread();
    // The resident map is keyed by position, so the centre only changes the order Compare gives.
    std::lock_guard<std::mutex> lock(m_mutexCache);
    m_nCenterX = cx;
    m_nCenterY = cy;
    return 0;
}

int CCellBufferCache::ResetCacheCenter(int cx, int cy, int stroke) {
    RemoveCache(false, -1);
    std::lock_guard<std::mutex> lock(m_mutexCache);
    ++m_nGeneration;
    m_nStroke = stroke;
    m_nCenterX = cx;
    m_nCenterY = cy;
    return 0;
}

void CCellBufferCache::PostReleaseCache() { m_bReleasePosted.store(true); }

bool CCellBufferCache::ReleaseCacheIfPosted() {
    AssertMainThread();
    if (!m_bReleasePosted.exchange(false)) return false;
    RemoveCache(false, -1);
    return true;
}

// ---- write batches ----

void CCellBufferCache::BeginCellWrites() {
    AssertMainThread();
    std::lock_guard<std::mutex> lock(m_mutexCache);
    FATAL_ASSERT_MSG(m_writer == std::thread::id(), "cell write batches do not nest");
    m_writer = std::this_thread::get_id();
}

void CCellBufferCache::EndCellWrites() {
    {
        std::lock_guard<std::mutex> lock(m_mutexCache);
        m_writer = std::thread::id();
    }
    m_condWrites.notify_all();
}

void CCellBufferCache::WaitForWholeCells(std::unique_lock<std::mutex>& lock) const {
    const std::thread::id self = std::this_thread::get_id();
    m_condWrites.wait(lock, [&] { return m_writer == std::thread::id() || m_writer == self; });
}

// ---- the store's streamed read ----

void* CCellBufferCache::BeginGetCellsInfo(VL_RECT rect) {
    return m_pDatabase->BeginGetCellsInfo(GetStroke(), rect);
}

int CCellBufferCache::GetNextCellsInfo(void* query, std::vector<CELL_ITEM>& list, int count,
                                       std::mutex* listLock, const std::atomic<bool>* cancel) {
    return m_pDatabase->GetNextCellsInfo(query, list, count, listLock, cancel);
}

int CCellBufferCache::EndGetCellsInfo(void* query) { return m_pDatabase->EndGetCellsInfo(query); }

// ---- observers and helpers ----

int CCellBufferCache::GetStroke() const {
    std::lock_guard<std::mutex> lock(m_mutexCache);
    return m_nStroke;
}

bool CCellBufferCache::IsPainting() const {
    std::lock_guard<std::mutex> lock(m_mutexCache);
    return m_bPainting;
}

bool CCellBufferCache::IsResident(int cx, int cy) const {
    std::lock_guard<std::mutex> lock(m_mutexCache);
    return FindResident(cx, cy) != nullptr;
}

size_t CCellBufferCache::GetResidentCount() const {
    std::lock_guard<std::mutex> lock(m_mutexCache);
    return m_mapCellBuffer.size();
}

int CCellBufferCache::GetCellMaxStroke(int cx, int cy) const {
    auto found = m_mapMaxStroke.find(STROKE_POSXY{cx, cy});
    return found == m_mapMaxStroke.end() ? -1 : found->second;
}

void CCellBufferCache::AddCellBufferToCache(int cx, int cy, CellBuffer buffer) {
    const bool added = m_mapCellBuffer.emplace(PositionKey(cx, cy), std::move(buffer)).second;
    FATAL_ASSERT_MSG(added, "false");
}

unsigned char* CCellBufferCache::FindResident(int cx, int cy) const {
    auto found = m_mapCellBuffer.find(PositionKey(cx, cy));
    return found == m_mapCellBuffer.end() ? nullptr : found->second.get();
}

CCellBufferCache::CellBuffer CCellBufferCache::LoadNewest(int cx, int cy, int stroke) const {
    CellBuffer buffer = std::make_unique_for_overwrite<unsigned char[]>(CELL_DATA_SIZE);
    if (m_pDatabase->GetCellInfo(buffer.get(), cx, cy, stroke, m_nLayerID, nullptr) != 0)
        std::memset(buffer.get(), 0, CELL_DATA_SIZE);
    return buffer;
}

void CCellBufferCache::FreeAllLocked() {
    FATAL_ASSERT_MSG(m_writer == std::thread::id(), "no cell write batch open while cells are freed");
    m_mapCellBuffer.clear();
    ++m_nGeneration;
}
