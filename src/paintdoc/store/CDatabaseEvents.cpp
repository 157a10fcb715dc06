// The document store's event log (EventDataInfo): the events around a position for undo, redo and
// playback, the newest event of a class, single values, and the cuts and renumbering after an undo.
//
// Every operation first waits for pending saves (and returns its error code when the wait reports a failed
// save): an undo runs right after a stroke queued its events, and a deletion must not be undone by a
// still-queued event written after it.
#include <sqlite3.h>

#include <cstdio>

#include "store/CDatabase.h"
#include "store/CSqlStatement.h"

namespace {

// The column order is the one ReadEvents reads by position: 0 EventIndex, 1 Time, 2 EventClass, 3
// StrokeID, 4 to 12 Para1 to Para9, 13 FileName, 14 FileNameFrom. The trailing space lets a WHERE
// clause be appended directly.
const char* const kEventColumns =
    "SELECT EventIndex, Time, EventClass, StrokeID, Para1, Para2, Para3, Para4, "
    "Para5, Para6, Para7, Para8, Para9, FileName, FileNameFrom FROM EventDataInfo ";
// The same list as the "next" and background queries have always spelled it.
const char* const kEventColumnsNext = "SELECT EventIndex, Time, EventClass, StrokeID, Para1, Para2, Para3, "
                                      "Para4, Para5, Para6, Para7, Para8,Para9, FileName, FileNameFrom FROM "
                                      "EventDataInfo ";

} // namespace

// Appends to `events` without clearing it, and does not wait for pending saves itself, so callers
// wait first. It returns -1 only when preparing fails; a step that stops with an error just ends
// the loop, and the rows read so far are kept with a result of 0.
int CDatabase::ReadEvents(const std::string& sql, std::vector<myeventinfo>& events) {
    CSqlStatement statement(m_pDB, sql);
    if (!statement.Prepared()) return -1;
    while (statement.Step() == SQLITE_ROW) {
        myeventinfo event;
        event.EventIndex = statement.ColumnInt(0);
        // Checked before any field is filled, so a skipped row adds nothing to `events`.
        if (statement.ColumnIsNull(13)) {
            // The writer never stores a NULL text; such a row was damaged outside the program.
            std::printf("Error7:damaged event %d skipped\n", event.EventIndex);
            continue;
        }
        // Time and the nine parameters come back as doubles and are narrowed to float.
        event.Time = static_cast<float>(statement.ColumnDouble(1));
        event.EventClass = statement.ColumnInt(2);
        event.StrokeID = statement.ColumnInt(3);
        float* params[] = {&event.Para1, &event.Para2, &event.Para3, &event.Para4, &event.Para5,
                           &event.Para6, &event.Para7, &event.Para8, &event.Para9};
        // Parameter i comes from column 4 + i, so Para9 is column 12.
        for (int i = 0; i < 9; ++i) *params[i] = static_cast<float>(statement.ColumnDouble(4 + i));
        event.FileName = statement.ColumnText(13);
        event.FileNameFrom = statement.ColumnText(14);
        events.push_back(std::move(event));
    }
    return 0;
}

// Finds the newest event strictly below `index`. For example, with events 5, 6 and 7 where 7 is a
// stroke point and index 8, skipPoints gives 6 and no skipping gives 7. When no row matches,
// *event is left as it was and the return value is the EventIndex the caller put there.
int CDatabase::GetLastEventInfo(myeventinfo* event, int index, bool skipPoints) {
    if (WaitPending() != 0) return -1;
    std::string sql =
        skipPoints ? kEventColumns + SqlFormat("WHERE EventIndex = (SELECT MAX(EventIndex) AS MAXVALUE FROM "
                                               "EventDataInfo WHERE EventIndex <%d AND EventClass <> %d) ",
                                               index, EVENT_STROKE_POINT)
                   : kEventColumns + SqlFormat("WHERE EventIndex = (SELECT MAX(EventIndex) AS MAXVALUE FROM "
                                               "EventDataInfo WHERE EventIndex <%d) ",
                                               index);
    std::vector<myeventinfo> rows;
    if (ReadEvents(sql, rows) < 0) return -1;
    // The MAX subquery matches at most one EventIndex, so only the front row matters.
    if (!rows.empty()) *event = std::move(rows.front());
    return event->EventIndex;
}

