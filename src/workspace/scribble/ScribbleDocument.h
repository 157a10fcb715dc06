// The paint document calls of the scribble view, one member per VLD_ function it uses (the names without
// the prefix, the contracts of vld.h), so the view can run on a document in memory in its tests. The
// program's document is the engine's context (makeVldDocument). Main thread, except the two reads that
// LayerReader also names.
#pragma once

#include "scribble/ScribbleViewJobs.h"

#include <memory>

namespace workspace {

class ScribbleDocument : public LayerReader {
public:
    // View.
    virtual int GetPos(int& x, int& y, int& width, int& height) = 0;
    virtual int MoivingToPos(int x, int y, int width, int height) = 0;
    virtual int GetCanvasSize(int& width, int& height) = 0;
    virtual int StartRefreshing() = 0;
    virtual int StartRefreshingActiveLayer() = 0;
    // Layers.
    virtual int Layer_GetCount() = 0;
    virtual int Layer_GetIDWithOrder(int position) = 0;
    virtual int Layer_GetActive() = 0;
    virtual int Layer_SetActive(int id) = 0;
    virtual int Layer_Delete(int id) = 0;
    virtual int Layer_SetVisible(int id, bool visible) = 0;
    virtual int Layer_GetAlpha(int id) = 0;
    virtual int Layer_SetAlpha(int id, int alpha, bool save) = 0;
    virtual int Layer_Add(int position) = 0;
    // pixels: premultiplied RGBA, bottom row first; the image's top-left pixel lands at canvas (x, y).
    virtual int Layer_Add_ImageData(int type, int position, const unsigned char* pixels, int width,
                                    int height, int x, int y) = 0;
    virtual int Layer_Clear(int id) = 0;
    virtual unsigned char* Layer_GetCellBuffer(int id, int cx, int cy, int readOnly) = 0;
    virtual int Layer_SaveCellInfo(int id, int cx, int cy) = 0;
    virtual void LayerBeginOneStroke(int id) = 0;
    virtual void LayerEndOneStroke(int id) = 0;
    // Undo.
    virtual int UndoStroke() = 0;
    virtual int RedoStroke() = 0;
    // Brushes and strokes on the active layer.
    virtual void* CreateBrushFromPackage(const char* name) = 0;
    virtual void DestroyBursh(void* brush) = 0;
    virtual void SetBrushParam(void* brush, int index, float value) = 0;
    virtual void BeginOneStroke() = 0;
    virtual void StrokeTo(void* brush, unsigned colour, int x, int y, float pressure, float seconds) = 0;
    virtual int EndOneStroke() = 0;
};

// The document of an engine context (VLD_CONTEXT), not owned.
std::unique_ptr<ScribbleDocument> makeVldDocument(void* context);

} // namespace workspace
