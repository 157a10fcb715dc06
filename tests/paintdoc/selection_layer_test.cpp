// The selection layer: the overlay outside a painted mask, nothing without a mask, a mask of more cells
// than one hand-over batch, clearing, whether it limits strokes, and strokes going into it while
// painting into the selection is on.
#include <cstdio>

#include "layers/CSelectionLayer.h"
#include "support/canvas_paint_support.h"

namespace {

using namespace canvas_test;
using namespace paint_test;

constexpr Rgba kOverlay{0, 0, 0, 129};
constexpr Rgba kRed{255, 0, 0, 255};

// A view of 1024 x 1024 canvas pixels at (-512, -512) on a 256 x 256 target: a cell is 16 x 16 target
// pixels, cell (0, 0) at target (128, 128).
struct Selection : CanvasFixture {
    void SetUp() override {
        CanvasFixture::SetUp();
        view = VL_RECT{-512, -512, 1024, 1024};
    }
    static CSelectionLayer* Mask(CPaintCanvas& canvas) {
        return dynamic_cast<CSelectionLayer*>(canvas.GetLayerFromLayerID(SELECTION_LAYER_ID));
    }
    // A canvas with its selection layer, nothing painted, refreshed.
    std::unique_ptr<CPaintCanvas> OpenWithMask() {
        auto canvas = Open();
        EXPECT_EQ(canvas->Layer_CreateSelectionMask(-1), SELECTION_LAYER_ID);
        EXPECT_EQ(canvas->Layer_CreateSelectionMask(-1), -1) << "one per canvas";
        EXPECT_TRUE(TickUntilRefreshed(*canvas));
        return canvas;
    }
    // Paints the mask's pixels of `rect` (layer pixels) red, as a stroke of its own.
    static void PaintMask(CPaintCanvas& canvas, VL_RECT rect) {
        Import(canvas, SELECTION_LAYER_ID, Solid(rect.width, rect.height, kRed), rect.width, rect.height,
               rect.x, rect.y);
        ASSERT_EQ(canvas.StartRefreshing(false), 0);
    }
};

TEST_F(Selection, OnePaintedCellAndTheOverlayEverywhereElseInView) {
    auto canvas = OpenWithMask();
    EXPECT_EQ(canvas->GetLayers().back()->GetLayerID(), SELECTION_LAYER_ID) << "above every layer";
    PaintMask(*canvas, VL_RECT{0, 0, 32, 64}); // the left half of cell (0, 0)
    ReportLog::Instance().Take();
    const gpu_test::Picture picture = Composite(*canvas);
    struct Probe {
        int x, y;
        Rgba colour;
    };
    const Probe probes[] = {
        {130, 130, kRed},     // the painted half of cell (0, 0)
        {141, 141, kOverlay}, // its empty half
        {1, 1, kOverlay},     // cell (-8, -8)
        {255, 255, kOverlay}, // cell (7, 7)
        {200, 20, kOverlay},  // cell (4, -7)
    };
    for (const Probe& p : probes) EXPECT_EQ(TopDown(picture, p.x, p.y), p.colour) << p.x << ", " << p.y;
    EXPECT_TRUE(Mask(*canvas)->m_bHasMask);
    EXPECT_FALSE(Mask(*canvas)->bEffect());
    const std::vector<Report> reports = ReportLog::Instance().Take();
    EXPECT_NE(std::find(reports.begin(), reports.end(), Report{2, 2, true}), reports.end());
}

// Drawing one cell of the mask by hand shows it as the display does: a never-painted cell is all overlay.
TEST_F(Selection, ACellDrawnByHandShowsItsEmptyPixelsAsOverlay) {
    auto canvas = OpenWithMask();
    PaintMask(*canvas, VL_RECT{64, 0, 32, 64}); // the left half of cell (1, 0)
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    CDisplayTexture* target = canvas->GetActiveTexture();
    target->ClearFBO(0, 0, 0, 0);
    ASSERT_EQ(canvas->Layer_UpdateCell(SELECTION_LAYER_ID, 3, 3, true), 0);
    ASSERT_EQ(canvas->Layer_UpdateCell(SELECTION_LAYER_ID, 1, 0, true), 0);
    const gpu_test::Picture picture = gpu_test::ReadBack(*target);
    EXPECT_EQ(TopDown(picture, 128 + 3 * 16 + 8, 128 + 3 * 16 + 8), kOverlay);
    EXPECT_EQ(TopDown(picture, 128 + 16 + 2, 130), kRed);
    EXPECT_EQ(TopDown(picture, 128 + 16 + 13, 130), kOverlay);
    EXPECT_EQ(TopDown(picture, 128 + 2 * 16 + 8, 130), (Rgba{0, 0, 0, 0})) << "cells not drawn stay clear";
    // The stored cell keeps its empty pixels.
    const unsigned char* cell = canvas->Layer_GetCellBuffer(SELECTION_LAYER_ID, 1, 0, 1);
    EXPECT_EQ(cell[60 * 4 + 3], 0);
}

TEST_F(Selection, WithoutContentNothingIsDrawn) {
    auto canvas = OpenWithMask();
    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    ReportLog::Instance().Take();
    const gpu_test::Picture picture = Composite(*canvas);
    EXPECT_EQ(picture.bytes, std::vector<unsigned char>(picture.bytes.size(), 0));
    // Two layers drawn, the whole picture complete.
    const std::vector<Report> reports = ReportLog::Instance().Take();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), Report{2, 2, true}), 2);
    EXPECT_EQ(reports.back(), (Report{1, 0, true}));
    EXPECT_TRUE(Mask(*canvas)->bEffect());
}