// Without skipPoints only index + 1 itself is looked up, so a gap in the numbering finds nothing.
// With skipPoints the smallest non-point index above `index` is taken. Like GetLastEventInfo, no
// match leaves *event and its EventIndex as the caller set them.
int CDatabase::GetNextEventInfo(myeventinfo* event, int index, bool skipPoints) {
    if (WaitPending() != 0) return -1;
    std::string sql =
        skipPoints
            ? kEventColumnsNext + SqlFormat("WHERE EventIndex = (SELECT MIN(EventIndex) AS MINVALUE FROM "
                                            "EventDataInfo WHERE EventIndex >%d AND EventClass <> %d) ",
                                            index, EVENT_STROKE_POINT)
            : kEventColumnsNext + SqlFormat("WHERE EventIndex = %d ", index + 1);
    std::vector<myeventinfo> rows;
    if (ReadEvents(sql, rows) < 0) return -1;
    if (!rows.empty()) *event = std::move(rows.front());
    return event->EventIndex;
}

// Returns 0 when found, -1 when no event matches and -2 when the wait or the read fails. A value
// of -1 for layer, stroke or lastIndex drops that filter.
int CDatabase::GetMaxEventFromClass(myeventinfo* event, int eventClass, int layer, int stroke,
                                    int lastIndex) {
    if (WaitPending() != 0) return -2;
    std::string sql = kEventColumns + SqlFormat("WHERE EventIndex = (SELECT MAX(EventIndex) AS MAXVALUE FROM "
                                                "EventDataInfo WHERE EventClass = %d ",
                                                eventClass);
    if (layer != -1) {
        // Layer ids travel as floats; compare with a tolerance, printed without the locale's comma.
        double id = static_cast<float>(layer);
        sql += "AND Para1 > " + FormatFixed6(id - 0.001) + " AND Para1 < " + FormatFixed6(id + 0.001) + " ";
    }
    if (stroke != -1) sql += SqlFormat("AND StrokeID = %d  ", stroke);
    if (lastIndex != -1) sql += SqlFormat("AND EventIndex <= %d ", lastIndex);
    // Closes the subquery opened in the first SqlFormat, so every filter appended above narrows
    // the MAX and not the outer select.
    sql += ") ";
    std::vector<myeventinfo> rows;
    if (ReadEvents(sql, rows) < 0) return -2;
    if (rows.empty()) return -1;
    *event = std::move(rows.front());
    return 0;
}

// Appends every legacy background event to `events` without clearing it.
int CDatabase::GetAllSetBackgroundEvents(std::vector<myeventinfo>& events) {
    if (WaitPending() != 0) return -1;
    return ReadEvents(kEventColumnsNext + SqlFormat("WHERE EventClass = %d ", EVENT_BACKGROUND_LEGACY),
                      events);
}

int CDatabase::GetMaxEventIndex() {
    if (WaitPending() != 0) return -1;
    int index = 0;
    // A failed wait or query gives -1; otherwise the value is the one QueryInts stored in `index`.
    return QueryInts("SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo", &index, 1) < 0 ? -1 : index;
}

int CDatabase::GetMaxEventIndexStroke(int stroke) {
    if (WaitPending() != 0) return -1;
    int index = 0;
    std::string sql =
        SqlFormat("SELECT MAX(EventIndex) AS MAXVALUE FROM EventDataInfo WHERE StrokeID = %d", stroke);
    return QueryInts(sql, &index, 1) < 0 ? -1 : index;
}

