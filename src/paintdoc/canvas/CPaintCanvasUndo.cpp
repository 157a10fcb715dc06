// Undo and redo: one step back or forward through the event log. Pixels are not copied back and forth:
// every stroke's cell snapshots stay in the document, so undoing or redoing a stroke only tells its layer
// which stroke to show. Layer operations are inverted by the opposite canvas operation, run with
// recording off, so nothing is logged; the rows they write keep the document's layer table equal to the
// stack on the screen. Nothing is written to or deleted from the log here.
//
// The cursor (m_nEventIndex) is the newest applied event. A step passes over events that have no effect
// of their own (brush events, the other end of a stroke, the clear inside a stroke) until it reaches one
// that does, so one undo or redo steps over a whole stroke or a whole clear; stroke points are never read.
// The passing over is a loop rather than a recursion, so a long run of brush events costs no stack.
#include <cstdio>

#include "canvas/CPaintCanvas.h"

namespace {

// What one step does with an event of one class: pass over it to the next event, or act on it (the
// action's result is the step's), and whether the event's layer is refreshed afterwards.
using StepAction = int (*)(CPaintCanvas& canvas, const myeventinfo& event);
struct StepEntry {
    int32_t eventClass;
    StepAction action; // nullptr: pass over
    bool refreshLayer;
};

int LayerOf(const myeventinfo& event) { return static_cast<int>(event.Para1); }

CPaintLayer* PaintLayerOf(CPaintCanvas& canvas, const myeventinfo& event) {
    return dynamic_cast<CPaintLayer*>(canvas.GetLayerFromLayerID(LayerOf(event)));
}

int UndoStrokeBegin(CPaintCanvas& canvas, const myeventinfo& event) {
    CPaintLayer* layer = PaintLayerOf(canvas, event);
    if (layer == nullptr) {
        std::printf("undo for END_ONE_STROKE error\n");
        return -32;
    }
    layer->UndoOneStroke(canvas.GetActiveTexture(), event.StrokeID - 1);
    return 0;
}

int RedoStrokeEnd(CPaintCanvas& canvas, const myeventinfo& event) {
    CPaintLayer* layer = PaintLayerOf(canvas, event);
    if (layer == nullptr) {
        std::printf("undo for END_ONE_STROKE error\n");
        return -10;
    }
    layer->RedoOneStroke(canvas.GetActiveTexture(), event.StrokeID);
    return 0;
}

int SetBackgroundFrom(CPaintCanvas& canvas, const std::string& name, float fromResource, float tile) {
    canvas.SetBackground(name.c_str(), fromResource != 0, tile != 0, false);
    return 0;
}

int SetBackgroundRatio(CPaintCanvas& canvas, float ratio) {
    if (CMovingBackgroundTexture* background = canvas.GetBackgroundTexture()) {
        // The ratio the step restores is the one saved at that point of the history.
        if (background->SetBackgroundRatio(ratio) == 0) background->SetBackgroundSavedRatio(ratio);
    }
    return 0;
}

int SetFilters(CPaintCanvas& canvas, const myeventinfo& event, const std::string& list) {
    if (CVirtualLayer* layer = canvas.GetLayerFromLayerID(LayerOf(event)))
        layer->SetImageFiltersFromSerialString(list);
    return 0;
}

constexpr StepEntry kUndoSteps[] = {
    {EVENT_BRUSH_CREATE, nullptr, false},
    {EVENT_BRUSH_DESTROY, nullptr, false},
    {EVENT_BRUSH_PARAM, nullptr, false},
    {EVENT_STROKE_END, nullptr, false},
    {EVENT_LAYER_CLEAR, nullptr, false},
    {EVENT_STROKE_BEGIN, UndoStrokeBegin, true},
    {EVENT_BACKGROUND_OLD,
     [](CPaintCanvas& c, const myeventinfo& e) { return SetBackgroundFrom(c, e.FileName, e.Para1, e.Para2); },
     false},
    {EVENT_BACKGROUND,
     [](CPaintCanvas& c, const myeventinfo& e) {
         return SetBackgroundFrom(c, e.FileNameFrom, e.Para5, e.Para6);
     },
     false},
    {EVENT_BACKGROUND_RATIO,
     [](CPaintCanvas& c, const myeventinfo& e) { return SetBackgroundRatio(c, e.Para3); }, false},
    {EVENT_SELECTION,
     [](CPaintCanvas& c, const myeventinfo& e) { return c.EnableSeletionLayerOperation(e.Para2 == 0); },
     false},
    {EVENT_LAYER_FILTERS,
     [](CPaintCanvas& c, const myeventinfo& e) { return SetFilters(c, e, e.FileNameFrom); }, true},
    {EVENT_TEXT_FONT, [](CPaintCanvas& c, const myeventinfo& e) { return c.ApplyTextEvent(e, false); }, true},
    {EVENT_TEXT, [](CPaintCanvas& c, const myeventinfo& e) { return c.ApplyTextEvent(e, false); }, true},
    {EVENT_TEXT_FORMAT, [](CPaintCanvas& c, const myeventinfo& e) { return c.ApplyTextEvent(e, false); },
     true},
    {EVENT_LAYER_CONVERT,
     [](CPaintCanvas& c, const myeventinfo& e) {
         c.Layer_Delete(static_cast<int>(e.Para2), false); // the paint layer the conversion made
         return 0;
     },
     false},
};

constexpr StepEntry kRedoSteps[] = {
    {EVENT_BRUSH_CREATE, nullptr, false},
    {EVENT_BRUSH_DESTROY, nullptr, false},
    {EVENT_BRUSH_PARAM, nullptr, false},
    {EVENT_STROKE_BEGIN, nullptr, false},
    {EVENT_LAYER_CLEAR, nullptr, false},
    {EVENT_STROKE_END, RedoStrokeEnd, true},
    {EVENT_BACKGROUND,
     [](CPaintCanvas& c, const myeventinfo& e) { return SetBackgroundFrom(c, e.FileName, e.Para2, e.Para3); },
     false},
    {EVENT_BACKGROUND_RATIO,
     [](CPaintCanvas& c, const myeventinfo& e) { return SetBackgroundRatio(c, e.Para2); }, false},
    {EVENT_SELECTION,
     [](CPaintCanvas& c, const myeventinfo& e) { return c.EnableSeletionLayerOperation(e.Para2 != 0); },
     false},
    {EVENT_LAYER_ADD,
     [](CPaintCanvas& c, const myeventinfo& e) {
         c.Layer_Add(static_cast<int>(e.Para2), static_cast<int>(e.Para3), LayerOf(e), e.StrokeID - 1, -1);
         return 0;
     },
     false},
    {EVENT_SELECTION_MASK,
     [](CPaintCanvas& c, const myeventinfo& e) {
         c.Layer_CreateSelectionMask(e.StrokeID - 1);
         return 0;
     },
     false},
    {EVENT_LAYER_FILTERS, [](CPaintCanvas& c, const myeventinfo& e) { return SetFilters(c, e, e.FileName); },
     true},
    {EVENT_TEXT_FONT, [](CPaintCanvas& c, const myeventinfo& e) { return c.ApplyTextEvent(e, true); }, true},
    {EVENT_TEXT, [](CPaintCanvas& c, const myeventinfo& e) { return c.ApplyTextEvent(e, true); }, true},
    {EVENT_TEXT_FORMAT, [](CPaintCanvas& c, const myeventinfo& e) { return c.ApplyTextEvent(e, true); },
     true},
    {EVENT_LAYER_CONVERT,
     [](CPaintCanvas& c, const myeventinfo& e) {
         return c.Layer_Convert(LayerOf(e), static_cast<int>(e.Para3), static_cast<int>(e.Para2), e.StrokeID);
     },
     false},
};

// The entry of `eventClass`; nullptr for a class whose step has no effect (it only moves the cursor).
template <size_t N> const StepEntry* Find(const StepEntry (&table)[N], int32_t eventClass) {
    for (const StepEntry& entry : table)
        if (entry.eventClass == eventClass) return &entry;
    return nullptr;
}

} // namespace

