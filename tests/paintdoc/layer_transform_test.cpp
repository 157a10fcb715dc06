// The paint layer's transform bake: the worked cases (a move by the offset, scale 2 and 0.5 about the
// origin, a 45-degree turn about a cell's centre), random pictures against a reference of the same
// sampling through undo, redo and a reopen, the cells computed and stored, refused transforms, the
// destination rectangle, and a bake while not recording.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>

#include "layer_test_support.h"
#include "transform_reference.h"

namespace {

using layer_test::Bytes;
using layer_test::CellOf;
using layer_test::LayerFixture;
using layer_test::RandomPicture;
using layer_test::Row;
using namespace transform_reference;

// The positions stored under `stroke` for `layer`.
std::set<Cell> StoredAt(CDatabase& store, int layer, int stroke) {
    store.WaitFinfishSaving();
    NewestSnapshotMap upTo;
    store.GetMaxStrokesInfo(stroke, upTo, layer);
    std::set<Cell> cells;
    for (const auto& [pos, s] : upTo)
        if (s == stroke) cells.insert({pos.posX, pos.posY});
    return cells;
}

bool AllZero(const Bytes& cell) {
    return std::all_of(cell.begin(), cell.end(), [](unsigned char b) { return b == 0; });
}

// The cells x0..x1 by y0..y1 added to `more`.
std::set<Cell> Block(int x0, int x1, int y0, int y1, std::set<Cell> more) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) more.insert({x, y});
    return more;
}

constexpr int kLayer = 3;
constexpr int kBefore = 1; // the stroke the picture is imported under
constexpr int kBake = 2;   // the bake's stroke

using LayerTransformTest = LayerFixture;

// A picture of `cells` random cells imported into a fresh layer (offset in the row) under kBefore.
std::unique_ptr<CPaintLayer> Painted(LayerFixture& f, dw_layer_info row, VL_RECT picture, unsigned seed) {
    auto layer = f.MakeLayer(row);
    Bytes pixels = RandomPicture(picture.width, picture.height, seed);
    EXPECT_EQ(layer->ImportImageData(nullptr, pixels.data(), picture.width, picture.height, picture.x,
                                     picture.y, kBefore),
              0);
    return layer;
}

TEST_F(LayerTransformTest, WorkedCasesKeepTheirContentAndUndoBringsTheOldCellsBack) {
    const float quarter = std::numbers::pi_v<float> / 4;
    const struct Case {
        const char* name;
        int offsetX;
        VL_RECT picture; // layer pixels
        DWAffineTransform transform;
        std::set<Cell> stored; // under the bake's stroke; empty: not checked
    } cases[] = {
        // Each old cell one cell to the right; the old leftmost position is left and stored transparent.
        // The cells with a box corner in column 0 or 1 or row 0 are computed, most of them transparent.
        {"identity at offset (64, 0)",
         64,
         {0, 0, 128, 64},
         DWAffineTransformMakeIdentity(),
         Block(0, 2, 0, 2, {{3, 0}})},
        // D = (0, 0, 128, 128), cells 0 to 3 each way; those with a box corner in column or row 0.
        {"scale 2 about the origin",
         0,
         {0, 0, 64, 64},
         DWAffineTransformScale(DWAffineTransformMakeIdentity(), 2, 2),
         Block(0, 3, 0, 1, Block(0, 1, 2, 3, {}))},
        // New cell (0, 0) maps back onto [0, 128]^2: no corner in the band of old cell (1, 1), yet it
        // holds the picture at pixels 32..63; (1, 1) is stored transparent.
        {"scale 0.5 about the origin",
         0,
         {64, 64, 64, 64},
         DWAffineTransformScale(DWAffineTransformMakeIdentity(), 0.5f, 0.5f),
         {{0, 0}, {1, 1}}},
        // The centre cell maps back onto about [50.75, 141.25]^2, again without a corner in a band.
        {"45 degrees about the centre of cell (1, 1)",
         0,
         {64, 64, 64, 64},
         RotationAbout(quarter, 96, 96),
         {}},
    };
    int layerID = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dw_layer_info row = Row(++layerID);
        row.nOffsetX = c.offsetX;
        auto layer = Painted(*this, row, c.picture, static_cast<unsigned>(layerID));
        const Cells old = Shown(*layer);
        const DWAffineTransform inverse = InverseOf(c.transform, c.offsetX, 0);
        const VL_RECT region = Covered(*layer, c.transform);

        DWAffineTransform t = c.transform;
        layer->PreviewMovingTransform(t);
        ASSERT_EQ(layer->ApplyTransform(nullptr, t, kBake), 0);
        const Cells now = Shown(*layer);
        const Mismatch m = Compare(old, now, inverse, region);
        EXPECT_EQ(m.count, 0) << "first at (" << m.x << ", " << m.y << ")";
        int x = -1, y = -1;
        layer->GetOffsetPos(x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        DWAffineTransform preview;
        EXPECT_EQ(layer->GetPreviewMovingTransform(preview), -1);
        EXPECT_EQ(layer->GetStroke(), kBake);
        const std::set<Cell> stored = StoredAt(*store, layerID, kBake);
        if (!c.stored.empty()) {
            EXPECT_EQ(stored, c.stored);
        }
        // Every old position is stored at the bake's stroke: the old picture ends there.
        for (const auto& [cell, bytes] : old) EXPECT_EQ(stored.count(cell), 1u);
        std::vector<dw_layer_info> rows;
        ASSERT_EQ(store->GetLayerInfo(layerID, rows), 0);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].nOffsetX, 0);

        ASSERT_EQ(layer->UndoOneStroke(nullptr, kBefore), 0);
        EXPECT_EQ(Shown(*layer), old);
    }
}

