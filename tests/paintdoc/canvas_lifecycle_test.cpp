// The canvas from creation to close: a new document, an existing one (its stroke numbers and layer order),
// open failures, the interface's refusals on a canvas without a document, closing during a refresh, and
// the host's loop from open to a refreshed picture and back after a reopen.
#include <atomic>
#include <fstream>
#include <tuple>

#include "gpu/CDWContextInfo.h"
#include "store_test_support.h"
#include "support/canvas_test_support.h"

namespace {

using namespace canvas_test;
using gpu_test::Rgba;

using CanvasLifecycle = CanvasFixture;

// Slow host ticks until the canvas has nothing left to draw (the refresh threads have handed over all
// they can before each); false when that takes more than 1000 ticks.
bool HostTicksUntilRefreshed(void* handle) {
    for (int i = 0; i < 1000; ++i) {
        WaitForRefreshThreads(*CanvasOf(handle));
        if (VLD_CanvasDisplayPrepare(handle) == 6) return true;
    }
    return false;
}

// The background's target with the composite over it, as the display shows them.
gpu_test::Picture ShownPicture(void* handle) {
    constexpr int kSize = CanvasFixture::kSize;
    CPaintCanvas* canvas = CanvasOf(handle);
    CDisplayTexture shown(kSize, kSize);
    canvas->GetBackgroundTexture()->DisplayToFBOTexture(&shown);
    canvas->GetCompositeTexture()->SetImageFilter(nullptr, 1.0f);
    shown.UpdateTextureToFBOInRect(canvas->GetCompositeTexture(), 0, 0, kSize, kSize, 1, 1, true, nullptr);
    return gpu_test::ReadBack(shown);
}

TEST_F(CanvasLifecycle, NewDocumentHasOnePaintLayerAndItsEvent) {
    auto canvas = Open();
    ASSERT_TRUE(canvas->HasDocument());
    ASSERT_EQ(canvas->GetLayers().size(), 1u);
    CVirtualLayer* layer = canvas->GetLayers().front();
    int x = -1, y = -1;
    layer->GetOffsetPos(x, y);
    EXPECT_EQ(std::make_tuple(layer->GetLayerID(), layer->GetLayerType(), layer->GetOrderPara(),
                              layer->bVisible(), layer->bActived(), layer->GetAlpha(), x, y),
              std::make_tuple(1, int(PAINT_LAYER), 1.0, true, true, 255, 0, 0));
    EXPECT_EQ(canvas->GetStroke(), 1); // the first stroke comes after the layer's event

    std::vector<myeventinfo> events = EventsOf(*canvas->GetDatabase());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::make_tuple(events[0].EventIndex, events[0].EventClass, events[0].StrokeID, events[0].Para1,
                              events[0].Para2, events[0].Para3),
              std::make_tuple(1, int(EVENT_LAYER_ADD), 0, 1.0f, 0.0f, float(PAINT_LAYER)));
    EXPECT_EQ(std::make_tuple(canvas->GetEventIndex(), canvas->GetLastEventIndex()), std::make_tuple(1, 1));