void CPaintCanvas::RefreshAfterStep(int layerID) {
    CVirtualLayer* real = GetRealActiveLayer();
    StartRefreshing(real != nullptr && real->GetLayerID() == layerID);
}

int CPaintCanvas::UndoStroke() {
    if (!HasDocument() || m_nEventIndex < 3) return -1;
    setPaintingStatus(PAINTING_STATUS_UNDOING);
    // The log read next must hold everything queued so far.
    m_pDatabase->WaitFinfishSaving();
    for (bool first = true;; first = false) {
        // A step that only passed over events before reaching the wall still counts as done.
        if (!first && m_nEventIndex < 3) return 0;
        myeventinfo event;
        event.EventIndex = -1;
        // The newest event at or below the cursor that is not a stroke point.
        if (m_pDatabase->GetLastEventInfo(&event, m_nEventIndex + 1, true) < 0) {
            m_nEventIndex = -1;
            return first ? -1 : 0;
        }
        m_nEventIndex = event.EventIndex - 1;
        const StepEntry* entry = Find(kUndoSteps, event.EventClass);
        if (entry == nullptr) return 0;
        if (entry->action == nullptr) continue;
        const int result = entry->action(*this, event);
        if (result == 0 && entry->refreshLayer) RefreshAfterStep(LayerOf(event));
        return first ? result : 0;
    }
}

int CPaintCanvas::RedoStroke() {
    if (!HasDocument() || m_nEventIndex <= 0 || m_nEventIndex >= m_nLastEventIndex) return -1;
    setPaintingStatus(PAINTING_STATUS_REDOING);
    m_pDatabase->WaitFinfishSaving();
    for (bool first = true;; first = false) {
        if (!first && (m_nEventIndex <= 0 || m_nEventIndex >= m_nLastEventIndex)) return 0;
        myeventinfo event;
        event.EventIndex = -1;
        // The oldest event above the cursor that is not a stroke point.
        if (m_pDatabase->GetNextEventInfo(&event, m_nEventIndex, true) < 0) return first ? -1 : 0;
        m_nEventIndex = event.EventIndex;
        const StepEntry* entry = Find(kRedoSteps, event.EventClass);
        if (entry == nullptr) return 0;
        if (entry->action == nullptr) continue;
        const int result = entry->action(*this, event);
        if (result == 0 && entry->refreshLayer) RefreshAfterStep(LayerOf(event));
        return first ? result : 0;
    }
}
