// Playback: a document recorded through the interface replayed on a canvas of its own ends with the same
// picture and export in every play mode, and the working document it leaves opens with that picture;
// a seek shows the document as it was at that event; seeking back and forward, the switch to editing,
// the documents a playback refuses, and sources with nothing to replay.
#include "support/playback_support.h"

#include "canvas/CPlayBackPaintCanvas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace canvas_test;
using namespace paint_test;
using namespace playback_test;

struct Playback : CanvasFixture {
    SourceDocument source;

    void SetUp() override {
        CanvasFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(CopyRecordedSource(source, Path("source.dwdb")));
    }

    void* OpenPlayback(const std::string& work = "work.dwdb", const std::string& from = "source.dwdb") {
        return VLD_PB_OpenDatabaseAndTable2(Path(work).c_str(), Path(from).c_str(), RecordingCallback,
                                            kView.x, kView.y, kView.width, kView.height);
    }
    static CPlayBackPaintCanvas& CanvasOfPlayback(void* handle) {
        return dynamic_cast<CPlayBackPaintCanvas&>(*CanvasOf(handle));
    }
    // The picture of the source's view, refreshed (whole strokes move the view after them, and strokes
    // replayed point by point are drawn over the last refresh's composite).
    static Picture Shown(CPaintCanvas& canvas) {
        canvas.MoivingToPos(kView);
        EXPECT_EQ(0, canvas.StartRefreshing(false));
        return Composite(canvas);
    }

    // The working document `work` opened as an ordinary document (its playback closed): its picture.
    Picture Reopened(const std::string& work) {
        Document reopened(Path(work), kView, kSize);
        EXPECT_EQ(0, VLD_StartRefreshing(reopened.handle()));
        return Composite(reopened.canvas());
    }
};

// Each way of playing to the end gives the document's picture and export; the working document, handed
// over for editing and closed, opens with the same picture.
TEST_F(Playback, EveryPlayModeEndsWithTheDocument) {
    const struct {
        const char* name;
        std::function<void(void*)> play;
    } modes[] = {
        {"point by point",
         [](void* h) {
             while (VLD_PB_PlayBackNextEvent(h, true) >= 0) {
             }
         }},
        {"whole strokes",
         [](void* h) {
             while (VLD_PB_PlayBackNextEvent(h, false) >= 0) {
             }
         }},
        {"a seek to the end", [](void* h) { VLD_PB_PlayBackSeekTo(h, 1000000); }},
        {"point by point into a stroke, then a seek back and one to the end",
         [this](void* h) {
             int cursor = 0;
             while (cursor >= 0 && cursor < source.events - 5) cursor = VLD_PB_PlayBackNextEvent(h, true);
             VLD_PB_PlayBackSeekTo(h, source.brushEvent + 3);
             VLD_PB_PlayBackSeekTo(h, source.events);
         }},
    };
    int n = 0;
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        const std::string work = "work" + std::to_string(n++) + ".dwdb";
        void* handle = OpenPlayback(work);
        ASSERT_NE(handle, nullptr);
        auto& playback = CanvasOfPlayback(handle);
        EXPECT_EQ(1, playback.GetPlayEventIndex()) << "the source begins with its first layer's addition";
        EXPECT_EQ(source.events, VLD_PB_GetMaxEventIndex(handle));
        mode.play(handle);
        EXPECT_EQ(source.events, playback.GetPlayEventIndex());
        EXPECT_EQ(-1, VLD_PB_PlayBackNextEvent(handle, true)) << "the end stays the end";
        const Picture replayed = Shown(playback);
        const Difference picture = Compare(source.picture, replayed);
        EXPECT_LE(picture.largest, 2) << picture.differing << " pixels differ";
        // The image layer is there, with its picture where it was put.
        EXPECT_EQ(IMAGE_LAYER, VLD_Layer_GetType(handle, source.imageLayer));
        const Rgba corner = TopDown(replayed, kImage.x + 2 - kView.x, kImage.y + 2 - kView.y);
        EXPECT_EQ((Rgba{10, 6 * (kImage.height - 3), 160, 255}), corner);
        const Difference exported = Compare(source.exported, ExportAll(handle));
        EXPECT_LE(exported.largest, 2) << exported.differing << " pixels differ";
        // The brush's settings as the document left them: only the five kept ones are handed over.
        char name[512] = {};
        float params[5] = {};
        EXPECT_EQ(handle,
                  VLD_PB_EnterEdit(handle, nullptr, nullptr, nullptr, nullptr, nullptr, name, params));
        EXPECT_STREQ("pen_1.bru", name);
        EXPECT_EQ((std::vector<float>{source.opacity, -5, -5, -5, -5}),
                  std::vector<float>(params, params + 5));
        VLD_PB_Close_Database(handle);
        const Difference reopened = Compare(source.picture, Reopened(work));
        EXPECT_LE(reopened.largest, 2) << reopened.differing << " pixels differ in the working document";
    }
}

