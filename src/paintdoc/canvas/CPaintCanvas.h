// CPaintCanvas: one open paint document in memory. It owns the document store, the stack of layers built
// from the store's Layer rows (bottom first, sorted by order value), the background, the five render
// targets through which the layers reach the screen (active layer, the layers below it, the layers above
// it, the composite of the last complete refresh, one scratch target), and the table of brushes made
// through it. It records every change in the document's event log and keeps the painting status that
// decides when an undone part of the history is cut away. A playback canvas derives from it.
//
// A canvas is made without a document (VLD_CreateContext) or with one, and opens a document at most
// once; a canvas without a document (never opened, or whose store could not be opened) has no store, no
// layers, no targets and no background, and refuses every operation that would need them.
//
// Thread: the main (GL) thread for everything, except GetCanvasSize (any thread), the layer refresh
// callback MyNotifyRefreshCB, which refresh threads call, and GetBoundRect and
// PaintLayer_CopyToContinuousMemory, which the cut-out worker calls while the main thread works on: they
// hold the stack's lock shared, and every change of the stack (a layer put in, taken out or moved, an undo
// or redo that does so included) holds it alone.
#pragma once

#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "canvas/CMovingBackgroundTexture.h"
#include "canvas/CTempSignManagerment.h"
#include "gpu/CDisplayTexture.h"
#include "layers/CPaintLayer.h"
#include "layers/CVirtualLayer.h"
#include "store/CDatabase.h"
#include "vld.h"

// Painting: changes are recorded; undoing and redoing: they are not (undo and redo set the status).
enum enumPAINTING_STATUS : int32_t {
    PAINTING_STATUS_PAINTING = 1,
    PAINTING_STATUS_UNDOING = 2,
    PAINTING_STATUS_REDOING = 3,
};

// Refresh status of a canvas (m_nRefreshStatus).
constexpr int CANVAS_REFRESHING = 1;       // layers are loading
constexpr int CANVAS_ACTIVE_REFRESHED = 3; // loading; the active layer is already complete
constexpr int CANVAS_REFRESHED = 4;        // idle; the targets show the view
constexpr int CANVAS_VIEW_MOVED = 6;       // idle; the view moved and no refresh has started yet

// The selection layer's fixed id.
constexpr int SELECTION_LAYER_ID = 99999;

// The page-cache size of a document's store.
constexpr int CANVAS_STORE_CACHE_PAGES = 8000;

// The layer refresh callback every layer of a canvas gets: relays (code, arg) to the host callback of
// `canvas` (a CPaintCanvas*). Any thread. Returns 0.
int MyNotifyRefreshCB(int layerID, int code, int arg, void* canvas);

class CPaintCanvas {
public:
    // A canvas without a document: painting status 1, refresh status 4, size 0 x 0, recording off.
    CPaintCanvas();
    // A canvas with the document at `path` opened (OpenDatabase); `reserved` is not used.
    CPaintCanvas(const char* path, VL_RECT& view, NOTIFY_REFRESH_CB callback, int width, int height,
                 int reserved);
    // Stops the refresh threads, writes everything pending and closes the document.
    virtual ~CPaintCanvas();
    CPaintCanvas(const CPaintCanvas&) = delete;
    CPaintCanvas& operator=(const CPaintCanvas&) = delete;

    // ---- document ----

    // Opens (or creates) the document at `path` with the view `view` (canvas pixels) and render targets of
    // width x height pixels; a new document gets one paint layer. 0; -1 when the store cannot be opened
    // (the canvas stays without a document), when an open was already tried on this canvas, or for a view
    // or canvas size that is not positive.
    int OpenDatabase(const char* path, VL_RECT& view, NOTIFY_REFRESH_CB callback, int width, int height,
                     int reserved);
    bool HasDocument() const { return m_pDatabase != nullptr; }
    // The canvas size given at open, 0 x 0 before. Any thread. Returns 0.
    int GetCanvasSize(int* width, int* height);
    CDatabase* GetDatabase() const { return m_pDatabase.get(); }

    // ---- refresh (CPaintCanvasRefresh.cpp) ----

