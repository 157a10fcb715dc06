// Brushes and strokes through the interface: what a stroke logs and returns, where its pixels land (the
// layer, the active target, or the picture on the screen while a refresh runs), a stroke begun during a
// refresh, and the brush table's events.
#include <algorithm>

#include "support/canvas_paint_support.h"

namespace {

using namespace canvas_test;
using namespace paint_test;

constexpr unsigned int kRed = 0x000000FF; // 0x00BBGGRR

struct Strokes : CanvasFixture {
    void SetUp() override {
        CanvasFixture::SetUp();
        view = VL_RECT{0, 0, kSize, kSize};
    }
    std::unique_ptr<Document> OpenDocument() { return std::make_unique<Document>(Path(), view, kSize); }
};

TEST_F(Strokes, AnIdleStrokeLogsBeginPointsAndEndUnderOneStrokeNumber) {
    auto doc = OpenDocument();
    ASSERT_TRUE(TickUntilRefreshed(doc->canvas()));
    void* brush = VLD_CreateBrush(doc->handle(), PEN_BRUSH_FILE);
    ASSERT_NE(brush, nullptr);
    const int stroke = doc->canvas().GetStroke();
    const auto points = Line(10, 60, 20);
    EXPECT_EQ(PaintStroke(doc->handle(), brush, kRed, points), stroke + 1);

    doc->store().WaitFinfishSaving();
    std::vector<myeventinfo> events = EventsOf(doc->store());
    // The first layer's event, the brush, then the stroke.
    ASSERT_EQ(events.size(), 2 + 2 + points.size());
    EXPECT_EQ(events[1].EventClass, EVENT_BRUSH_CREATE);
    EXPECT_EQ(events[1].FileName, PEN_BRUSH_FILE);
    std::vector<int> classes;
    for (size_t i = 2; i < events.size(); ++i) {
        classes.push_back(events[i].EventClass);
        EXPECT_EQ(events[i].StrokeID, stroke) << i;
    }
    std::vector<int> expected(points.size() + 2, EVENT_STROKE_POINT);
    expected.front() = EVENT_STROKE_BEGIN;
    expected.back() = EVENT_STROKE_END;
    EXPECT_EQ(classes, expected);
    EXPECT_EQ(events[2].Para1, 1); // the layer
    EXPECT_EQ(events[3].Para2, static_cast<float>(kRed));
    EXPECT_EQ(std::make_pair(events[3].Para3, events[3].Para4), std::make_pair(10.0f, 20.0f));
    EXPECT_EQ(doc->canvas().GetEventIndex(), doc->canvas().GetLastEventIndex());

    // The ink is in the layer and, the canvas being refreshed, drawn into the active target at once.
    EXPECT_TRUE(AnyInk(LayerPixels(doc->canvas(), 1, VL_RECT{0, 0, 64, 64})));
    const gpu_test::Picture active = gpu_test::ReadBack(*doc->canvas().GetActiveTexture());
    EXPECT_GT(TopDown(active, 30, 20).a, 0);
    EXPECT_EQ(TopDown(active, 30, 60).a, 0);
}

// A stroke begun while layers load: the points show on the picture the screen keeps meanwhile, the end
// returns 0 and starts a refresh, and that refresh completes with the stroke in it.
TEST_F(Strokes, AStrokeDuringARefreshReturnsZeroAndTheRefreshCompletes) {
    view = VL_RECT{0, 0, 2048, 2048};
    auto doc = std::make_unique<Document>(Path(), view, kSize);
    CPaintCanvas& canvas = doc->canvas();
    ASSERT_TRUE(TickUntilRefreshed(canvas));
    Import(canvas, 1, Solid(64 * 30, 64 * 20, {0, 90, 0, 255}), 64 * 30, 64 * 20, 0, 64 * 22);
    void* brush = VLD_CreateBrush(doc->handle(), PEN_BRUSH_FILE);
    ASSERT_EQ(VLD_StartRefreshing(doc->handle()), 0);
    ASSERT_EQ(canvas.GetRefreshStatus(), CANVAS_REFRESHING);

    VLD_BeginOneStroke(doc->handle());
    float dtime = 5.1f;
    for (int x = 80; x <= 800; x += 16) {
        VLD_StrokeTo(doc->handle(), brush, kRed, x, 160, 1.0f, dtime);
        dtime = 0.01f;
    }
    // Shown over the composite while the layers load: 2048 canvas pixels on 256 target pixels.
    EXPECT_GT(TopDown(gpu_test::ReadBack(*canvas.GetCompositeTexture()), 50, 20).a, 0);
    ReportLog::Instance().Take();
    EXPECT_EQ(VLD_EndOneStroke(doc->handle()), 0);
    EXPECT_EQ(canvas.GetRefreshStatus(), CANVAS_REFRESHING);

    ASSERT_TRUE(TickUntilRefreshed(canvas));
    const std::vector<Report> reports = ReportLog::Instance().Take();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), Report{1, 0, true}), 1);
    const gpu_test::Picture picture = gpu_test::ReadBack(*canvas.GetCompositeTexture());
    EXPECT_GT(TopDown(picture, 50, 20).a, 0);                     // the stroke
    EXPECT_EQ(TopDown(picture, 100, 200), (Rgba{0, 90, 0, 255})); // the imported block
    EXPECT_EQ(TopDown(picture, 100, 100), (Rgba{0, 0, 0, 0}));    // between them
}

