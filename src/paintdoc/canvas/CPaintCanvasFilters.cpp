// The canvas's layer filter operations: a layer's GPU filters added, removed and tuned, each saved change
// logged as one class-70 event holding the layer's filter list before and after it, so that undo and
// redo can put either list back on the layer.
//
// The list an event starts from differs by operation: adding and removing start from the current list;
// a parameter change starts from the list last saved, so a slider's previews (not logged) and its final
// commit log one event from the list before the drag to the list after it.
//
// A change enters painting status (BeginChange) only after the layer has taken it: a refused call must
// not cut an undone history. The cut touches only the stored log, never the layer's list, so entering
// after the change is the same as entering before it.
#include "canvas/CPaintCanvas.h"

int CPaintCanvas::Layer_GetImageFiltersCount(int layerID) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerID);
    return layer ? layer->GetImageFiltersCount() : -1;
}

int CPaintCanvas::Layer_AddImageFilter(int layerID, const std::string& name) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerID);
    if (!layer) return -1;
    const std::string before = layer->GetImgFiltersSerialString();
    if (layer->AddImageFilter(name) != 0) return -1;
    BeginChange();
    if (m_bRecord) EventSave_SetFilter(layer->GetImgFiltersSerialString(), before, layerID);
    return 0;
}

int CPaintCanvas::Layer_RemoveImageFilter(int layerID, int index) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerID);
    if (!layer) return -1;
    const std::string before = layer->GetImgFiltersSerialString();
    if (layer->RemoveImageFilter(index) != 0) return -1;
    BeginChange();
    if (m_bRecord) EventSave_SetFilter(layer->GetImgFiltersSerialString(), before, layerID);
    return 0;
}

std::string CPaintCanvas::Layer_GetFilterName(int layerID, int index) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerID);
    return layer ? layer->GetFilterName(index) : std::string();
}

int CPaintCanvas::Layer_SetFilterParam(int layerID, int index, int param, VARIABLE_VALUE value, bool save) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerID);
    if (!layer) return -1;
    const std::string lastSaved = layer->GetLastSavedImgFiltersSerialString();
    if (layer->SetFilterParam(index, param, value, save) != 0) return -1;
    BeginChange();
    if (m_bRecord && save) EventSave_SetFilter(layer->GetImgFiltersSerialString(), lastSaved, layerID);
    return 0;
}

VARIABLE_VALUE CPaintCanvas::Layer_GetFilterParam(int layerID, int index, int param) {
    CVirtualLayer* layer = GetLayerFromLayerID(layerID);
    if (layer) return layer->GetFilterParam(index, param);
    VARIABLE_VALUE missing{};
    missing.nValue = -1;
    return missing;
}

int CPaintCanvas::EventSave_SetFilter(const std::string& newList, const std::string& oldList, int layerID) {
    myeventinfo event;
    event.EventClass = EVENT_LAYER_FILTERS;
    event.Para1 = static_cast<float>(layerID);
    event.FileName = newList;
    event.FileNameFrom = oldList;
    RecordCanvasEvent(event);
    return 0;
}