    // Full refresh (false): stops any running refresh, clears the active, above and below targets, marks
    // every layer due and starts the bottom one. Active layer only (true): waits (bounded) for a running
    // refresh, then clears the active target and restarts the real active layer alone. 0; -1 without a
    // document or when the wait cannot end.
    int StartRefreshing(bool activeOnly);
    // One step of the refresh pump; see the design note in CPaintCanvasRefresh.cpp. 6 nothing to do (an
    // idle step may make one render target's storage); 0 complete now (or no real active layer); otherwise
    // the loading layer's status.
    int ContinueRefresh();
    // Draws every visible layer but the selection layer into `target` (the active target when null),
    // refreshing each and waiting for it; the refresh status does not change. 0, or -1 when a layer's
    // refresh could not end.
    int WaitRefreshed(CDisplayTexture* target);
    // Runs the pump until the refresh is complete or the view moved. 0, or -1 when it cannot end (no real
    // active layer) or takes too long.
    int WaitRefreshedOnly();
    // Stops every layer's refresh thread, bottom first; the refresh status is left to the caller. 0.
    int CancelRefreshing();
    // The host callback with (code, arg). Returns 0.
    int NotifyRefreshCB(int layerID, int code, int arg);
    int GetRefreshStatus() const { return m_nRefreshStatus; }

    // ---- event log and painting status (CPaintCanvasEvents.cpp) ----

    // 2 and 3 stop recording. 1 starts recording; coming from 2 or 3 with part of the history undone, it
    // cuts the undone events (but brush events) and cell snapshots from the document first; coming from
    // 2 or 3 it also starts a new stroke number.
    void setPaintingStatus(enumPAINTING_STATUS status);
    // Logs the caller's record (a myeventinfo*) while recording: the next EventIndex (the redo limit
    // stays) and the current StrokeID; the caller keeps its record. 0; -1 for a null record.
    int RecordEvent(void* event);
    // Advances the stroke number and sets painting status without any other step.
    void PrepareForNextStroke();
    int GetStroke() const { return m_nStroke; }
    int GetEventIndex() const { return m_nEventIndex; }
    int GetLastEventIndex() const { return m_nLastEventIndex; }
    bool IsRecording() const { return m_bRecord; }
    enumPAINTING_STATUS GetPaintingStatus() const { return m_ePaintingStatus; }

    // An interface call that changes the document arms the painting status: the operation enters it
    // (BeginChange) once it has checked its arguments and is about to change something, so a refused
    // call never cuts the history. Disarm ends the call.
    void ArmPaintingStatus() { m_bPaintingArmed = true; }
    void DisarmPaintingStatus() { m_bPaintingArmed = false; }

    // ---- layers (CPaintCanvasLayers.cpp) ----

    // Adds a layer of `type` at stack position `position` (mode -1) or brings the deleted layer `id`
    // back from its stored row (mode 1). `id` -1 takes a new id; `stroke` is the stroke the layer shows
    // (-1 its newest). Logs class 30 while recording and starts a full refresh. The layer id, or -1 (and
    // nothing changed) for a type that cannot be added, a store that cannot name a new id, or a deleted
    // layer whose row cannot be read back.
    int Layer_Add(int position, int type, int id, int stroke, int mode);
    // The first layer in stack order with that id, nullptr when none.
    CVirtualLayer* GetLayerFromLayerID(int id) const;
    // The id of the lowest active layer that is not the selection layer; -1 when none.
    int Layer_GetActive() const;
    // The lowest active layer of any type, nullptr when none.
    CVirtualLayer* GetActiveLayer() const;
    // The selection layer while it exists and is active, otherwise GetActiveLayer().
    CVirtualLayer* GetRealActiveLayer() const;
    // The order value for a layer inserted at `position` of the stack as it is.
    double GetInsertValueForNewLayer(int position) const;
    const std::vector<CVirtualLayer*>& GetLayers() const { return m_vectorPaintLayer; }

    // ---- layer stack and layer operations (CPaintCanvasLayers.cpp, CPaintCanvasLayerContent.cpp) ----
    // Lookups change nothing and answer for an id that names no layer with the value given. Changes
    // return 0, -1 for an id that names no layer (nothing changed, nothing logged), and log their event
    // while recording; each enters painting status (BeginChange) once its arguments are accepted.

    // The layer's stack position (0 = bottom); 0 when none.
    int Layer_GetOrder(int id) const;
    // The id of the layer at stack position `position`; -1 out of range.
    int Layer_GetIDWithOrder(int position) const;
    // The number of layers, the selection layer not counted.
    int Layer_GetCountNoMask() const;
    int Layer_GetType(int id) const;   // -1 when none
    int Layer_IsVisible(int id) const; // 1 visible, 0 hidden; 1 when none
    int Layer_GetAlpha(int id) const;  // the opacity shown now, 0 to 255; -1 when none
    // 0 and the offset (canvas pixels); -1 when none.
    int Layer_GetOffset(int id, int* x, int* y) const;
    // The limit rectangle (layer pixels); all zero when none.
    VL_RECT Layer_GetLimited(int id) const;
    // The thumbnail's size and its RGBA8 pixels (bottom row first, w * h * 4 bytes). 0; -1 when none or
    // for a null pointer.
    int Layer_GetThumbSize(int id, int* w, int* h) const;
    int Layer_GetThumbData(int id, unsigned char* buffer) const;

