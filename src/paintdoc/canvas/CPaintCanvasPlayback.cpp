// Playback: the source document's events performed again on a canvas of its own, with the canvas
// operations that logged them. Replayed layer operations wait for the refresh, so each step shows its
// result. A source whose log is empty, has gaps, or ends below the cursor stops the replay at its newest
// event: no step reads past it. What the working document holds is said in the header.
#include "canvas/CPlayBackPaintCanvas.h"

#include "brush/vl.h"

#include <chrono>
#include <cstring>
#include <limits>

#include "layers/CImageLayer.h"
#include "layers/CPaintLayer.h"

namespace {

constexpr int kSourceCachePages = 8000;
constexpr double kWaitPollSeconds = 0.005;
constexpr std::chrono::seconds kWaitLimit{60};
// The view PlayAgain returns to.
constexpr VL_RECT kStartView{-512, -512, 1024, 1024};
// A layer made by the replay shows what the working document holds for it: its newest stroke.
constexpr int kNewestStroke = -1;

int Int(float value) { return static_cast<int>(value); }

} // namespace

CPlayBackPaintCanvas::CPlayBackPaintCanvas(const char* workPath, const char* sourcePath, VL_RECT view,
                                           NOTIFY_REFRESH_CB callback)
    : CPaintCanvas(workPath, view, callback, view.width, view.height, 0),
      m_pSourceDatabase(std::make_unique<CDatabase>(sourcePath ? sourcePath : "", kSourceCachePages)) {
    m_nStroke = 1;
    if (!HasDocument()) return;
    // Opening a new document gave it a first layer of its own; the replay's first layer replaces it.
    StartFromFirstEvent();
}

CPlayBackPaintCanvas::~CPlayBackPaintCanvas() {
    if (m_pBrush) DestroyBursh(m_pBrush);
    m_pBrush = nullptr;
    m_pSourceDatabase.reset();
}

void CPlayBackPaintCanvas::StartFromFirstEvent() {
    m_pMovingBackgroundTexture->SetBackground(BACKGROUND_NONE, false, true);
    ResetWorkingDocument();
    // The first event there is (every document this engine writes begins with its first layer's
    // addition), the cursor left before it unless it is that addition.
    const int newest = GetMaxEventIndex();
    for (int index = 1; index <= newest; ++index) {
        myeventinfo first;
        first.EventIndex = -1;
        if (m_pSourceDatabase->GetNextEventInfo(&first, index - 1, false) != index) continue;
        if (first.EventClass == EVENT_LAYER_ADD &&
            Layer_Add(Int(first.Para2), Int(first.Para3), Int(first.Para1), kNewestStroke, -1) != -1)
            m_nPlayEventIndex = index;
        break;
    }
    if (GetLayers().empty()) Layer_Add(0, PAINT_LAYER, 1, kNewestStroke, -1);
    Layer_CreateSelectionMask(kNewestStroke);
}

void CPlayBackPaintCanvas::ResetWorkingDocument() {
    ClearStack();
    m_pDatabase->DeleteAboveAllEvents(0);
    m_pDatabase->DeleteAboveStrokes(std::numeric_limits<int>::min());
    m_pDatabase->DeleteLayersInfo();
    m_nEventIndex = m_nLastEventIndex = 0;
    m_nStroke = 1;
    m_nPlayEventIndex = 0;
    m_bStrokeOpen = false;
}

// ---- stepping ----

int CPlayBackPaintCanvas::ProcessEvent(bool pointByPoint) {
    const int newest = GetMaxEventIndex();
    while (m_nPlayEventIndex < newest) {
        ++m_nPlayEventIndex;
        myeventinfo event;
        event.EventIndex = -1;
        if (m_pSourceDatabase->GetNextEventInfo(&event, m_nPlayEventIndex - 1, false) != m_nPlayEventIndex)
            continue; // a gap in the log
        Replay(event, pointByPoint);
        return m_nPlayEventIndex;
    }
    return -1;
}

int CPlayBackPaintCanvas::PlayBackNextEvent(bool pointByPoint) {
    if (!HasDocument() || m_nPlayEventIndex >= GetMaxEventIndex()) return -1;
    return ProcessEvent(pointByPoint);
}

