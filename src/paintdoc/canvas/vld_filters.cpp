// The VLD_ functions of layer filters. Their parameter indices leave out the hidden "opacity", which the
// layer counts as parameter 0: they reach the canvas one higher, and a negative one becomes an index the
// layer refuses (one higher it would reach opacity). The three that change a layer arm the painting
// status; the canvas enters it only once the change is made.
#include <climits>
#include <cstring>

#include "canvas/VLDContext.h"

namespace {

// The layer's index of catalogue parameter `param`; -1 (which every layer refuses) for one that has none.
int LayerParamIndex(int param) { return param < 0 || param == INT_MAX ? -1 : param + 1; }

// The value of a parameter read from no layer.
VARIABLE_VALUE MissingLayerValue() {
    VARIABLE_VALUE value{};
    value.nValue = -1;
    return value;
}

} // namespace

extern "C" {

int VLD_Layer_GetImageFiltersCount(void* handle, int layerID) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->Layer_GetImageFiltersCount(layerID) : -1;
}

int VLD_Layer_AddImageFilter(void* handle, int layerID, const char* name) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas || !name) return -1;
    PaintingCall call(*canvas);
    return canvas->Layer_AddImageFilter(layerID, name);
}

int VLD_Layer_RemoveImageFilter(void* handle, int layerID, int index) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    PaintingCall call(*canvas);
    return canvas->Layer_RemoveImageFilter(layerID, index);
}

int VLD_Layer_GetFilterName(void* handle, int layerID, int index, char* buffer) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    const std::string name = canvas ? canvas->Layer_GetFilterName(layerID, index) : std::string();
    if (buffer) std::memcpy(buffer, name.c_str(), name.size() + 1);
    return canvas ? 0 : -1;
}

int VLD_Layer_SetFilterParam(void* handle, int layerID, int index, int param, VARIABLE_VALUE value,
                             bool save) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    PaintingCall call(*canvas);
    return canvas->Layer_SetFilterParam(layerID, index, LayerParamIndex(param), value, save);
}

VARIABLE_VALUE VLD_Layer_GetFilterParam(void* handle, int layerID, int index, int param) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->Layer_GetFilterParam(layerID, index, LayerParamIndex(param))
                  : MissingLayerValue();
}

} // extern "C"
