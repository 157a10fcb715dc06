// CPlayBackPaintCanvas: a canvas that shows how a document was made by performing its logged events again,
// one at a time. It works on a document of its own (the working document, where every replayed operation
// is logged and stored as usual) and reads the source document's log through a second store. The view
// follows the replayed strokes; at any event the viewer may switch to editing the working document.
//
// The replay cursor is the EventIndex of the last source event replayed; the end is the source's newest
// EventIndex. Every step that reads the source stops there, also over a log with gaps or no events.
//
// Thread: the main (GL) thread; replayed layer operations pump the refresh on it until it is complete.
#pragma once

#include <memory>

#include "canvas/CPaintCanvas.h"

class CPlayBackPaintCanvas : public CPaintCanvas {
public:
    // A canvas of view.width x view.height on the working document `workPath` (created when missing), the
    // source store on `sourcePath`, stroke number 1, no background, no brush, and only a paint layer 1 and
    // the selection layer (both logged in the working document). The cursor starts at 1 when the source's
    // event 1 adds a layer (the layer just made stands for it), else at 0.
    CPlayBackPaintCanvas(const char* workPath, const char* sourcePath, VL_RECT view,
                         NOTIFY_REFRESH_CB callback);
    // Destroys the replay brush (logged while recording), then the source store and the canvas.
    ~CPlayBackPaintCanvas() override;

    // Replays the next source event: point by point (each stroke point painted) or, without, whole
    // strokes (a stroke shows its stored cells at once). The cursor afterwards; -1 at the end.
    int PlayBackNextEvent(bool pointByPoint);
    // Replays whole strokes until the cursor reaches `index` or the end; an index below the cursor starts
    // again from an empty stack first. The cursor reached.
    int PlayBackSeekTo(int index);
    // Starts again from the source's first event (taken as the addition of the first layer). The cursor.
    int PlayAgain();
    int GetMaxStroke();
    int GetMaxEventIndex();
    // Hands over the view, the brush's name (512 bytes with the zero) and its five settings (-5: not set);
    // closes a stroke the replay stopped inside; strokes no longer paint the selection layer. 0.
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
    CDatabase* GetSourceDatabase() const { return m_pSourceDatabase.get(); }

    void* m_pBrush = nullptr;
    char m_szBrushName[512] = {};
    float m_fBrushParam[5] = {-5, -5, -5, -5, -5};
    int m_nPlayEventIndex = 0;
    std::unique_ptr<CDatabase> m_pSourceDatabase;

private:
    void Replay(const myeventinfo& event, bool pointByPoint);
    void ReplayStrokePoint(const myeventinfo& event, bool pointByPoint);
    void ReplayImport(const myeventinfo& event);
    void NewBrush(const std::string& name);
    // Pumps the refresh (5 ms apart) until the canvas is refreshed, bounded.
    void Wait();
    // The layer alone when it is the lowest active layer, otherwise a full refresh.
    void RefreshLayer(int layerID);
    // Every layer object destroyed and the stack emptied (their rows stay).
    void ClearStack();
};
