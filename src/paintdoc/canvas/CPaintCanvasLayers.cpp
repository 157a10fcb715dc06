// The canvas's layer stack: lookups (the active layer, a layer by id or position) and the operations that
// change a layer's place or state as a whole: adding (new, or brought back from its stored row),
// deleting, activating, reordering, showing, opacity, offset and limit rectangle, each with its event.
//
// Invariants kept here:
//  1. The stack is sorted by ascending order value (a stable sort, so equal values keep their order); a
//     layer's position is its index (0 = bottom). An inserted layer gets the value between its
//     neighbours, so repeated inserts at one place halve the gap until the doubles meet.
//  2. Exactly one layer other than the selection layer is active while the stack holds one: adding
//     activates the new layer and deactivates the one before, deleting the active layer activates a
//     neighbour, and bringing a deleted layer back deactivates the current one only when the row comes
//     back active. Strokes go nowhere without an active layer.
//  3. A layer's row is written by the layer on every change of its fields; the stack's own row writes
//     are the new row (Layer_Add) and the deleted flag (Layer_Delete).
#include <cmath>

#include "canvas/CPaintCanvas.h"
#include "layers/LayerCellAccess.h"

namespace {

float AsPara(int value) { return static_cast<float>(value); }

// A paint layer without a cell draws nothing, whatever its visibility or opacity: changing them needs no
// refresh (the cut-out shows and dims its empty scribble layer as the first cut starts, and redrawing the
// photo's layer for it took the software renderer a core for the whole cut).
bool DrawsNothing(CVirtualLayer* layer) {
    if (layer->GetLayerType() != PAINT_LAYER) return false;
    auto* paint = dynamic_cast<CPaintLayer*>(layer);
    return paint && !paint->GetCellCache()->HasCells();
}

} // namespace

// ---- adding ----

int CPaintCanvas::Layer_Add(int position, int type, int id, int stroke, int mode) {
    if (!HasDocument()) return -1;
    if (id == -1 && (id = NewLayerID()) == -1) return -1;
    dw_layer_info row{};
    if (!FillNewLayerRow(row, position, type, id, mode)) return -1;
    std::unique_ptr<CVirtualLayer> layer = CreateLayer(row, stroke);
    if (!layer) {
        if (mode == 1) m_pDatabase->UpdateDeleteLayer(1, id); // the row stays deleted
        return -1;
    }
    BeginChange();
    // Only now, with the layer made, the active one steps back; a layer brought back inactive leaves
    // the active one as it is.
    if (row.bActive) DeactivateActiveLayer();
    InsertLayer(std::move(layer));
    RecordParas(EVENT_LAYER_ADD, {AsPara(id), AsPara(position), AsPara(type)});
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

int CPaintCanvas::NewLayerID() {
    const int maxID = m_pDatabase->GetMaxLayerID();
    return maxID < 0 ? -1 : maxID + 1;
}

void CPaintCanvas::InsertLayer(std::unique_ptr<CVirtualLayer> layer) {
    layer->SetRecord(m_bRecord);
    const std::unique_lock lock(m_stackMutex);
    m_vectorPaintLayer.push_back(layer.release());
    SortLayers();
}

void CPaintCanvas::DeactivateActiveLayer() {
    if (CVirtualLayer* active = GetLayerFromLayerID(Layer_GetActive())) active->SetActive(false);
}

// ---- lookups ----

CVirtualLayer* CPaintCanvas::GetLayerFromLayerID(int id) const {
    return StackFindLayer(m_vectorPaintLayer, id);
}

int CPaintCanvas::StackIndexOf(const CVirtualLayer* layer) const {
    for (size_t i = 0; i < m_vectorPaintLayer.size(); ++i)
        if (m_vectorPaintLayer[i] == layer) return static_cast<int>(i);
    return -1;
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

int CPaintCanvas::Layer_GetOrder(int id) const {
    const int index = StackIndexOf(GetLayerFromLayerID(id));
    return index < 0 ? 0 : index;
}

int CPaintCanvas::Layer_GetIDWithOrder(int position) const {
    if (position < 0 || position >= static_cast<int>(m_vectorPaintLayer.size())) return -1;
    return m_vectorPaintLayer[position]->GetLayerID();
}

int CPaintCanvas::Layer_GetCountNoMask() const {
    int count = 0;
    for (CVirtualLayer* layer : m_vectorPaintLayer)
        if (layer->GetLayerType() != SELECTION_LAYER) ++count;
    return count;
}

int CPaintCanvas::Layer_GetType(int id) const {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    return layer ? layer->GetLayerType() : -1;
}

int CPaintCanvas::Layer_IsVisible(int id) const {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    return layer && !layer->bVisible() ? 0 : 1;
}

int CPaintCanvas::Layer_GetAlpha(int id) const {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    return layer ? layer->GetAlpha() : -1;
}

int CPaintCanvas::Layer_GetOffset(int id, int* x, int* y) const {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    int offsetX = 0, offsetY = 0;
    layer->GetOffsetPos(offsetX, offsetY);
    if (x) *x = offsetX;
    if (y) *y = offsetY;
    return 0;
}

VL_RECT CPaintCanvas::Layer_GetLimited(int id) const {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    return layer ? layer->GetLayerLimited() : VL_RECT{0, 0, 0, 0};
}

int CPaintCanvas::Layer_GetThumbSize(int id, int* w, int* h) const {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer || !w || !h) return -1;
    return layer->GetThumbSize(*w, *h);
}

int CPaintCanvas::Layer_GetThumbData(int id, unsigned char* buffer) const {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer || !buffer) return -1;
    return layer->GetThumbBuffer(buffer);
}

