// The canvas's brushes and the strokes painted into its real active layer (the selection layer while
// painting into it is on, else the lowest active layer).
//
// A stroke may start while layers are still loading: the begin asks their refresh threads to stop without
// waiting, the points are drawn over the composite that the screen shows meanwhile, and the end starts a
// full refresh, which redraws everything from the cells.
#include <string>

#include "brush/vl.h"
#include "canvas/CPaintCanvas.h"
#include "layers/CSelectionLayer.h"

namespace {

constexpr int kBrushSettings = 38; // settings 0 .. 37

bool IsBrushSetting(void* brush, int index) {
    return brush != nullptr && index >= 0 && index < kBrushSettings;
}

} // namespace

// ---- brushes ----

void* CPaintCanvas::CreateBrush(const char* path) {
    return MakeBrush(path, [](const char* name) { return VL_CreateBrush(nullptr, name); });
}

void* CPaintCanvas::CreateBrushFromPackage(const char* name) {
    return MakeBrush(name, [](const char* entry) { return VL_CreateBrushFromPackage(nullptr, entry); });
}

void* CPaintCanvas::MakeBrush(const char* name, void* (*make)(const char* name)) {
    if (name == nullptr) return nullptr;
    // Logged before the brush exists, also when it fails to load: a replay makes the same attempt.
    myeventinfo event;
    event.EventClass = EVENT_BRUSH_CREATE;
    event.FileName = name;
    RecordCanvasEvent(event);
    void* brush = make(name);
    if (brush) m_mapBrush[brush] = name;
    return brush;
}

void CPaintCanvas::SetBrushParam(void* brush, int index, float value) {
    if (!IsBrushSetting(brush, index)) return;
    myeventinfo event;
    event.EventClass = EVENT_BRUSH_PARAM;
    event.Para1 = static_cast<float>(index);
    event.Para2 = value;
    event.Para3 = VL_GetBrushParam(nullptr, brush, index);
    const auto listed = m_mapBrush.find(brush);
    if (listed != m_mapBrush.end()) event.FileName = listed->second;
    RecordCanvasEvent(event);
    VL_SetBrushParam(nullptr, brush, index, value);
}

float CPaintCanvas::GetBrushParam(void* brush, int index) {
    return IsBrushSetting(brush, index) ? VL_GetBrushParam(nullptr, brush, index) : 0.0f;
}

void CPaintCanvas::DestroyBursh(void* brush) {
    const auto listed = m_mapBrush.find(brush);
    // A brush made elsewhere belongs to its maker.
    if (listed == m_mapBrush.end()) return;
    myeventinfo event;
    event.EventClass = EVENT_BRUSH_DESTROY;
    event.FileName = listed->second;
    float* settings[] = {&event.Para1, &event.Para2, &event.Para3, &event.Para4};
    for (int i = 0; i < 4; ++i) *settings[i] = VL_GetBrushParam(nullptr, brush, i);
    m_mapBrush.erase(listed);
    RecordCanvasEvent(event);
    VL_DestroyBursh(nullptr, brush);
}

// ---- strokes ----

CPaintLayer* CPaintCanvas::StrokeLayer() const {
    CVirtualLayer* layer = GetRealActiveLayer();
    if (layer == nullptr || layer->GetLayerType() == TEXT_LAYER) return nullptr;
    return dynamic_cast<CPaintLayer*>(layer);
}

CDisplayTexture* CPaintCanvas::PaintTarget() {
    if (m_nRefreshStatus == CANVAS_REFRESHED) return m_pActiveTexture.get();
    m_pLayerTexture->ClearFBO(0, 0, 0, 0);
    return m_pLayerTexture.get();
}

void CPaintCanvas::FinishPaintTarget(CDisplayTexture* target) {
    if (target != m_pLayerTexture.get()) return;
    m_pCompositeTexture->UpdateTextureToFBOInRect(target, 0, 0, static_cast<float>(target->GetValidWidth()),
                                                  static_cast<float>(target->GetValidHeight()), 1, 1, true,
                                                  nullptr);
}

void CPaintCanvas::BeginOneStroke() {
    if (!HasDocument()) return;
    CPaintLayer* layer = StrokeLayer();
    if (layer == nullptr) return;
    // Painting status first: leaving an undo state gives the stroke a new number.
    BeginChange();
    layer->BeginOneStroke(m_nStroke);
    // The brush's jitter and noise follow from the stroke's number (the one its events carry), so that a
    // replay, which seeds its stroke with that number too, paints the stroke as it was painted.
    VL_SeedRandom(static_cast<unsigned>(m_nStroke));
    myeventinfo event;
    event.EventClass = EVENT_STROKE_BEGIN;
    event.Para1 = static_cast<float>(layer->GetLayerID());
    RecordCanvasEvent(event);
    if (m_nRefreshStatus != CANVAS_REFRESHED)
        for (CVirtualLayer* each : m_vectorPaintLayer) each->PostCancelRefreshing();
}

void CPaintCanvas::StrokeTo(void* brush, unsigned int colour, int x, int y, float pressure, float dtime,
                            STROKE_CELL_MAP& cells) {
    if (!HasDocument()) return;
    CPaintLayer* layer = StrokeLayer();
    if (layer == nullptr) return;
    layer->SetMask(dynamic_cast<CSelectionLayer*>(GetLayerFromLayerID(SELECTION_LAYER_ID)));
    CDisplayTexture* target = PaintTarget();
    layer->StrokeTo(target, brush, colour, x, y, pressure, dtime, cells);
    FinishPaintTarget(target);
    myeventinfo event;
    event.EventClass = EVENT_STROKE_POINT;
    event.Para2 = static_cast<float>(colour);
    event.Para3 = static_cast<float>(x);
    event.Para4 = static_cast<float>(y);
    event.Para5 = pressure;
    event.Para6 = dtime;
    RecordCanvasEvent(event, true);
}

int CPaintCanvas::EndOneStroke() {
    if (!HasDocument()) return -1;
    CVirtualLayer* active = GetRealActiveLayer();
    if (active == nullptr) return -1;
    if (active->GetLayerType() == TEXT_LAYER) return 1;
    CPaintLayer* layer = StrokeLayer();
    if (layer == nullptr) return -1;
    // The stroke's held-back last sample is drawn like a point.
    CDisplayTexture* target = PaintTarget();
    layer->EndOneStroke(target);
    FinishPaintTarget(target);
    myeventinfo event;
    event.EventClass = EVENT_STROKE_END;
    event.Para1 = static_cast<float>(layer->GetLayerID());
    RecordCanvasEvent(event);
    ++m_nStroke;
    if (m_nRefreshStatus == CANVAS_REFRESHED) return m_nStroke;
    return StartRefreshing(false);
}
