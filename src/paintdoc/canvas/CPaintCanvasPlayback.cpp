// Playback: the source document's events performed again on a canvas of its own, with the canvas
// operations that logged them. Replayed layer operations wait for the refresh, so each step shows its
// result. A source whose log is empty, has gaps, or ends below the cursor stops the replay at its newest
// event: no step reads past it.
#include "canvas/CPlayBackPaintCanvas.h"

#include <chrono>
#include <cstring>

#include "layers/CPaintLayer.h"

namespace {

constexpr int kSourceCachePages = 8000;
constexpr double kWaitPollSeconds = 0.005;
constexpr std::chrono::seconds kWaitLimit{60};
// The view PlayAgain returns to.
constexpr VL_RECT kStartView{-512, -512, 1024, 1024};

int Int(float value) { return static_cast<int>(value); }

} // namespace

CPlayBackPaintCanvas::CPlayBackPaintCanvas(const char* workPath, const char* sourcePath, VL_RECT view,
                                           NOTIFY_REFRESH_CB callback)
    : CPaintCanvas(workPath, view, callback, view.width, view.height, 0),
      m_pSourceDatabase(std::make_unique<CDatabase>(sourcePath ? sourcePath : "", kSourceCachePages)) {
    m_nStroke = 1;
    m_nPlayEventIndex = 1;
    if (!HasDocument()) return;
    m_pMovingBackgroundTexture->SetBackground(BACKGROUND_NONE, false, true);
    ClearStack();
    Layer_Add(0, PAINT_LAYER, 1, 0, -1);
    Layer_CreateSelectionMask(0);
    myeventinfo first;
    first.EventIndex = -1;
    if (m_pSourceDatabase->GetNextEventInfo(&first, 0, false) != 1 || first.EventClass != EVENT_LAYER_ADD)
        m_nPlayEventIndex = 0;
}

CPlayBackPaintCanvas::~CPlayBackPaintCanvas() {
    if (m_pBrush) DestroyBursh(m_pBrush);
    m_pBrush = nullptr;
    m_pSourceDatabase.reset();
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
    if (index < m_nPlayEventIndex) {
        ClearStack();
        m_nPlayEventIndex = 0;
    }
    while (m_nPlayEventIndex < index && ProcessEvent(false) >= 0) {
    }
    return m_nPlayEventIndex;
}

int CPlayBackPaintCanvas::PlayAgain() {
    if (!HasDocument()) return m_nPlayEventIndex;
    m_nStroke = 0;
    m_nPlayEventIndex = 0;
    m_pMovingBackgroundTexture->SetBackground(BACKGROUND_NONE, false, true);
    ClearStack();
    // The first event there is (every document begins with its first layer's addition).
    const int newest = GetMaxEventIndex();
    myeventinfo first;
    while (m_nPlayEventIndex < newest) {
        ++m_nPlayEventIndex;
        first.EventIndex = -1;
        if (m_pSourceDatabase->GetNextEventInfo(&first, m_nPlayEventIndex - 1, false) != m_nPlayEventIndex)
            continue;
        Layer_Add(Int(first.Para2), Int(first.Para3), Int(first.Para1), 0, -1);
        break;
    }
    // A source without events: the first layer of a new document, as at construction.
    if (GetLayers().empty()) Layer_Add(0, PAINT_LAYER, 1, 0, -1);
    Layer_CreateSelectionMask(0);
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
        if (pointByPoint) BeginOneStroke();
        return;
    case EVENT_STROKE_END:
        if (!pointByPoint) return;
        EndOneStroke();
        Wait();
        return;
    case EVENT_BACKGROUND:
        m_pMovingBackgroundTexture->SetBackground(e.FileName.c_str(), e.Para2 != 0, e.Para3 != 0);
        return;
    case EVENT_BACKGROUND_RATIO:
        m_pMovingBackgroundTexture->SetBackgroundRatio(e.Para2);
        return;
    case EVENT_TEXT_FONT:
    case EVENT_TEXT:
    case EVENT_TEXT_FORMAT:
        ApplyTextEvent(e, true);
        RefreshLayer(id);
        return;
    case EVENT_LAYER_FILTERS:
        if (CVirtualLayer* layer = GetLayerFromLayerID(id))
            layer->SetImageFiltersFromSerialString(e.FileName);
        RefreshLayer(id);
        return;
    case EVENT_IMAGE_IMPORT:
        ReplayImport(e);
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
        Layer_Add(Int(e.Para2), Int(e.Para3), id, e.StrokeID - 1, -1);
        break;
    case EVENT_LAYER_COPY:
        Layer_Copy(id, Int(e.Para2), e.StrokeID);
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
        Layer_Convert(id, Int(e.Para3), Int(e.Para2), e.StrokeID);
        break;
    case EVENT_SELECTION_MASK:
        Layer_CreateSelectionMask(e.StrokeID - 1);
        break;
    default:
        return; // classes without a replay (9, 42, ...)
    }
    Wait();
}

void CPlayBackPaintCanvas::ReplayStrokePoint(const myeventinfo& e, bool pointByPoint) {
    if (pointByPoint) {
        if (!m_pBrush) return;
        STROKE_CELL_MAP cells;
        StrokeTo(m_pBrush, static_cast<unsigned int>(e.Para2), Int(e.Para3), Int(e.Para4), e.Para5, e.Para6,
                 cells);
        return;
    }
    auto* layer = dynamic_cast<CPaintLayer*>(GetActiveLayer());
    if (!layer || layer->GetLayerType() != PAINT_LAYER) return;
    layer->RedoOneStroke(m_pActiveTexture.get(), e.StrokeID);
    StrokeRequireMoving(e.StrokeID);
    // The stroke's other points are passed over: on to just below the next event that is not a point.
    myeventinfo next;
    next.EventIndex = -1;
    const int found = m_pSourceDatabase->GetNextEventInfo(&next, m_nPlayEventIndex, true);
    m_nPlayEventIndex = found > m_nPlayEventIndex ? found - 1 : GetMaxEventIndex();
    StartRefreshing(false);
}

void CPlayBackPaintCanvas::ReplayImport(const myeventinfo& e) {
    const int id = Int(e.Para1);
    auto* layer = dynamic_cast<CPaintLayer*>(GetLayerFromLayerID(id));
    if (!layer || layer->GetLayerType() != PAINT_LAYER) return;
    NewestSnapshotMap cells;
    if (m_pSourceDatabase->GetMaxStrokesInfo(e.StrokeID, cells, id) != 0) return;
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    for (const auto& [position, stroke] : cells) {
        if (m_pSourceDatabase->GetCellInfoDirect(cell.data(), position.posX, position.posY, e.StrokeID) != 0)
            continue;
        layer->UpdateCellFromCellBuf(m_pActiveTexture.get(), position.posX, position.posY, cell.data(), true);
        m_pDatabase->SaveCellInfo(cell.data(), position.posX, position.posY, m_nStroke, id);
    }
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
    if (m_nPlayEventIndex > 0) {
        const int eventClass = m_pSourceDatabase->GetEventClassFromEventIndex(m_nPlayEventIndex);
        if (eventClass == EVENT_STROKE_POINT || eventClass == EVENT_LAYER_CLEAR) EndOneStroke();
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