int CPlayBackPaintCanvas::PlayBackSeekTo(int index) {
    if (!HasDocument()) return m_nPlayEventIndex;
    if (index < m_nPlayEventIndex) StartFromFirstEvent();
    while (m_nPlayEventIndex < index && ProcessEvent(false) >= 0) {
    }
    return m_nPlayEventIndex;
}

int CPlayBackPaintCanvas::PlayAgain() {
    if (!HasDocument()) return m_nPlayEventIndex;
    StartFromFirstEvent();
    MoivingToPos(kStartView);
    StartRefreshing(false);
    return m_nPlayEventIndex;
}

int CPlayBackPaintCanvas::GetMaxStroke() { return m_pSourceDatabase->GetMaxStroke(-1); }

int CPlayBackPaintCanvas::GetMaxEventIndex() { return m_pSourceDatabase->GetMaxEventIndex(); }

int CPlayBackPaintCanvas::ProcessNoStrokeEvent(int stroke) {
    const int last = m_pSourceDatabase->GetMaxEventIndexStroke(stroke);
    while (m_nPlayEventIndex < last && ProcessEvent(false) >= 0) {
    }
    return 0;
}

// ---- one event ----

void CPlayBackPaintCanvas::Replay(const myeventinfo& e, bool pointByPoint) {
    const int id = Int(e.Para1);
    switch (e.EventClass) {
    case EVENT_BRUSH_CREATE:
        NewBrush(e.FileName);
        return;
    case EVENT_STROKE_POINT:
        ReplayStrokePoint(e, pointByPoint);
        return;
    case EVENT_BACKGROUND_LEGACY:
        SetBackground(e.FileName.c_str(), e.Para2 != 0, e.Para3 != 0, true);
        StartRefreshing(false);
        Wait();
        return;
    case EVENT_BRUSH_DESTROY:
        if (m_pBrush) DestroyBursh(m_pBrush);
        m_pBrush = nullptr;
        return;
    case EVENT_BRUSH_PARAM:
        if (!m_pBrush) return;
        SetBrushParam(m_pBrush, id, e.Para2);
        if (id >= 0 && id < 5) m_fBrushParam[id] = e.Para2;
        return;
    case EVENT_STROKE_BEGIN:
        // Both modes: the cells a whole stroke or an import puts in belong to a stroke of their own.
        if (m_bStrokeOpen) EndOneStroke();
        m_bStrokeOpen = StrokeLayer() != nullptr;
        BeginOneStroke();
        // The source's stroke number, not the working one: its points draw the source's jitter again.
        VL_SeedRandom(static_cast<unsigned>(e.StrokeID));
        return;
    case EVENT_STROKE_END:
        if (!m_bStrokeOpen) return;
        m_bStrokeOpen = false;
        EndOneStroke();
        Wait();
        return;
    case EVENT_BACKGROUND:
        SetBackground(e.FileName.c_str(), e.Para2 != 0, e.Para3 != 0, true);
        return;
    case EVENT_BACKGROUND_RATIO:
        SetBackgroundRatio(e.Para2, true);
        return;
    case EVENT_TEXT_FONT:
    case EVENT_TEXT:
    case EVENT_TEXT_FORMAT:
        ApplyTextEvent(e, true);
        RefreshLayer(id);
        return;
    case EVENT_LAYER_FILTERS:
        ReplayFilters(e);
        return;
    case EVENT_LAYER_LIMIT:
        Layer_SetLimited(id, VL_RECT{Int(e.Para2), Int(e.Para3), Int(e.Para4), Int(e.Para5)});
        return;
    case EVENT_IMAGE_IMPORT:
        if (CopyStrokeCells(id, e.StrokeID, true)) RefreshLayer(id);
        return;
    case EVENT_PLUGIN: {
        myeventinfo copy = e;
        if (PlayPluginEvent(&copy) == 0) Wait();
        return;
    }
    default:
        break;
    }
    // The layer operations, each followed by a wait for the refresh it starts.
    switch (e.EventClass) {
    case EVENT_SELECTION:
        EnableSeletionLayerOperation(e.Para2 != 0);
        break;
    case EVENT_LAYER_ADD:
        Layer_Add(Int(e.Para2), Int(e.Para3), id, kNewestStroke, -1);
        break;
    case EVENT_LAYER_COPY:
        Layer_Copy(id, Int(e.Para2), kNewestStroke);
        break;
    case EVENT_LAYER_DELETE:
        Layer_Delete(id, false);
        break;
    case EVENT_LAYER_ACTIVE:
        Layer_SetActive(id);
        break;
    case EVENT_LAYER_ORDER:
        Layer_ChangeOrder(id, Int(e.Para2));
        break;
    case EVENT_LAYER_VISIBLE:
        Layer_SetVisible(id, e.Para2 != 0);
        break;
    case EVENT_LAYER_OFFSET:
        Layer_SetOffset(id, Int(e.Para2), Int(e.Para3));
        RefreshLayer(id);
        break;
    case EVENT_LAYER_ALPHA:
        Layer_SetAlpha(id, Int(e.Para2), true);
        break;
    case EVENT_LAYER_CLEAR:
        Layer_Clear(id);
        break;
    case EVENT_LAYER_CONVERT:
        // The converted cells are stored under the working stroke the conversion takes.
        Layer_Convert(id, Int(e.Para3), Int(e.Para2), m_nStroke);
        break;
    case EVENT_SELECTION_MASK:
        Layer_CreateSelectionMask(kNewestStroke);
        break;
    default:
        return; // classes without a replay (9, ...)
    }
    Wait();
}

