// The canvas's layer stack: lookups (the active layer, a layer by id) and adding a layer, new or brought
// back from its stored row. The stack is kept sorted by ascending order value; a layer's position is its
// index in the stack (0 = bottom).
#include "canvas/CPaintCanvas.h"
#include "layers/LayerCellAccess.h"

int CPaintCanvas::Layer_Add(int position, int type, int id, int stroke, int mode) {
    if (!HasDocument()) return -1;
    if (id == -1) {
        const int maxID = m_pDatabase->GetMaxLayerID();
        if (maxID < 0) return -1;
        id = maxID + 1;
    }
    dw_layer_info row{};
    if (!FillNewLayerRow(row, position, type, id, mode)) return -1;
    std::unique_ptr<CVirtualLayer> layer = CreateLayer(row, stroke);
    if (!layer) {
        if (mode == 1) m_pDatabase->UpdateDeleteLayer(1, id); // the row stays deleted
        return -1;
    }
    BeginChange();
    if (CVirtualLayer* active = GetLayerFromLayerID(Layer_GetActive())) active->SetActive(false);
    layer->SetRecord(m_bRecord);
    m_vectorPaintLayer.push_back(layer.release());
    SortLayers();
    if (m_bRecord) {
        myeventinfo event;
        event.EventClass = EVENT_LAYER_ADD;
        event.Para1 = static_cast<float>(id);
        event.Para2 = static_cast<float>(position);
        event.Para3 = static_cast<float>(type);
        RecordCanvasEvent(event);
    }
    m_pDatabase->UpdateOrCreateLayer(&row);
    StartRefreshing(false);
    return id;
}

bool CPaintCanvas::FillNewLayerRow(dw_layer_info& row, int position, int type, int id, int mode) {
    if (mode == 1) {
        // Brought back exactly as stored: its deleted flag is cleared first, so the read finds it.
        std::vector<dw_layer_info> rows;
        if (m_pDatabase->UpdateDeleteLayer(0, id) != 0) return false;
        if (m_pDatabase->GetLayerInfo(id, rows) != 0 || rows.empty()) {
            m_pDatabase->UpdateDeleteLayer(1, id);
            return false;
        }
        row = rows.front();
        return true;
    }
    // The selection layer is made only as the selection mask; other types are not layers.
    if (type != PAINT_LAYER && type != TEXT_LAYER && type != IMAGE_LAYER) return false;
    row.layerID = id;
    row.layerType = type;
    row.dOrder = GetInsertValueForNewLayer(position);
    row.bVisible = 1;
    row.nAlpha = 255;
    row.bActive = 1;
    return true;
}

CVirtualLayer* CPaintCanvas::GetLayerFromLayerID(int id) const {
    return StackFindLayer(m_vectorPaintLayer, id);
}

int CPaintCanvas::Layer_GetActive() const {
    for (CVirtualLayer* layer : m_vectorPaintLayer)
        if (layer->bActived() && layer->GetLayerType() != SELECTION_LAYER) return layer->GetLayerID();
    return -1;
}

CVirtualLayer* CPaintCanvas::GetActiveLayer() const {
    for (CVirtualLayer* layer : m_vectorPaintLayer)
        if (layer->bActived()) return layer;
    return nullptr;
}

CVirtualLayer* CPaintCanvas::GetRealActiveLayer() const {
    CVirtualLayer* selection = GetLayerFromLayerID(SELECTION_LAYER_ID);
    if (selection && selection->bActived() && selection->GetLayerType() == SELECTION_LAYER) return selection;
    return GetActiveLayer();
}

double CPaintCanvas::GetInsertValueForNewLayer(int position) const {
    const std::vector<CVirtualLayer*>& stack = m_vectorPaintLayer;
    if (stack.empty()) return 1.0;
    if (position < 1) return stack.front()->GetOrderPara() * 9 / 10;
    if (position >= static_cast<int>(stack.size())) return stack.back()->GetOrderPara() + 1;
    return (stack[position - 1]->GetOrderPara() + stack[position]->GetOrderPara()) * 0.5;
}
