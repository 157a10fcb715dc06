// Undo and redo: one step back or forward through the event log. Pixels are not copied back and forth:
// every stroke's cell snapshots stay in the document, so undoing or redoing a stroke only tells its layer
// which stroke to show. Layer operations are inverted by the opposite canvas operation, run with
// recording off, so nothing is logged; the rows they write keep the document's layer table equal to the
// stack on the screen. Nothing is written to or deleted from the log here.
//
// The cursor (m_nEventIndex) is the newest applied event. A step passes over events that have no effect
// of their own (brush events, the other end of a stroke, the clear inside a stroke) until it reaches one
// that does, so one undo or redo steps over a whole stroke or a whole clear; stroke points are never read.
// The passing over is a loop rather than a recursion, so a long run of brush events costs no stack. An
// offset move of a stroke's layer recorded inside that stroke is applied on the way, so the stroke's one
// step restores the layer's place with its cells.
#include <cstdio>

#include "canvas/CPaintCanvas.h"
#include "layers/CImageLayer.h"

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

int Id(float value) { return static_cast<int>(value); }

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

// The limit rectangle: an image layer made again by a redo of its class-30 event has none until this step
// gives it back (without it the picture would be drawn nowhere, and the row written without it), and its
// picture is rebuilt for the rectangle.
int SetLimit(CPaintCanvas& canvas, int id, VL_RECT rect) {
    canvas.Layer_SetLimited(id, rect);
    if (auto* image = dynamic_cast<CImageLayer*>(canvas.GetLayerFromLayerID(id)))
        image->RefreshImageFromCellsData(image->m_Image, true);
    return 0;
}

// The layer operations, text changes and plug-in entries that steps call run with recording off; their
// own results (an operation refused because the stack already is as asked) are not the step's.

int DeleteFirst(CPaintCanvas& c, const myeventinfo& e) { return c.Layer_Delete(Id(e.Para1), false), 0; }
int DeleteSecond(CPaintCanvas& c, const myeventinfo& e) { return c.Layer_Delete(Id(e.Para2), false), 0; }
int TextBack(CPaintCanvas& c, const myeventinfo& e) { return c.ApplyTextEvent(e, false), 0; }
int TextForward(CPaintCanvas& c, const myeventinfo& e) { return c.ApplyTextEvent(e, true), 0; }

int PluginBack(CPaintCanvas& c, const myeventinfo& e) {
    myeventinfo record = e;
    return c.UndoPluginEvent(&record), 0;
}
int PluginForward(CPaintCanvas& c, const myeventinfo& e) {
    myeventinfo record = e;
    return c.RedoPluginEvent(&record), 0;
}

// ---- undo: each event's inverse ----

int UndoBackgroundOld(CPaintCanvas& c, const myeventinfo& e) {
    return SetBackgroundFrom(c, e.FileName, e.Para1, e.Para2);
}
int UndoBackground(CPaintCanvas& c, const myeventinfo& e) {
    return SetBackgroundFrom(c, e.FileNameFrom, e.Para5, e.Para6);
}
int UndoRatio(CPaintCanvas& c, const myeventinfo& e) { return SetBackgroundRatio(c, e.Para3); }
int UndoSelection(CPaintCanvas& c, const myeventinfo& e) {
    return c.EnableSeletionLayerOperation(e.Para2 == 0);
}
int UndoDelete(CPaintCanvas& c, const myeventinfo& e) {
    // The deleted layer comes back from its stored row.
    return c.Layer_Add(Id(e.Para2), Id(e.Para5), Id(e.Para1), -1, 1), 0;
}
int UndoActive(CPaintCanvas& c, const myeventinfo& e) { return c.Layer_SetActive(Id(e.Para2)), 0; }
int UndoOrder(CPaintCanvas& c, const myeventinfo& e) {
    return c.Layer_ChangeOrder(Id(e.Para1), Id(e.Para3)), 0;
}
int UndoVisible(CPaintCanvas& c, const myeventinfo& e) {
    return c.Layer_SetVisible(Id(e.Para1), e.Para2 == 0), 0;
}
int UndoOffset(CPaintCanvas& c, const myeventinfo& e) {
    return c.Layer_SetOffset(Id(e.Para1), Id(e.Para4), Id(e.Para5)), 0;
}
int UndoAlpha(CPaintCanvas& c, const myeventinfo& e) {
    return c.Layer_SetAlpha(Id(e.Para1), Id(e.Para3), true), 0;
}
int UndoLimit(CPaintCanvas& c, const myeventinfo& e) {
    return SetLimit(c, Id(e.Para1), VL_RECT{Id(e.Para6), Id(e.Para7), Id(e.Para8), Id(e.Para9)});
}
int UndoFilters(CPaintCanvas& c, const myeventinfo& e) { return SetFilters(c, e, e.FileNameFrom); }

