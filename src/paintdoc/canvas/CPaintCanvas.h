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
// Thread: the main (GL) thread for everything, except GetCanvasSize (any thread) and the layer refresh
// callback MyNotifyRefreshCB, which refresh threads call.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas/CMovingBackgroundTexture.h"
#include "canvas/CTempSignManagerment.h"
#include "gpu/CDisplayTexture.h"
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
    // One step of the refresh pump; see the design note in CPaintCanvasRefresh.cpp. 6 nothing to do; 0
    // complete now (or no real active layer); otherwise the loading layer's status.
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

    // ---- cell access (CPaintCanvasCells.cpp) ----

    // The layer's bounds in canvas pixels; for -1 the union of every layer's. (0, 0, 0, 0) for an id that
    // names no layer or an empty stack. Any thread (the stack must not change meanwhile).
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

    // ---- render targets (null without a document) ----

    CDisplayTexture* GetActiveTexture() const { return m_pActiveTexture.get(); }
    CDisplayTexture* GetAboveTexture() const { return m_pAboveTexture.get(); }
    CDisplayTexture* GetBelowTexture() const { return m_pBelowTexture.get(); }
    CDisplayTexture* GetCompositeTexture() const { return m_pCompositeTexture.get(); }
    CDisplayTexture* GetLayerTexture() const { return m_pLayerTexture.get(); }
    VL_RECT GetViewRect() const { return m_rectView; }
    VL_RECT GetRenderedViewRect() const { return m_rectRenderedView; }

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

private:
    CTempSignManagerment m_tempSign;

protected:
    // Enters painting status when an interface call armed it (see ArmPaintingStatus).
    void BeginChange();
    // Logs `event` while recording: EventIndex the cursor plus one, Time 0, StrokeID the stroke number.
    // The cursor moves to it; so does the redo limit unless `cursorOnly` (stroke points, plug-in events).
    void RecordCanvasEvent(myeventinfo event, bool cursorOnly = false);
    // The layer object for `row` showing `stroke`; nullptr for a type this canvas cannot build.
    std::unique_ptr<CVirtualLayer> CreateLayer(const dw_layer_info& row, int stroke);
    // Sorts the stack by ascending order value, keeping the order of equal values.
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
    VL_RECT m_rectView{0, 0, 0, 0};
    VL_RECT m_rectRenderedView{0, 0, 0, 0};
    NOTIFY_REFRESH_CB m_pfnNotifyRefresh = nullptr;
    std::map<void*, std::string> m_mapBrush;
    int m_nRefreshStatus = CANVAS_REFRESHED;
    std::atomic<int> m_nCanvasWidth{0};
    std::atomic<int> m_nCanvasHeight{0};

private:
    // The opening steps after the store is open.
    void ReadCounters();
    void CreateTargets();
    void LoadLayers();
    // The pump's steps (CPaintCanvasRefresh.cpp). PumpLayers draws and composes the loading layer; true
    // with `result` when the pump returns it at once.
    bool PumpLayers(int active, int& result);
    void ComposeComplete();
    // Runs the pump every `pollSeconds` until the canvas is idle. 0, or -1 when it cannot end.
    int PumpUntilIdle(double pollSeconds);
    // Starts the first layer above `index` whose refresh is due.
    void StartNextDueLayer(int index);
    // Layer_Add's steps.
    bool FillNewLayerRow(dw_layer_info& row, int position, int type, int id, int mode);
    // Every layer's refresh stopped, then destroyed.
    void DestroyLayers();

    bool m_bOpenTried = false;
    bool m_bContext = false;       // made current in the GL object registry
    bool m_bPaintingArmed = false; // see ArmPaintingStatus
    static int s_nLastLayer;       // the stack index last reported complete (diagnostics only)

    friend struct CPaintCanvasTestAccess;
};