TEST_F(Strokes, AStrokeOnATextLayerDoesNothing) {
    auto doc = OpenDocument();
    void* brush = VLD_CreateBrush(doc->handle(), PEN_BRUSH_FILE);
    const int id = VLD_Layer_Add2(doc->handle(), 1, TEXT_LAYER);
    ASSERT_GT(id, 0);
    ASSERT_EQ(doc->canvas().Layer_GetActive(), id);
    const int stroke = doc->canvas().GetStroke();
    const std::vector<int> before = Classes(doc->store());
    EXPECT_EQ(PaintStroke(doc->handle(), brush, kRed, Line(10, 60, 20)), 1);
    EXPECT_EQ(doc->canvas().GetStroke(), stroke);
    EXPECT_EQ(Classes(doc->store()), before);
    EXPECT_FALSE(AnyInk(LayerPixels(doc->canvas(), 1, VL_RECT{0, 0, 64, 64})));
}

TEST_F(Strokes, TheBrushTableLogsWhatItMakesSetsAndDestroys) {
    ASSERT_TRUE(OpenBrushPackage());
    auto doc = OpenDocument();
    void* h = doc->handle();
    EXPECT_EQ(VLD_CreateBrushFromPackage(h, "no_such.bru"), nullptr);
    void* pen = VLD_CreateBrushFromPackage(h, "pen_1.bru");
    ASSERT_NE(pen, nullptr);
    void* foreign = VL_CreateBrush(nullptr, PEN_BRUSH_FILE); // made elsewhere: not listed
    ASSERT_NE(foreign, nullptr);
    const float before = VLD_GetBrushParam(h, pen, 2);
    const float foreignBefore = VL_GetBrushParam(nullptr, foreign, 3);
    VLD_SetBrushParam(h, pen, 2, before + 0.5f);
    VLD_SetBrushParam(h, foreign, 3, 0.25f);
    VLD_SetBrushParam(h, pen, 38, 1.0f); // not a setting: ignored
    EXPECT_EQ(VLD_GetBrushParam(h, pen, 2), before + 0.5f);
    EXPECT_EQ(VLD_GetBrushParam(h, pen, -1), 0.0f);
    VLD_DestroyBursh(h, foreign); // not the canvas's: left alone
    EXPECT_EQ(VLD_GetBrushParam(h, foreign, 3), 0.25f);
    const float settings[4] = {VLD_GetBrushParam(h, pen, 0), VLD_GetBrushParam(h, pen, 1),
                               VLD_GetBrushParam(h, pen, 2), VLD_GetBrushParam(h, pen, 3)};
    VLD_DestroyBursh(h, pen);
    VLD_DestroyBursh(h, pen); // no longer listed
    VL_DestroyBursh(nullptr, foreign);

    doc->store().WaitFinfishSaving();
    std::vector<myeventinfo> events = EventsOf(doc->store());
    ASSERT_EQ(events.size(), 6u);
    struct Expected {
        int eventClass;
        std::string name;
        float p1, p2, p3;
    };
    const Expected expected[] = {
        {EVENT_BRUSH_CREATE, "no_such.bru", 0, 0, 0}, // logged although it failed
        {EVENT_BRUSH_CREATE, "pen_1.bru", 0, 0, 0},
        {EVENT_BRUSH_PARAM, "pen_1.bru", 2, before + 0.5f, before},
        {EVENT_BRUSH_PARAM, "", 3, 0.25f, foreignBefore},
        {EVENT_BRUSH_DESTROY, "pen_1.bru", settings[0], settings[1], settings[2]},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const myeventinfo& event = events[i + 1];
        EXPECT_EQ(event.EventClass, expected[i].eventClass) << i;
        EXPECT_EQ(event.FileName, expected[i].name) << i;
        EXPECT_EQ(event.Para1, expected[i].p1) << i;
        EXPECT_EQ(event.Para2, expected[i].p2) << i;
        EXPECT_EQ(event.Para3, expected[i].p3) << i;
    }
    EXPECT_EQ(events[5].Para4, settings[3]);
}

} // namespace