    // Removes the layer (its row is flagged deleted, its cells stay for undo) and logs class 32 (id,
    // position, visible, active, type). When no layer but the selection layer stays active, the layer
    // that moved into the position (the one below when the top one went) becomes active; the selection
    // layer is never chosen. `flag` is not used.
    int Layer_Delete(int id, bool flag);
    // The layer becomes the active one (the one before is deactivated unless the new one is the
    // selection layer); logs class 34 (id, the one before). -1 when it already is the active one.
    int Layer_SetActive(int id);
    // Moves the layer to stack position `position`; logs class 35 (id, new, old). 0 and nothing logged
    // when it is there already; -1 for a position outside the stack or a stack of fewer than two layers.
    int Layer_ChangeOrder(int id, int position);
    // Logs class 36 (id, visible) when the visibility changes; 0 with nothing logged when it does not.
    int Layer_SetVisible(int id, bool visible);
    // The opacity shown becomes `alpha`; with `save` it is also the saved one, and class 38 (id, alpha,
    // the alpha saved before) is logged. -1 when `alpha` is the saved opacity: a preview showing is then
    // put back to it, and nothing is logged.
    int Layer_SetAlpha(int id, int alpha, bool save);
    // Moves the layer (row written, no refresh: callers refresh; a text layer is measured); logs class 37
    // (id, x, y, old x, old y).
    int Layer_SetOffset(int id, int x, int y);
    // A display-only offset (dx, dy) shown until the next move; no event, no refresh.
    int Layer_PreviewMovingOffset(int id, int dx, int dy);
    // Sets the limit rectangle (no refresh); logs class 42 (id, new x, y, w, h, old x, y, w, h).
    int Layer_SetLimited(int id, VL_RECT rect);
    // Imports width x height premultiplied RGBA8 pixels (bottom row first) at layer pixel (x, y) as one
    // stroke of that layer: classes 10, 80 (id, width, height, x, y), 11. 0; -1 none, null pixels or a
    // size that is not positive; -2 neither a paint nor an image layer.
    int LayerPaint_ImportImageData(int id, unsigned char* pixels, int width, int height, int x, int y);
    // Makes the layer transparent as one stroke of that layer: classes 10, 40 (id), 11. -1 for a text
    // layer (it has no cells).
    int Layer_Clear(int id);
    // A paint layer above layer `id` showing its picture (new id `newId`, -1 a new one) at stroke `stroke`
    // (-1 its newest); logs class 31 (id, new id) and advances the stroke number. -1 when the layer has no
    // stored cells or the store cannot name a new id.
    int Layer_Copy(int id, int newId, int stroke);
    // Converts a text layer into a paint layer above it. The copy's result when `type` is the layer's
    // type; -2 for a paint layer; 0 and nothing changed for any other pair (a text layer is not converted
    // here yet).
    int Layer_Convert(int id, int type, int newId, int stroke);
    // No effect, 0.
    int Layer_EnableLayer(int id, int enable);
    int Layer_Combine(int id, int other, int mode);
    int Layer_Split(int id, int a, int b);

    // Opens a stroke on the layer at the current stroke number for direct cell writes (class 10 with the
    // id); asks every layer's refresh to stop when the canvas is not refreshed. A text layer: nothing.
    // 0; -1 when none.
    int LayerBeginOneStroke(int id);
    // Closes the layer's stroke (class 11 with the id) and advances the stroke number. The new stroke
    // number when the canvas is refreshed; otherwise 0 after starting a full refresh (also for a hidden
    // layer: the refresh its begin stopped must end). 1 for a text layer; -1 when none.
    int LayerEndOneStroke(int id);

    // ---- plug-in registry (CPaintCanvasPlugins.cpp); works without a document ----

    // Creates the plug-in's instance (pfnCreate with `hostContext` and `userData`) and keeps the table,
    // with the instance in hPlugin, under the id the instance reports (replacing an entry there without
    // destroying its instance). Entries' results are not looked at; a null entry is not called. 0.
    int RegisterPlugin(DW_PLUGIN_MODULE table, void* hostContext, void* userData);
    // Run, stop, unregister (destroy, then forget) the plug-in `id`; nothing for an id not registered. 0.
    int RunPlugin(DW_PLUGIN_ID id);
    int StopPlugin(DW_PLUGIN_ID id);
    int UnregisterPlugin(DW_PLUGIN_ID id);
    // Hands an event of the plug-in class to the undo, redo or play entry of the plug-in registered under
    // the id in its Para2 (fraction dropped). 0 when an entry was called; -1 for a null event or when no
    // plug-in is registered under that id (nothing called).
    int UndoPluginEvent(myeventinfo* event);
    int RedoPluginEvent(myeventinfo* event);
    int PlayPluginEvent(myeventinfo* event);
    // The registered table under `id`, nullptr when none.
    const DW_PLUGIN_MODULE* GetPlugin(DW_PLUGIN_ID id) const;

