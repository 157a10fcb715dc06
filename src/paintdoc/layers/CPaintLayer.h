// CPaintLayer: the raster layer of a canvas, an unbounded grid of 64 x 64 cells. The brush engine paints
// into its cells (through its brush-engine canvas, whose cell provider is the layer's cell cache); every
// changed cell is drawn into a render target and its thumbnail through one reused 64 x 64 texture and
// queued to the document store as a snapshot under the layer's stroke number. It also clears, fills and
// colours cells, imports a continuous image, copies its cells out into a continuous buffer for the
// cut-out worker, reports its bounds and moves between strokes for undo and redo. Image and selection
// layers are paint layers with a few operations replaced.
//
// Three orientations: cells are top row first; continuous buffers exchanged with a layer (import,
// copy-out) are bottom row first (buffer row 0 is the bottom row of the rectangle; rows of exactly
// width * 4 bytes of premultiplied R, G, B, A); the cell texture's first row is drawn at the bottom, so
// cells are uploaded with their rows reversed.
//
// Thread: the main (GL) thread, except CopyToContinuousMemory and GetBoundRect, which the cut-out worker
// calls while the main thread paints, undoes and redoes (they copy each cell within one hold of the cache
// lock and read the offset and limit under the layer's field lock). The refresh members below belong to
// the refresh machinery: the hand-over list under m_mutexLayer, which is never held with the cache lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gpu/CTexture2D.h"
#include "layers/CCellBufferCache.h"
#include "layers/CVirtualLayer.h"

// Cells one stroke point wrote, keyed (stroke, cx, cy); the values are null.
using STROKE_CELL_MAP = std::map<STROKE_POS, void*, stroke_cmp>;

class CPaintLayer : public CVirtualLayer {
public:
    // The base layer; then `stroke` -1 becomes the layer's newest stroke in the store (-1 when it has
    // none); a cell cache at that stroke (centre (0, 0)); a brush-engine canvas whose provider is the
    // cache; a 64 x 64 cell texture. Main thread.
    CPaintLayer(const dw_layer_info* row, VL_RECT view, CDatabase* database, LAYER_REFRESH_CB callback,
                void* param, int stroke);
    // Cancels and waits for a running refresh, then frees the brush canvas, the cache and the texture.
    ~CPaintLayer() override;

    // ---- replaced slots ----

    // The limit rectangle moved by the offset when it has a width and a height; otherwise the cell
    // bounds of every snapshot the store holds for the layer, moved by the offset; (offset, 64, 64) for a
    // layer without any. Any thread.
    VL_RECT GetBoundRect() override;
    // Every cell of the newest-snapshot map becomes transparent under stroke `stroke` (the layer's and the
    // cache's stroke from then on), drawn into `target` (replacing) when not null and queued while
    // recording. -1 and nothing changed when the map is empty.
    int Clear(CDisplayTexture* target, int stroke) override;
    // The view to be drawn becomes `view` (the rendered view stays until a refresh ends), a refresh is
    // due, and the cache's centre moves to the cell of the view's centre (divisions toward zero).
    int SetViewPos(VL_RECT view) override;
    // Deactivating the active layer first frees its resident cells; then the base.
    int SetActive(bool active) override;
    // Draws nothing. Returns 0.
    int DrawingTempSignToTexture(CDisplayTexture* target) override;

    // ---- refresh (main thread unless said; the thread body is RefreshInThread) ----

    // CancelRefreshing, then status refreshing and a new refresh thread that hands the cells of the
    // view's cell rectangle over in batches. A thread that cannot be started leaves the layer refreshed
    // (status 4) with nothing drawn. The flag is not used. Returns 0.
    int StartRefresh(bool flag) override;
    // Draws the handed-over items into `target` (cells blended; the start item clears the thumbnail).
    // -1 when nothing is due (status refreshed); 5 when the end item was drawn (the layer is refreshed,
    // its rendered view is the view, callback (2, 2)); otherwise the status.
    int UpdateInfoToTexture(CDisplayTexture* target, bool flag) override;
    // Asks a running refresh thread to stop; does not wait. Returns 0.
    int PostCancelRefreshing() override;
    // Stops a running refresh thread and waits for it, empties the hand-over list; status refreshed.
    // Returns 0.
    int CancelRefreshing() override;
    // When a refresh was ever started: draws into `target` until the layer is refreshed. 0, or -1 when
    // the refresh can no longer end (cancelled from the thread's side, or no progress for the wait's
    // time limit).
    int WaitForRefreshed(CDisplayTexture* target) override;
    // The thread body (see the source's design note). Returns 0.
    int RefreshInThread() override;
    // The cell rectangle that a refresh loads for `view` (canvas pixels) at the layer's offset: cells
    // x .. x + width and y .. y + height, both ends included. Any thread. Returns 0.
    int ConvertRectToCellRect(VL_RECT& view, VL_RECT& cells);
    // The same for a given offset: trunc((view.x - offsetX - 63) / 64), trunc((view.width + 65) / 64 + 1)
    // and likewise for y, in single precision.
    static VL_RECT CellRectOfView(VL_RECT view, int offsetX, int offsetY);
    // True while a refresh thread of the layer runs. Main thread.
    bool IsRefreshRunning() const { return m_bRefreshFinished.load() == 0; }