// At every point that an undo of the document reaches, a seek there shows the document's own picture at
// that point: seeking back from the end through the points (each a replay from the start up to the point),
// and forward from the start through the same points in turn (each replaying the events from the point
// before).
TEST_F(Playback, ThePictureAfterASeekIsTheDocumentsAtThatEvent) {
    ASSERT_TRUE(std::filesystem::copy_file(Path("source.dwdb"), Path("undone.dwdb")));
    Document document(Path("undone.dwdb"), kView, kSize);
    void* forward = OpenPlayback("forward.dwdb");
    void* backward = OpenPlayback("backward.dwdb");
    ASSERT_NE(forward, nullptr);
    ASSERT_NE(backward, nullptr);
    VLD_PB_PlayBackSeekTo(backward, source.events);
    // The points from the end back, with the document's picture at each.
    std::vector<std::pair<int, Picture>> points;
    while (VLD_UndoStroke(document.handle()) == 0) {
        const int cursor = document.canvas().GetEventIndex();
        // An undo that stops on an import changes nothing visible: the document still shows the picture
        // its cursor has left.
        if (CanvasOfPlayback(forward).GetSourceDatabase()->GetEventClassFromEventIndex(cursor + 1) ==
            EVENT_IMAGE_IMPORT)
            continue;
        points.emplace_back(cursor, Shown(document.canvas()));
    }
    EXPECT_GT(points.size(), 8u);
    auto expectShownAt = [](void* handle, const std::pair<int, Picture>& point) {
        SCOPED_TRACE(point.first);
        EXPECT_EQ(point.first, VLD_PB_PlayBackSeekTo(handle, point.first));
        const Difference d = Compare(point.second, Shown(CanvasOfPlayback(handle)));
        EXPECT_LE(d.largest, 2) << d.differing << " pixels differ";
    };
    for (auto point = points.begin(); point != points.end(); ++point) expectShownAt(backward, *point);
    for (auto point = points.rbegin(); point != points.rend(); ++point) expectShownAt(forward, *point);
    VLD_PB_Close_Database(forward);
    VLD_PB_Close_Database(backward);
}