    // ---- cell access (CPaintCanvasCells.cpp) ----

    // The layer's bounds in canvas pixels; for -1 the union of every layer's. (0, 0, 0, 0) for an id that
    // names no layer or an empty stack. Any thread.
    VL_RECT GetBoundRect(int layerID);
    // The paint layer's cells cx .. cx + countX - 1, cy .. cy + countY - 1 become the bytes of `colour`
    // (0xRRGGBBAA, stored as they are), drawn into the active target; a layer that is not the real active
    // one is refreshed. Nothing is stored. 0; -1 no such layer; -2 not a paint layer.
    int SetCellsColor(int layerID, int cx, int cy, unsigned int colour, int countX, int countY);
    // The layer's cell (write access with readOnly 0), valid until the next pump step, undo or redo;
    // nullptr for an id that names no layer and for a text layer.
    unsigned char* Layer_GetCellBuffer(int layerID, int cx, int cy, int readOnly);
    // Draws the layer's cell into the active target (an image layer draws nothing). 0; -1 no such layer;
    // -2 a text layer.
    int Layer_UpdateCell(int layerID, int cx, int cy, bool blend);
    // Queues the layer's cell under its stroke while recording. 0; -1 no such layer; -2 a text layer; -1
    // when the store refused it.
    int Layer_SaveCellInfo(int layerID, int cx, int cy);
    // Copies the layer's pixels of `rect` (layer pixels) into `out` (bottom row first; only cells with
    // content are written). 0; -1 no such layer or a null `out`; -2 a text layer. Any thread.
    int PaintLayer_CopyToContinuousMemory(int layerID, VL_RECT rect, unsigned char* out);

    // ---- background (CPaintCanvasEvents.cpp) ----

    // The background becomes the image `name` (see CMovingBackgroundTexture::SetBackground); with
    // `record`, logs class 12 while recording. 0, or -1 (nothing changed, nothing logged) when the image
    // cannot be read.
    int SetBackground(const char* name, bool fromResource, bool tile, bool record);
    // The image's scale; with `save`, while recording, logs class 14 (new, last saved) and the ratio
    // becomes the saved one. 0, or -1 (nothing changed) for a ratio that is not finite or not above 0.
    int SetBackgroundRatio(float ratio, bool save);
    float GetBackgroundRatio();
    // The background's name, "null" when none was ever set.
    std::string getCurrentBackground();
    CMovingBackgroundTexture* GetBackgroundTexture() const { return m_pMovingBackgroundTexture.get(); }

    // ---- export and layer filters (CPaintCanvasExport.cpp, CPaintCanvasFilters.cpp) ----
    //
    // The painted area is the union of every layer's bounds with one cell of margin on each side; its
    // cells are cx0 = bx / 64 - 1 .. cx1 = (bx + bw) / 64 + 1 and likewise for rows, every division toward
    // zero. Exported pixels are premultiplied RGBA8 as composited over the background, rows top first,
    // with a row stride of the exported width. An export moves the view over the area (the render targets
    // are used meanwhile: nothing else may draw or refresh), then restores the caller's view and starts a
    // full refresh. Nothing is ever written past the exported width x height block.

