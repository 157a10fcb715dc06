// The VLD_ functions of the context and document, the refresh and the event log: each finds the canvas
// behind its handle, refuses without one, and forwards.
#include "canvas/VLDContext.h"

extern "C" {

// The context owns its canvas through a unique_ptr, so the delete in VLD_CloseDatabase also
// destroys the canvas; no document is open after this call.
void* VLD_CreateContext() { return new VLD_CONTEXT{std::make_unique<CPaintCanvas>()}; }

// Uses CanvasOf because the context has no document yet; the view ints become a VL_RECT, and the
// last argument to OpenDatabase is always 0.
int VLD_OpenDatabase(void* handle, const char* path, NOTIFY_REFRESH_CB callback, int viewX, int viewY,
                     int viewW, int viewH, int canvasW, int canvasH) {
    CPaintCanvas* canvas = CanvasOf(handle);
    if (!canvas) return -1;
    VL_RECT view{viewX, viewY, viewW, viewH};
    return canvas->OpenDatabase(path, view, callback, canvasW, canvasH, 0);
}

// On any result other than 0 the new context is closed again, so the caller gets either a context
// with an open document or null, never a half-opened handle.
void* VLD_OpenDatabaseAndTable2(const char* path, NOTIFY_REFRESH_CB callback, int viewX, int viewY, int viewW,
                                int viewH, int canvasW, int canvasH) {
    void* handle = VLD_CreateContext();
    if (VLD_OpenDatabase(handle, path, callback, viewX, viewY, viewW, viewH, canvasW, canvasH) == 0)
        return handle;
    VLD_CloseDatabase(handle);
    return nullptr;
}

// Fixes the canvas size at 1024 by 1024.
void* VLD_OpenDatabaseAndTable(const char* path, NOTIFY_REFRESH_CB callback, int viewX, int viewY, int viewW,
                               int viewH) {
    return VLD_OpenDatabaseAndTable2(path, callback, viewX, viewY, viewW, viewH, 1024, 1024);
}

int VLD_GetCanvasSize(void* handle, int* width, int* height) {
    CPaintCanvas* canvas = CanvasOf(handle);
    return canvas ? canvas->GetCanvasSize(width, height) : -1;
}

// Deleting a null handle does nothing; any other handle must not be used after this call.
void VLD_CloseDatabase(void* handle) { delete static_cast<VLD_CONTEXT*>(handle); }

// The flag to StartRefreshing limits the refresh to the active layer: false here, true in
// VLD_StartRefreshingActiveLayer.
int VLD_StartRefreshing(void* handle) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->StartRefreshing(false) : -1;
}

int VLD_StartRefreshingActiveLayer(void* handle) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->StartRefreshing(true) : -1;
}

// Passes null to WaitRefreshed, whereas VLD_WaitRefreshed2 calls WaitRefreshedOnly instead.
int VLD_WaitRefreshed(void* handle) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->WaitRefreshed(nullptr) : -1;
}

int VLD_WaitRefreshed2(void* handle) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->WaitRefreshedOnly() : -1;
}

int VLD_CancelRefreshing(void* handle) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->CancelRefreshing() : -1;
}

// Uses CanvasOf like the display calls, so it also runs on a context with no document.
int VLD_CanvasDisplayPrepare(void* handle) {
    CPaintCanvas* canvas = CanvasOf(handle);
    return canvas ? canvas->ContinueRefresh() : -1;
}

int VLD_RecordEvent(void* handle, void* event) {
    CPaintCanvas* canvas = OpenCanvasOf(handle);
    return canvas ? canvas->RecordEvent(event) : -1;
}

} // extern "C"
