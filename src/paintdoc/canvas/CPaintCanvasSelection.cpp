// The canvas's selection mask: the one selection layer, made on demand, and the switch that sends strokes
// into it (while it is active, GetRealActiveLayer names it; the layer active before stays active beneath).
#include "canvas/CPaintCanvas.h"
#include "layers/CSelectionLayer.h"

namespace {

constexpr double kSelectionOrder = 99999.0;

} // namespace

int CPaintCanvas::Layer_CreateSelectionMask(int stroke) {
    if (!HasDocument() || GetLayerFromLayerID(SELECTION_LAYER_ID) != nullptr) return -1;
    dw_layer_info row{};
    row.layerID = SELECTION_LAYER_ID;
    row.layerType = SELECTION_LAYER;
    row.dOrder = kSelectionOrder;
    row.bVisible = 1;
    row.nAlpha = 255;
    BeginChange();
    InsertLayer(CreateLayer(row, stroke));
    myeventinfo event;
    event.EventClass = EVENT_SELECTION_MASK;
    event.Para1 = static_cast<float>(SELECTION_LAYER_ID);
    event.Para2 = static_cast<float>(kSelectionOrder);
    event.Para3 = static_cast<float>(SELECTION_LAYER);
    RecordCanvasEvent(event);
    m_pDatabase->UpdateOrCreateLayer(&row);
    StartRefreshing(false);
    return SELECTION_LAYER_ID;
}

int CPaintCanvas::EnableSeletionLayerOperation(bool enable) {
    if (!HasDocument()) return -1;
    CVirtualLayer* selection = GetLayerFromLayerID(SELECTION_LAYER_ID);
    if (selection == nullptr) {
        if (Layer_CreateSelectionMask(-1) != SELECTION_LAYER_ID) return 0;
        selection = GetLayerFromLayerID(SELECTION_LAYER_ID);
    }
    if (selection->bActived() == enable) return 0;
    BeginChange();
    selection->SetActive(enable);
    StartRefreshing(false);
    myeventinfo event;
    event.EventClass = EVENT_SELECTION;
    event.Para1 = static_cast<float>(SELECTION_LAYER_ID);
    event.Para2 = enable ? 1.0f : 0.0f;
    RecordCanvasEvent(event);
    return 0;
}
