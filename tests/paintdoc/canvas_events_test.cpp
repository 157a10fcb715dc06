// The event log: what each change of this canvas records and how it reads back after a reopen, the
// counters, plug-in events, the cut of an undone history when a change follows an undo, and which
// interface calls enter painting status (never a call refused for its arguments).
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <tuple>

#include "store_test_support.h"
#include "support/canvas_test_support.h"
#include "support/image_codecs.h"

namespace {

using namespace canvas_test;

using CanvasEvents = CanvasFixture;

// The fields an event carries, for comparing whole events.
auto Fields(const myeventinfo& e) {
    return std::make_tuple(e.EventIndex, e.EventClass, e.StrokeID, e.Para1, e.Para2, e.Para3, e.Para4,
                           e.Para5, e.Para6, e.FileName, e.FileNameFrom);
}

// Each change this canvas can make, logged with its class and parameters, and the same log after a
// reopen; the cells saved by an import come back too.
TEST_F(CanvasEvents, ChangesAreLoggedAndReadBackAfterAReopen) {
    const std::string image = Path("paper.png");
    test_support::imwrite(image, cv::Mat(8, 4, CV_8UC3, cv::Scalar(10, 20, 30)));
    struct Change {
        const char* name;
        std::function<void(CPaintCanvas&)> make;
        myeventinfo expected; // EventIndex and StrokeID are checked against the counters
    };
    auto event = [](int eventClass, float p1, float p2, float p3, float p5, float p6, std::string file,
                    std::string from) {
        myeventinfo e;
        e.EventClass = eventClass;
        std::tie(e.Para1, e.Para2, e.Para3, e.Para5, e.Para6) = std::make_tuple(p1, p2, p3, p5, p6);
        e.FileName = std::move(file);
        e.FileNameFrom = std::move(from);
        return e;
    };
    const Change changes[] = {
        {"layer added", [](CPaintCanvas& c) { c.Layer_Add(1, PAINT_LAYER, -1, -1, -1); },
         event(EVENT_LAYER_ADD, 2, 1, PAINT_LAYER, 0, 0, "", "")},
        {"background image, tiled",
         [&](CPaintCanvas& c) { ASSERT_EQ(c.SetBackground(image.c_str(), false, true, true), 0); },
         // The background before was none, named as undo can set it again.
         event(EVENT_BACKGROUND, 0, 0, 1, 0, 0, image, "null")},
        {"no background", [](CPaintCanvas& c) { ASSERT_EQ(c.SetBackground("null", false, false, true), 0); },
         event(EVENT_BACKGROUND, 0, 0, 0, 0, 1, "null", image)},
        {"background ratio", [](CPaintCanvas& c) { ASSERT_EQ(c.SetBackgroundRatio(1.5f, true), 0); },
         event(EVENT_BACKGROUND_RATIO, 0, 1.5f, 1.0f, 0, 0, "", "")},
        {"background ratio again", [](CPaintCanvas& c) { ASSERT_EQ(c.SetBackgroundRatio(0.25f, true), 0); },
         event(EVENT_BACKGROUND_RATIO, 0, 0.25f, 1.5f, 0, 0, "", "")},
        {"plug-in event",
         [](CPaintCanvas& c) {
             myeventinfo record;
             record.EventClass = EVENT_PLUGIN;
             record.Para2 = 3;
             record.FileName = "kept as the plug-in wrote it";
             ASSERT_EQ(c.RecordEvent(&record), 0);
         },
         event(EVENT_PLUGIN, 0, 3, 0, 0, 0, "kept as the plug-in wrote it", "")},
    };
    std::vector<myeventinfo> logged;
    {
        auto canvas = Open();
        logged = EventsOf(*canvas->GetDatabase());
        for (const Change& change : changes) {
            const int stroke = canvas->GetStroke();
            change.make(*canvas);
            std::vector<myeventinfo> events = EventsOf(*canvas->GetDatabase());
            ASSERT_EQ(events.size(), logged.size() + 1) << change.name;
            myeventinfo expected = change.expected;
            expected.EventIndex = static_cast<int>(logged.size()) + 1;
            expected.StrokeID = stroke;
            EXPECT_EQ(Fields(events.back()), Fields(expected)) << change.name;
            EXPECT_EQ(canvas->GetEventIndex(), expected.EventIndex) << change.name;
            logged = events;
        }
        EXPECT_EQ(canvas->GetLastEventIndex(), canvas->GetEventIndex() - 1)
            << "a plug-in event moves the cursor";
        Import(*canvas, 2, Solid(64, 64, {1, 2, 3, 255}), 64, 64, 0, 0);
    }
    auto canvas = Open();
    std::vector<myeventinfo> reread = EventsOf(*canvas->GetDatabase());
    ASSERT_EQ(reread.size(), logged.size());
    for (size_t i = 0; i < reread.size(); ++i) EXPECT_EQ(Fields(reread[i]), Fields(logged[i])) << i;
    EXPECT_EQ(canvas->GetEventIndex(), static_cast<int>(logged.size()));
    EXPECT_EQ(canvas->getCurrentBackground(), "null");
    EXPECT_FLOAT_EQ(canvas->GetBackgroundRatio(), 0.25f);
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    int found = -1;
    ASSERT_EQ(canvas->GetDatabase()->GetCellInfo(cell.data(), 0, 0, canvas->GetStroke(), 2, &found), 0);
    EXPECT_EQ(std::vector<int>(cell.begin(), cell.begin() + 4), (std::vector<int>{1, 2, 3, 255}));
}

// A plug-in's record gets the next index and the stroke number, moves the cursor alone, and is not logged
// while undoing.
TEST_F(CanvasEvents, PluginEventsMoveTheCursorAndAreNotLoggedWhileUndoing) {
    void* handle = VLD_OpenDatabaseAndTable2(Path().c_str(), RecordingCallback, view.x, view.y, view.width,
                                             view.height, kSize, kSize);
    CPaintCanvas& canvas = *CanvasOf(handle);
    myeventinfo record;
    record.EventClass = EVENT_PLUGIN;
    record.Para2 = 3;
    ASSERT_EQ(VLD_RecordEvent(handle, &record), 0);
    EXPECT_EQ(std::make_tuple(record.EventIndex, record.StrokeID), std::make_tuple(2, canvas.GetStroke()));
    EXPECT_EQ(std::make_tuple(canvas.GetEventIndex(), canvas.GetLastEventIndex()), std::make_tuple(2, 1));
    CPaintCanvasTestAccess::EnterUndoState(canvas, 1);
    EXPECT_EQ(VLD_RecordEvent(handle, &record), 0);
    EXPECT_EQ(EventsOf(*canvas.GetDatabase()).size(), 2u);
    EXPECT_EQ(canvas.GetEventIndex(), 1);
    EXPECT_EQ(canvas.GetPaintingStatus(), PAINTING_STATUS_UNDOING) << "recording an event is not a change";
    VLD_CloseDatabase(handle);
}

// Builds a history: the first layer's event (stroke 0), then two "strokes" of cells, each closed by its
// end event, and two committed ratios, with a brush event among them.
struct CutFixture : CanvasFixture {
    std::unique_ptr<CPaintCanvas> canvas;
    void SetUp() override {
        CanvasFixture::SetUp();
        canvas = Open();
        Stroke(Solid(64, 64, {1, 1, 1, 255}));  // stroke 1: events 2 (end)
        Stroke(Solid(64, 64, {2, 2, 2, 255}));  // stroke 2: event 3 (end)
        canvas->SetBackgroundRatio(1.5f, true); // event 4 (stroke 3)
        Record(EVENT_BRUSH_PARAM);              // event 5, a brush event
        canvas->SetBackgroundRatio(2.0f, true); // event 6
    }
    void Stroke(canvas_test::Bytes cell) {
        auto* layer = dynamic_cast<CPaintLayer*>(canvas->GetLayerFromLayerID(1));
        ASSERT_EQ(layer->ImportImageData(nullptr, cell.data(), 64, 64, 0, 0, canvas->GetStroke()), 0);
        Record(EVENT_STROKE_END);
        canvas->PrepareForNextStroke();
    }
    void Record(int eventClass) {
        myeventinfo record;
        record.EventClass = eventClass;
        record.Para1 = 1;
        canvas->RecordEvent(&record);
        // A recorded change moves the redo limit with the cursor.
        CPaintCanvasTestAccess::SetLastEventIndex(*canvas, canvas->GetEventIndex());
    }
    std::vector<std::tuple<int, int>> Log() {
        std::vector<std::tuple<int, int>> log;
        for (const myeventinfo& e : EventsOf(*canvas->GetDatabase()))
            log.emplace_back(e.EventIndex, e.EventClass);
        return log;
    }
    int SnapshotsAt(int stroke) {
        std::map<STROKE_POS, void*, stroke_cmp> cells;
        canvas->GetDatabase()->GetStrokeInfo(stroke, false, cells);
        return static_cast<int>(cells.size());
    }
};

using CanvasCut = CutFixture;

// After undoing to the end of the first stroke, a change deletes the undone events but the brush event,
// and the cells of the undone stroke; its event follows the newest survivor with a new stroke number.
TEST_F(CanvasCut, AChangeAfterAnUndoCutsTheUndoneHistory) {
    ASSERT_EQ(Log(), (std::vector<std::tuple<int, int>>{{1, EVENT_LAYER_ADD},
                                                        {2, EVENT_STROKE_END},
                                                        {3, EVENT_STROKE_END},
                                                        {4, EVENT_BACKGROUND_RATIO},
                                                        {5, EVENT_BRUSH_PARAM},
                                                        {6, EVENT_BACKGROUND_RATIO}}));
    ASSERT_EQ(std::make_tuple(SnapshotsAt(1), SnapshotsAt(2)), std::make_tuple(1, 1));
    CPaintCanvasTestAccess::EnterUndoState(*canvas, 2);
    void* handle = new VLD_CONTEXT{std::move(canvas)};
    ASSERT_EQ(VLD_SetBackgroundRatio(handle, 3.0f, true), 0);
    canvas = std::move(static_cast<VLD_CONTEXT*>(handle)->pCanvas);
    delete static_cast<VLD_CONTEXT*>(handle);

    EXPECT_EQ(Log(), (std::vector<std::tuple<int, int>>{{1, EVENT_LAYER_ADD},
                                                        {2, EVENT_STROKE_END},
                                                        {5, EVENT_BRUSH_PARAM},
                                                        {6, EVENT_BACKGROUND_RATIO}}));
    std::vector<myeventinfo> events = EventsOf(*canvas->GetDatabase());
    EXPECT_EQ(std::make_tuple(events.back().StrokeID, events.back().Para2), std::make_tuple(2, 3.0f));
    EXPECT_EQ(std::make_tuple(SnapshotsAt(1), SnapshotsAt(2)), std::make_tuple(1, 0));
    EXPECT_EQ(std::make_tuple(canvas->GetEventIndex(), canvas->GetLastEventIndex()), std::make_tuple(6, 6));
    EXPECT_EQ(canvas->GetPaintingStatus(), PAINTING_STATUS_PAINTING);
    EXPECT_TRUE(canvas->IsRecording());
}

// Undone and redone back to the redo limit: the change deletes nothing, but still starts a new stroke.
TEST_F(CanvasCut, AChangeAtTheRedoLimitDeletesNothing) {
    const int stroke = canvas->GetStroke();
    CPaintCanvasTestAccess::EnterUndoState(*canvas, canvas->GetLastEventIndex());
    canvas->setPaintingStatus(PAINTING_STATUS_REDOING);
    canvas->setPaintingStatus(PAINTING_STATUS_PAINTING);
    EXPECT_EQ(Log().size(), 6u);
    EXPECT_EQ(std::make_tuple(SnapshotsAt(1), SnapshotsAt(2)), std::make_tuple(1, 1));
    EXPECT_EQ(canvas->GetStroke(), stroke + 1);
    // Already painting: entering again changes nothing.
    canvas->setPaintingStatus(PAINTING_STATUS_PAINTING);
    EXPECT_EQ(canvas->GetStroke(), stroke + 1);
}

// Which interface calls enter painting status: after an undo, a call that enters it cuts the history
// (events 3 to 6 but the brush event go); a call that does not, or that is refused, leaves it whole.
TEST_F(CanvasCut, PaintingStatusIsEnteredByChangesAndNeverByRefusedCalls) {
    const std::string unreadable = Path("damaged.png");
    std::ofstream(unreadable) << "\x89PNG but nothing after";
    char name[512];
    myeventinfo record;
    int width = 0, height = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* call;
        std::function<int(void*)> run;
        int result;
        bool enters;
    };
    const Row rows[] = {
        {"SetBackground null", [](void* h) { return VLD_SetBackground(h, "null", false, false); }, 0, true},
        {"SetBackground unreadable",
         [&](void* h) { return VLD_SetBackground(h, unreadable.c_str(), false, false); }, -1, false},
        {"SetBackground missing", [&](void* h) { return VLD_SetBackground(h, "/no/such.png", false, true); },
         -1, false},
        {"SetBackground NULL", [](void* h) { return VLD_SetBackground(h, nullptr, false, false); }, -1,
         false},
        {"SetBackgroundRatio commit", [](void* h) { return VLD_SetBackgroundRatio(h, 2.5f, true); }, 0, true},
        {"SetBackgroundRatio preview", [](void* h) { return VLD_SetBackgroundRatio(h, 2.5f, false); }, 0,
         true},
        {"SetBackgroundRatio NaN", [&](void* h) { return VLD_SetBackgroundRatio(h, nan, true); }, -1, false},
        {"SetBackgroundRatio 0", [](void* h) { return VLD_SetBackgroundRatio(h, 0.0f, true); }, -1, false},
        {"SetBackgroundRatio -1", [](void* h) { return VLD_SetBackgroundRatio(h, -1.0f, false); }, -1, false},
        {"SetBackgroundRatio inf",
         [](void* h) { return VLD_SetBackgroundRatio(h, std::numeric_limits<float>::infinity(), true); }, -1,
         false},
        {"GetBackground", [&](void* h) { return VLD_GetBackground(h, name); }, 0, false},
        {"GetBackgroundRatio", [](void* h) { return static_cast<int>(VLD_GetBackgroundRatio(h)); }, 2, false},
        {"RecordEvent", [&](void* h) { return VLD_RecordEvent(h, &record); }, 0, false},
        {"RecordEvent NULL", [](void* h) { return VLD_RecordEvent(h, nullptr); }, -1, false},
        {"GetCanvasSize", [&](void* h) { return VLD_GetCanvasSize(h, &width, &height); }, 0, false},
        {"StartRefreshing", [](void* h) { return VLD_StartRefreshing(h); }, 0, false},
        {"WaitRefreshed2", [](void* h) { return VLD_WaitRefreshed2(h); }, 0, false},
        {"CanvasDisplayPrepare", [](void* h) { return VLD_CanvasDisplayPrepare(h); }, 6, false},
        {"CancelRefreshing", [](void* h) { return VLD_CancelRefreshing(h); }, 0, false},
        {"Layer_SaveCellInfo", [](void* h) { return VLD_Layer_SaveCellInfo(h, 1, 0, 0); }, 0, true},
        {"Layer_SaveCellInfo no layer", [](void* h) { return VLD_Layer_SaveCellInfo(h, 42, 0, 0); }, -1,
         false},
        {"Layer_UpdateCell", [](void* h) { return VLD_Layer_UpdateCell(h, 1, 0, 0, true); }, 0, true},
        {"Layer_UpdateCell no layer", [](void* h) { return VLD_Layer_UpdateCell(h, 42, 0, 0, true); }, -1,
         false},
        {"SetCellsColor", [](void* h) { return VLD_SetCellsColor(h, 1, 0, 0, 0xFF0000FFu, 1, 1); }, 0, false},
        {"Layer_GetCellBuffer",
         [](void* h) { return VLD_Layer_GetCellBuffer(h, 1, 0, 0, 0) != nullptr ? 0 : -1; }, 0, false},
        {"GetBoundRect", [&](void* h) { return VLD_GetBoundRect(h, -1, &width, &height, &width, &height); },
         0, false},
        {"PaintLayer_CopyToContinuousMemory",
         [&](void* h) {
             std::vector<unsigned char> out(64 * 64 * 4);
             return VLD_PaintLayer_CopyToContinuousMemory(h, 1, VL_RECT{0, 0, 64, 64}, out.data());
         },
         0, false},
    };
    canvas.reset();
    std::filesystem::remove(Path());
    for (const Row& row : rows) {
        SetUp();
        ASSERT_TRUE(TickUntilRefreshed(*canvas));
        CPaintCanvasTestAccess::EnterUndoState(*canvas, 3);
        void* handle = new VLD_CONTEXT{std::move(canvas)};
        EXPECT_EQ(row.run(handle), row.result) << row.call;
        canvas = std::move(static_cast<VLD_CONTEXT*>(handle)->pCanvas);
        delete static_cast<VLD_CONTEXT*>(handle);
        const bool cut = Log().size() < 6;
        EXPECT_EQ(std::make_tuple(canvas->GetPaintingStatus() == PAINTING_STATUS_PAINTING, cut),
                  std::make_tuple(row.enters, row.enters))
            << row.call;
        canvas.reset();
        std::filesystem::remove(Path());
    }
}

} // namespace
