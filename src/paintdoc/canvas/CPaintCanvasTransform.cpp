// The canvas's transform controller and layer transforms: the controller shown and hidden, a layer's
// display-only preview transform, and the bake of a transform into a paint layer as one logged stroke of
// that layer.
#include "canvas/CPaintCanvas.h"
#include "layers/CPaintLayer.h"

int CPaintCanvas::SetContorllerPoints(bool show, dwpoint* corners, dwpoint* centre, int selected) {
    return m_tempSign.SetContorllerPoints(show, corners, centre, selected);
}

int CPaintCanvas::Layer_PreviewMovingTransform(int layerID, DWAffineTransform& transform) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerID);
    return layer ? layer->PreviewMovingTransform(transform) : -1;
}

int CPaintCanvas::Layer_GetPreviewMovingTransform(int layerID, DWAffineTransform& transform) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerID);
    return layer ? layer->GetPreviewMovingTransform(transform) : -1;
}

int CPaintCanvas::Layer_CancelPreviewTransform(int layerID) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerID);
    return layer ? layer->CancelPreviewTransform() : -1;
}

int CPaintCanvas::Layer_ApplyTransform(int layerID, DWAffineTransform& transform) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerID);
    if (!layer) return -1;
    if (layer->GetLayerType() != PAINT_LAYER) return -2;
    auto* paint = dynamic_cast<CPaintLayer*>(layer);
    CVirtualLayer* active = GetRealActiveLayer();
    // Everything that can refuse the call is checked before the history may be cut.
    if (!paint || !active || !paint->CanApplyTransform(transform)) return -1;
    // The history is cut first (when after an undo), so the bake's cells take the new stroke number.
    BeginChange();
    const bool realActive = layer == active;
    int offsetX = 0, offsetY = 0;
    layer->GetOffsetPos(offsetX, offsetY);
    // The active target is the bake's work surface; it shows the new cells when the layer is active.
    m_pActiveTexture->ClearFBO(0, 0, 0, 0);
    paint->ApplyTransform(m_pActiveTexture.get(), transform, m_nStroke);
    // One stroke of the transformed layer around the stored cells: its events name that layer, so one undo
    // takes exactly the bake back; another layer's picture comes back through a full refresh. The new
    // cells are at offset (0, 0): the move is logged inside the stroke, so its undo and redo carry it.
    LayerBeginOneStroke(layerID);
    if (offsetX != 0 || offsetY != 0)
        RecordParas(EVENT_LAYER_OFFSET, {static_cast<float>(layerID), 0, 0, static_cast<float>(offsetX),
                                         static_cast<float>(offsetY)});
    EndContentStroke(layer, realActive);
    return 0;
}