    // ---- added slots ----

    // Imports a width x height image (premultiplied RGBA8, bottom row first) with its top-left corner at
    // layer pixel (left, top) as stroke `stroke`: the touched cells move to that stroke first (the layer's
    // and the cache's); a cell without content takes the pixels as they are, a cell with content gets
    // them composited over it (a pixel of alpha 0 keeps the cell's); each touched cell is drawn into
    // `target` (blended) when not null and queued while recording. 0; -1 for null pixels. Nothing
    // happens for a width or height of 0 or less.
    virtual int ImportImageData(CDisplayTexture* target, unsigned char* pixels, int width, int height,
                                int left, int top, int stroke);
    // The selection layer's own cell display (it turns empty pixels into its overlay); for a paint layer
    // the cell (or `source` when given) drawn as UpdateCellToDisplay does. Returns 0.
    virtual int UpdateCellToDisplay(CDisplayTexture* target, int cx, int cy, bool blend,
                                    unsigned char* source);

    // ---- painting (main thread) ----

    // Opens stroke `stroke`: the cache enters painting mode at it, the brush canvas's stroke cells are
    // cleared, and the layer's stroke becomes `stroke`. Returns 0.
    int BeginOneStroke(int stroke);
    // One stroke point at canvas pixel (x, y) (painted at layer (x - offset)): colour 0x00BBGGRR,
    // pressure 0 to 1, dtime the seconds since the previous point (above 5 starts a stroke). Each cell the
    // point wrote is entered in `cells`, drawn into `target` (replacing) when not null, and queued under
    // the layer's stroke while recording. When no cell changed and dtime is below 5 the brush canvas's
    // dirty cells are left as they are. Returns 0.
    int StrokeTo(CDisplayTexture* target, void* brush, unsigned int colour, int x, int y, float pressure,
                 float dtime, STROKE_CELL_MAP& cells);
    // Closes the stroke: when it had points, the brush's held-back sample is drawn first (a last point
    // with dtime -1 at the last point's position, brush and colour; its cells go to `target` and the
    // store like a point's); then the brush canvas's stroke cells are cleared. Returns 0.
    int EndOneStroke(CDisplayTexture* target);

    // ---- cells (main thread unless said) ----

    // The cell's resident buffer (VLD_GetTileMemory on the cache); with readOnly 0 the cell belongs to the
    // current stroke from now on. Valid until the next refresh-pump step, undo, redo or deactivation.
    unsigned char* GetCellBuffer(int cx, int cy, int readOnly);
    // Draws `cell` (CELL_DATA_SIZE bytes, top row first) at its place in `target` and, scaled, in the
    // thumbnail: through the first filter at the layer's opacity; into `target` only when visible;
    // blended ("over") or replacing. The view is the rendered view once refreshed, else the view to be
    // drawn; x = (64 cx + offset x - view x) * W / view width with W the target's valid width, likewise
    // y (from the top), w = 64 W / view width, h likewise; the thumbnail scales by 256 over the target's
    // power-of-two size. Nothing for a null target or an empty view. Returns 0.
    int UpdateCell(CDisplayTexture* target, int cx, int cy, unsigned char* cell, bool blend);
    // Read access to the cell, then UpdateCell when `target` is not null. Returns 0.
    int UpdateCellToDisplay(CDisplayTexture* target, int cx, int cy, bool blend);
    // The cell (write access) becomes a copy of `source` (CELL_DATA_SIZE bytes) and is drawn. Returns 0.
    int UpdateCellFromCellBuf(CDisplayTexture* target, int cx, int cy, unsigned char* source, bool blend);
    // While recording, queues the cell under the layer's stroke: 0, or -1 when the store refused it.
    // Nothing (0) while not recording.
    int SaveCellInfo(int cx, int cy);
    // Every pixel of cells cx .. cx + countX - 1, cy .. cy + countY - 1 becomes the bytes of `colour`
    // 0xRRGGBBAA as they are (not premultiplied); each cell is drawn (replacing). Nothing is stored.
    // Returns 0.
    int SetCellsColor(CDisplayTexture* target, int cx, int cy, unsigned int colour, int countX, int countY);
    // Every pixel inside `rect` (layer pixels) becomes the bytes of `colour` as SetCellsColor writes them;
    // each touched cell is drawn (replacing) when `target` is not null and queued while recording. The
    // float and the last int are not used. Returns 0.
    int FillRect(CDisplayTexture* target, VL_RECT rect, unsigned int colour, float, int);
    // Any thread. Copies the layer pixels of `rect` (layer coordinates; the offset is not applied) into
    // `out` (rect.width * rect.height * 4 bytes, bottom row first); only cells with content are written,
    // so the caller clears `out` first. Each cell is copied whole between two writes of the main thread.
    // 0; -1 for a null `out`. Nothing for a width or height of 0 or less.
    int CopyToContinuousMemory(VL_RECT rect, unsigned char* out);

