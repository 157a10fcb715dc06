// The canvas's operations on a layer's content as a whole: importing pixels, clearing, copying a layer
// and converting one, and the stroke a caller opens on a named layer to write its cells directly.
//
// Import and clear are each one stroke of the layer they change (begun and ended on that layer, not on
// the active one), so the stroke's events name it and one undo restores it. A layer that is not the real
// active one is drawn by a full refresh afterwards; the real active one is drawn into the active target
// at once.
#include "canvas/CPaintCanvas.h"
#include "layers/CPaintLayer.h"

namespace {

float AsPara(int value) { return static_cast<float>(value); }

} // namespace

// ---- strokes on a named layer ----

int CPaintCanvas::LayerBeginOneStroke(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    auto* paint = dynamic_cast<CPaintLayer*>(layer);
    if (!paint || layer->GetLayerType() == TEXT_LAYER) return 0;
    BeginChange();
    paint->BeginOneStroke(m_nStroke);
    RecordParas(EVENT_STROKE_BEGIN, {AsPara(id)});
    // A loading refresh would draw the cells as they were; the end of the stroke starts a new one.
    if (m_nRefreshStatus != CANVAS_REFRESHED)
        for (CVirtualLayer* each : m_vectorPaintLayer) each->PostCancelRefreshing();
    return 0;
}

int CPaintCanvas::LayerEndOneStroke(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    auto* paint = dynamic_cast<CPaintLayer*>(layer);
    if (!paint || layer->GetLayerType() == TEXT_LAYER) return 1;
    const bool refreshed = m_nRefreshStatus == CANVAS_REFRESHED;
    paint->EndOneStroke(refreshed && layer == GetRealActiveLayer() ? m_pActiveTexture.get() : nullptr);
    RecordParas(EVENT_STROKE_END, {AsPara(id)});
    ++m_nStroke;
    if (refreshed) return m_nStroke;
    // The begin asked every refresh to stop, hidden layer or not: without a new refresh the canvas
    // would stay loading with nothing left to load.
    StartRefreshing(false);
    return 0;
}

void CPaintCanvas::EndContentStroke(CVirtualLayer* layer, bool wasRealActive, bool changed) {
    LayerEndOneStroke(layer->GetLayerID());
    if (changed && !wasRealActive && m_nRefreshStatus == CANVAS_REFRESHED) StartRefreshing(false);
}

// ---- import and clear ----

int CPaintCanvas::LayerPaint_ImportImageData(int id, unsigned char* pixels, int width, int height, int x,
                                             int y) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    auto* paint = dynamic_cast<CPaintLayer*>(layer);
    const int type = layer->GetLayerType();
    if (!paint || (type != PAINT_LAYER && type != IMAGE_LAYER)) return -2;
    if (!pixels || width <= 0 || height <= 0) return -1;
    const bool realActive = layer == GetRealActiveLayer();
    LayerBeginOneStroke(id);
    paint->ImportImageData(realActive ? m_pActiveTexture.get() : nullptr, pixels, width, height, x, y,
                           m_nStroke);
    RecordParas(EVENT_IMAGE_IMPORT, {AsPara(id), AsPara(width), AsPara(height), AsPara(x), AsPara(y)});
    EndContentStroke(layer, realActive);
    return 0;
}

int CPaintCanvas::Layer_Clear(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    // A text layer is cleared by emptying its text (logged as a text change).
    if (layer->GetLayerType() == TEXT_LAYER) return LayerText_SetText(id, "");
    if (!dynamic_cast<CPaintLayer*>(layer)) return -1;
    const bool realActive = layer == GetRealActiveLayer();
    LayerBeginOneStroke(id);
    int cleared;
    if (realActive) {
        cleared = layer->Clear(m_pActiveTexture.get(), m_nStroke);
        NotifyRefreshCB(id, 1, 0);
    } else {
        cleared = layer->Clear(nullptr, m_nStroke);
    }
    RecordParas(EVENT_LAYER_CLEAR, {AsPara(id)});
    // A layer that held nothing shows as it did: redrawing every layer for it (the cut-out clears its
    // empty scribble layer whenever the rectangle tool is taken) would only cost time.
    EndContentStroke(layer, realActive, cleared == 0);
    return 0;
}

// ---- copy and convert ----

int CPaintCanvas::Layer_Copy(int id, int newId, int stroke) {
    CVirtualLayer* source = GetLayerFromLayerID(id);
    if (!source || m_pDatabase->GetMaxStroke(id) < 0) return -1;
    if (newId == -1 && (newId = NewLayerID()) == -1) return -1;
    BeginChange();
    DeactivateActiveLayer();
    dw_layer_info row{};
    row.layerID = newId;
    // The copy is a paint layer whatever the source is, and its row says so: a row of the source's type
    // would be rebuilt as that type at the next open, without the picture or text it needs.
    row.layerType = PAINT_LAYER;
    row.dOrder = GetInsertValueForNewLayer(StackIndexOf(source) + 1);
    row.bVisible = source->bVisible() ? 1 : 0;
    row.nAlpha = 255;
    row.nMethod = source->GetMothodToCombine();
    source->GetOffsetPos(row.nOffsetX, row.nOffsetY);
    row.bActive = 1;
    // A redo finds the copied cells still stored from the first time.
    if (m_bRecord) m_pDatabase->CopyLayer(id, newId);
    m_pDatabase->UpdateOrCreateLayer(&row);
    InsertLayer(
        std::make_unique<CPaintLayer>(&row, m_rectView, m_pDatabase.get(), MyNotifyRefreshCB, this, stroke));
    RecordParas(EVENT_LAYER_COPY, {AsPara(id), AsPara(newId)});
    ++m_nStroke;
    StartRefreshing(false);
    return 0;
}

int CPaintCanvas::Layer_Convert(int id, int type, int newId, int stroke) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    if (type == layer->GetLayerType()) return Layer_Copy(id, newId, stroke);
    if (layer->GetLayerType() == PAINT_LAYER) return -2;
    // Only a text layer converts, into a paint layer (CPaintCanvasText.cpp); other pairs change nothing.
    if (layer->GetLayerType() != TEXT_LAYER || type != PAINT_LAYER) return 0;
    return ConvertTextLayer(id, newId, stroke);
}