    // How many export tiles of tileWidth x tileHeight pixels cover the painted area: columns =
    // ((cx1 - cx0 - 2) * 64 + tileWidth + 191) / tileWidth, rows likewise. 0; -1 (and 0 x 0) for a size
    // that is not positive.
    int GetExprotImageCount(int& columns, int& rows, int tileWidth, int tileHeight);
    // Export tile (column, row) at 1:1: the block of cells X0 = bx / 64 + column * tileWidth / 64 - 1 ..
    // min(X0 + tileWidth / 64 - 1, cx1), likewise for rows, so at most tileWidth x tileHeight pixels
    // (none for a tile narrower or lower than a cell). Writes its size in pixels to *width and *height.
    // 0; -1 (nothing written, the view untouched) without a document, for null arguments, a tile size
    // that is not positive, a tile outside GetExprotImageCount's range or a canvas smaller than a cell;
    // -1 also when a layer could not be drawn (the block then holds what was drawn).
    int ExportToImageBuf(unsigned char* buffer, int column, int row, int* width, int* height, int tileWidth,
                         int tileHeight);
    // The whole painted area into a square buffer of N x N pixels, N = *width = *height a multiple of the
    // (square) canvas size: at 1:1 when it fits, else reduced so that its longer side fills N. Writes the
    // exported size back. A size that is not a multiple of the canvas size, or width and height that
    // differ, is a programming error (fatal assertion). 0; -1 (nothing written) without a document, for
    // null arguments, sizes that are not positive or a canvas that is not square; -1 also when a layer
    // could not be drawn.
    int ExportAllToImageBuf(unsigned char* buffer, int* width, int* height);
    // The older export: the painted area made square about its middle, reduced into one view of a
    // 1024 x 1024 canvas and read back into `buffer` (1024 x 1024 pixels) bottom row first. Sizes other
    // than 1024 are a programming error (fatal assertion). 0; -1 without a document, for a null buffer, a
    // canvas that is not 1024 x 1024 or when a layer could not be drawn.
    int ExportAllToImageBuf(unsigned char* buffer, int width, int height);

    // Filters of a layer, by index from 0 (CVirtualLayer's filter operations). Changes enter painting
    // status (BeginChange) only once they have succeeded; while recording, each saved change logs one
    // class-70 event from the list before to the list after.
    // The layer's filter count; -1 for an id that names no layer.
    int Layer_GetImageFiltersCount(int layerID);
    // Appends a filter made by algorithm name and logs the change. 0; -1 (nothing changed or logged) for
    // no such layer or a name that gives no valid filter.
    int Layer_AddImageFilter(int layerID, const std::string& name);
    // Removes filter `index` and logs the change. 0; -1 (nothing changed or logged) for no such layer or
    // an index out of range.
    int Layer_RemoveImageFilter(int layerID, int index);
    // The filter's algorithm name; "" for no such layer or an index out of range.
    std::string Layer_GetFilterName(int layerID, int index);
    // Parameter `param` (0 is the hidden opacity) of filter `index` becomes `value`. Without `save` it is a
    // preview: shown, not logged. With it the change since the last saved list is logged as one event.
    // 0; -1 (nothing changed or logged) for no such layer or an index out of range.
    int Layer_SetFilterParam(int layerID, int index, int param, VARIABLE_VALUE value, bool save);
    // The parameter's value; for no such layer a value whose nValue is -1, for an index out of range 512
    // zero bytes.
    VARIABLE_VALUE Layer_GetFilterParam(int layerID, int index, int param);
    // Logs class 70 while recording: Para1 the layer, FileName the new list, FileNameFrom the old one; the
    // cursor and the redo limit move to it. 0.
    int EventSave_SetFilter(const std::string& newList, const std::string& oldList, int layerID);

private:
    // Moves the view to `view`, draws the background and every visible layer for it into the active
    // target and reads the whole target back into `pixels` (canvas size, bottom row first). 0, or -1
    // when a layer could not be drawn.
    int RenderExportView(VL_RECT view, unsigned char* pixels);
    // Back to `view` after an export, and a full refresh.
    void EndExport(VL_RECT view);

public:
    // ---- text layers (CPaintCanvasText.cpp) ----
    // Each looks the layer up by id: -1 when there is none, -2 when it is not a text layer; a refused
    // call changes nothing. None makes a refresh due: the caller refreshes afterwards. A change of the text,
    // font or format measures the layer (MeasureTextLayer).

