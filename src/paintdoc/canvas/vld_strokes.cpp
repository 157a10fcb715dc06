// The VLD_ functions of brushes, strokes and the selection mask. Only the begin of a stroke and the
// selection switch enter painting status; the brush functions, points and ends do not.
#include "canvas/VLDContext.h"

extern "C" {

// Returns the canvas's brush pointer, or null without an open canvas; the other brush calls take
// that pointer.
void* VLD_CreateBrush(void* handle, const char* path) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->CreateBrush(path) : nullptr;
}

void* VLD_CreateBrushFromPackage(void* handle, const char* name) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->CreateBrushFromPackage(name) : nullptr;
}

// Without an open canvas the call does nothing and reports nothing.
void VLD_SetBrushParam(void* handle, void* brush, int index, float value) {
    if (CPaintCanvas* canvas = OpenCanvasOf(handle)) canvas->SetBrushParam(brush, index, value);
}

// Returns 0.0f without a canvas, which the caller cannot tell apart from a parameter whose value
// is 0.
float VLD_GetBrushParam(void* handle, void* brush, int index) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->GetBrushParam(brush, index) : 0.0f;
}

void VLD_DestroyBursh(void* handle, void* brush) {
    if (CPaintCanvas* canvas = OpenCanvasOf(handle)) canvas->DestroyBursh(brush);
}

// This is the only call in this file besides the selection switch that runs inside a PaintingCall;
// VLD_StrokeTo and VLD_EndOneStroke run without one.
void VLD_BeginOneStroke(void* handle) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return;
    PaintingCall call(*canvas);
    canvas->BeginOneStroke();
}

void VLD_StrokeTo(void* handle, void* brush, unsigned int colour, int x, int y, float pressure, float dtime) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return;
    // A fresh, empty map is passed on each call and is not read after StrokeTo returns.
    STROKE_CELL_MAP cells;
    canvas->StrokeTo(brush, colour, x, y, pressure, dtime, cells);
}

int VLD_EndOneStroke(void* handle) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->EndOneStroke() : -1;
}

int VLD_EnableSeletionLayerOperation(void* handle, bool enable) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    PaintingCall call(*canvas);
    return canvas->EnableSeletionLayerOperation(enable);
}

} // extern "C"