TEST_F(LayerTransformTest, WorkedCasesPlaceTheContentWhereTheTransformSays) {
    // Scale 0.5: old pixel (2X, 2Y) of cell (1, 1) lands at (X, Y) in new cell (0, 0), pixels 32..63.
    auto half = Painted(*this, Row(20), VL_RECT{64, 64, 64, 64}, 5);
    const Cells oldHalf = Shown(*half);
    DWAffineTransform scale = DWAffineTransformScale(DWAffineTransformMakeIdentity(), 0.5f, 0.5f);
    ASSERT_EQ(half->ApplyTransform(nullptr, scale, kBake), 0);
    const Cells nowHalf = Shown(*half);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 32 && y >= 32;
            ASSERT_EQ(PixelAt(nowHalf, x, y), inside ? PixelAt(oldHalf, 2 * x, 2 * y) : 0u) << x << ", " << y;
        }
    EXPECT_TRUE(AllZero(nowHalf.at({1, 1}))); // stored transparent: the picture moved away

    // Scale 2: each old pixel of cell (0, 0) doubled in both directions over cells (0, 0) to (1, 1).
    auto twice = Painted(*this, Row(21), VL_RECT{0, 0, 64, 64}, 6);
    const Cells oldTwice = Shown(*twice);
    DWAffineTransform doubled = DWAffineTransformScale(DWAffineTransformMakeIdentity(), 2, 2);
    ASSERT_EQ(twice->ApplyTransform(nullptr, doubled, kBake + 1), 0);
    const Cells nowTwice = Shown(*twice);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) ASSERT_EQ(PixelAt(nowTwice, x, y), PixelAt(oldTwice, x / 2, y / 2));

    // A 45-degree turn about the cell's centre keeps the centre's pixels.
    auto turned = Painted(*this, Row(22), VL_RECT{64, 64, 64, 64}, 7);
    const Cells oldTurned = Shown(*turned);
    DWAffineTransform rotation = RotationAbout(std::numbers::pi_v<float> / 4, 96, 96);
    ASSERT_EQ(turned->ApplyTransform(nullptr, rotation, kBake + 2), 0);
    const uint32_t centre = PixelAt(Shown(*turned), 96, 96);
    EXPECT_NE(centre, 0u);
    EXPECT_EQ(centre, PixelAt(oldTurned, 96, 96));
}