    // The layer's text becomes `text` (UTF-8); logs class 61 (new, old) while recording, even when the
    // text did not change. 0.
    int LayerText_SetText(int layerID, const char* text);
    // The layer's fonts become the face at `path` at `size` points with char map `charMap`, or the fallback
    // font at that size when the file cannot be loaded; logs class 60 with the requested path while
    // recording. 0; -1 also when the size is not positive or no font can be loaded.
    int LayerText_SetFont(int layerID, const char* path, int size, int charMap);
    // The layer's format becomes `*format`: a preview, or with `save` a commit that is logged (class 62)
    // against the format committed last. 0; -1 also for a null format.
    int LayerText_SetDrawingTextFormat(int layerID, const DRAWING_TEXT_FORMAT* format, bool save);
    // Shows or hides the path's guide curve; not logged, the painting status stays. 0.
    int LayerText_SetShowBezier(int layerID, bool show);
    // The layer's font ("", 0, 0 without fonts). 0.
    int LayerText_GetFont(int layerID, std::string& path, int& size, int& charMap);
    // The layer's text; "-1" for an id without a layer, "-2" for a layer of another type.
    std::string LayerText_GetText(int layerID);
    // The layer's current format; nullptr when the id names no text layer.
    DRAWING_TEXT_FORMAT* LayerText_GetDrawingTextFormat(int layerID);
    // The text events: logged while recording with the layer id in Para1. 0.
    int EventSave_SetText(const std::string& newText, const std::string& oldText, int layerID);
    int EventSave_SetFontInfo(const std::string& newPath, int newSize, int newCharMap,
                              const std::string& oldPath, int oldSize, int oldCharMap, int layerID);
    int EventSave_SetFormat(const DRAWING_TEXT_FORMAT& newFormat, const DRAWING_TEXT_FORMAT& lastSaved,
                            int layerID);
    // Applies a text event (class 60, 61 or 62) to its layer (Para1) with the operations above: its new
    // values (`forward`: redo, replay) or its old ones (undo). The operation's result; -1 for another class.
    int ApplyTextEvent(const myeventinfo& event, bool forward);
    // Turns the text layer `layerID`'s drawing over its bounds into cells of the layer `newID` under
    // `stroke` (queued in the store). 0; -1 no layer; -2 not a text layer; -3 empty bounds.
    int RenderTextLayerToCells(int layerID, int newID, int stroke);
    // Layer_Convert of a text layer into a paint layer `newID` (-1: a new id) above it, showing `stroke`:
    // while recording the text's drawing becomes the new layer's cells; logs class 41. 0; -1 when no id
    // can be named; -3 for a text layer with empty bounds.
    int ConvertTextLayer(int layerID, int newID, int stroke);
    // The playback canvas empties the stack with the canvas's own steps (CPaintCanvasPlayback.cpp).
    friend class CPlayBackPaintCanvas;

    // ---- render targets (null without a document) ----

    CDisplayTexture* GetActiveTexture() const { return m_pActiveTexture.get(); }
    CDisplayTexture* GetAboveTexture() const { return m_pAboveTexture.get(); }
    CDisplayTexture* GetBelowTexture() const { return m_pBelowTexture.get(); }
    CDisplayTexture* GetCompositeTexture() const { return m_pCompositeTexture.get(); }
    VL_RECT GetViewRect() const { return m_rectView; }

    // ---- transform controller and layer transforms (CPaintCanvasTransform.cpp) ----

    // Shows the controller at `corners` (four) and `centre` with handle `selected` highlighted, or hides it
    // (the points are then not read). 0; -1 when showing without points.
    int SetContorllerPoints(bool show, dwpoint* corners, dwpoint* centre, int selected);
    // The layer's display-only preview transform (canvas pixels): set, read back (-1 when none is set),
    // dropped. Each: -1 when no layer has the id.
    int Layer_PreviewMovingTransform(int layerID, DWAffineTransform& transform);
    int Layer_GetPreviewMovingTransform(int layerID, DWAffineTransform& transform);
    int Layer_CancelPreviewTransform(int layerID);
    // Bakes `transform` into the paint layer's cells as one logged stroke of that layer (one undo brings
    // the old cells back): the active target is cleared and receives the new cells; a layer that is not
    // the real active one is refreshed. 0; -1 no such layer, no active layer, or a transform the layer
    // cannot bake (singular, not finite, or too large); -2 not a paint layer. A refused call changes
    // nothing, painting status included.
    int Layer_ApplyTransform(int layerID, DWAffineTransform& transform);
    CTempSignManagerment& GetTempSign() { return m_tempSign; }