    // ---- strokes ----

    // The layer shows its cells as of `stroke` (the cache moves; the picture follows at the next refresh).
    // 0, or -1 when the store could not answer.
    virtual int UndoOneStroke(CDisplayTexture* target, int stroke);
    virtual int RedoOneStroke(CDisplayTexture* target, int stroke);
    // The cache moves to `stroke`, or with -1 to the newest stroke of layer `layerID` in the store; the
    // cache's SetCache result.
    int Copy(CDisplayTexture* target, int layerID, int stroke);
    // Does nothing.
    void EnableCache(bool enable);

    int GetStroke() const { return m_nStroke; }
    CCellBufferCache* GetCellCache() const { return m_pCellCache.get(); }

protected:
    // The stroke of later writes becomes `stroke`, the cache's too (as when a stroke begins on the layer).
    void MoveToStroke(int stroke);
    // The cell's write access within a write batch: the caller fills it before the batch closes.
    unsigned char* CellForWriting(int cx, int cy);
    // UpdateCell when `target` is not null, then the snapshot queued while recording.
    void DrawAndStore(CDisplayTexture* target, int cx, int cy, unsigned char* cell, bool blend);

    void* m_pBrushCanvas = nullptr;
    int m_nStroke = -1;
    std::unique_ptr<CCellBufferCache> m_pCellCache;
    // ---- refresh machinery (CPaintLayerRefresh.cpp) ----
    std::vector<CELL_ITEM> m_vectorCellItem; // the hand-over list, under m_mutexLayer
    std::mutex m_mutexLayer;
    std::unique_ptr<CTexture2D> m_pCellTexture;
    std::atomic<int> m_bRefreshFinished{1};
    std::atomic<int> m_bCancelRefresh{0};
    std::thread m_threadRefresh;            // the last refresh thread; joined by CancelRefreshing
    bool m_bRefreshStarted = false;         // a refresh thread was ever started (main thread)
    std::condition_variable m_condDrained;  // the hand-over list was taken (with m_mutexLayer)
    std::vector<CELL_ITEM> m_vectorDrawing; // the batch being drawn, taken from the list (main thread)

private:
    // The last point of the open stroke, for its tail.
    struct StrokeTail {
        bool bHasPoint = false;
        void* pBrush = nullptr;
        unsigned int nColour = 0;
        int nX = 0;
        int nY = 0;
        float fPressure = 0;
    };
    StrokeTail m_tail;

    // The thread body's steps (CPaintLayerRefresh.cpp).
    bool LoadCells(VL_RECT cells);        // false when the thread is to take the cancel path
    bool HandOver(const CELL_ITEM& item); // false when the thread is to take the cancel path
    void FinishRefreshThread(bool cancelled);
    // The layer callback, when the layer has one (any thread).
    void NotifyRefresh(int code, int arg);
    // Empties the hand-over list and the batch being drawn, giving their memory back.
    void ReleaseHandOver();
    static std::atomic<bool> s_bRefuseRefreshThreads; // test seam: StartRefresh behaves as if refused
    friend struct CPaintLayerRefreshTestAccess;
};
