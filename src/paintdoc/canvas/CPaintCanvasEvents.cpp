// The canvas's event log and painting status, and its background operations with their events.
//
// Counters: m_nStroke is stamped on every event and cell snapshot recorded now; m_nEventIndex (the
// cursor) is the EventIndex of the newest applied event; m_nLastEventIndex (the redo limit) the newest
// one redo may reach. Every event moves the cursor and the limit, but stroke points and plug-in events
// move the cursor alone, so a stroke's points lie above the limit until its end event.
//
// The cut: the first change after an undo or redo, with part of the history undone (cursor below the
// limit), deletes the undone events (brush events survive, so the brushes in use keep their history) and
// the cell snapshots above the last stroke still applied. The store waits for everything queued before it
// deletes, so no queued event or snapshot of the cut part is written after the cut.
#include <cmath>
#include <cstring>

#include "canvas/CPaintCanvas.h"
#include "platform/base/fatal_assert.h"

void CPaintCanvas::BeginChange() {
    if (!m_bPaintingArmed) return;
    m_bPaintingArmed = false;
    setPaintingStatus(PAINTING_STATUS_PAINTING);
}

void CPaintCanvas::setPaintingStatus(enumPAINTING_STATUS status) {
    if (status != PAINTING_STATUS_PAINTING) {
        m_bRecord = false;
        m_ePaintingStatus = status;
        return;
    }
    m_bRecord = true;
    // A layer made again by an undo or redo step was made while nothing recorded; from now on its cells
    // must be stored like any other layer's, or a later undo would find none of them.
    for (CVirtualLayer* layer : m_vectorPaintLayer) layer->SetRecord(true);
    if (m_ePaintingStatus != PAINTING_STATUS_PAINTING && m_pDatabase) {
        if (m_nEventIndex < m_nLastEventIndex) {
            m_nStroke = m_pDatabase->GetStrokeFromEventIndex(m_nEventIndex);
            const int lastApplied = m_pDatabase->GetMaxStrokeClassFromEventIndex(m_nEventIndex);
            m_pDatabase->DeleteAboveStrokes(lastApplied);
            m_pDatabase->DeleteAboveEvents(m_nEventIndex);
            m_nEventIndex = m_nLastEventIndex = m_pDatabase->GetMaxEventIndex();
        }
        ++m_nStroke;
    }
    m_ePaintingStatus = status;
}

void CPaintCanvas::RecordCanvasEvent(myeventinfo event, bool cursorOnly) {
    if (!m_bRecord || !m_pDatabase) return;
    event.EventIndex = m_nEventIndex + 1;
    event.Time = 0;
    event.StrokeID = m_nStroke;
    m_pDatabase->SaveEventInfo(&event);
    m_nEventIndex = event.EventIndex;
    if (!cursorOnly) m_nLastEventIndex = event.EventIndex;
}

void CPaintCanvas::RecordParas(int eventClass, std::initializer_list<float> paras) {
    myeventinfo event;
    event.EventClass = eventClass;
    float* fields[] = {&event.Para1, &event.Para2, &event.Para3, &event.Para4, &event.Para5,
                       &event.Para6, &event.Para7, &event.Para8, &event.Para9};
    FATAL_ASSERT_MSG(paras.size() <= std::size(fields), "paras.size() <= 9");
    float** field = fields;
    for (const float value : paras) **field++ = value;
    RecordCanvasEvent(event);
}

int CPaintCanvas::RecordEvent(void* event) {
    if (!event) return -1;
    auto* record = static_cast<myeventinfo*>(event);
    if (!m_bRecord || !m_pDatabase) return 0;
    record->EventIndex = ++m_nEventIndex;
    record->StrokeID = m_nStroke;
    m_pDatabase->SaveEventInfo(record);
    return 0;
}

void CPaintCanvas::PrepareForNextStroke() {
    ++m_nStroke;
    m_ePaintingStatus = PAINTING_STATUS_PAINTING;
}

// ---- background ----

int CPaintCanvas::SetBackground(const char* name, bool fromResource, bool tile, bool record) {
    FATAL_ASSERT_MSG(m_pMovingBackgroundTexture, "m_pMovingBackgroundTexture");
    BackgroundImage image;
    // An image that cannot be read changes nothing and is not logged: the log holds only what was shown.
    if (ReadBackgroundImage(name, fromResource, image) != 0) return -1;
    BeginChange();
    CMovingBackgroundTexture& background = *m_pMovingBackgroundTexture;
    myeventinfo event;
    event.EventClass = EVENT_BACKGROUND;
    // A paper never set has no name; the undo of this event must bring the plain paper back.
    event.FileNameFrom = background.GetName().empty() ? BACKGROUND_NONE : background.GetName();
    event.Para5 = background.IsFromResource() ? 1 : 0;
    event.Para6 = background.IsTile() ? 1 : 0;
    background.ApplyBackground(name, fromResource, tile, image);
    if (record && m_bRecord) {
        event.FileName = name;
        event.Para2 = fromResource ? 1 : 0;
        event.Para3 = tile ? 1 : 0;
        RecordCanvasEvent(event);
    }
    return 0;
}

int CPaintCanvas::SetBackgroundRatio(float ratio, bool save) {
    FATAL_ASSERT_MSG(m_pMovingBackgroundTexture, "m_pMovingBackgroundTexture");
    if (!std::isfinite(ratio) || ratio <= 0) return -1;
    BeginChange();
    CMovingBackgroundTexture& background = *m_pMovingBackgroundTexture;
    background.SetBackgroundRatio(ratio);
    if (save && m_bRecord) {
        myeventinfo event;
        event.EventClass = EVENT_BACKGROUND_RATIO;
        event.Para2 = ratio;
        event.Para3 = background.GetBackgroundSavedRatio();
        RecordCanvasEvent(event);
        background.SetBackgroundSavedRatio(ratio);
    }
    return 0;
}

float CPaintCanvas::GetBackgroundRatio() {
    return m_pMovingBackgroundTexture ? m_pMovingBackgroundTexture->GetBackgroundRaito() : 1.0f;
}

std::string CPaintCanvas::getCurrentBackground() {
    if (!m_pMovingBackgroundTexture || m_pMovingBackgroundTexture->GetName().empty()) return BACKGROUND_NONE;
    return m_pMovingBackgroundTexture->GetName();
}
