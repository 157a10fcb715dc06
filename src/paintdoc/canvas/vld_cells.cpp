// The VLD_ functions of cell access. VLD_GetBoundRect and VLD_PaintLayer_CopyToContinuousMemory are also
// called from the cut-out worker while the main thread paints; drawing and saving a cell change the
// document and enter painting status once the layer is found.
#include "canvas/VLDContext.h"

extern "C" {

int VLD_GetBoundRect(void* handle, int layerID, int* x, int* y, int* w, int* h) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    const VL_RECT bounds = canvas->GetBoundRect(layerID);
    if (x) *x = bounds.x;
    if (y) *y = bounds.y;
    if (w) *w = bounds.width;
    if (h) *h = bounds.height;
    return 0;
}

int VLD_SetCellsColor(void* handle, int layerID, int cx, int cy, unsigned int colour, int countX,
                      int countY) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->SetCellsColor(layerID, cx, cy, colour, countX, countY) : -1;
}

unsigned char* VLD_Layer_GetCellBuffer(void* handle, int layerID, int cx, int cy, int readOnly) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->Layer_GetCellBuffer(layerID, cx, cy, readOnly) : nullptr;
}

int VLD_Layer_UpdateCell(void* handle, int layerID, int cx, int cy, bool blend) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    PaintingCall call(*canvas);
    return canvas->Layer_UpdateCell(layerID, cx, cy, blend);
}

int VLD_Layer_SaveCellInfo(void* handle, int layerID, int cx, int cy) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    PaintingCall call(*canvas);
    return canvas->Layer_SaveCellInfo(layerID, cx, cy);
}

int VLD_PaintLayer_CopyToContinuousMemory(void* handle, int layerID, VL_RECT rect, unsigned char* out) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->PaintLayer_CopyToContinuousMemory(layerID, rect, out) : -1;
}

} // extern "C"