int CDatabase::GetStrokeFromEventIndex(int index) {
    if (WaitPending() != 0) return -1;
    int stroke = -1;
    // The QueryInts result is ignored, so the preset -1 comes back unless the query stores a
    // stroke. That is the same value a failed wait returns.
    QueryInts(SqlFormat("SELECT StrokeID FROM EventDataInfo WHERE EventIndex = %d", index), &stroke, 1);
    return stroke;
}

int CDatabase::GetEventClassFromEventIndex(int index) {
    if (WaitPending() != 0) return -1;
    int eventClass = -1;
    QueryInts(SqlFormat("SELECT EventClass FROM EventDataInfo WHERE EventIndex = %d", index), &eventClass, 1);
    return eventClass;
}

int CDatabase::GetMaxStrokeClassFromEventIndex(int index) {
    if (WaitPending() != 0) return -1;
    int stroke = 0;
    // The highest stroke id among stroke-end and layer-copy events at or below `index`.
    std::string sql =
        SqlFormat("SELECT MAX(StrokeID) FROM EventDataInfo WHERE EventIndex <= %d AND (EventClass = "
                  "%d OR EventClass = %d)",
                  index, EVENT_STROKE_END, EVENT_LAYER_COPY);
    return QueryInts(sql, &stroke, 1) < 0 ? -1 : stroke;
}

int CDatabase::DeleteAboveEvents(int index) {
    if (WaitPending() != 0) return -1;
    // Removes every event after `index` except those of the brush create, destroy and parameter
    // classes and EVENT_LEGACY_4, which survive the cut.
    return RunChange(SqlFormat("DELETE FROM EventDataInfo WHERE EventIndex > %d AND EventClass != %d AND "
                               "EventClass != %d AND EventClass != %d AND EventClass != %d",
                               index, EVENT_BRUSH_CREATE, EVENT_LEGACY_4, EVENT_BRUSH_DESTROY,
                               EVENT_BRUSH_PARAM));
}

int CDatabase::DeleteAboveAllEvents(int index) {
    if (WaitPending() != 0) return -1;
    // Unlike DeleteAboveEvents, no class is kept.
    return RunChange(SqlFormat("DELETE FROM EventDataInfo WHERE EventIndex > %d", index));
}

int CDatabase::DeleteBelowEvents(int stroke) {
    if (WaitPending() != 0) return -1;
    // Cuts by StrokeID rather than by EventIndex, keeping the six listed classes whatever their
    // stroke.
    return RunChange(
        SqlFormat("DELETE FROM EventDataInfo WHERE StrokeID < %d AND EventClass != %d AND EventClass "
                  "!= %d AND EventClass != %d AND EventClass != %d AND EventClass != %d AND "
                  "EventClass != %d",
                  stroke, EVENT_LEGACY_1, EVENT_LEGACY_2, EVENT_BACKGROUND_LEGACY, EVENT_BACKGROUND_OLD,
                  EVENT_BRUSH_CREATE, EVENT_BRUSH_DESTROY));
}

int CDatabase::AlterEventsStrokeID(int stroke) {
    if (WaitPending() != 0) return -1;
    // Folds every higher stroke into `stroke`. For example, with stroke 5, events of strokes 6 and
    // 7 all become stroke 5.
    return RunChange(SqlFormat("UPDATE EventDataInfo SET StrokeID = %d WHERE StrokeID > %d", stroke, stroke));
}

// `n` serves both as the event index for the cut and as the stroke id for the check. Strokes above
// n are renumbered only when the newest remaining event is not one of stroke n. Each call waits
// for pending saves on its own.
int CDatabase::DeleteAndAlterEvents(int n) {
    if (DeleteAboveEvents(n) != 0) return -1;
    if (GetMaxEventIndexStroke(n) != GetMaxEventIndex()) return AlterEventsStrokeID(n);
    return 0;
}
