// The event log: reads around a position, the newest event of a class, single values, the cuts after an
// undo, read consistency with the queue, and a comma-decimal locale.
#include <clocale>

#include "store_test_support.h"

using namespace store_test;

namespace {

using EventLog = StoreFixture;

// Builds an event from the given index, class, stroke, Para1 and file name. Every other field is
// left as a default-constructed myeventinfo has it.
myeventinfo Event(int index, int eventClass, int stroke = 0, float para1 = 0,
                  const std::string& fileName = "") {
    myeventinfo event;
    event.EventIndex = index;
    event.EventClass = eventClass;
    event.StrokeID = stroke;
    event.Para1 = para1;
    event.FileName = fileName;
    return event;
}

} // namespace

// The event is only queued, and read back as the next event after index 2. The strings hold
// quotes, non-ASCII letters and SQL text, and Para3 is 16777215, the largest integer up to which a
// float holds every integer exactly; all of them must come back unchanged.
TEST_F(EventLog, EveryFieldRoundTrips) {
    myeventinfo event = Event(3, EVENT_TEXT_FORMAT, 17, 2.0f, "Font \"Sans\" ünïcode 'quoted'");
    event.Time = 1.25f;
    event.Para2 = -3.5f, event.Para3 = 16777215.0f, event.Para4 = 0.1f, event.Para5 = 5;
    event.Para6 = 6, event.Para7 = 7.75f, event.Para8 = -8, event.Para9 = 1e-3f;
    event.FileNameFrom = "previous; DROP TABLE Layer;";
    store->SaveEventInfo(&event);
    myeventinfo read;
    // Starting from -1 means a read that filled nothing could not pass for event 3.
    read.EventIndex = -1;
    ASSERT_EQ(store->GetNextEventInfo(&read, 2, false), 3);
    EXPECT_EQ(std::tie(read.EventIndex, read.Time, read.EventClass, read.StrokeID, read.Para1, read.Para2,
                       read.Para3, read.Para4, read.Para5, read.Para6, read.Para7, read.Para8, read.Para9,
                       read.FileName, read.FileNameFrom),
              std::tie(event.EventIndex, event.Time, event.EventClass, event.StrokeID, event.Para1,
                       event.Para2, event.Para3, event.Para4, event.Para5, event.Para6, event.Para7,
                       event.Para8, event.Para9, event.FileName, event.FileNameFrom));
}

// An empty log reports 0 as its highest index and -1 for any read, and leaves the event's class
// untouched.
TEST_F(EventLog, ReadsAroundAPosition) {
    myeventinfo event;
    event.EventIndex = -1;
    EXPECT_EQ(store->GetMaxEventIndex(), 0);
    EXPECT_EQ(store->GetLastEventInfo(&event, 10, true), -1);
    EXPECT_EQ(event.EventClass, 0);

    // Events 1 to 6, 4 and 5 being stroke points; half queued, half written directly.
    for (auto [index, eventClass] :
         {std::pair{1, EVENT_STROKE_BEGIN}, {2, EVENT_STROKE_END}, {3, EVENT_BACKGROUND}})
        PutEvent(db(), index, eventClass, 1);
    // Events 4 to 6 are still in the queue when the reads below run, so each read must see them as
    // if written.
    for (auto [index, eventClass] :
         {std::pair{4, EVENT_STROKE_POINT}, {5, EVENT_STROKE_POINT}, {6, EVENT_STROKE_END}}) {
        myeventinfo queued = Event(index, eventClass, 2);
        store->SaveEventInfo(&queued);
    }
    // Each case names the read, the start index, whether stroke points are skipped, and the
    // expected index. For example, the last event before 6 skipping points passes 5 and 4 and
    // lands on 3; without skipping it is 5. After 6, or before 1, there is nothing, which gives
    // -1.
    struct ReadCase {
        bool next;
        int index;
        bool skipPoints;
        int expected;
    } cases[] = {
        {false, 6, true, 3},  {false, 6, false, 5}, {true, 3, true, 6},    {true, 3, false, 4},
        {true, 6, false, -1}, {true, 6, true, -1},  {false, 1, false, -1}, {false, 100, false, 6},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.next ? "next" : "last") << " " << c.index << " " << c.skipPoints);
        myeventinfo read;
        read.EventIndex = -1;
        // A found event's index is both the result and what lands in read.EventIndex. On -1 the
        // read keeps the -1 set above.
        int result = c.next ? store->GetNextEventInfo(&read, c.index, c.skipPoints)
                            : store->GetLastEventInfo(&read, c.index, c.skipPoints);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(read.EventIndex, c.expected);
    }
    EXPECT_EQ(store->GetMaxEventIndex(), 6);
    // Stroke 1 owns events 1 to 3, so its highest index is 3. An unknown stroke gives 0 here,
    // while the single-value lookups below give -1 for an absent index.
    EXPECT_EQ(store->GetMaxEventIndexStroke(1), 3);
    EXPECT_EQ(store->GetMaxEventIndexStroke(9), 0);
    EXPECT_EQ(store->GetStrokeFromEventIndex(6), 2);
    EXPECT_EQ(store->GetStrokeFromEventIndex(60), -1);
    EXPECT_EQ(store->GetEventClassFromEventIndex(4), EVENT_STROKE_POINT);
    EXPECT_EQ(store->GetEventClassFromEventIndex(60), -1);
}

