// The VLD_ functions of the display and the view. VLD_GetPos is also called from the cut-out worker.
#include "canvas/VLDContext.h"

extern "C" {

// VLD_CanvasDisplay2, VLD_CanvasDisplay and VLD_CanvasDisplayStamp look the canvas up with
// CanvasOf, while the rest of this file uses OpenCanvasOf, so these three reach a context that has
// no document open yet; without a canvas they return -1.
int VLD_CanvasDisplay2(void* handle, dwpoint texture1, dwpoint texture2, dwpoint view1, dwpoint view2) {
    CPaintCanvas* canvas = CanvasOf(handle);
    return canvas ? canvas->Display2(texture1, texture2, view1, view2) : -1;
}

int VLD_CanvasDisplay(void* handle, int x, int y, int w, int h) {
    CPaintCanvas* canvas = CanvasOf(handle);
    return canvas ? canvas->Display(x, y, w, h) : -1;
}

// A stamp of 0 is what a missing canvas gives.
unsigned long long VLD_CanvasDisplayStamp(void* handle) {
    CPaintCanvas* canvas = CanvasOf(handle);
    return canvas ? canvas->DisplayStamp() : 0;
}

// Each out-pointer may be null and is then skipped; with no open canvas none is written and -1
// comes back.
int VLD_GetPos(void* handle, int* x, int* y, int* w, int* h) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    const VL_RECT view = canvas->GetPos();
    if (x) *x = view.x;
    if (y) *y = view.y;
    if (w) *w = view.width;
    if (h) *h = view.height;
    return 0;
}

// The four ints are packed into one VL_RECT in x, y, width, height order.
int VLD_MoivingToPos(void* handle, int x, int y, int w, int h) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->MoivingToPos(VL_RECT{x, y, w, h}) : -1;
}

// The point is converted in place by the canvas; without an open canvas it is left untouched.
int VLD_ConvertLogicalToView(void* handle, dwpoint* point) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->ConvertLogicalToView(point) : -1;
}

int VLD_ConvertViewToLogical(void* handle, dwpoint* point) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->ConvertViewToLogical(point) : -1;
}

int VLD_RefreshFrameBuffer(void* handle) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->RefreshFrameBuffer() : -1;
}

} // extern "C"