TEST_F(LayerTransformTest, RandomPicturesMatchTheReferenceThroughUndoRedoAndAReopen) {
    const float quarter = std::numbers::pi_v<float> / 4;
    const struct Case {
        const char* name;
        int offsetX, offsetY;
        VL_RECT picture;
        DWAffineTransform transform;
    } cases[] = {
        {"45 degrees, unaligned, offset", 37, -21, {-70, 13, 300, 170}, RotationAbout(quarter, 100, 50)},
        {"mirror and shear",
         -5,
         9,
         {3, -40, 150, 90},
         DWAffineTransformMake(-1, 0.25f, 0.4f, 1.1f, 17.5f, -3.25f)},
        {"shrink 0.3 and turn",
         0,
         0,
         {-200, -100, 400, 260},
         DWAffineTransformRotate(DWAffineTransformScale(DWAffineTransformMakeIdentity(), 0.3f, 0.3f), 1.0f)},
        {"enlarge 3.7 and turn back",
         12,
         12,
         {0, 0, 70, 50},
         DWAffineTransformRotate(DWAffineTransformScale(DWAffineTransformMakeIdentity(), 3.7f, 3.7f), -2.5f)},
        {"half-pixel move to the left",
         0,
         0,
         {-64, 0, 128, 64},
         DWAffineTransformMake(1, 0, 0, 1, -0.5f, 0.5f)},
    };
    int layerID = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dw_layer_info row = Row(++layerID);
        row.nOffsetX = c.offsetX;
        row.nOffsetY = c.offsetY;
        ASSERT_EQ(store->UpdateOrCreateLayer(&row), 0);
        auto layer = Painted(*this, row, c.picture, static_cast<unsigned>(layerID));
        const Cells old = Shown(*layer);
        const DWAffineTransform inverse = InverseOf(c.transform, c.offsetX, c.offsetY);
        const VL_RECT region = Covered(*layer, c.transform);
        DWAffineTransform t = c.transform;
        ASSERT_EQ(layer->ApplyTransform(nullptr, t, kBake), 0);
        const Cells now = Shown(*layer);
        const Mismatch m = Compare(old, now, inverse, region);
        EXPECT_EQ(m.count, 0) << "first at (" << m.x << ", " << m.y << ")";
        EXPECT_FALSE(now.empty());

        ASSERT_EQ(layer->UndoOneStroke(nullptr, kBefore), 0);
        EXPECT_EQ(Shown(*layer), old);
        ASSERT_EQ(layer->RedoOneStroke(nullptr, kBake), 0);
        EXPECT_EQ(Shown(*layer), now);

        // A layer made again from the stored row and cells shows the same picture at offset (0, 0).
        store->WaitFinfishSaving();
        std::vector<dw_layer_info> rows;
        ASSERT_EQ(store->GetLayerInfo(layerID, rows), 0);
        ASSERT_EQ(rows.size(), 1u);
        layer.reset();
        auto reopened = MakeLayer(rows[0]);
        EXPECT_EQ(reopened->GetStroke(), kBake);
        EXPECT_EQ(Shown(*reopened), now);
        int x = -1, y = -1;
        reopened->GetOffsetPos(x, y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
}

// The bake does not wait for the store: with the save thread held, it returns showing the new picture,
// every new cell still queued; once they are written, the cache agrees with the store (its map and a
// cache loaded afresh), and undo and redo move between the two pictures.
TEST_F(LayerTransformTest, TheBakeShowsItsCellsBeforeTheStoreHasWrittenThem) {
    dw_layer_info row = Row(kLayer);
    row.nOffsetX = 37;
    row.nOffsetY = -21;
    ASSERT_EQ(store->UpdateOrCreateLayer(&row), 0);
    auto layer = Painted(*this, row, VL_RECT{-70, 13, 300, 170}, 11);
    ASSERT_EQ(store->WaitFinfishSaving(), 1);
    CellOf(*layer->GetCellCache(), 0, 0); // one old cell resident, as after a look at the layer
    const Cells old = Shown(*layer);
    const DWAffineTransform turn = RotationAbout(std::numbers::pi_v<float> / 4, 100, 50);
    const VL_RECT region = Covered(*layer, turn); // the bounds are a query that waits for the store
    Cells now;
    {
        store_test::SaveThreadHeld held(*store);
        DWAffineTransform t = turn;
        ASSERT_EQ(layer->ApplyTransform(nullptr, t, kBake), 0);
        EXPECT_GT(CDatabaseTestAccess::QueuedCells(*store), old.size());
        now = Shown(*layer);
        const Mismatch m = Compare(old, now, InverseOf(turn, 37, -21), region);
        EXPECT_EQ(m.count, 0) << "first at (" << m.x << ", " << m.y << ")";
        EXPECT_TRUE(held.Release()) << "the save thread had to be let go: the bake waited for it";
    }
    ASSERT_EQ(store->WaitFinfishSaving(), 1);
    NewestSnapshotMap shown, stored;
    layer->GetCellCache()->GetMaxStrokesInfo(shown);
    store->GetMaxStrokesInfo(kBake, stored, kLayer);
    EXPECT_EQ(shown, stored);
    CCellBufferCache reloaded(store.get(), kLayer, kBake, 256, 0, 0);
    for (const auto& [pos, stroke] : stored)
        EXPECT_EQ(CellOf(reloaded, pos.posX, pos.posY), now.at({pos.posX, pos.posY}))
            << pos.posX << ", " << pos.posY;
    ASSERT_EQ(layer->UndoOneStroke(nullptr, kBefore), 0);
    EXPECT_EQ(Shown(*layer), old);
    ASSERT_EQ(layer->RedoOneStroke(nullptr, kBake), 0);
    EXPECT_EQ(Shown(*layer), now);
}

TEST_F(LayerTransformTest, TransformsThatCannotBeBakedLeaveTheLayerUntouched) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct Case {
        const char* name;
        DWAffineTransform transform;
    } cases[] = {
        {"zero scale", DWAffineTransformMake(0, 0, 0, 0, 0, 0)},
        {"one axis flattened", DWAffineTransformMake(1, 0, 0, 0, 5, 5)},
        {"both rows alike", DWAffineTransformMake(2, 4, 1, 2, 0, 0)},
        {"nearly flat", DWAffineTransformMake(1e-5f, 0, 0, 1e-5f, 0, 0)},
        {"not a number", DWAffineTransformMake(1, 0, 0, 1, nan, 0)},
        {"infinite scale", DWAffineTransformMake(inf, 0, 0, 1, 0, 0)},
        {"result beyond 2^30 pixels", DWAffineTransformMake(1e8f, 0, 0, 1e8f, 0, 0)},
    };
    dw_layer_info row = Row(kLayer);
    row.nOffsetX = 10;
    ASSERT_EQ(store->UpdateOrCreateLayer(&row), 0);
    auto layer = Painted(*this, row, VL_RECT{0, 0, 100, 80}, 9);
    const Cells old = Shown(*layer);
    const DWAffineTransform keep = DWAffineTransformMake(1, 0, 0, 1, 3, 4);
    layer->PreviewMovingTransform(keep);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWAffineTransform t = c.transform;
        EXPECT_EQ(layer->ApplyTransform(nullptr, t, kBake), -1);
        EXPECT_EQ(Shown(*layer), old);
        EXPECT_EQ(layer->GetStroke(), kBefore);
        int x = 0, y = 0;
        layer->GetOffsetPos(x, y);
        EXPECT_EQ(x, 10);
        DWAffineTransform preview;
        EXPECT_EQ(layer->GetPreviewMovingTransform(preview), 0); // still previewed
        EXPECT_TRUE(StoredAt(*store, kLayer, kBake).empty());
    }
}