    // ---- brushes, strokes, undo and redo, the selection mask, display and view ----
    // Brushes are made through the brush engine without a brush-engine canvas and listed with the name
    // they were made from. Making one logs class 3 first (also when it fails); NULL for a name that does
    // not load, or a null name (nothing logged).
    void* CreateBrush(const char* path);
    void* CreateBrushFromPackage(const char* name);
    // Logs class 8 (index, value, value before, the listed name or "") and sets the setting. A null brush
    // or an index outside 0 .. 37 changes nothing (the getter answers 0).
    void SetBrushParam(void* brush, int index, float value);
    float GetBrushParam(void* brush, int index);
    // A listed brush: logs class 7 (settings 0 to 3, its name) and destroys it. Others are left alone.
    void DestroyBursh(void* brush);
    // A stroke on the real active layer (nothing on a text layer or without one): begin logs class 10 and,
    // while a refresh runs, asks every layer's refresh to stop; each point logs class 5 and is drawn into
    // the active target when refreshed, else over the composite on the screen; end logs class 11 and
    // advances the stroke number. EndOneStroke: the new stroke number when refreshed; 0 after starting
    // a full refresh otherwise; 1 for a text layer; -1 without a real active layer.
    void BeginOneStroke();
    void StrokeTo(void* brush, unsigned int colour, int x, int y, float pressure, float dtime,
                  STROKE_CELL_MAP& cells);
    int EndOneStroke();
    // One step back or forward through the event log (CPaintCanvasUndo.cpp). Undo: 0; -1 refused (cursor
    // below 3); -32 the stroke's layer is gone. Redo: 0; -1 nothing to redo; -10 the stroke's layer is
    // gone. Neither enters painting status nor logs anything.
    int UndoStroke();
    int RedoStroke();
    // Creates the selection layer (id 99999, inactive, above every layer) showing `stroke`; logs class 44
    // and starts a full refresh. 99999, or -1 when it exists.
    int Layer_CreateSelectionMask(int stroke);
    // Strokes go into the selection layer (made first when missing) while enabled; a change logs class 15
    // and starts a full refresh. Returns 0.
    int EnableSeletionLayerOperation(bool enable);
    // Draws the canvas on the screen (CPaintCanvasDisplay.cpp): the region texture1 .. texture2 of the
    // targets (pixels, y from the top) into view1 .. view2 (y from the top of the visible area). Nothing
    // without a document or a real active layer. Returns 0.
    int Display2(dwpoint texture1, dwpoint texture2, dwpoint view1, dwpoint view2);
    // The targets centred in the screen rectangle (x, y, w, h). Returns 0.
    int Display(int x, int y, int w, int h);
    // A number that changes whenever what Display2 and Display draw may change (CPaintCanvasDisplay.cpp).
    unsigned long long DisplayStamp() const;
    // The view as MoivingToPos last set it, read whole. Any thread.
    VL_RECT GetPos() const;
    // Moves the view at once: a snapshot of the picture when refreshed, a running refresh cancelled, the
    // status "view moved"; no refresh is started. A view without a positive width and height is ignored.
    // Returns 0.
    int MoivingToPos(VL_RECT view);
    // The cell holding the view's centre (divisions toward zero). Returns 0.
    int GetPosCellCenter(int& column, int& row) const;
    // Canvas pixels to the view (the host's drawing space, y up) of the picture on the screen, and back;
    // with targetOnly, to the target's pixels (origin bottom left) instead.
    DWAffineTransform TransformConvertLogicalToView(bool targetOnly) const;
    DWAffineTransform TransformConvertViewToLogical(bool targetOnly) const;
    int ConvertLogicalToView(dwpoint* point) const;
    int ConvertViewToLogical(dwpoint* point) const;
    // The host callback with (1, 0). Returns 0.
    int RefreshFrameBuffer();

protected:
    // Enters painting status when an interface call armed it (see ArmPaintingStatus).
    void BeginChange();
    // Logs `event` while recording: EventIndex the cursor plus one, Time 0, StrokeID the stroke number.
    // The cursor moves to it; so does the redo limit unless `cursorOnly` (stroke points, plug-in events).
    void RecordCanvasEvent(myeventinfo event, bool cursorOnly = false);
    // An event of `eventClass` whose Para1, Para2, ... are `paras` (nothing while not recording).
    void RecordParas(int eventClass, std::initializer_list<float> paras);
    // The layer object for `row` showing `stroke`, a text layer measured (MeasureTextLayer); nullptr for a
    // type this canvas cannot build.
    std::unique_ptr<CVirtualLayer> CreateLayer(const dw_layer_info& row, int stroke);
    std::unique_ptr<CVirtualLayer> MakeLayer(const dw_layer_info& row, int stroke);
    // A text layer's bounds become those of its text now (CTextLayer::MeasureBound); other layers are left
    // alone. The export and the cut-out worker read a layer's bounds before the layer is next drawn, the
    // worker from its own thread, so a text layer is measured here, on the GL thread, whenever it is made
    // or what it draws or where changes; a new empty layer keeps its first box.
    void MeasureTextLayer(CVirtualLayer& layer);
    // Sorts the stack by ascending order value, keeping the order of equal values. With m_stackMutex held.
    void SortLayers();