// ---- redo: each event again ----

int RedoBackground(CPaintCanvas& c, const myeventinfo& e) {
    return SetBackgroundFrom(c, e.FileName, e.Para2, e.Para3);
}
int RedoRatio(CPaintCanvas& c, const myeventinfo& e) { return SetBackgroundRatio(c, e.Para2); }
int RedoSelection(CPaintCanvas& c, const myeventinfo& e) {
    return c.EnableSeletionLayerOperation(e.Para2 != 0);
}
// A layer made again by a redo is as it was when its making was undone: the log above the cursor may
// still hold its undone filter changes, and only the applied ones count.
int WithAppliedFilters(CPaintCanvas& c, int id) {
    if (CVirtualLayer* layer = c.GetLayerFromLayerID(id)) layer->LoadFiltersFromLog(c.GetEventIndex());
    return 0;
}
int RedoAdd(CPaintCanvas& c, const myeventinfo& e) {
    // Made again with its id, showing its cells as of the stroke before its event.
    c.Layer_Add(Id(e.Para2), Id(e.Para3), Id(e.Para1), e.StrokeID - 1, -1);
    return WithAppliedFilters(c, Id(e.Para1));
}
int RedoCopy(CPaintCanvas& c, const myeventinfo& e) {
    // The cells the first copy stored are used again.
    c.Layer_Copy(Id(e.Para1), Id(e.Para2), e.StrokeID);
    return WithAppliedFilters(c, Id(e.Para2));
}
int RedoConvert(CPaintCanvas& c, const myeventinfo& e) {
    c.Layer_Convert(Id(e.Para1), Id(e.Para3), Id(e.Para2), e.StrokeID);
    return WithAppliedFilters(c, Id(e.Para2));
}
int RedoMask(CPaintCanvas& c, const myeventinfo& e) { return c.Layer_CreateSelectionMask(e.StrokeID - 1), 0; }
int RedoActive(CPaintCanvas& c, const myeventinfo& e) { return c.Layer_SetActive(Id(e.Para1)), 0; }
int RedoOrder(CPaintCanvas& c, const myeventinfo& e) {
    return c.Layer_ChangeOrder(Id(e.Para1), Id(e.Para2)), 0;
}
int RedoVisible(CPaintCanvas& c, const myeventinfo& e) {
    return c.Layer_SetVisible(Id(e.Para1), e.Para2 != 0), 0;
}
int RedoOffset(CPaintCanvas& c, const myeventinfo& e) {
    return c.Layer_SetOffset(Id(e.Para1), Id(e.Para2), Id(e.Para3)), 0;
}
int RedoAlpha(CPaintCanvas& c, const myeventinfo& e) {
    return c.Layer_SetAlpha(Id(e.Para1), Id(e.Para2), true), 0;
}
int RedoLimit(CPaintCanvas& c, const myeventinfo& e) {
    return SetLimit(c, Id(e.Para1), VL_RECT{Id(e.Para2), Id(e.Para3), Id(e.Para4), Id(e.Para5)});
}
int RedoFilters(CPaintCanvas& c, const myeventinfo& e) { return SetFilters(c, e, e.FileName); }

// Classes missing from a table only move the cursor (6, 9 on redo, 80 and any unknown class).
constexpr StepEntry kUndoSteps[] = {
    {EVENT_BRUSH_CREATE, nullptr, false},
    {EVENT_BRUSH_DESTROY, nullptr, false},
    {EVENT_BRUSH_PARAM, nullptr, false},
    {EVENT_STROKE_END, nullptr, false},
    {EVENT_LAYER_CLEAR, nullptr, false},
    {EVENT_STROKE_BEGIN, UndoStrokeBegin, true},
    {EVENT_BACKGROUND_OLD, UndoBackgroundOld, false},
    {EVENT_BACKGROUND, UndoBackground, false},
    {EVENT_BACKGROUND_RATIO, UndoRatio, false},
    {EVENT_SELECTION, UndoSelection, false},
    {EVENT_LAYER_ADD, DeleteFirst, false},
    {EVENT_SELECTION_MASK, DeleteFirst, false},
    {EVENT_LAYER_COPY, DeleteSecond, false},
    {EVENT_LAYER_CONVERT, DeleteSecond, false},
    {EVENT_LAYER_DELETE, UndoDelete, false},
    {EVENT_LAYER_ACTIVE, UndoActive, false},
    {EVENT_LAYER_ORDER, UndoOrder, false},
    {EVENT_LAYER_VISIBLE, UndoVisible, false},
    {EVENT_LAYER_OFFSET, UndoOffset, true},
    {EVENT_LAYER_ALPHA, UndoAlpha, false},
    {EVENT_TEXT_FONT, TextBack, true},
    {EVENT_TEXT, TextBack, true},
    {EVENT_TEXT_FORMAT, TextBack, true},
    {EVENT_LAYER_FILTERS, UndoFilters, true},
    {EVENT_LAYER_LIMIT, UndoLimit, true},
    {EVENT_PLUGIN, PluginBack, false},
};