    std::vector<dw_layer_info> rows;
    ASSERT_EQ(canvas->GetDatabase()->GetLayerInfo(-1, rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::make_tuple(rows[0].layerID, rows[0].bActive, rows[0].nAlpha), std::make_tuple(1, 1, 255));
    int width = 0, height = 0;
    canvas->GetCanvasSize(&width, &height);
    EXPECT_EQ(std::make_tuple(width, height), std::make_tuple(kSize, kSize));
}

// An existing document: the stroke number continues above every stored one, the counters follow the log,
// the stack is sorted by order value (ties keep the store's id order) and unknown layer types are left out.
TEST_F(CanvasLifecycle, ExistingDocumentContinuesItsHistory) {
    {
        CDatabase store(Path().c_str(), 8000);
        const double orders[] = {3.0, 0.5, 2.0, 0.5, 1.0};
        for (int id = 1; id <= 5; ++id) {
            dw_layer_info row{id, PAINT_LAYER, orders[id - 1], 1, 0, 0, 255, 0, id == 3, 0, 0, 0, 0, 0};
            ASSERT_EQ(store.UpdateOrCreateLayer(&row), 0);
        }
        dw_layer_info unknown{6, 7, 0.1, 1, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0};
        ASSERT_EQ(store.UpdateOrCreateLayer(&unknown), 0);
        std::vector<unsigned char> cell(CELL_DATA_SIZE, 9);
        store.SaveCellInfo(cell.data(), 0, 0, 41, 1);
        store.SaveCellInfo(cell.data(), 1, 0, 7, 2);
        myeventinfo event;
        event.EventIndex = 12;
        event.EventClass = EVENT_STROKE_END;
        event.StrokeID = 41;
        store.SaveEventInfo(&event);
    }
    auto canvas = Open();
    EXPECT_EQ(canvas->GetStroke(), 42);
    EXPECT_EQ(std::make_tuple(canvas->GetEventIndex(), canvas->GetLastEventIndex()), std::make_tuple(12, 12));
    std::vector<int> ids;
    for (CVirtualLayer* layer : canvas->GetLayers()) ids.push_back(layer->GetLayerID());
    EXPECT_EQ(ids, (std::vector<int>{2, 4, 5, 3, 1}));
    EXPECT_EQ(canvas->Layer_GetActive(), 3);
    EXPECT_EQ(EventsOf(*canvas->GetDatabase()).size(), 1u); // opening logs nothing
}

TEST_F(CanvasLifecycle, CanvasWithoutDocumentRefusesAllButItsSize) {
    void* handle = VLD_CreateContext();
    int width = -1, height = -1;
    EXPECT_EQ(VLD_GetCanvasSize(handle, &width, &height), 0);
    EXPECT_EQ(std::make_tuple(width, height), std::make_tuple(0, 0));
    EXPECT_EQ(VLD_CanvasDisplayPrepare(handle), 6);
    char name[512] = "x";
    myeventinfo event;
    const std::vector<std::pair<const char*, int>> refusals = {
        {"StartRefreshing", VLD_StartRefreshing(handle)},
        {"StartRefreshingActiveLayer", VLD_StartRefreshingActiveLayer(handle)},
        {"WaitRefreshed", VLD_WaitRefreshed(handle)},
        {"WaitRefreshed2", VLD_WaitRefreshed2(handle)},
        {"CancelRefreshing", VLD_CancelRefreshing(handle)},
        {"SetBackground", VLD_SetBackground(handle, "null", false, false)},
        {"GetBackground", VLD_GetBackground(handle, name)},
        {"SetBackgroundRatio", VLD_SetBackgroundRatio(handle, 2.0f, true)},
        {"GetBackgroundRatio", static_cast<int>(VLD_GetBackgroundRatio(handle))},
        {"RecordEvent", VLD_RecordEvent(handle, &event)},
    };
    for (const auto& [function, result] : refusals) EXPECT_EQ(result, -1) << function;
    EXPECT_STREQ(name, "");
    // A null handle is refused the same way.
    EXPECT_EQ(VLD_GetCanvasSize(nullptr, &width, &height), -1);
    EXPECT_EQ(VLD_StartRefreshing(nullptr), -1);
    EXPECT_EQ(VLD_CanvasDisplayPrepare(nullptr), -1);
    VLD_CloseDatabase(nullptr);
    VLD_CloseDatabase(handle);
}

TEST_F(CanvasLifecycle, OpenFunctionsGiveTheirCanvasSizeAndOpenOnce) {
    void* handle =
        VLD_OpenDatabaseAndTable(Path("a.dwdb").c_str(), NotifyRefreshCallback, -50, -50, 300, 100);
    ASSERT_NE(handle, nullptr);
    int width = 0, height = 0;
    VLD_GetCanvasSize(handle, &width, &height);
    EXPECT_EQ(std::make_tuple(width, height), std::make_tuple(1024, 1024));
    // A second open on the same context is refused and changes nothing.
    EXPECT_EQ(VLD_OpenDatabase(handle, Path("b.dwdb").c_str(), NotifyRefreshCallback, 0, 0, 64, 64, 64, 64),
              -1);
    VLD_GetCanvasSize(handle, &width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_FALSE(std::filesystem::exists(Path("b.dwdb")));
    VLD_CloseDatabase(handle);

    handle =
        VLD_OpenDatabaseAndTable2(Path("c.dwdb").c_str(), NotifyPlayRefreshCallback, 0, 0, 64, 32, 128, 64);
    ASSERT_NE(handle, nullptr);
    VLD_GetCanvasSize(handle, &width, &height);
    EXPECT_EQ(std::make_tuple(width, height), std::make_tuple(128, 64));
    VLD_CloseDatabase(handle);

    EXPECT_EQ(VLD_OpenDatabaseAndTable2(Path("d.dwdb").c_str(), NotifyRefreshCallback1, 0, 0, 0, 64, 64, 64),
              nullptr)
        << "a view without width";
}

// Files that are not documents: the open fails with -1, leaves no thread behind, and the handle still
// answers (refusing) and closes.
TEST_F(CanvasLifecycle, OpenFailuresAreReportedAndTheHandleCloses) {
    const std::string text = Path("notes.dwdb");
    std::ofstream(text) << "these are notes, not a document\n";
    const std::string truncated = Path("cut.dwdb");
    {
        auto canvas = Open("full.dwdb");
        Import(*canvas, 1, Solid(640, 640, {10, 20, 30, 255}), 640, 640, 0, 0);
    }
    std::filesystem::copy_file(Path("full.dwdb"), truncated);
    std::filesystem::resize_file(truncated, std::filesystem::file_size(truncated) / 3);
    std::filesystem::create_directory(Path("folder.dwdb"));
    ReportLog::Instance().Take();

    const int threadsBefore = ThreadCount();
    for (const std::string& path : {text, truncated, Path("missing/doc.dwdb"), Path("folder.dwdb")}) {
        void* handle = VLD_CreateContext();
        EXPECT_EQ(VLD_OpenDatabase(handle, path.c_str(), RecordingCallback, 0, 0, 64, 64, 64, 64), -1)
            << path;
        int width = -1, height = -1;
        EXPECT_EQ(VLD_GetCanvasSize(handle, &width, &height), 0);
        EXPECT_EQ(std::make_tuple(width, height), std::make_tuple(0, 0)) << path;
        EXPECT_EQ(VLD_StartRefreshing(handle), -1) << path;
        EXPECT_EQ(
            VLD_OpenDatabase(handle, Path("other.dwdb").c_str(), RecordingCallback, 0, 0, 64, 64, 64, 64), -1)
            << "no second attempt";
        VLD_CloseDatabase(handle);
        EXPECT_EQ(VLD_OpenDatabaseAndTable(path.c_str(), RecordingCallback, 0, 0, 64, 64), nullptr) << path;
        EXPECT_LE(ThreadCountSettlesAt(threadsBefore), threadsBefore) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("other.dwdb")));
    EXPECT_TRUE(ReportLog::Instance().Take().empty());
}

// Closing while a layer's thread waits for its batch to be taken stops the thread before the store goes.
TEST_F(CanvasLifecycle, CloseDuringARefreshLeavesNoThread) {
    view = VL_RECT{0, 0, 2048, 2048};
    {
        auto canvas = Open();
        ASSERT_TRUE(PumpUntilRefreshed(*canvas));
        Import(*canvas, 1, Solid(1280, 1280, {0, 0, 200, 200}), 1280, 1280, 0, 0);
    }
    const int threadsBefore = ThreadCount();
    void* handle =
        VLD_OpenDatabaseAndTable2(Path().c_str(), RecordingCallback, 0, 0, 2048, 2048, kSize, kSize);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(VLD_StartRefreshing(handle), 0);
    auto* layer = dynamic_cast<CPaintLayer*>(CanvasOf(handle)->GetLayers().front());
    test_support::pollUntil([&] { return CPaintLayerRefreshTestAccess::HandedOver(*layer) >= 256; });
    ASSERT_TRUE(layer->IsRefreshRunning());
    VLD_CloseDatabase(handle);
    EXPECT_LE(ThreadCountSettlesAt(threadsBefore), threadsBefore);
}

// The host's loop through the interface: open a new document, tick until refreshed, paint, refresh
// again; the picture (paper under the layers) is white where nothing is painted; a reopen shows the same.
TEST_F(CanvasLifecycle, HostLoopFromOpenToPictureAndAfterReopen) {
    const VL_RECT v{0, 0, 2048, 2048};
    const auto tick = HostTicksUntilRefreshed;
    const auto picture = ShownPicture;

    void* handle = VLD_CreateContext();
    ASSERT_EQ(VLD_OpenDatabase(handle, Path().c_str(), RecordingCallback, v.x, v.y, v.width, v.height, kSize,
                               kSize),
              0);
    ASSERT_TRUE(tick(handle));
    EXPECT_EQ(ReportLog::Instance().Take(),
              (std::vector<Report>{{0, 100, false}, {2, 2, true}, {1, 0, true}}));

    // 600 cells: the batches of 256 items (the start item counts) are handed over after 255 and 511 cells.
    Import(*CanvasOf(handle), 1, Solid(64 * 30, 64 * 20, {200, 0, 0, 255}), 64 * 30, 64 * 20, 0, 0);
    ASSERT_EQ(VLD_StartRefreshing(handle), 0);
    ASSERT_TRUE(tick(handle));
    EXPECT_EQ(
        ReportLog::Instance().Take(),
        (std::vector<Report>{{0, 2, false}, {0, 2, false}, {0, 100, false}, {2, 2, true}, {1, 0, true}}));
    const gpu_test::Picture first = picture(handle);
    // The view's 2048 canvas pixels fill 256 target pixels: painted x < 240, y < 160 (from the top).
    auto fromTop = [&](int x, int y) { return first.at(x, kSize - 1 - y); };
    EXPECT_EQ(fromTop(10, 10), (Rgba{200, 0, 0, 255}));
    EXPECT_EQ(fromTop(235, 155), (Rgba{200, 0, 0, 255}));
    EXPECT_EQ(fromTop(245, 10), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(fromTop(10, 165), (Rgba{255, 255, 255, 255}));
    VLD_CloseDatabase(handle);

    handle = VLD_OpenDatabaseAndTable2(Path().c_str(), RecordingCallback, v.x, v.y, v.width, v.height, kSize,
                                       kSize);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(VLD_StartRefreshing(handle), 0);
    ASSERT_TRUE(tick(handle));
    EXPECT_EQ(picture(handle).bytes, first.bytes);
    VLD_CloseDatabase(handle);
}

// Two canvases share the GL context's registry: closing the first, while the second lives, frees only the
// first's objects, and the second goes on refreshing and drawing what it holds.
TEST_F(CanvasLifecycle, ClosingTheFirstOfTwoCanvasesLeavesTheSecondDrawing) {
    const VL_RECT v{0, 0, 2048, 2048};
    void* first = VLD_OpenDatabaseAndTable2(Path("first.dwdb").c_str(), NotifyRefreshCallback, v.x, v.y,
                                            v.width, v.height, kSize, kSize);
    void* second = VLD_OpenDatabaseAndTable2(Path("second.dwdb").c_str(), NotifyRefreshCallback, v.x, v.y,
                                             v.width, v.height, kSize, kSize);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Import(*CanvasOf(first), 1, Solid(640, 640, {0, 0, 200, 255}), 640, 640, 0, 0);
    Import(*CanvasOf(second), 1, Solid(640, 640, {0, 150, 0, 255}), 640, 640, 0, 0);
    for (void* handle : {first, second}) {
        ASSERT_EQ(VLD_StartRefreshing(handle), 0);
        ASSERT_TRUE(HostTicksUntilRefreshed(handle));
    }
    const gpu_test::Picture before = ShownPicture(second);
    // The view's 2048 canvas pixels fill 256 target pixels: the 640 painted pixels are the first 80.
    EXPECT_EQ(before.at(10, kSize - 1 - 10), (Rgba{0, 150, 0, 255}));

    VLD_CloseDatabase(first);
    EXPECT_EQ(CDWContextInfo::GetCDWContextInfo()->GetCurrentContext(), CanvasOf(second));
    ASSERT_EQ(VLD_StartRefreshing(second), 0);
    ASSERT_TRUE(HostTicksUntilRefreshed(second));
    EXPECT_EQ(ShownPicture(second).bytes, before.bytes);

    // More paint after the close is drawn through the second canvas's own objects.
    Import(*CanvasOf(second), 1, Solid(640, 640, {150, 0, 0, 255}), 640, 640, 640, 0);
    ASSERT_EQ(VLD_StartRefreshing(second), 0);
    ASSERT_TRUE(HostTicksUntilRefreshed(second));
    const gpu_test::Picture after = ShownPicture(second);
    EXPECT_EQ(after.at(10, kSize - 1 - 10), (Rgba{0, 150, 0, 255}));
    EXPECT_EQ(after.at(90, kSize - 1 - 10), (Rgba{150, 0, 0, 255}));
    EXPECT_EQ(after.at(170, kSize - 1 - 10), (Rgba{255, 255, 255, 255}));
    VLD_CloseDatabase(second);
    EXPECT_EQ(CDWContextInfo::GetCDWContextInfo()->GetCurrentContext(), nullptr);
}

// The workspace's way with a trimap layer: cells written through their pointers, saved and shown, read
// back by a worker thread while the main thread refreshes, and found again after a reopen.
TEST_F(CanvasLifecycle, CellsWrittenThroughTheInterfaceAreSavedAndReadBackFromAWorker) {
    view = VL_RECT{0, 0, kSize, kSize};
    void* handle = VLD_OpenDatabaseAndTable2(Path().c_str(), RecordingCallback, view.x, view.y, view.width,
                                             view.height, kSize, kSize);
    ASSERT_NE(handle, nullptr);
    // The workspace writes cells once the document is open: a lent cell is written without the cache's
    // lock, so the refresh that the open started must have stopped reading cells first.
    WaitForRefreshThreads(*CanvasOf(handle));
    // What opening a stroke on the layer does (the cells then belong to the canvas's stroke).
    dynamic_cast<CPaintLayer*>(CanvasOf(handle)->GetLayers().front())
        ->BeginOneStroke(CanvasOf(handle)->GetStroke());
    for (int cx = 0; cx < 3; ++cx) {
        unsigned char* cell = VLD_Layer_GetCellBuffer(handle, 1, cx, 1, 0);
        ASSERT_NE(cell, nullptr);
        for (int i = 0; i < CELL_DATA_SIZE; i += 4) std::memcpy(cell + i, "\x80\x80\x80\xff", 4);
        EXPECT_EQ(VLD_Layer_SaveCellInfo(handle, 1, cx, 1), 0);
        EXPECT_EQ(VLD_Layer_UpdateCell(handle, 1, cx, 1, false), 0);
    }
    EXPECT_EQ(VLD_Layer_GetCellBuffer(handle, 42, 0, 0, 1), nullptr);
    EXPECT_EQ(VLD_SetCellsColor(handle, 42, 0, 0, 0, 1, 1), -1);

    std::vector<unsigned char> copied(192 * 64 * 4);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread worker([&] {
        while (!stop) {
            int x = 0, y = 0, w = 0, h = 0;
            VLD_GetBoundRect(handle, 1, &x, &y, &w, &h);
            std::vector<unsigned char> out(192 * 64 * 4, 0);
            VLD_PaintLayer_CopyToContinuousMemory(handle, 1, VL_RECT{0, 64, 192, 64}, out.data());
            if (reads++ == 0) copied = out;
        }
    });
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(VLD_StartRefreshing(handle), 0);
        EXPECT_TRUE(TickUntilRefreshed(*CanvasOf(handle)));
    }
    while (reads == 0) std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_EQ(copied, Solid(192, 64, {128, 128, 128, 255}));
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(VLD_GetBoundRect(handle, 1, &x, &y, &w, &h), 0);
    EXPECT_EQ(std::make_tuple(x, y, w, h), std::make_tuple(0, 64, 192, 64));
    VLD_CloseDatabase(handle);

    handle = VLD_OpenDatabaseAndTable2(Path().c_str(), RecordingCallback, view.x, view.y, view.width,
                                       view.height, kSize, kSize);
    std::vector<unsigned char> out(192 * 64 * 4, 0);
    EXPECT_EQ(VLD_PaintLayer_CopyToContinuousMemory(handle, 1, VL_RECT{0, 64, 192, 64}, out.data()), 0);
    EXPECT_EQ(out, copied);
    EXPECT_EQ(VLD_PaintLayer_CopyToContinuousMemory(handle, 42, VL_RECT{0, 64, 192, 64}, out.data()), -1);
    VLD_CloseDatabase(handle);
}

} // namespace
