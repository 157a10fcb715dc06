// Playback: a document recorded through the interface (strokes in two layers, a layer added and deleted,
// a filter, a background, a text layer) replayed on a canvas of its own ends with the same picture;
// seeking back and forward, the switch to editing, and sources with nothing to replay.
#include "canvas_paint_support.h"

#include "canvas/CPlayBackPaintCanvas.h"
#include "text/CRenderFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using namespace canvas_test;
using namespace paint_test;
using gpu_test::Picture;

constexpr VL_RECT kView{-128, -128, 256, 256};
constexpr int kSize = 256;

// Largest channel difference and the number of pixels that differ by more than 2.
std::pair<int, int> Difference(const Picture& a, const Picture& b) {
    int largest = 0, differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const gpu_test::Rgba p = a.at(x, y), q = b.at(x, y);
            const int d = std::max(
                {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
            largest = std::max(largest, d);
            differing += d > 2;
        }
    return {largest, differing};
}

int Inked(const Picture& picture) {
    int n = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) n += picture.at(x, y).a > 64;
    return n;
}

struct Playback : CanvasFixture {
    Picture recorded{kSize, kSize};
    int brushEvent = 0; // the index of the first brush's event
    int events = 0;

    void SetUp() override {
        CanvasFixture::SetUp();
        ASSERT_TRUE(OpenBrushPackage());
        Document source(Path("source.dwdb"), kView, kSize);
        void* h = source.handle();
        CPaintCanvas& canvas = source.canvas();
        void* brush = VLD_CreateBrushFromPackage(h, "pen_1.bru");
        ASSERT_NE(brush, nullptr);
        brushEvent = source.store().GetMaxEventIndex() + 0;                  // set after the queue is written
        ASSERT_GT(PaintStroke(h, brush, 0x0000ff, Line(-100, 60, -60)), -1); // red in layer 1
        const int second = VLD_Layer_Add(h, 1);
        ASSERT_GT(second, 0);
        ASSERT_GT(PaintStroke(h, brush, 0x00ff00, Line(-80, 80, 0)), -1); // green in layer 2
        const int third = VLD_Layer_Add(h, 2);
        ASSERT_EQ(0, VLD_Layer_Delete(h, third, false));
        VLD_Layer_SetActive(h, second); // -1 when the deletion already made it the active one
        // A filter on layer 2, logged as the filter operations log it.
        CVirtualLayer* layer2 = canvas.GetLayerFromLayerID(second);
        char name[128] = {};
        ASSERT_EQ(0, VLD_GetAlgorithmName(1, name));
        const std::string before = layer2->GetLastSavedImgFiltersSerialString();
        ASSERT_EQ(0, layer2->AddImageFilter(name));
        myeventinfo filter;
        filter.EventClass = EVENT_LAYER_FILTERS;
        filter.Para1 = static_cast<float>(second);
        filter.FileName = layer2->GetImgFiltersSerialString();
        filter.FileNameFrom = before;
        ASSERT_EQ(0, canvas.RecordEvent(&filter));
        ASSERT_EQ(0, VLD_SetBackground(h, "null", false, true));
        const int text = VLD_Layer_Add2(h, 2, TEXT_LAYER);
        ASSERT_GT(text, 0);
        ASSERT_EQ(0, VLD_LayerText_SetText(h, text, "Replayed"));
        DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(h, text);
        format.BPx0 = -120, format.BPy0 = 80, format.BPx1 = -60, format.BPy1 = 80;
        format.BPx2 = 60, format.BPy2 = 80, format.BPx3 = 120, format.BPy3 = 80;
        format.FontColor = 0xffff0000u;
        ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(h, text, &format, true));
        ASSERT_EQ(0, VLD_LayerText_SetFont(h, text, FallbackFontFile().c_str(), 40, 0));
        ASSERT_EQ(0, canvas.StartRefreshing(false));
        recorded = Composite(canvas);
        VLD_DestroyBursh(h, brush);
        source.store().WaitFinfishSaving();
        events = source.store().GetMaxEventIndex();
        std::vector<myeventinfo> log = EventsOf(source.store());
        for (const myeventinfo& e : log)
            if (e.EventClass == EVENT_BRUSH_CREATE) {
                brushEvent = e.EventIndex;
                break;
            }
    }

    void* OpenPlayback(const std::string& work = "work.dwdb", const std::string& source = "source.dwdb") {
        return VLD_PB_OpenDatabaseAndTable2(Path(work).c_str(), Path(source).c_str(), RecordingCallback,
                                            kView.x, kView.y, kView.width, kView.height);
    }
};