constexpr StepEntry kRedoSteps[] = {
    {EVENT_BRUSH_CREATE, nullptr, false},      {EVENT_BRUSH_DESTROY, nullptr, false},
    {EVENT_BRUSH_PARAM, nullptr, false},       {EVENT_STROKE_BEGIN, nullptr, false},
    {EVENT_LAYER_CLEAR, nullptr, false},       {EVENT_STROKE_END, RedoStrokeEnd, true},
    {EVENT_BACKGROUND, RedoBackground, false}, {EVENT_BACKGROUND_RATIO, RedoRatio, false},
    {EVENT_SELECTION, RedoSelection, false},   {EVENT_LAYER_ADD, RedoAdd, false},
    {EVENT_LAYER_COPY, RedoCopy, false},       {EVENT_LAYER_DELETE, DeleteFirst, false},
    {EVENT_LAYER_ACTIVE, RedoActive, false},   {EVENT_LAYER_ORDER, RedoOrder, false},
    {EVENT_LAYER_VISIBLE, RedoVisible, false}, {EVENT_LAYER_OFFSET, RedoOffset, true},
    {EVENT_LAYER_ALPHA, RedoAlpha, false},     {EVENT_LAYER_CONVERT, RedoConvert, false},
    {EVENT_SELECTION_MASK, RedoMask, false},   {EVENT_TEXT_FONT, TextForward, true},
    {EVENT_TEXT, TextForward, true},           {EVENT_TEXT_FORMAT, TextForward, true},
    {EVENT_LAYER_FILTERS, RedoFilters, true},  {EVENT_LAYER_LIMIT, RedoLimit, true},
    {EVENT_PLUGIN, PluginForward, false},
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

int CPaintCanvas::UndoStroke() { return StepThroughLog(true); }

int CPaintCanvas::RedoStroke() { return StepThroughLog(false); }

int CPaintCanvas::StepThroughLog(bool undo) {
    // Undo stops below the first two events (the first layer and, as a rule, a brush); redo at the limit.
    auto atWall = [&] {
        return undo ? m_nEventIndex < 3 : m_nEventIndex <= 0 || m_nEventIndex >= m_nLastEventIndex;
    };
    if (!HasDocument() || atWall()) return -1;
    setPaintingStatus(undo ? PAINTING_STATUS_UNDOING : PAINTING_STATUS_REDOING);
    // The log read next must hold everything queued so far.
    m_pDatabase->WaitFinfishSaving();
    // The layer of the stroke whose end this step has passed over (-1: none). A move of that layer's
    // offset recorded inside the stroke (a transform bake resets it) is part of the stroke's step.
    int strokeLayer = -1;
    for (bool first = true;; first = false) {
        // A step that passed over events before reaching the wall still counts as done.
        if (!first && atWall()) return 0;
        myeventinfo event;
        event.EventIndex = -1;
        // Undo: the newest event at or below the cursor; redo: the oldest above it; never a stroke point.
        const int found = undo ? m_pDatabase->GetLastEventInfo(&event, m_nEventIndex + 1, true)
                               : m_pDatabase->GetNextEventInfo(&event, m_nEventIndex, true);
        if (found < 0) {
            // A log whose older part is gone: undo can go no further.
            if (undo) m_nEventIndex = -1;
            return first ? -1 : 0;
        }
        m_nEventIndex = undo ? found - 1 : found;
        const StepEntry* entry =
            undo ? Find(kUndoSteps, event.EventClass) : Find(kRedoSteps, event.EventClass);
        if (entry == nullptr) return 0;
        if (entry->action == nullptr) {
            if (event.EventClass == (undo ? EVENT_STROKE_END : EVENT_STROKE_BEGIN))
                strokeLayer = LayerOf(event);
            continue;
        }
        const int result = entry->action(*this, event);
        if (event.EventClass == EVENT_LAYER_OFFSET && strokeLayer >= 0 && LayerOf(event) == strokeLayer)
            continue;
        if (result == 0 && entry->refreshLayer) RefreshAfterStep(LayerOf(event));
        return first ? result : 0;
    }
}
