// The refresh: layer threads handing cells over in batches, the pump drawing them into the groups below,
// at and above the active layer, cancels and restarts, the bounded waits, and the lifetime of a thread
// against its layer.
#include <cmath>
#include <random>
#include <tuple>

#include "support/canvas_test_support.h"

namespace {

using namespace canvas_test;
using gpu_test::Rgba;

struct CanvasRefresh : CanvasFixture {
    CPaintLayer* Layer(CPaintCanvas& canvas, int id) {
        return dynamic_cast<CPaintLayer*>(canvas.GetLayerFromLayerID(id));
    }
    // The pixel (x, y from the top) of a target.
    static Rgba At(CDisplayTexture* target, int x, int y) {
        gpu_test::Picture picture = gpu_test::ReadBack(*target);
        return picture.at(x, picture.height - 1 - y);
    }
    // Waits until the layer's thread has handed over a full batch and waits for it to be taken.
    static bool WaitForFullBatch(CPaintLayer& layer) {
        return test_support::pollUntil(
            [&] { return CPaintLayerRefreshTestAccess::HandedOver(layer) >= 256; });
    }
    // A 1:1 view of two layers, the top one (2) active: one cell of `bottom` at (0, 0) and one of `top` at
    // (1, 0), refreshed.
    std::unique_ptr<CPaintCanvas> OpenTwoLayers(Rgba bottom, Rgba top) {
        view = VL_RECT{0, 0, kSize, kSize};
        auto canvas = Open();
        EXPECT_EQ(canvas->Layer_Add(1, PAINT_LAYER, -1, -1, -1), 2);
        Import(*canvas, 1, Solid(64, 64, bottom), 64, 64, 0, 0);
        Import(*canvas, 2, Solid(64, 64, top), 64, 64, 64, 0);
        EXPECT_EQ(canvas->StartRefreshing(false), 0);
        EXPECT_TRUE(TickUntilRefreshed(*canvas));
        return canvas;
    }
    // A canvas whose view (2048 pixels on a side) holds 600 cells of layer 1, refreshed once before.
    std::unique_ptr<CPaintCanvas> OpenWith600Cells() {
        view = VL_RECT{0, 0, 2048, 2048};
        auto canvas = Open();
        EXPECT_TRUE(TickUntilRefreshed(*canvas));
        Import(*canvas, 1, Solid(64 * 30, 64 * 20, {0, 90, 0, 255}), 64 * 30, 64 * 20, 0, 0);
        ReportLog::Instance().Take();
        return canvas;
    }
};

TEST_F(CanvasRefresh, SixHundredCellsArriveInBatchesOf256Items) {
    auto canvas = OpenWith600Cells();
    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    EXPECT_EQ(
        ReportLog::Instance().Take(),
        (std::vector<Report>{{0, 2, false}, {0, 2, false}, {0, 100, false}, {2, 2, true}, {1, 0, true}}));
    EXPECT_EQ(canvas->GetRefreshStatus(), CANVAS_REFRESHED);
    // 30 x 20 cells of a 2048 view on a 256 target: 240 x 160 pixels.
    EXPECT_EQ(At(canvas->GetCompositeTexture(), 239, 159), (Rgba{0, 90, 0, 255}));
    EXPECT_EQ(At(canvas->GetCompositeTexture(), 241, 10), (Rgba{0, 0, 0, 0}));
}

// Three layers, the middle one active: each lands in its group, and the composite is below, active,
// above in that order; the canvas reports the active layer complete while the top one still loads.
TEST_F(CanvasRefresh, LayersLandInTheirGroupsAndComposeInOrder) {
    view = VL_RECT{0, 0, kSize, kSize};
    auto canvas = Open();
    ASSERT_EQ(canvas->Layer_Add(1, PAINT_LAYER, -1, -1, -1), 2);
    ASSERT_EQ(canvas->Layer_Add(2, PAINT_LAYER, -1, -1, -1), 3);
    canvas->GetLayerFromLayerID(3)->SetActive(false);
    canvas->GetLayerFromLayerID(2)->SetActive(true);
    const Rgba colours[] = {{128, 0, 0, 128}, {0, 128, 0, 128}, {0, 0, 128, 128}};
    for (int id = 1; id <= 3; ++id) Import(*canvas, id, Solid(128, 128, colours[id - 1]), 128, 128, 0, 0);

    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    bool activeDoneWhileTopLoads = false;
    for (int tick = 0; tick < 1000 && canvas->GetRefreshStatus() != CANVAS_REFRESHED; ++tick) {
        WaitForRefreshThreads(*canvas);
        canvas->ContinueRefresh();
        if (Layer(*canvas, 3)->GetStatus() == LAYER_STATUS_REFRESHING)
            activeDoneWhileTopLoads = canvas->GetRefreshStatus() == CANVAS_ACTIVE_REFRESHED;
    }
    ASSERT_EQ(canvas->GetRefreshStatus(), CANVAS_REFRESHED);
    EXPECT_TRUE(activeDoneWhileTopLoads);
    EXPECT_EQ(At(canvas->GetBelowTexture(), 10, 10), colours[0]);
    EXPECT_EQ(At(canvas->GetActiveTexture(), 10, 10), colours[1]);
    EXPECT_EQ(At(canvas->GetAboveTexture(), 10, 10), colours[2]);
    // blue over (green over red), premultiplied
    const double keep = 1 - 128 / 255.0;
    const Rgba expected{int(std::lround(128 * keep * keep)), int(std::lround(128 * keep)), 128,
                        int(std::lround(255 * (1 - keep * keep * keep)))};
    const Rgba got = At(canvas->GetCompositeTexture(), 10, 10);
    EXPECT_NEAR(got.r, expected.r, 3);
    EXPECT_NEAR(got.g, expected.g, 3);
    EXPECT_NEAR(got.b, expected.b, 3);
    EXPECT_NEAR(got.a, expected.a, 3);
    EXPECT_EQ(At(canvas->GetCompositeTexture(), 200, 200), (Rgba{0, 0, 0, 0}));
}

// A layer's opacity is applied once, whether the layer lies below the active one or is it, and the
// composite keeps it.
TEST_F(CanvasRefresh, ALayersOpacityIsAppliedOnce) {
    auto canvas = OpenTwoLayers({200, 0, 0, 255}, {0, 200, 0, 255});
    for (int id : {1, 2}) canvas->GetLayerFromLayerID(id)->SetAlpha(128, false);
    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    for (auto [target, x, expected] : {std::tuple{canvas->GetBelowTexture(), 10, Rgba{100, 0, 0, 128}},
                                       {canvas->GetActiveTexture(), 74, Rgba{0, 100, 0, 128}},
                                       {canvas->GetCompositeTexture(), 10, Rgba{100, 0, 0, 128}},
                                       {canvas->GetCompositeTexture(), 74, Rgba{0, 100, 0, 128}}}) {
        const Rgba got = At(target, x, 10);
        EXPECT_NEAR(got.r, expected.r, 2) << x;
        EXPECT_NEAR(got.g, expected.g, 2) << x;
        EXPECT_NEAR(got.a, expected.a, 2) << x;
    }
}

TEST_F(CanvasRefresh, NothingHappensWhileTheViewHasMoved) {
    auto canvas = Open();
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    ReportLog::Instance().Take();
    CPaintCanvasTestAccess::SetRefreshStatus(*canvas, CANVAS_VIEW_MOVED);
    EXPECT_EQ(canvas->ContinueRefresh(), 6);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(canvas->WaitRefreshedOnly(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(canvas->GetRefreshStatus(), CANVAS_VIEW_MOVED);
    EXPECT_TRUE(ReportLog::Instance().Take().empty());
}

// A cancel posted while the thread waits for its batch to be taken: the thread ends without its end item,
// the layer is due again, and the pump restarts it so that the refresh still completes.
TEST_F(CanvasRefresh, CancelDuringABatchWaitLeavesTheLayerDueAndThePumpRestartsIt) {
    auto canvas = OpenWith600Cells();
    CPaintLayer& layer = *Layer(*canvas, 1);
    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    ASSERT_TRUE(WaitForFullBatch(layer));
    layer.PostCancelRefreshing();
    EXPECT_TRUE(test_support::pollUntil([&] { return !layer.IsRefreshRunning(); }));
    EXPECT_EQ(layer.GetStatus(), LAYER_STATUS_DUE);
    EXPECT_EQ(CPaintLayerRefreshTestAccess::HandedOver(layer), 0u);
    EXPECT_EQ(ReportLog::Instance().Take(), (std::vector<Report>{{0, 2, false}}));

    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    std::vector<Report> reports = ReportLog::Instance().Take();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(std::vector<Report>(reports.end() - 3, reports.end()),
              (std::vector<Report>{{0, 100, false}, {2, 2, true}, {1, 0, true}}));
    EXPECT_EQ(At(canvas->GetActiveTexture(), 100, 100), (Rgba{0, 90, 0, 255}));
}

TEST_F(CanvasRefresh, AFullRefreshDuringARefreshStartsAgainFromTheBottom) {
    auto canvas = OpenWith600Cells();
    ASSERT_EQ(canvas->Layer_Add(1, PAINT_LAYER, -1, -1, -1), 2);
    canvas->GetLayerFromLayerID(2)->SetActive(false);
    canvas->GetLayerFromLayerID(1)->SetActive(true);
    Import(*canvas, 2, Solid(64, 64, {0, 0, 70, 255}), 64, 64, 64 * 31, 64 * 25); // beside layer 1's cells
    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    ASSERT_TRUE(WaitForFullBatch(*Layer(*canvas, 1)));
    canvas->ContinueRefresh(); // the first batch drawn into the active group
    EXPECT_EQ(At(canvas->GetActiveTexture(), 4, 4), (Rgba{0, 90, 0, 255}));

    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    EXPECT_EQ(At(canvas->GetActiveTexture(), 4, 4), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(std::make_tuple(Layer(*canvas, 1)->GetStatus(), Layer(*canvas, 2)->GetStatus()),
              std::make_tuple(LAYER_STATUS_REFRESHING, LAYER_STATUS_DUE));
    ReportLog::Instance().Take();
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    int drawn = 0, completed = 0;
    for (const Report& report : ReportLog::Instance().Take()) {
        drawn += report == Report{2, 2, true};
        completed += report == Report{1, 0, true};
    }
    EXPECT_EQ(std::make_tuple(drawn, completed), std::make_tuple(2, 1));
    EXPECT_EQ(At(canvas->GetCompositeTexture(), 4, 4), (Rgba{0, 90, 0, 255}));
    EXPECT_EQ(At(canvas->GetCompositeTexture(), 31 * 8 + 2, 25 * 8 + 2), (Rgba{0, 0, 70, 255}));
}

// Opening makes no target's storage; idle pump steps make it one target at a time, ahead of the first draw,
// and what the canvas shows does not change for it.
TEST_F(CanvasRefresh, IdlePumpStepsMakeTheTargetsStorageAheadOfUse) {
    auto canvas = Open();
    CDisplayTexture* targets[] = {canvas->GetActiveTexture(), canvas->GetCompositeTexture()};
    for (CDisplayTexture* target : targets) EXPECT_EQ(target->m_pRenderTexture, nullptr);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    const unsigned long long shown = canvas->GetCompositeTexture()->GetRevision();
    int steps = 0;
    while (steps < 20 && !(targets[0]->m_pRenderTexture && targets[1]->m_pRenderTexture)) {
        EXPECT_EQ(canvas->ContinueRefresh(), 6);
        ++steps;
    }
    EXPECT_GE(steps, 2) << "one target per step";
    EXPECT_LE(steps, 5);
    EXPECT_EQ(canvas->GetCompositeTexture()->GetRevision(), shown);
    EXPECT_EQ(At(canvas->GetCompositeTexture(), 3, 3), (Rgba{0, 0, 0, 0}));
}

TEST(CellRectOfView, Table) {
    struct Case {
        VL_RECT view;
        int offsetX, offsetY;
        VL_RECT cells;
    };
    const Case cases[] = {
        {{-512, -512, 1024, 1024}, 0, 0, {-8, -8, 18, 18}},
        {{0, 0, 64, 64}, 0, 0, {0, 0, 3, 3}},
        {{64, 128, 64, 64}, 0, 0, {0, 1, 3, 3}},
        {{-64, -65, 63, 1}, 0, 0, {-1, -2, 3, 2}},
        {{0, 0, 2048, 2048}, -100, 50, {0, -1, 34, 34}},
        {{-1024, -1024, 2048, 2048}, 37, -37, {-17, -16, 34, 34}},
    };
    for (const Case& c : cases) {
        const VL_RECT got = CPaintLayer::CellRectOfView(c.view, c.offsetX, c.offsetY);
        EXPECT_EQ(std::make_tuple(got.x, got.y, got.width, got.height),
                  std::make_tuple(c.cells.x, c.cells.y, c.cells.width, c.cells.height))
            << c.view.x << "," << c.view.y << " " << c.view.width << "x" << c.view.height << " offset "
            << c.offsetX << "," << c.offsetY;
    }
}

// The cells loaded (both ends included) always cover every cell the view touches.
TEST(CellRectOfView, CoversTheView) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> position(-5000, 5000), size(1, 3000);
    auto floorCell = [](long v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); };
    for (int i = 0; i < 20000; ++i) {
        const VL_RECT view{position(random), position(random), size(random), size(random)};
        const int offsetX = position(random) / 10, offsetY = position(random) / 10;
        const VL_RECT cells = CPaintLayer::CellRectOfView(view, offsetX, offsetY);
        const long left = view.x - offsetX, top = view.y - offsetY;
        ASSERT_LE(cells.x, floorCell(left));
        ASSERT_GE(cells.x + cells.width, floorCell(left + view.width - 1));
        ASSERT_LE(cells.y, floorCell(top));
        ASSERT_GE(cells.y + cells.height, floorCell(top + view.height - 1));
    }
}

// A layer destroyed while its thread waits for a batch to be taken: the thread is stopped first and
// touches nothing afterwards (AddressSanitizer watches the layer's memory).
TEST_F(CanvasRefresh, ALayerDestroyedWhileItsThreadWaits) {
    auto canvas = OpenWith600Cells();
    std::vector<dw_layer_info> rows;
    ASSERT_EQ(canvas->GetDatabase()->GetLayerInfo(1, rows), 0);
    auto copy = std::make_unique<CPaintLayer>(&rows[0], view, canvas->GetDatabase(), MyNotifyRefreshCB,
                                              canvas.get(), -1);
    copy->SetNeedRefresh();
    copy->StartRefresh(true);
    ASSERT_TRUE(WaitForFullBatch(*copy));
    copy.reset();
    EXPECT_EQ(ReportLog::Instance().Take(), (std::vector<Report>{{0, 2, false}}));
}

TEST_F(CanvasRefresh, AThreadThatCannotStartLeavesTheLayerRefreshed) {
    auto canvas = OpenWith600Cells();
    CPaintLayerRefreshTestAccess::RefuseThreads(true);
    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    EXPECT_EQ(Layer(*canvas, 1)->GetStatus(), LAYER_STATUS_REFRESHED);
    EXPECT_FALSE(Layer(*canvas, 1)->IsRefreshRunning());
    ASSERT_TRUE(TickUntilRefreshed(*canvas, 3));
    EXPECT_EQ(ReportLog::Instance().Take(), (std::vector<Report>{{1, 0, true}}));
    EXPECT_EQ(canvas->WaitRefreshed(nullptr), 0);
    EXPECT_EQ(canvas->StartRefreshing(true), 0);
    EXPECT_EQ(canvas->WaitRefreshedOnly(), 0);
}

// A thread of a layer that is not active asks for its cells to be given back; the pump does it.
TEST_F(CanvasRefresh, ThePumpGivesBackTheCellsOfLayersThatAreNotActive) {
    view = VL_RECT{0, 0, kSize, kSize};
    auto canvas = Open();
    Import(*canvas, 1, Solid(192, 192, {9, 9, 9, 255}), 192, 192, 0, 0);
    ASSERT_EQ(canvas->Layer_Add(1, PAINT_LAYER, -1, -1, -1), 2); // the new layer is active
    Import(*canvas, 2, Solid(64, 64, {7, 7, 7, 255}), 64, 64, 0, 0);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    CCellBufferCache& inactive = *Layer(*canvas, 1)->GetCellCache();
    CCellBufferCache& active = *Layer(*canvas, 2)->GetCellCache();
    inactive.ReadCell(0, 0, [](const unsigned char*) {}); // a read makes the cell resident
    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    WaitForRefreshThreads(*canvas); // layer 1's thread ended, asking for its cells to be given back
    ASSERT_GT(inactive.GetResidentCount(), 0u);
    canvas->ContinueRefresh();
    EXPECT_EQ(inactive.GetResidentCount(), 0u);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    EXPECT_GT(active.GetResidentCount(), 0u);
}

TEST_F(CanvasRefresh, ActiveLayerRefreshWaitsBoundedAndRedrawsOnlyThatLayer) {
    auto canvas = OpenTwoLayers({50, 0, 0, 255}, {0, 50, 0, 255});
    ReportLog::Instance().Take();

    ASSERT_EQ(canvas->StartRefreshing(true), 0);
    EXPECT_EQ(At(canvas->GetBelowTexture(), 10, 10), (Rgba{50, 0, 0, 255})); // kept
    EXPECT_EQ(At(canvas->GetActiveTexture(), 74, 10), (Rgba{0, 0, 0, 0}));   // cleared
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    EXPECT_EQ(ReportLog::Instance().Take(),
              (std::vector<Report>{{0, 100, false}, {2, 2, true}, {1, 0, true}}));
    EXPECT_EQ(At(canvas->GetCompositeTexture(), 74, 10), (Rgba{0, 50, 0, 255}));

    // Without an active layer a running refresh cannot complete: the wait gives up at once.
    canvas->GetLayerFromLayerID(2)->SetActive(false);
    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(canvas->StartRefreshing(true), -1);
    EXPECT_EQ(canvas->WaitRefreshedOnly(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(canvas->ContinueRefresh(), 0);
    EXPECT_EQ(canvas->GetRefreshStatus(), CANVAS_REFRESHING);
}

// The synchronous render: every visible layer into the target, in stack order; the canvas's refresh
// status does not change.
TEST_F(CanvasRefresh, WaitRefreshedDrawsEveryVisibleLayer) {
    view = VL_RECT{0, 0, kSize, kSize};
    auto canvas = Open();
    ASSERT_EQ(canvas->Layer_Add(1, PAINT_LAYER, -1, -1, -1), 2);
    ASSERT_EQ(canvas->Layer_Add(2, PAINT_LAYER, -1, -1, -1), 3);
    Import(*canvas, 1, Solid(64, 64, {60, 0, 0, 255}), 64, 64, 0, 0);
    Import(*canvas, 2, Solid(64, 64, {0, 60, 0, 255}), 64, 64, 0, 0);
    Import(*canvas, 3, Solid(64, 64, {0, 0, 60, 255}), 64, 64, 64, 0);
    canvas->GetLayerFromLayerID(2)->SetVisible(false);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    CDisplayTexture target(kSize, kSize);
    EXPECT_EQ(canvas->WaitRefreshed(&target), 0);
    EXPECT_EQ(At(&target, 10, 10), (Rgba{60, 0, 0, 255}));
    EXPECT_EQ(At(&target, 74, 10), (Rgba{0, 0, 60, 255}));
    EXPECT_EQ(canvas->GetRefreshStatus(), CANVAS_REFRESHED);
}

// Threads racing the main thread: layers refreshing while their views move, refreshes restarted and
// cancelled, and the canvas closed in the middle (ThreadSanitizer watches).
TEST_F(CanvasRefresh, RefreshesRaceViewMovesAndAClose) {
    view = VL_RECT{-1024, -1024, 2048, 2048};
    auto canvas = Open();
    for (int position = 1; position <= 2; ++position)
        ASSERT_EQ(canvas->Layer_Add(position, PAINT_LAYER, -1, -1, -1), position + 1);
    for (int id = 1; id <= 3; ++id)
        Import(*canvas, id, Solid(1024, 1024, {id * 40, 0, 0, 255}), 1024, 1024, -512 + id * 64, -512);
    std::mt19937 random(3);
    for (int round = 0; round < 12; ++round) {
        canvas->StartRefreshing(false);
        for (int tick = 0; tick < 3; ++tick) canvas->ContinueRefresh();
        const VL_RECT moved{-1024 + int(random() % 512), -1024 + int(random() % 512), 2048, 2048};
        for (CVirtualLayer* layer : canvas->GetLayers()) layer->SetViewPos(moved);
        for (int tick = 0; tick < 3; ++tick) canvas->ContinueRefresh();
        if (round % 4 == 3) canvas->CancelRefreshing();
    }
    canvas->StartRefreshing(false);
    canvas->ContinueRefresh();
    canvas.reset();
}

} // namespace
