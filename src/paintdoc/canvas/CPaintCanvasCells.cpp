// The canvas's cell access: reading, writing, drawing and saving single cells of a layer, colouring cells,
// the layers' bounds and the copy-out the cut-out worker reads layers with. The layer work is in
// LayerCellAccess; here the canvas adds what it owns: its active target, the refresh of a layer that is
// not the real active one, and the painting status of the calls that change the document.
#include "canvas/CPaintCanvas.h"
#include "layers/LayerCellAccess.h"

namespace {

// -1 when no layer has the id, -2 for a text layer (no cells), else 0.
int CheckCellLayer(CVirtualLayer* layer) {
    if (!layer) return -1;
    return layer->GetLayerType() == TEXT_LAYER ? -2 : 0;
}

} // namespace

VL_RECT CPaintCanvas::GetBoundRect(int layerID) {
    const std::shared_lock lock(m_stackMutex);
    return StackGetBoundRect(m_vectorPaintLayer, layerID);
}

int CPaintCanvas::SetCellsColor(int layerID, int cx, int cy, unsigned int colour, int countX, int countY) {
    const int result = StackSetCellsColor(m_vectorPaintLayer, m_pActiveTexture.get(), layerID, cx, cy, colour,
                                          countX, countY);
    if (result == 0 && GetLayerFromLayerID(layerID) != GetRealActiveLayer()) StartRefreshing(false);
    return result;
}

unsigned char* CPaintCanvas::Layer_GetCellBuffer(int layerID, int cx, int cy, int readOnly) {
    return StackLayerGetCellBuffer(m_vectorPaintLayer, layerID, cx, cy, readOnly);
}

int CPaintCanvas::Layer_UpdateCell(int layerID, int cx, int cy, bool blend) {
    if (const int refused = CheckCellLayer(GetLayerFromLayerID(layerID))) return refused;
    BeginChange();
    return StackLayerUpdateCell(m_vectorPaintLayer, m_pActiveTexture.get(), layerID, cx, cy, blend);
}

int CPaintCanvas::Layer_SaveCellInfo(int layerID, int cx, int cy) {
    if (const int refused = CheckCellLayer(GetLayerFromLayerID(layerID))) return refused;
    BeginChange();
    return StackLayerSaveCellInfo(m_vectorPaintLayer, layerID, cx, cy);
}

int CPaintCanvas::PaintLayer_CopyToContinuousMemory(int layerID, VL_RECT rect, unsigned char* out) {
    const std::shared_lock lock(m_stackMutex);
    return StackPaintLayerCopyToContinuousMemory(m_vectorPaintLayer, layerID, rect, out);
}