    int m_nStroke = 0;
    int m_nEventIndex = 0;
    int m_nLastEventIndex = 0;
    std::unique_ptr<CDatabase> m_pDatabase;
    std::unique_ptr<CMovingBackgroundTexture> m_pMovingBackgroundTexture;
    bool m_bRecord = false;
    enumPAINTING_STATUS m_ePaintingStatus = PAINTING_STATUS_PAINTING;
    std::unique_ptr<CDisplayTexture> m_pActiveTexture;
    std::unique_ptr<CDisplayTexture> m_pAboveTexture;
    std::unique_ptr<CDisplayTexture> m_pBelowTexture;
    std::unique_ptr<CDisplayTexture> m_pCompositeTexture;
    std::unique_ptr<CDisplayTexture> m_pLayerTexture;
    std::vector<CVirtualLayer*> m_vectorPaintLayer; // owned
    // Held alone by the main thread while it changes m_vectorPaintLayer, shared by another thread's reads
    // through it (see Thread above); the main thread's own reads take no lock.
    mutable std::shared_mutex m_stackMutex;
    VL_RECT m_rectView{0, 0, 0, 0};
    VL_RECT m_rectRenderedView{0, 0, 0, 0};
    NOTIFY_REFRESH_CB m_pfnNotifyRefresh = nullptr;
    std::map<void*, std::string> m_mapBrush;
    int m_nRefreshStatus = CANVAS_REFRESHED;
    std::atomic<int> m_nCanvasWidth{0};
    std::atomic<int> m_nCanvasHeight{0};
    CTempSignManagerment m_tempSign; // the on-canvas signs; the display draws the controller last

private:
    // The opening steps after the store is open.
    void ReadCounters();
    void CreateTargets();
    void LoadLayers();
    // The pump's steps (CPaintCanvasRefresh.cpp). PumpLayers draws and composes the loading layer; true
    // with `result` when the pump returns it at once.
    bool PumpLayers(int active, int& result);
    void ComposeComplete();
    // Makes the storage of the next target that has none, in the order a refresh and a stroke use them.
    void PrepareNextTarget();
    // Runs the pump every `pollSeconds` until the canvas is idle. 0, or -1 when it cannot end.
    int PumpUntilIdle(double pollSeconds);
    // Starts the first layer above `index` whose refresh is due.
    void StartNextDueLayer(int index);
    // Layer_Add's steps.
    bool FillNewLayerRow(dw_layer_info& row, int position, int type, int id, int mode);
    // The layer stack's steps: the index of `layer` in the stack (-1 when absent); the layer inserted
    // and the stack sorted; a new id (-1 when the store cannot name one).
    int StackIndexOf(const CVirtualLayer* layer) const;
    void InsertLayer(std::unique_ptr<CVirtualLayer> layer);
    int NewLayerID();
    // Deactivates the active layer other than the selection layer, if any.
    void DeactivateActiveLayer();
    // After a layer is removed from position `position`: a neighbour becomes active when no layer but
    // the selection layer is.
    void ActivateNeighbourOf(int position);
    // Closes a stroke that changed `layer` directly and refreshes the canvas when the layer was not the
    // real active one, its pixels `changed` and no refresh was started by the close.
    void EndContentStroke(CVirtualLayer* layer, bool wasRealActive, bool changed = true);
    // The plug-in registered under an event's Para2; nullptr when none or for an id out of range.
    DW_PLUGIN_MODULE* PluginOfEvent(const myeventinfo* event);

    std::map<DW_PLUGIN_ID, DW_PLUGIN_MODULE> m_mapPlugin; // the plug-in registry
    // Every layer's refresh stopped, then destroyed.
    void DestroyLayers();

    // ---- strokes and the view ----
    // Logs class 3 for `name`, makes the brush with `make` (no brush-engine canvas) and lists it.
    void* MakeBrush(const char* name, void* (*make)(const char* name));
    // The real active layer when strokes paint it (not a text layer), nullptr otherwise.
    CPaintLayer* StrokeLayer() const;
    // Where a stroke point is drawn: the active target when refreshed; otherwise the cleared scratch
    // target, which FinishPaintTarget then draws over the composite that is on the screen.
    CDisplayTexture* PaintTarget();
    void FinishPaintTarget(CDisplayTexture* target);
    // After an undo or redo step that changed layer `layerID`: the active layer alone when it is the real
    // active layer, otherwise a full refresh.
    void RefreshAfterStep(int layerID);
    // One undo (true) or redo step; UndoStroke's or RedoStroke's result.
    int StepThroughLog(bool undo);
    // The snapshot MoivingToPos takes of the refreshed picture into the composite.
    void SnapshotPicture();
    // The drawing transform of a layer's preview transform, in view or in target space; false when the
    // layer has none.
    bool PreviewDrawingTransform(CVirtualLayer* layer, bool targetOnly, DWAffineTransform& out) const;
    mutable std::mutex m_mutexView; // m_rectView: written by MoivingToPos, read by GetPos from any thread

    bool m_bOpenTried = false;
    bool m_bContext = false;       // made current in the GL object registry
    bool m_bPaintingArmed = false; // see ArmPaintingStatus
    static int s_nLastLayer;       // the stack index last reported complete (diagnostics only)

    friend struct CPaintCanvasTestAccess;
};