TEST_F(Playback, ReplayedToTheEndItEqualsTheDocument) {
    ASSERT_GT(Inked(recorded), 500);
    for (bool pointByPoint : {true}) {
        void* handle = OpenPlayback(pointByPoint ? "points.dwdb" : "strokes.dwdb");
        ASSERT_NE(handle, nullptr);
        auto& playback = dynamic_cast<CPlayBackPaintCanvas&>(*CanvasOf(handle));
        EXPECT_EQ(1, playback.GetPlayEventIndex()) << "the source begins with its first layer's addition";
        EXPECT_EQ(events, VLD_PB_GetMaxEventIndex(handle));
        int cursor = 0, steps = 0;
        while ((cursor = VLD_PB_PlayBackNextEvent(handle, pointByPoint)) >= 0) ++steps;
        EXPECT_EQ(events, playback.GetPlayEventIndex());
        EXPECT_EQ(-1, VLD_PB_PlayBackNextEvent(handle, pointByPoint)) << "the end stays the end";
        EXPECT_GT(steps, 10);
        const Picture replayed = Composite(playback);
        const auto [largest, differing] = Difference(recorded, replayed);
        EXPECT_LE(largest, 2) << differing << " pixels differ";
        VLD_PB_Close_Database(handle);
    }
}

TEST_F(Playback, SeekingBackAndForwardAndEditing) {
    void* handle = OpenPlayback();
    ASSERT_NE(handle, nullptr);
    auto& playback = dynamic_cast<CPlayBackPaintCanvas&>(*CanvasOf(handle));
    EXPECT_EQ(events, VLD_PB_PlayBackSeekTo(handle, 1000000)) << "beyond the end stops at the newest event";
    const size_t layersAtEnd = playback.GetLayers().size();
    // Back to the brush's event: the stack is built again from the first event on.
    EXPECT_EQ(brushEvent, VLD_PB_PlayBackSeekTo(handle, brushEvent));
    EXPECT_LT(playback.GetLayers().size(), layersAtEnd);
    char name[512];
    float params[5] = {0, 0, 0, 0, 0};
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(handle, VLD_PB_EnterEdit(handle, nullptr, &x, &y, &w, &h, name, params));
    EXPECT_STREQ("pen_1.bru", name);
    for (float value : params) EXPECT_EQ(-5.0f, value);
    EXPECT_EQ(kView.width, w);
    // Forward again, point by point into a stroke: editing there closes the stroke in the working document.
    int cursor = brushEvent;
    while (cursor >= 0 &&
           playback.GetSourceDatabase()->GetEventClassFromEventIndex(cursor) != EVENT_STROKE_POINT)
        cursor = VLD_PB_PlayBackNextEvent(handle, true);
    ASSERT_GT(cursor, 0);
    const std::vector<int> before = Classes(*playback.GetDatabase());
    const auto endsBefore = std::count(before.begin(), before.end(), EVENT_STROKE_END);
    EXPECT_EQ(handle, VLD_PB_EnterEdit(handle, "", &x, &y, &w, &h, name, params));
    const std::vector<int> classes = Classes(*playback.GetDatabase());
    EXPECT_EQ(endsBefore + 1, std::count(classes.begin(), classes.end(), EVENT_STROKE_END));
    // Whole strokes: from a stroke's first point one step passes over the rest of its points, to just
    // below the next event that is not a point.
    EXPECT_EQ(1, VLD_PB_PlayAgain(handle));
    CDatabase& source = *playback.GetSourceDatabase();
    cursor = 1;
    while (cursor >= 0 && source.GetEventClassFromEventIndex(cursor + 1) != EVENT_STROKE_POINT)
        cursor = VLD_PB_PlayBackNextEvent(handle, false);
    ASSERT_GT(cursor, 0);
    ASSERT_EQ(EVENT_STROKE_POINT, source.GetEventClassFromEventIndex(cursor + 2))
        << "a stroke of many points";
    cursor = VLD_PB_PlayBackNextEvent(handle, false);
    EXPECT_EQ(EVENT_STROKE_POINT, source.GetEventClassFromEventIndex(cursor));
    EXPECT_NE(EVENT_STROKE_POINT, source.GetEventClassFromEventIndex(cursor + 1));
    // Play again: the first layer, the selection layer, the cursor on the first event.
    EXPECT_EQ(1, VLD_PB_PlayAgain(handle));
    EXPECT_EQ(2u, playback.GetLayers().size());
    VLD_PB_Close_Database(handle);
}

TEST_F(Playback, SourcesWithNothingToReplay) {
    {
        CDatabase empty(Path("empty.dwdb").c_str(), 100); // a document file without events
        ASSERT_TRUE(empty.IsOpen());
    }
    void* handle = OpenPlayback("work2.dwdb", "empty.dwdb");
    ASSERT_NE(handle, nullptr);
    auto& playback = dynamic_cast<CPlayBackPaintCanvas&>(*CanvasOf(handle));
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
    EXPECT_EQ(nullptr, OpenPlayback("w.dwdb", "no/such/folder/source.dwdb"));
}

TEST_F(Playback, TheViewFollowsAStroke) {
    void* handle = OpenPlayback();
    ASSERT_NE(handle, nullptr);
    auto& playback = dynamic_cast<CPlayBackPaintCanvas&>(*CanvasOf(handle));
    CDatabase& source = *playback.GetSourceDatabase();
    int stroke = 0;
    for (const myeventinfo& e : EventsOf(source))
        if (e.EventClass == EVENT_STROKE_END && stroke == 0) stroke = e.StrokeID;
    ASSERT_GT(stroke, 0);
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    ASSERT_EQ(0, source.GetStrokeBoundRect(stroke, minX, minY, maxX, maxY));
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