// ---- deleting ----

int CPaintCanvas::Layer_Delete(int id, bool) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    BeginChange();
    const int position = StackIndexOf(layer);
    const bool visible = layer->bVisible(), active = layer->bActived();
    const int type = layer->GetLayerType();
    {
        // Out of the stack first: once it is, no other thread's read can reach it.
        const std::unique_lock lock(m_stackMutex);
        m_vectorPaintLayer.erase(m_vectorPaintLayer.begin() + position);
    }
    delete layer; // its refresh thread ends first
    ActivateNeighbourOf(position);
    StartRefreshing(false);
    RecordParas(EVENT_LAYER_DELETE,
                {AsPara(id), AsPara(position), visible ? 1.0f : 0.0f, active ? 1.0f : 0.0f, AsPara(type)});
    m_pDatabase->UpdateDeleteLayer(1, id);
    return 0;
}

void CPaintCanvas::ActivateNeighbourOf(int position) {
    // A layer that was not the active one leaves the active one as it is: two active layers would send
    // strokes to whichever is lower.
    if (Layer_GetActive() != -1) return;
    const int count = static_cast<int>(m_vectorPaintLayer.size());
    int index = position < count ? position : count - 1;
    if (index >= 0 && m_vectorPaintLayer[index]->GetLayerType() == SELECTION_LAYER) --index;
    if (index >= 0) m_vectorPaintLayer[index]->SetActive(true);
}

// ---- state of one layer ----

int CPaintCanvas::Layer_SetActive(int id) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    const int before = Layer_GetActive();
    if (!layer || id == before) return -1;
    BeginChange();
    if (layer->GetLayerType() != SELECTION_LAYER) DeactivateActiveLayer();
    layer->SetActive(true);
    StartRefreshing(false);
    RecordParas(EVENT_LAYER_ACTIVE, {AsPara(id), AsPara(before)});
    return 0;
}

int CPaintCanvas::Layer_ChangeOrder(int id, int position) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    const int count = static_cast<int>(m_vectorPaintLayer.size());
    if (!layer || position < 0 || position >= count || count < 2) return -1;
    const int from = StackIndexOf(layer);
    if (position == from) return 0;
    BeginChange();
    // The new order value is read with the layer taken out, as for a layer inserted there.
    {
        const std::unique_lock lock(m_stackMutex);
        m_vectorPaintLayer.erase(m_vectorPaintLayer.begin() + from);
        layer->SetOrderPara(GetInsertValueForNewLayer(position));
        m_vectorPaintLayer.insert(m_vectorPaintLayer.begin() + position, layer);
    }
    StartRefreshing(false);
    RecordParas(EVENT_LAYER_ORDER, {AsPara(id), AsPara(position), AsPara(from)});
    return 0;
}

int CPaintCanvas::Layer_SetVisible(int id, bool visible) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    if (layer->bVisible() == visible) return 0;
    BeginChange();
    layer->SetVisible(visible);
    if (!DrawsNothing(layer)) StartRefreshing(false);
    RecordParas(EVENT_LAYER_VISIBLE, {AsPara(id), visible ? 1.0f : 0.0f});
    return 0;
}

int CPaintCanvas::Layer_SetAlpha(int id, int alpha, bool save) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    const int saved = layer->GetLastSavedAlpha();
    const bool realActive = layer == GetRealActiveLayer();
    if (alpha == saved) {
        // Committing back to the saved opacity logs nothing, but a preview still showing must go: the
        // layer's next row write would store it with no event.
        if (layer->GetAlpha() != saved) {
            layer->SetAlpha(saved, false);
            if (!DrawsNothing(layer)) StartRefreshing(realActive);
        }
        return -1;
    }
    BeginChange();
    layer->SetAlpha(alpha, save);
    if (!DrawsNothing(layer)) StartRefreshing(realActive);
    if (m_bRecord && save) {
        myeventinfo event;
        event.EventClass = EVENT_LAYER_ALPHA;
        event.Para1 = AsPara(id);
        event.Para2 = AsPara(alpha);
        event.Para3 = AsPara(saved);
        RecordCanvasEvent(event);
    }
    return 0;
}

int CPaintCanvas::Layer_SetOffset(int id, int x, int y) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    BeginChange();
    int oldX = 0, oldY = 0;
    layer->GetOffsetPos(oldX, oldY);
    layer->MoveOffsetPos(x, y);
    MeasureTextLayer(*layer);
    RecordParas(EVENT_LAYER_OFFSET, {AsPara(id), AsPara(x), AsPara(y), AsPara(oldX), AsPara(oldY)});
    return 0;
}

int CPaintCanvas::Layer_PreviewMovingOffset(int id, int dx, int dy) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    BeginChange();
    return layer->PreviewMovingOffset(dx, dy);
}

int CPaintCanvas::Layer_SetLimited(int id, VL_RECT rect) {
    CVirtualLayer* layer = GetLayerFromLayerID(id);
    if (!layer) return -1;
    BeginChange();
    const VL_RECT old = layer->GetLayerLimited();
    layer->SetLayerLimited(rect);
    RecordParas(EVENT_LAYER_LIMIT,
                {AsPara(id), AsPara(rect.x), AsPara(rect.y), AsPara(rect.width), AsPara(rect.height),
                 AsPara(old.x), AsPara(old.y), AsPara(old.width), AsPara(old.height)});
    return 0;
}

// ---- no effect ----

int CPaintCanvas::Layer_EnableLayer(int, int) { return 0; }
int CPaintCanvas::Layer_Combine(int, int, int) { return 0; }
int CPaintCanvas::Layer_Split(int, int, int) { return 0; }