void CPlayBackPaintCanvas::ReplayStrokePoint(const myeventinfo& e, bool pointByPoint) {
    if (pointByPoint) {
        // A point outside an open stroke (editing closed it) would be stored under a closed stroke number.
        if (!m_pBrush || !m_bStrokeOpen) return;
        STROKE_CELL_MAP cells;
        StrokeTo(m_pBrush, static_cast<unsigned int>(e.Para2), Int(e.Para3), Int(e.Para4), e.Para5, e.Para6,
                 cells);
        return;
    }
    // The whole stroke at once: the cells it left in the source, on the layer it painted there.
    const int layerID = m_pSourceDatabase->GetStrokeLayerID(e.StrokeID);
    if (layerID >= 0) CopyStrokeCells(layerID, e.StrokeID, false);
    StrokeRequireMoving(e.StrokeID);
    // The stroke's other points are passed over: on to just below the next event that is not a point.
    myeventinfo next;
    next.EventIndex = -1;
    const int found = m_pSourceDatabase->GetNextEventInfo(&next, m_nPlayEventIndex, true);
    m_nPlayEventIndex = found > m_nPlayEventIndex ? found - 1 : GetMaxEventIndex();
    StartRefreshing(false);
}

bool CPlayBackPaintCanvas::CopyStrokeCells(int layerID, int sourceStroke, bool rebuildPicture) {
    auto* layer = dynamic_cast<CPaintLayer*>(GetLayerFromLayerID(layerID));
    if (!layer || layer->GetLayerType() == TEXT_LAYER) return false;
    NewestSnapshotMap cells;
    if (m_pSourceDatabase->GetMaxStrokesInfo(sourceStroke, cells, layerID) != 0) return false;
    const bool ownStroke = !m_bStrokeOpen;
    if (ownStroke) LayerBeginOneStroke(layerID);
    // The layer's cells belong to the open working stroke from now on; a point replayed before in this
    // stroke leaves no held-back sample to be drawn over the stroke's final cells.
    layer->BeginOneStroke(m_nStroke);
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    for (const auto& [position, stroke] : cells) {
        if (stroke != sourceStroke || m_pSourceDatabase->GetCellInfoDirect(cell.data(), position.posX,
                                                                           position.posY, sourceStroke) != 0)
            continue;
        layer->UpdateCellFromCellBuf(nullptr, position.posX, position.posY, cell.data(), false);
        layer->SaveCellInfo(position.posX, position.posY);
    }
    if (auto* image = dynamic_cast<CImageLayer*>(layer); image && rebuildPicture)
        image->RefreshImageFromCellsData(image->m_Image, true);
    if (ownStroke) LayerEndOneStroke(layerID);
    return true;
}