// More cells than one hand-over batch: the layer takes each batch as it comes, so the refresh thread goes
// on, and the whole mask is drawn once the last one is in.
TEST_F(Selection, AMaskOfThreeHundredCellsCompletesItsRefresh) {
    auto canvas = OpenWithMask();
    PaintMask(*canvas, VL_RECT{-512, -512, 20 * 64, 15 * 64}); // 300 cells
    ReportLog::Instance().Take();
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    const std::vector<Report> reports = ReportLog::Instance().Take();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), Report{0, 2, false}), 1);
    EXPECT_EQ(reports.back(), (Report{1, 0, true}));
    const gpu_test::Picture picture = gpu_test::ReadBack(*canvas->GetCompositeTexture());
    EXPECT_EQ(TopDown(picture, 10, 10), kRed);
    EXPECT_EQ(TopDown(picture, 15 * 16 + 5, 14 * 16 + 5), kRed); // cell (7, 6)
    EXPECT_EQ(TopDown(picture, 10, 15 * 16 + 5), kOverlay);      // cell (-8, 7), below the mask
}

TEST_F(Selection, ClearStoresEmptyCellsAndShowsNothingAfterwards) {
    auto canvas = OpenWithMask();
    PaintMask(*canvas, VL_RECT{0, 0, 128, 64}); // cells (0, 0) and (1, 0)
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    CSelectionLayer* mask = Mask(*canvas);
    const int stroke = canvas->GetStroke();
    CDisplayTexture* target = canvas->GetAboveTexture();
    ASSERT_EQ(mask->Clear(target, stroke), 0);
    EXPECT_EQ(gpu_test::ReadBack(*target).bytes, std::vector<unsigned char>(kSize * kSize * 4, 0));
    EXPECT_EQ(mask->GetStatus(), LAYER_STATUS_REFRESHING) << "it starts its own refresh";
    canvas->GetDatabase()->WaitFinfishSaving();
    NewestSnapshotMap cells;
    ASSERT_EQ(canvas->GetDatabase()->GetMaxStrokesInfo(stroke, cells, SELECTION_LAYER_ID), 0);
    EXPECT_EQ(cells.size(), 2u);
    for (const auto& [position, snapshot] : cells) {
        EXPECT_EQ(snapshot, stroke);
        unsigned char cell[CELL_DATA_SIZE];
        ASSERT_EQ(mask->GetCellCache()->GetCellBuffer(position.posX, position.posY, stroke, cell), 0);
        EXPECT_EQ(std::vector<unsigned char>(cell, cell + CELL_DATA_SIZE),
                  std::vector<unsigned char>(CELL_DATA_SIZE, 0));
    }
    ASSERT_EQ(canvas->StartRefreshing(false), 0);
    const gpu_test::Picture picture = Composite(*canvas);
    EXPECT_EQ(picture.bytes, std::vector<unsigned char>(picture.bytes.size(), 0));
    EXPECT_TRUE(mask->bEffect());
}

TEST_F(Selection, StrokesLimitedOnlyByAVisibleMaskWithContent) {
    struct Case {
        bool content, visible, effect;
    };
    for (const Case c :
         {Case{false, true, true}, {false, false, true}, {true, true, false}, {true, false, true}}) {
        auto canvas = OpenWithMask();
        if (c.content) PaintMask(*canvas, VL_RECT{0, 0, 64, 64});
        ASSERT_TRUE(TickUntilRefreshed(*canvas));
        Mask(*canvas)->SetVisible(c.visible);
        EXPECT_EQ(Mask(*canvas)->bEffect(), c.effect) << c.content << c.visible;
        canvas.reset();
        std::remove(Path().c_str());
    }
}

TEST_F(Selection, PaintingIntoTheSelectionChangesTheMaskNotTheActiveLayer) {
    view = VL_RECT{0, 0, kSize, kSize};
    Document doc(Path(), view, kSize);
    void* brush = VLD_CreateBrush(doc.handle(), PEN_BRUSH_FILE);
    ASSERT_EQ(VLD_EnableSeletionLayerOperation(doc.handle(), true), 0);
    EXPECT_EQ(VLD_EnableSeletionLayerOperation(doc.handle(), true), 0);
    PaintStroke(doc.handle(), brush, 0x000000FF, Line(10, 100, 30));
    EXPECT_TRUE(AnyInk(LayerPixels(doc.canvas(), SELECTION_LAYER_ID, VL_RECT{0, 0, 128, 64})));
    EXPECT_FALSE(AnyInk(LayerPixels(doc.canvas(), 1, VL_RECT{0, 0, 128, 64})));
    EXPECT_EQ(doc.canvas().Layer_GetActive(), 1) << "the layer stays active beneath";
    ASSERT_EQ(VLD_EnableSeletionLayerOperation(doc.handle(), false), 0);
    PaintStroke(doc.handle(), brush, 0x000000FF, Line(10, 100, 30));
    EXPECT_TRUE(AnyInk(LayerPixels(doc.canvas(), 1, VL_RECT{0, 0, 128, 64})));
    // Made once, switched on (once: the second call changed nothing) and off.
    const std::vector<int> classes = Classes(doc.store());
    EXPECT_EQ(std::count(classes.begin(), classes.end(), EVENT_SELECTION_MASK), 1);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), EVENT_SELECTION), 2);
}

} // namespace