// Going back empties the working document first: handed over after a seek back, it holds the replay up
// to the new cursor and nothing of what came after.
TEST_F(Playback, GoingBackLeavesNothingOfTheReplayBeyondIt) {
    void* handle = OpenPlayback();
    ASSERT_NE(handle, nullptr);
    auto& playback = CanvasOfPlayback(handle);
    VLD_PB_PlayBackSeekTo(handle, source.events);
    // Back to the end of the first stroke.
    int back = 0;
    for (const myeventinfo& e : EventsOf(*playback.GetSourceDatabase()))
        if (e.EventClass == EVENT_STROKE_END && back == 0) back = e.EventIndex;
    ASSERT_EQ(back, VLD_PB_PlayBackSeekTo(handle, back));
    const Picture atBack = Shown(playback);
    EXPECT_GT(Inked(atBack), 100);
    EXPECT_EQ(2u, playback.GetLayers().size()) << "layer 1 and the selection layer";
    EXPECT_EQ((std::vector<int>{EVENT_LAYER_ADD, EVENT_SELECTION_MASK, EVENT_BRUSH_CREATE, EVENT_STROKE_BEGIN,
                                EVENT_STROKE_END}),
              Classes(*playback.GetDatabase()));
    EXPECT_EQ(handle,
              VLD_PB_EnterEdit(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    VLD_PB_Close_Database(handle);
    {
        // The working document numbers its strokes from 1 again: the first stroke's cells are all it has.
        CDatabase work(Path("work.dwdb").c_str(), 100);
        EXPECT_EQ(1, work.GetMinStroke(-1));
        EXPECT_EQ(1, work.GetMaxStroke(-1));
        std::vector<dw_layer_info> rows;
        ASSERT_EQ(0, work.GetLayerInfo(-1, rows));
        EXPECT_EQ(2u, rows.size());
    }
    const Difference reopened = Compare(atBack, Reopened("work.dwdb"));
    EXPECT_LE(reopened.largest, 2) << reopened.differing << " pixels differ";
}

TEST_F(Playback, SeekingBackAndForwardAndEditing) {
    void* handle = OpenPlayback();
    ASSERT_NE(handle, nullptr);
    auto& playback = CanvasOfPlayback(handle);
    EXPECT_EQ(source.events, VLD_PB_PlayBackSeekTo(handle, 1000000))
        << "beyond the end stops at the newest event";
    const size_t layersAtEnd = playback.GetLayers().size();
    // Back to the brush's event: the stack is built again from the first event on.
    EXPECT_EQ(source.brushEvent, VLD_PB_PlayBackSeekTo(handle, source.brushEvent));
    EXPECT_LT(playback.GetLayers().size(), layersAtEnd);
    char name[512];
    float params[5] = {0, 0, 0, 0, 0};
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(handle, VLD_PB_EnterEdit(handle, nullptr, &x, &y, &w, &h, name, params));
    EXPECT_STREQ("pen_1.bru", name);
    for (float value : params) EXPECT_EQ(-5.0f, value);
    EXPECT_EQ(kView.width, w);
    // Forward again, point by point into a stroke: editing there closes the stroke in the working document,
    // and the stroke's own end, replayed afterwards, closes nothing more.
    CDatabase& from = *playback.GetSourceDatabase();
    int cursor = source.brushEvent;
    while (cursor >= 0 && from.GetEventClassFromEventIndex(cursor) != EVENT_STROKE_POINT)
        cursor = VLD_PB_PlayBackNextEvent(handle, true);
    ASSERT_GT(cursor, 0);
    auto ends = [&] {
        const std::vector<int> classes = Classes(*playback.GetDatabase());
        return std::count(classes.begin(), classes.end(), EVENT_STROKE_END);
    };
    const auto endsBefore = ends();
    EXPECT_TRUE(playback.IsStrokeOpen());
    EXPECT_EQ(handle, VLD_PB_EnterEdit(handle, "", &x, &y, &w, &h, name, params));
    EXPECT_EQ(endsBefore + 1, ends());
    while (from.GetEventClassFromEventIndex(cursor) != EVENT_STROKE_END)
        cursor = VLD_PB_PlayBackNextEvent(handle, true);
    EXPECT_EQ(endsBefore + 1, ends());
    // Whole strokes: from a stroke's first point one step passes over the rest of its points, to just
    // below the next event that is not a point, with the stroke still open until its end.
    EXPECT_EQ(1, VLD_PB_PlayAgain(handle));
    cursor = 1;
    while (cursor >= 0 && from.GetEventClassFromEventIndex(cursor + 1) != EVENT_STROKE_POINT)
        cursor = VLD_PB_PlayBackNextEvent(handle, false);
    ASSERT_GT(cursor, 0);
    ASSERT_EQ(EVENT_STROKE_POINT, from.GetEventClassFromEventIndex(cursor + 2)) << "a stroke of many points";
    cursor = VLD_PB_PlayBackNextEvent(handle, false);
    EXPECT_EQ(EVENT_STROKE_POINT, from.GetEventClassFromEventIndex(cursor));
    EXPECT_NE(EVENT_STROKE_POINT, from.GetEventClassFromEventIndex(cursor + 1));
    EXPECT_TRUE(playback.IsStrokeOpen());
    EXPECT_TRUE(AnyInk(LayerPixels(playback, 1, VL_RECT{-128, -128, 256, 256})))
        << "the whole stroke's cells are in its layer";
    // Play again: the first layer, the selection layer, the cursor on the first event, a log of two events.
    EXPECT_EQ(1, VLD_PB_PlayAgain(handle));
    EXPECT_EQ(2u, playback.GetLayers().size());
    EXPECT_FALSE(playback.IsStrokeOpen());
    EXPECT_EQ((std::vector<int>{EVENT_LAYER_ADD, EVENT_SELECTION_MASK}), Classes(*playback.GetDatabase()));
    VLD_PB_Close_Database(handle);
}

TEST_F(Playback, SourcesWithNothingToReplay) {
    {
        CDatabase empty(Path("empty.dwdb").c_str(), 100); // a document file without events
        ASSERT_TRUE(empty.IsOpen());
    }
    void* handle = OpenPlayback("work2.dwdb", "empty.dwdb");
    ASSERT_NE(handle, nullptr);
    auto& playback = CanvasOfPlayback(handle);
    EXPECT_EQ(0, playback.GetPlayEventIndex());
    EXPECT_EQ(0, VLD_PB_GetMaxEventIndex(handle));
    EXPECT_EQ(-1, VLD_PB_PlayBackNextEvent(handle, true));
    EXPECT_EQ(0, VLD_PB_PlayBackSeekTo(handle, 50));
    EXPECT_EQ(0, VLD_PB_PlayAgain(handle)) << "stops instead of looking for a first event forever";
    EXPECT_EQ(2u, playback.GetLayers().size()) << "the first paint layer and the selection layer";
    VLD_PB_Close_Database(handle);
    // Handles that are no playback canvas are refused.
    void* plain = VLD_OpenDatabaseAndTable2(Path("plain.dwdb").c_str(), RecordingCallback, kView.x, kView.y,
                                            kView.width, kView.height, kSize, kSize);
    EXPECT_EQ(-1, VLD_PB_PlayBackNextEvent(plain, true));
    EXPECT_EQ(nullptr,
              VLD_PB_EnterEdit(plain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    VLD_CloseDatabase(plain);
}

// A playback reads its source and writes a new working document: a missing source is not created, and a
// working path that names a document (the source's own among them) is refused, the file untouched.
TEST_F(Playback, DocumentsAPlaybackRefuses) {
    const auto sourceSize = std::filesystem::file_size(Path("source.dwdb"));
    const struct {
        const char* name;
        std::string work, from;
    } cases[] = {
        {"a folder that does not exist", "w1.dwdb", "no/such/folder/source.dwdb"},
        {"a source that does not exist", "w2.dwdb", "missing.dwdb"},
        {"a source that is a folder", "w3.dwdb", "."},
        {"a source that is no document", "w4.dwdb", "not-a-document.txt"},
        {"the source replayed into itself", "source.dwdb", "source.dwdb"},
        {"a working document with content", "source.dwdb", "plain.dwdb"},
    };
    { Document plain(Path("plain.dwdb"), kView, kSize); }
    { std::ofstream(Path("not-a-document.txt")) << "some text that is not a document\n"; }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nullptr, OpenPlayback(c.work, c.from));
        EXPECT_FALSE(std::filesystem::exists(Path("missing.dwdb")));
        if (c.work != "source.dwdb") {
            EXPECT_FALSE(std::filesystem::exists(Path(c.work))) << "no working file left";
        }
    }
    EXPECT_EQ(sourceSize, std::filesystem::file_size(Path("source.dwdb")));
    // An empty file is a new document.
    { std::ofstream(Path("empty-work.dwdb")); }
    void* handle = OpenPlayback("empty-work.dwdb");
    EXPECT_NE(handle, nullptr);
    VLD_PB_Close_Database(handle);
}

// A plug-in's event reaches the play entry of the plug-in registered under its id with the playback, with
// the record as the document logged it; an event whose plug-in is not registered is passed over.
struct PlayedPlugin {
    static inline std::vector<myeventinfo> played;
    static inline void* instance = nullptr;
    static void* Create(void*, void*) { return &played; }
    static int Play(void* self, myeventinfo* event) {
        instance = self;
        played.push_back(*event);
        return 0;
    }
    static DW_PLUGIN_ID Id(void*) { return 3; }
};

TEST_F(Playback, PluginEventsReachThePluginRegisteredUnderTheirId) {
    {
        Document plugged(Path("plugged.dwdb"), kView, kSize);
        for (float id : {3.0f, 4.0f, 3.0f}) {
            myeventinfo event;
            event.EventClass = EVENT_PLUGIN;
            event.Para2 = id;
            event.Para3 = 7;
            event.FileName = "what the plug-in wrote";
            ASSERT_EQ(0, VLD_RecordEvent(plugged.handle(), &event));
        }
    }
    PlayedPlugin::played.clear();
    void* handle = OpenPlayback("work.dwdb", "plugged.dwdb");
    ASSERT_NE(handle, nullptr);
    DW_PLUGIN_MODULE table{};
    table.pfnCreate = PlayedPlugin::Create;
    table.pfnPlay = PlayedPlugin::Play;
    table.pfnGetPluginID = PlayedPlugin::Id;
    ASSERT_EQ(0, VLD_RegisterPlugin(handle, table, nullptr));
    while (VLD_PB_PlayBackNextEvent(handle, true) >= 0) {
    }
    ASSERT_EQ(2u, PlayedPlugin::played.size());
    EXPECT_EQ(&PlayedPlugin::played, PlayedPlugin::instance);
    for (const myeventinfo& e : PlayedPlugin::played) {
        EXPECT_EQ(EVENT_PLUGIN, e.EventClass);
        EXPECT_EQ(3.0f, e.Para2);
        EXPECT_EQ(7.0f, e.Para3);
        EXPECT_EQ("what the plug-in wrote", e.FileName);
    }
    EXPECT_LT(PlayedPlugin::played[0].EventIndex, PlayedPlugin::played[1].EventIndex);
    EXPECT_EQ(0, VLD_UnregisterPlugin(handle, 3));
    VLD_PB_Close_Database(handle);
}

TEST_F(Playback, TheViewFollowsAStroke) {
    void* handle = OpenPlayback();
    ASSERT_NE(handle, nullptr);
    auto& playback = CanvasOfPlayback(handle);
    CDatabase& from = *playback.GetSourceDatabase();
    int stroke = 0;
    for (const myeventinfo& e : EventsOf(from))
        if (e.EventClass == EVENT_STROKE_END && stroke == 0) stroke = e.StrokeID;
    ASSERT_GT(stroke, 0);
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    ASSERT_EQ(0, from.GetStrokeBoundRect(stroke, minX, minY, maxX, maxY));
    ASSERT_LT(maxX - minX, 16);
    const struct {
        const char* name;
        VL_RECT view;
        int moved;
    } cases[] = {
        {"far to the right: scrolled left onto it", {64 * 40, 0, 256, 256}, 1},
        {"far below and left: scrolled onto it", {-64 * 40, 64 * 40, 256, 256}, 1},
        {"already inside",
         {minX * 64 - 64, minY * 64 - 64, (maxX - minX + 3) * 64, (maxY - minY + 3) * 64},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        playback.MoivingToPos(c.view);
        EXPECT_EQ(c.moved, playback.StrokeRequireMoving(stroke));
        const VL_RECT view = playback.GetPos();
        EXPECT_EQ(c.view.width, view.width);
        EXPECT_LE(view.x, minX * 64);
        EXPECT_GE(view.x + view.width, maxX * 64 + 64);
        EXPECT_LE(view.y, minY * 64);
        EXPECT_GE(view.y + view.height, maxY * 64 + 64);
    }
    EXPECT_EQ(0, playback.StrokeRequireMoving(0));
    VLD_PB_Close_Database(handle);
}

} // namespace