void CPlayBackPaintCanvas::ReplayFilters(const myeventinfo& e) {
    const int id = Int(e.Para1);
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return;
    const std::string before = layer->GetImgFiltersSerialString();
    if (layer->SetImageFiltersFromSerialString(e.FileName) == 0)
        EventSave_SetFilter(layer->GetImgFiltersSerialString(), before, id);
    RefreshLayer(id);
}

void CPlayBackPaintCanvas::NewBrush(const std::string& name) {
    if (m_pBrush) DestroyBursh(m_pBrush);
    m_pBrush = CreateBrushFromPackage(name.c_str());
    std::strncpy(m_szBrushName, name.c_str(), sizeof m_szBrushName - 1);
    m_szBrushName[sizeof m_szBrushName - 1] = '\0';
    for (float& value : m_fBrushParam) value = -5.0f;
}

// ---- the view ----

namespace {

// One axis of StrokeRequireMoving: the new view start, or `start` itself when it does not move.
int FollowAxis(int start, int size, int minCell, int maxCell) {
    if (maxCell - minCell >= 16) return ((minCell + maxCell) / 2) * 64 - 512;
    if (minCell < start / 64) return minCell * 64;
    if ((start + size - 64) / 64 < maxCell) return maxCell * 64 + 64 - size;
    return start;
}

} // namespace

int CPlayBackPaintCanvas::StrokeRequireMoving(int stroke) {
    if (stroke <= 0) return 0;
    VL_RECT view = GetPos();
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (m_pSourceDatabase->GetStrokeBoundRect(stroke, minX, minY, maxX, maxY) != 0) return 0;
    const int x = FollowAxis(view.x, view.width, minX, maxX), y = FollowAxis(view.y, view.height, minY, maxY);
    if (x == view.x && y == view.y) return 0;
    view.x = x;
    view.y = y;
    MoivingToPos(view);
    return 1;
}

int CPlayBackPaintCanvas::IsRequireMoving(STROKE_CELL_MAP& cells) {
    VL_RECT view = GetPos();
    bool moved = false;
    for (const auto& [key, unused] : cells) {
        (void)unused;
        if (key.posX - 4 < view.x / 64) {
            view.x = (key.posX - 4) * 64, moved = true;
        } else if (key.posX + 4 > (view.x + view.width - 64) / 64) {
            view.x = (key.posX + 4) * 64 + 64 - view.width, moved = true;
        }
        if (key.posY - 4 < view.y / 64) {
            view.y = (key.posY - 4) * 64, moved = true;
        } else if (key.posY + 4 > (view.y + view.height - 64) / 64) {
            view.y = (key.posY + 4) * 64 + 64 - view.height, moved = true;
        }
    }
    cells.clear();
    if (!moved) return 0;
    MoivingToPos(view);
    return 1;
}

// ---- editing ----

int CPlayBackPaintCanvas::Edit(const char*, int* x, int* y, int* w, int* h, char* brushName,
                               float* brushParams) {
    const VL_RECT view = GetPos();
    if (x) *x = view.x;
    if (y) *y = view.y;
    if (w) *w = view.width;
    if (h) *h = view.height;
    if (brushName) std::memcpy(brushName, m_szBrushName, sizeof m_szBrushName);
    if (brushParams) std::memcpy(brushParams, m_fBrushParam, sizeof m_fBrushParam);
    // Inside a stroke (on one of its points, or on the clear or import inside it) the stroke is closed.
    if (m_bStrokeOpen) {
        m_bStrokeOpen = false;
        EndOneStroke();
    }
    EnableSeletionLayerOperation(false);
    return 0;
}

// ---- helpers ----

void CPlayBackPaintCanvas::Wait() {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (m_nRefreshStatus != CANVAS_REFRESHED && std::chrono::steady_clock::now() < deadline) {
        ContinueRefresh();
        if (m_nRefreshStatus == CANVAS_REFRESHED) break;
        MySleep(kWaitPollSeconds);
    }
}

void CPlayBackPaintCanvas::RefreshLayer(int layerID) {
    CVirtualLayer* active = GetActiveLayer();
    StartRefreshing(active != nullptr && active->GetLayerID() == layerID);
}

void CPlayBackPaintCanvas::ClearStack() { DestroyLayers(); }