// Events 1 to 4 carry their layer in Para1. Event 3's 2.0004 still counts as layer 2, as the first
// case shows, so layer 2 has two events: 2 at stroke 2 and the newer 3.
TEST_F(EventLog, NewestEventOfAClass) {
    PutEvent(db(), 1, EVENT_TEXT, 1, 1.0, "one");
    PutEvent(db(), 2, EVENT_TEXT, 2, 2.0, "two, old");
    PutEvent(db(), 3, EVENT_TEXT, 3, 2.0004, "two");
    PutEvent(db(), 4, EVENT_TEXT, 4, 3.0, "three");
    PutEvent(db(), 5, EVENT_TEXT_FONT, 5, 2.0, "font");
    PutEvent(db(), 6, EVENT_BACKGROUND_LEGACY, 5, 0, "background a");
    PutEvent(db(), 7, EVENT_BACKGROUND_LEGACY, 6, 0, "background b");
    struct ClassCase {
        int eventClass, layer, stroke;
        int result;
        std::string fileName;
    } cases[] = {
        {EVENT_TEXT, 2, -1, 0, "two"}, {EVENT_TEXT, -1, -1, 0, "three"}, {EVENT_TEXT, 2, 2, 0, "two, old"},
        {EVENT_TEXT, 5, -1, -1, ""},   {EVENT_TEXT, 2, 4, -1, ""},       {EVENT_TEXT_FORMAT, -1, -1, -1, ""},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eventClass << " layer " << c.layer << " stroke " << c.stroke);
        myeventinfo event;
        EXPECT_EQ(store->GetMaxEventFromClass(&event, c.eventClass, c.layer, c.stroke), c.result);
        EXPECT_EQ(event.FileName, c.fileName);
    }
    // The backgrounds are appended after the entry already in the vector, so the two legacy
    // background events land at positions 1 and 2, in index order.
    std::vector<myeventinfo> backgrounds{Event(0, 0)};
    ASSERT_EQ(store->GetAllSetBackgroundEvents(backgrounds), 0);
    ASSERT_EQ(backgrounds.size(), 3u);
    EXPECT_EQ(backgrounds[1].FileName, "background a");
    EXPECT_EQ(backgrounds[2].FileName, "background b");
}