TEST_F(LayerTransformTest, TransformedRectangles) {
    const struct Case {
        const char* name;
        VL_RECT rect;
        DWAffineTransform t;
        int result;
        VL_RECT out;
    } cases[] = {
        {"identity", {0, 0, 10, 10}, DWAffineTransformMakeIdentity(), 0, {0, 0, 10, 10}},
        {"(x, y) -> (-y, x)", {0, 0, 10, 10}, DWAffineTransformMake(0, 1, -1, 0, 0, 0), 0, {-10, 0, 10, 10}},
        // trunc(0.25 - 0.5) = 0, trunc(10.25 - 0 + 0.5) = 10; trunc(0.75 - 0.5) = 0, trunc(10.75 + 0.5) = 11.
        {"quarter-pixel move",
         {0, 0, 10, 10},
         DWAffineTransformMake(1, 0, 0, 1, 0.25f, 0.75f),
         0,
         {0, 0, 10, 11}},
        {"negative, truncated toward zero",
         {-64, -64, 64, 64},
         DWAffineTransformMake(1.5f, 0, 0, 1.5f, 0, 0),
         0,
         {-96, -96, 96, 96}},
        {"beyond 2^30", {0, 0, 64, 64}, DWAffineTransformMake(1e9f, 0, 0, 1, 0, 0), -1, {7, 7, 7, 7}},
        {"not a number",
         {0, 0, 64, 64},
         DWAffineTransformMake(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0, 0),
         -1,
         {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VL_RECT rect = c.rect, out{7, 7, 7, 7};
        DWAffineTransform t = c.t;
        EXPECT_EQ(CPaintLayer::GetTransformedRect(rect, out, t), c.result);
        EXPECT_EQ(out.x, c.out.x);
        EXPECT_EQ(out.y, c.out.y);
        EXPECT_EQ(out.width, c.out.width);
        EXPECT_EQ(out.height, c.out.height);
    }
}

TEST_F(LayerTransformTest, WhichNewCellsAreComputedAndWhatAPixelReads) {
    // Old cells (-1, 1), (1, 1) and (4, 1); the inverse doubles, as for a scale by 0.5.
    auto layer = Painted(*this, Row(kLayer), VL_RECT{64, 64, 64, 64}, 11);
    for (const int left : {-64, 256}) {
        Bytes more = RandomPicture(64, 64, static_cast<unsigned>(left + 100));
        ASSERT_EQ(layer->ImportImageData(nullptr, more.data(), 64, 64, left, 64, kBefore), 0);
    }
    NewestSnapshotMap old;
    layer->GetCellCache()->GetMaxStrokesInfo(old);
    DWAffineTransform inverse = DWAffineTransformMake(2, 0, 0, 2, 0, 0);
    const struct Case {
        int cx, cy;
        bool computed;
    } cases[] = {
        {0, 0, true},    // box [0, 128]^2 holds old cell (1, 1), though no corner lies in a band
        {-1, 0, true},   // box [-128, 0] x [0, 128] holds (-1, 1), again without a corner in a band
        {2, 3, true},    // box [256, 384] x [384, 512]: holds no old cell, but x 256 lies in column 4
        {3, 3, false},   // box [384, 512]^2: columns 6 to 8, rows 6 to 8
        {-1, -1, false}, // box [-128, 0]^2: rows -2 to 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPaintLayer::CellHasData(c.cx, c.cy, inverse, old), c.computed) << c.cx << ", " << c.cy;

    const Cells shown = Shown(*layer);
    unsigned int pixel = 0;
    EXPECT_TRUE(layer->GetData(40, 50, old, inverse, 0, pixel)); // reads (80, 100)
    EXPECT_EQ(pixel, PixelAt(shown, 80, 100));
    EXPECT_FALSE(layer->GetData(10, 10, old, inverse, 0, pixel)); // reads (20, 20): no old cell
    // The point is truncated toward zero: -0.5 reads column 0 (no old cell), -1.5 reads column -1.
    DWAffineTransform left = DWAffineTransformMake(1, 0, 0, 1, -0.5f, 0);
    EXPECT_FALSE(layer->GetData(0, 70, old, left, 0, pixel));
    EXPECT_TRUE(layer->GetData(-1, 70, old, left, 0, pixel));
    EXPECT_EQ(pixel, PixelAt(shown, -1, 70));
}

TEST_F(LayerTransformTest, WhileNotRecordingNothingIsStoredAndTheOffsetStays) {
    dw_layer_info row = Row(kLayer);
    row.nOffsetX = 64;
    ASSERT_EQ(store->UpdateOrCreateLayer(&row), 0);
    auto layer = Painted(*this, row, VL_RECT{0, 0, 64, 64}, 13);
    const Cells old = Shown(*layer);
    layer->SetRecord(false);
    DWAffineTransform identity = DWAffineTransformMakeIdentity();
    ASSERT_EQ(layer->ApplyTransform(nullptr, identity, kBake), 0);
    EXPECT_TRUE(StoredAt(*store, kLayer, kBake).empty());
    EXPECT_EQ(Shown(*layer), old);
    int x = 0, y = 0;
    layer->GetOffsetPos(x, y);
    EXPECT_EQ(x, 64);
    std::vector<dw_layer_info> rows;
    ASSERT_EQ(store->GetLayerInfo(kLayer, rows), 0);
    EXPECT_EQ(rows.at(0).nOffsetX, 64);
}

} // namespace
