// CPlayBackPaintCanvas: a canvas that shows how a document was made by performing its logged events again,
// one at a time. It works on a document of its own (the working document, where every replayed operation
// is logged and stored as usual) and reads the source document's log through a second store. The view
// follows the replayed strokes; at any event the viewer may switch to editing the working document.
//
// The replay cursor is the EventIndex of the last source event replayed; the end is the source's newest
// EventIndex. Every step that reads the source stops there, also over a log with gaps or no events.
//
// The working document holds exactly what has been replayed, so that editing it (or reopening it) shows
// the picture the replay shows:
//  1. Pixels the replay does not paint itself come from the source's cell snapshots: a stroke replayed
//     whole and an imported picture put the source's snapshots of that stroke into the working layer, as
//     cells of the working stroke that is open then. Working and source stroke numbers differ (the
//     source's undo cuts and the replay's own strokes number them apart), so a source StrokeID is only
//     ever used to read the source.
//  2. A stroke's begin and end events open and close a stroke in the working document in both modes, so
//     that the cells of a whole stroke or an import belong to a stroke of their own.
//  3. Going back (a seek behind the cursor, PlayAgain) empties the working document first: events, cells
//     and layer rows of the replay beyond the new cursor would otherwise remain in it.
//  4. The background, its scale and the layer filter lists are logged in the working document as they
//     are replayed, since a reopened document takes them from its log.
//
// Thread: the main (GL) thread; replayed layer operations pump the refresh on it until it is complete.
#pragma once

#include <memory>

#include "canvas/CPaintCanvas.h"

class CPlayBackPaintCanvas : public CPaintCanvas {
public:
    // A canvas of view.width x view.height on the working document `workPath` (created when missing), the
    // source store on `sourcePath`, stroke number 1, no background, no brush, and only a first layer and
    // the selection layer (both logged in the working document). The first layer is the one the source's
    // first event adds, and the cursor is then on that event; a source that begins otherwise gets a paint
    // layer 1 and the cursor 0.
    CPlayBackPaintCanvas(const char* workPath, const char* sourcePath, VL_RECT view,
                         NOTIFY_REFRESH_CB callback);
    // Destroys the replay brush (logged while recording), then the source store and the canvas.
    ~CPlayBackPaintCanvas() override;

    // Replays the next source event: point by point (each stroke point painted) or, without, whole
    // strokes (a stroke shows its stored cells at once). The cursor afterwards; -1 at the end.
    int PlayBackNextEvent(bool pointByPoint);
    // Replays whole strokes until the cursor reaches `index` or the end; an index below the cursor starts
    // again from an empty working document first (as at construction). The cursor reached.
    int PlayBackSeekTo(int index);
    // Starts again on an empty working document (as at construction), with the view at its start. The
    // cursor.
    int PlayAgain();
    int GetMaxStroke();
    int GetMaxEventIndex();
    // Hands over the view, the brush's name (512 bytes with the zero) and its five settings (-5: not set);
    // closes a stroke the replay stopped inside (between a stroke's begin and end events, whatever the
    // event at the cursor); strokes no longer paint the selection layer. 0.
    int Edit(const char* path, int* x, int* y, int* w, int* h, char* brushName, float* brushParams);
    int PlayBackNext(int) { return 0; }
    // Moves the view to show the source's stroke `stroke` (cell bounds): recentred when it spans 16 cells
    // or more, otherwise scrolled just enough. 1 when the view moved.
    int StrokeRequireMoving(int stroke);
    // Keeps each cell of `cells` (emptied) at least 4 cells inside the view. 1 when the view moved.
    int IsRequireMoving(STROKE_CELL_MAP& cells);
    // Replays whole strokes up to the newest event of the source's stroke `stroke`. 0.
    int ProcessNoStrokeEvent(int stroke);
    // Replays one event. The cursor; -1 at the end (nothing replayed).
    int ProcessEvent(bool pointByPoint);

    int GetPlayEventIndex() const { return m_nPlayEventIndex; }
    // A stroke is open in the working document (a begin event replayed, its end not yet).
    bool IsStrokeOpen() const { return m_bStrokeOpen; }
    CDatabase* GetSourceDatabase() const { return m_pSourceDatabase.get(); }

    void* m_pBrush = nullptr;
    char m_szBrushName[512] = {};
    float m_fBrushParam[5] = {-5, -5, -5, -5, -5};
    int m_nPlayEventIndex = 0;
    std::unique_ptr<CDatabase> m_pSourceDatabase;

private:
    // The first layer and the selection layer on an empty stack, the cursor on or before the source's
    // first event (see the constructor).
    void StartFromFirstEvent();
    // Every event, cell snapshot and layer row of the working document removed, the stack emptied and the
    // counters as in a new document.
    void ResetWorkingDocument();
    // The source's snapshots of `sourceStroke` on layer `layerID` become that working layer's cells under
    // the open working stroke (one is opened and closed around them when none is open); an image layer's
    // picture follows when `rebuildPicture`. Nothing is drawn: the caller refreshes. False when the working
    // layer does not exist or holds no cells.
    bool CopyStrokeCells(int layerID, int sourceStroke, bool rebuildPicture);
    void Replay(const myeventinfo& event, bool pointByPoint);
    void ReplayStrokePoint(const myeventinfo& event, bool pointByPoint);
    void ReplayFilters(const myeventinfo& event);
    void NewBrush(const std::string& name);
    // Pumps the refresh (5 ms apart) until the canvas is refreshed, bounded.
    void Wait();
    // The layer alone when it is the lowest active layer, otherwise a full refresh.
    void RefreshLayer(int layerID);
    // Every layer object destroyed and the stack emptied (their rows stay).
    void ClearStack();

    bool m_bStrokeOpen = false;
};
