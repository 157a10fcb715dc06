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
    BeginChange();
    // The active target is the bake's work surface; it shows the new cells when the layer is active.
    m_pActiveTexture->ClearFBO(0, 0, 0, 0);
    paint->ApplyTransform(m_pActiveTexture.get(), transform, m_nStroke);
    // The cells are stored under the current stroke number; the stroke is opened and closed on the
    // transformed layer, so its events name that layer and one undo takes exactly the bake back.
    paint->BeginOneStroke(m_nStroke);
    myeventinfo event;
    event.EventClass = EVENT_STROKE_BEGIN;
    event.Para1 = static_cast<float>(layerID);
    RecordCanvasEvent(event);
    if (layer != active) StartRefreshing(false);
    paint->EndOneStroke(m_pActiveTexture.get());
    event.EventClass = EVENT_STROKE_END;
    RecordCanvasEvent(event);
    ++m_nStroke;
    return 0;
}
