// The VLD_ functions of the layer stack and of strokes on a named layer: each finds the open canvas behind
// its handle, refuses without one, and forwards. The calls that change the document arm the painting
// status (PaintingCall); the operation enters it once its arguments are accepted. Reading a layer's
// opacity and combining layers end an undo state as a change would.
#include "canvas/VLDContext.h"

namespace {

// Forwards `operation` on the open canvas of `handle` inside one painting call; -1 without a canvas.
template <typename Operation> int Change(void* handle, Operation operation) {
    // The PaintingCall guard is built before `operation` runs and destroyed after it returns, so
    // the whole forwarded call happens inside one painting call; without an open canvas no guard
    // is made and -1 is returned.
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    if (!canvas) return -1;
    PaintingCall call(*canvas);
    return operation(*canvas);
}

// Forwards a lookup; `missing` without a canvas.
template <typename Lookup> int Read(void* handle, int missing, Lookup lookup) {
    // No PaintingCall here, so a lookup arms nothing; a lookup that must mark the document sets
    // the status itself, as VLD_Layer_GetAlpha and VLD_Layer_Combine do.
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? lookup(*canvas) : missing;
}

} // namespace

extern "C" {

int VLD_Layer_GetCount(void* handle) {
    return Read(handle, -1, [](CPaintCanvas& c) { return c.Layer_GetCountNoMask(); });
}

int VLD_Layer_GetIDWithOrder(void* handle, int position) {
    return Read(handle, -1, [&](CPaintCanvas& c) { return c.Layer_GetIDWithOrder(position); });
}

int VLD_Layer_GetOrder(void* handle, int layerID) {
    return Read(handle, -1, [&](CPaintCanvas& c) { return c.Layer_GetOrder(layerID); });
}

int VLD_Layer_GetActive(void* handle) {
    return Read(handle, -1, [](CPaintCanvas& c) { return c.Layer_GetActive(); });
}

int VLD_Layer_GetType(void* handle, int layerID) {
    return Read(handle, -1, [&](CPaintCanvas& c) { return c.Layer_GetType(layerID); });
}

int VLD_Layer_IsVisible(void* handle, int layerID) {
    return Read(handle, -1, [&](CPaintCanvas& c) { return c.Layer_IsVisible(layerID); });
}

// Only a found layer (alpha other than -1) switches to painting status; a missing layer leaves the
// undo and redo state as it was.
int VLD_Layer_GetAlpha(void* handle, int layerID) {
    return Read(handle, -1, [&](CPaintCanvas& c) {
        const int alpha = c.Layer_GetAlpha(layerID);
        if (alpha != -1) c.setPaintingStatus(PAINTING_STATUS_PAINTING);
        return alpha;
    });
}

int VLD_Layer_GetOffset(void* handle, int layerID, int* x, int* y) {
    return Read(handle, -1, [&](CPaintCanvas& c) { return c.Layer_GetOffset(layerID, x, y); });
}

int VLD_Layer_GetThumbSize(void* handle, int layerID, int* w, int* h) {
    return Read(handle, -1, [&](CPaintCanvas& c) { return c.Layer_GetThumbSize(layerID, w, h); });
}

int VLD_Layer_GetThumbData(void* handle, int layerID, unsigned char* buffer) {
    return Read(handle, -1, [&](CPaintCanvas& c) { return c.Layer_GetThumbData(layerID, buffer); });
}

// Defaults the layer type to PAINT_LAYER.
int VLD_Layer_Add(void* handle, int position) { return VLD_Layer_Add2(handle, position, PAINT_LAYER); }

int VLD_Layer_Add2(void* handle, int position, int type) {
    // The three trailing -1 arguments are passed unchanged for every plain add.
    return Change(handle, [&](CPaintCanvas& c) { return c.Layer_Add(position, type, -1, -1, -1); });
}

int VLD_Layer_Add_ImageData(void* handle, int type, int position, unsigned char* pixels, int width,
                            int height, int x, int y) {
    // Nothing is added for pixels that cannot be imported.
    if (!pixels || width <= 0 || height <= 0) return -1;
    // The pixel arguments are checked before Change, so a refused import never arms painting
    // status or creates a layer.
    return Change(handle, [&](CPaintCanvas& c) {
        // Layer_Add returns the new layer's id, or -1, in which case nothing else runs.
        const int id = c.Layer_Add(position, type, -1, -1, -1);
        if (id == -1) return -1;
        // The offset and limit are set before the import, so the layer sits at (x, y) with an
        // extent of width by height from its own origin, and the import then writes at 0, 0; for
        // example, a 200 by 100 image at (30, 40) gives offset 30, 40 and limit 0, 0, 200, 100.
        c.Layer_SetOffset(id, x, y);
        c.Layer_SetLimited(id, VL_RECT{0, 0, width, height});
        // The import is a change of its own: it enters painting status again.
        c.ArmPaintingStatus();
        return c.LayerPaint_ImportImageData(id, pixels, width, height, 0, 0);
    });
}

// No argument check here, unlike VLD_Layer_Add_ImageData: pixels and size go straight to the
// canvas, and x, y are passed to the import itself where that function passes 0, 0.
int VLD_LayerPaint_ImportImageData(void* handle, int layerID, unsigned char* pixels, int width, int height,
                                   int x, int y) {
    return Change(handle, [&](CPaintCanvas& c) {
        return c.LayerPaint_ImportImageData(layerID, pixels, width, height, x, y);
    });
}

int VLD_Layer_Delete(void* handle, int layerID, bool flag) {
    return Change(handle, [&](CPaintCanvas& c) { return c.Layer_Delete(layerID, flag); });
}

int VLD_Layer_SetActive(void* handle, int layerID) {
    return Change(handle, [&](CPaintCanvas& c) { return c.Layer_SetActive(layerID); });
}

int VLD_Layer_ChangeOrder(void* handle, int layerID, int position) {
    return Change(handle, [&](CPaintCanvas& c) { return c.Layer_ChangeOrder(layerID, position); });
}

int VLD_Layer_SetVisible(void* handle, int layerID, bool visible) {
    return Change(handle, [&](CPaintCanvas& c) { return c.Layer_SetVisible(layerID, visible); });
}

int VLD_Layer_SetAlpha(void* handle, int layerID, int alpha, bool save) {
    return Change(handle, [&](CPaintCanvas& c) { return c.Layer_SetAlpha(layerID, alpha, save); });
}

int VLD_Layer_SetOffset(void* handle, int layerID, int x, int y) {
    return Change(handle, [&](CPaintCanvas& c) { return c.Layer_SetOffset(layerID, x, y); });
}

// This is only a preview, yet it goes through Change, so it arms painting status like the
// committing calls.
int VLD_Layer_PreviewMovingOffset(void* handle, int layerID, int dx, int dy) {
    return Change(handle, [&](CPaintCanvas& c) { return c.Layer_PreviewMovingOffset(layerID, dx, dy); });
}

int VLD_Layer_Clear(void* handle, int layerID) {
    return Change(handle, [&](CPaintCanvas& c) { return c.Layer_Clear(layerID); });
}

int VLD_Layer_Copy(void* handle, int layerID) {
    return Change(handle, [&](CPaintCanvas& c) { return c.Layer_Copy(layerID, -1, -1); });
}

int VLD_Layer_Convert(void* handle, int layerID, int type) {
    return Change(handle, [&](CPaintCanvas& c) { return c.Layer_Convert(layerID, type, -1, -1); });
}

// Only tests for an open canvas: both ints are ignored, and 0 comes back whenever a document is
// open.
int VLD_Layer_EnableLayer(void* handle, int, int) { return OpenCanvasOf(handle) ? 0 : -1; }

// No layers are touched: with an open canvas it only sets painting status and returns 0, and the
// three ints are ignored.
int VLD_Layer_Combine(void* handle, int, int, int) {
    return Read(handle, -1, [](CPaintCanvas& c) {
        c.setPaintingStatus(PAINTING_STATUS_PAINTING);
        return 0;
    });
}

// Like VLD_Layer_EnableLayer, the arguments are unread and the result is 0 with an open canvas.
int VLD_Layer_AddPaintingFromText(void* handle, int, int) { return OpenCanvasOf(handle) ? 0 : -1; }

int VLD_Layer_PasteImage(void* handle, char*, bool, int, int, int, int, float) {
    return OpenCanvasOf(handle) ? 0 : -1;
}

// The begin arms painting status through Change, while the matching VLD_LayerEndOneStroke goes
// through Read and arms nothing.
int VLD_LayerBeginOneStroke(void* handle, int layerID) {
    return Change(handle, [&](CPaintCanvas& c) { return c.LayerBeginOneStroke(layerID); });
}

int VLD_LayerEndOneStroke(void* handle, int layerID) {
    return Read(handle, -1, [&](CPaintCanvas& c) { return c.LayerEndOneStroke(layerID); });
}

} // extern "C"