// Layer ids are compared through "%f"-style bounds; a comma-decimal locale must not break the SQL.
TEST_F(EventLog, ClassLookupIgnoresTheNumericLocale) {
    PutEvent(db(), 1, EVENT_TEXT, 1, 2.0, "two");
    PutEvent(db(), 2, EVENT_TEXT, 1, 3.0, "three");
    // Any one of these locales writes numbers with a decimal comma; the first that setlocale
    // accepts is used.
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    const char* chosen = nullptr;
    for (const char* name : commaLocales) {
        if (std::setlocale(LC_NUMERIC, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen) GTEST_SKIP() << "no comma-decimal locale is installed (generate de_DE.UTF-8)";
    myeventinfo event;
    // Under the comma locale, layer 2 must still match only the event whose Para1 is 2.0, not the
    // one at 3.0.
    int result = store->GetMaxEventFromClass(&event, EVENT_TEXT, 2, -1);
    // The locale goes back to "C" straight after the call, before any check, so nothing after this
    // test runs under the comma locale.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(result, 0) << chosen;
    EXPECT_EQ(event.FileName, "two");
}

// Events 1 to 10 end strokes 1 to 10. Events 11 to 14 sit at stroke 10 with four different
// classes, and events 20 to 22 are out of sequence at strokes 7, 8 and 6.
TEST_F(EventLog, CutsAndRenumbering) {
    for (int index = 1; index <= 10; ++index) PutEvent(db(), index, EVENT_STROKE_END, index);
    for (auto [index, eventClass] : {std::pair{11, EVENT_STROKE_POINT},
                                     {12, EVENT_BRUSH_PARAM},
                                     {13, EVENT_BRUSH_CREATE},
                                     {14, EVENT_STROKE_END}})
        PutEvent(db(), index, eventClass, 10);
    PutEvent(db(), 20, EVENT_STROKE_END, 7);
    PutEvent(db(), 21, EVENT_LAYER_ADD, 8);
    PutEvent(db(), 22, EVENT_LAYER_COPY, 6);
    // Up to index 21 the highest stroke is 10; up to index 9 it is 9.
    EXPECT_EQ(store->GetMaxStrokeClassFromEventIndex(21), 10);
    EXPECT_EQ(store->GetMaxStrokeClassFromEventIndex(9), 9);

    // Of the events above 10, only 12 (brush parameter) and 13 (brush create) survive this cut.
    ASSERT_EQ(store->DeleteAboveEvents(10), 0);
    EXPECT_EQ(Rows(db(), "SELECT EventIndex FROM EventDataInfo WHERE EventIndex > 10"),
              (std::vector<std::vector<std::string>>{{"12"}, {"13"}}));
    // After this call no event's StrokeID is above 4.
    ASSERT_EQ(store->AlterEventsStrokeID(4), 0);
    EXPECT_EQ(Count(db(), "SELECT MAX(StrokeID) FROM EventDataInfo"), 4);
    // Unlike the cut above, this removes event 13 even though its class survived that cut, leaving
    // 12 as the highest index.
    ASSERT_EQ(store->DeleteAboveAllEvents(12), 0);
    EXPECT_EQ(store->GetMaxEventIndex(), 12);
    PutEvent(db(), 13, EVENT_LEGACY_2, 1);
    PutEvent(db(), 14, EVENT_BACKGROUND_OLD, 1);
    // Events 1 and 2 go, while 13 and 14, though at stroke 1, stay for their classes.
    ASSERT_EQ(store->DeleteBelowEvents(3), 0); // strokes 1 and 2 go, but for the classes kept
    EXPECT_EQ(Rows(db(), "SELECT EventIndex FROM EventDataInfo ORDER BY EventIndex"),
              (std::vector<std::vector<std::string>>{
                  {"3"}, {"4"}, {"5"}, {"6"}, {"7"}, {"8"}, {"9"}, {"10"}, {"12"}, {"13"}, {"14"}}));
    ASSERT_EQ(store->DeleteAndAlterEvents(5), 0);
    EXPECT_EQ(store->GetMaxEventIndex(), 12); // 12 is a brush parameter event, which a cut keeps
}

// The log answers as if every queued event were written, and a cut is never undone by a queued write.
TEST_F(EventLog, QueriesSeeEverythingQueuedBeforeThem) {
    for (int index = 1; index <= 500; ++index) {
        myeventinfo event = Event(index, index % 2 ? EVENT_STROKE_POINT : EVENT_STROKE_END, index / 10);
        store->SaveEventInfo(&event);
    }
    // All 500 events are still queued, and the highest index already counts them.
    EXPECT_EQ(store->GetMaxEventIndex(), 500);
    for (int index = 501; index <= 600; ++index) {
        myeventinfo event = Event(index, EVENT_STROKE_END, 60);
        store->SaveEventInfo(&event);
    }
    // Events 501 to 600 are cut while still queued; after the wait, none of them has reached the
    // file.
    ASSERT_EQ(store->DeleteAboveEvents(500), 0);
    store->WaitFinfishSaving();
    EXPECT_EQ(Count(db(), "SELECT COUNT(*) FROM EventDataInfo"), 500);
}

TEST_F(EventLog, DamagedEventsAreSkippedWithAMessage) {
    PutEvent(db(), 1, EVENT_TEXT, 1, 2.0, "good");
    // Event 2 has a NULL FileName, which the store treats as damaged.
    Exec(db(), "INSERT INTO EventDataInfo(EventIndex, EventClass, StrokeID, FileName, Para1) VALUES(2, " +
                   std::to_string(EVENT_TEXT) + ", 1, NULL, 2)");
    StdoutCapture capture;
    myeventinfo event;
    event.EventIndex = -1;
    // The only event after 1 is the damaged one: the read gives -1 and does not skip past it.
    EXPECT_EQ(store->GetNextEventInfo(&event, 1, false), -1);
    // Both events are text at layer 2. The newest, the damaged 2, makes the lookup fail rather
    // than fall back to event 1.
    EXPECT_EQ(store->GetMaxEventFromClass(&event, EVENT_TEXT, 2, -1), -1);
    std::string output = capture.Text();
    EXPECT_NE(output.find("Error7:damaged event 2 skipped"), std::string::npos) << output;
}
