// The canvas's cell-access operations over a layer stack: lookups by id, the answers for missing layers
// and layers of the wrong kind, and the union of the layers' bounds.
#include <gtest/gtest.h>

#include "layer_test_support.h"
#include "layers/LayerCellAccess.h"
#include "support/gpu_test_support.h"

namespace {

using layer_test::Row;

// A text layer stands in with fixed bounds.
class TextStub : public CVirtualLayer {
public:
    // Hands the base class a fixed 256-square rectangle and the row and store it is given; the
    // bounds the stub reports come only from the third argument.
    TextStub(const dw_layer_info* row, CDatabase* store, VL_RECT bounds)
        : CVirtualLayer(row, VL_RECT{0, 0, 256, 256}, store, nullptr, nullptr, -1), m_bounds(bounds) {}
    // Reports the fixed rectangle whatever the store holds, so the union test has a layer far from
    // any cell.
    VL_RECT GetBoundRect() override { return m_bounds; }
    int Clear(CDisplayTexture*, int) override { return -1; }

private:
    VL_RECT m_bounds;
};

// Layer ids; kMissing names no layer in the stack, so lookups of it take the missing-layer
// answers.
constexpr int kPaint = 1, kImage = 2, kText = 3, kSelection = 99999, kMissing = 42;

struct LayerCellAccessTest : layer_test::LayerFixture {
    void SetUp() override {
        view = VL_RECT{0, 0, 256, 256};
        // Each layer at a stroke of its own: a stroke number paints one layer.
        paint = MakeLayer(Row(kPaint), 1);
        image = MakeLayer(Row(kImage, IMAGE_LAYER), 2);
        selection = MakeLayer(Row(kSelection, SELECTION_LAYER), 3);
        const dw_layer_info textRow = Row(kText, TEXT_LAYER);
        text = std::make_unique<TextStub>(&textRow, store.get(), VL_RECT{-10, 300, 20, 100});
        // The stack holds borrowed pointers in this order; the unique_ptr fields own the layers,
        // so the stack is only usable while the fixture lives.
        stack = {paint.get(), image.get(), text.get(), selection.get()};
    }
    std::unique_ptr<CPaintLayer> paint, image, selection;
    std::unique_ptr<TextStub> text;
    std::vector<CVirtualLayer*> stack;
};

VL_RECT Zero() { return VL_RECT{0, 0, 0, 0}; }
// Turns a rectangle into a tuple so EXPECT_EQ can compare it field by field and print it on
// failure.
auto Tuple(VL_RECT r) { return std::make_tuple(r.x, r.y, r.width, r.height); }

TEST_F(LayerCellAccessTest, AnswersForMissingLayersAndLayersOfTheWrongKind) {
    std::vector<unsigned char> out(64 * 64 * 4);
    const VL_RECT rect{0, 0, 64, 64};
    CDisplayTexture target(256, 256);
    // A missing layer gives -1 from every call and the text stub -2; image and selection layers
    // refuse only the colour fill with -2; the paint layer accepts all five; cell says whether a
    // buffer comes back.
    const struct Case {
        int id;
        int copy, colour, update, save;
        bool cell;
    } cases[] = {
        {kMissing, -1, -1, -1, -1, false}, {kText, -2, -2, -2, -2, false}, {kImage, 0, -2, 0, 0, true},
        {kSelection, 0, -2, 0, 0, true},   {kPaint, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StackPaintLayerCopyToContinuousMemory(stack, c.id, rect, out.data()), c.copy) << c.id;
        EXPECT_EQ(StackSetCellsColor(stack, nullptr, c.id, 0, 0, 0xFF0000FFu, 1, 1), c.colour) << c.id;
        EXPECT_EQ(StackLayerUpdateCell(stack, &target, c.id, 0, 0, true), c.update) << c.id;
        EXPECT_EQ(StackLayerSaveCellInfo(stack, c.id, 0, 0), c.save) << c.id;
        EXPECT_EQ(StackLayerGetCellBuffer(stack, c.id, 0, 0, 1) != nullptr, c.cell) << c.id;
    }
    // The stack lookup hands out the very buffer the paint layer itself returns for cell (0, 0).
    EXPECT_EQ(StackLayerGetCellBuffer(stack, kPaint, 0, 0, 1), paint->GetCellBuffer(0, 0, 1));
}

TEST_F(LayerCellAccessTest, ImageLayersAreNotDrawnCellByCell) {
    CDisplayTexture target(256, 256);
    unsigned char red[4] = {255, 0, 0, 255};
    image->ImportImageData(nullptr, red, 1, 1, 0, 0, 4);
    paint->ImportImageData(nullptr, red, 1, 1, 64, 0, 5);
    // Both layers hold red in their first pixel, in cells (0, 0) and (1, 0); only the paint
    // layer's update reaches the target. The read-back is bottom row first, so row 255 is the top
    // row of the 256-high target.
    StackLayerUpdateCell(stack, &target, kImage, 0, 0, true);
    StackLayerUpdateCell(stack, &target, kPaint, 1, 0, true);
    const gpu_test::Picture picture = gpu_test::ReadBack(target);
    EXPECT_EQ(picture.at(0, 255), (gpu_test::Rgba{0, 0, 0, 0}));
    EXPECT_EQ(picture.at(64, 255), (gpu_test::Rgba{255, 0, 0, 255}));
}

TEST_F(LayerCellAccessTest, BoundsOfOneLayerOrOfTheWholeStack) {
    // The stored cell gives the paint layer the 64-square at (128, -64).
    store_test::PutCell(db(), 6, 2, -1, kPaint);
    EXPECT_EQ(Tuple(StackGetBoundRect(stack, kPaint)), std::make_tuple(128, -64, 64, 64));
    EXPECT_EQ(Tuple(StackGetBoundRect(stack, kMissing)), Tuple(Zero()));
    // Union: paint (128, -64)-(192, 0), text (-10, 300)-(10, 400), the cell-less layers (0, 0)-(64, 64).
    EXPECT_EQ(Tuple(StackGetBoundRect(stack, -1)), std::make_tuple(-10, -64, 202, 464));
    // An empty stack unions to the zero rectangle; the image layer alone, with no cells, still
    // gives the 64-square at the origin.
    EXPECT_EQ(Tuple(StackGetBoundRect({}, -1)), Tuple(Zero()));
    EXPECT_EQ(Tuple(StackGetBoundRect({image.get()}, -1)), std::make_tuple(0, 0, 64, 64));
    // Lookup by id finds the stub although it has no cells.
    EXPECT_EQ(StackFindLayer(stack, kText), text.get());
}

} // namespace
