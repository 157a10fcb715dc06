// The paint layer: the import and copy-out round trip in its three orientations, the import's blending,
// bounds, clearing, filling and colouring, cells drawn through the headless GL context (placement, row
// order, thumbnail), strokes through the real brush engine with their tail, undo and redo, and the
// cut-out worker's copy-out running against painting, undo and redo on the main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>

#include "brush/vl.h"
#include "layer_test_support.h"
#include "layers/LayerCellAccess.h"
#include "support/gpu_test_support.h"

namespace {

using gpu_test::ReadBack;
using gpu_test::Rgba;
using layer_test::Bytes;
using layer_test::CellOf;
using layer_test::LayerFixture;
using layer_test::RandomPicture;
using layer_test::Row;

// The one layer id used by the tests that need a single layer; Row(kLayer) builds its row and
// RowsAt(kLayer, s) counts its stored cells under stroke s.
constexpr int kLayer = 1;

// Copies `rect` into a zero-filled buffer of width × height RGBA pixels and expects the copy to
// return 0. The rows come out bottom-up. Pixels the layer has no content for keep the zeros, which
// the wider copy in the first test relies on.
Bytes CopyOut(CPaintLayer& layer, VL_RECT rect) {
    Bytes out(static_cast<size_t>(rect.width) * rect.height * 4, 0);
    EXPECT_EQ(layer.CopyToContinuousMemory(rect, out.data()), 0);
    return out;
}

// Reads one layer pixel from its cell: x >> 6 and y >> 6 pick the cell, and the low six bits pick
// the pixel inside it. For example, (70, -1) is cell (1, -1), row 63, column 6.
Rgba PixelOf(CPaintLayer& layer, int x, int y) {
    const Bytes cell = CellOf(*layer.GetCellCache(), x >> 6, y >> 6);
    const unsigned char* p = &cell[((y & 63) * 64 + (x & 63)) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

// Reads one pixel from a row-major RGBA buffer. The index is widened to size_t before multiplying,
// so large working sizes cannot overflow int.
Rgba BufferPixel(const Bytes& buffer, int width, int row, int column) {
    const unsigned char* p = &buffer[(static_cast<size_t>(row) * width + column) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
}

// The positions that have an entry in the cache's newest-snapshot map, with their stroke numbers
// dropped.
std::set<std::pair<int, int>> MappedCells(CPaintLayer& layer) {
    NewestSnapshotMap map;
    layer.GetCellCache()->GetMaxStrokesInfo(map);
    std::set<std::pair<int, int>> cells;
    for (const auto& [pos, stroke] : map) cells.insert({pos.posX, pos.posY});
    return cells;
}

// Cell index rounded toward minus infinity, where plain division rounds toward zero: -1 gives -1,
// -64 gives -1 and -65 gives -2.
int FloorCell(int v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

using PaintLayerTest = LayerFixture;

TEST_F(PaintLayerTest, ImportAndCopyOutRoundTripEveryPlacement) {
    const struct Case {
        const char* name;
        int left, top, width, height;
    } cases[] = {
        {"unaligned", 10, 20, 100, 50},     {"negative", -70, -130, 100, 50},
        {"one cell", 0, 0, 64, 64},         {"aligned block", 64, -128, 128, 192},
        {"one pixel", -1, -1, 1, 1},        {"cell corner", 63, 63, 2, 2},
        {"working size", -3, 5, 1472, 981},
    };
    int n = 0; // each case its own layer and stroke (a stroke number paints one layer)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // A fresh layer id per case, so no case sees another's cells.
        auto layer = MakeLayer(Row(10 + n));
        const Bytes picture = RandomPicture(c.width, c.height, n);
        ASSERT_EQ(layer->ImportImageData(nullptr, const_cast<unsigned char*>(picture.data()), c.width,
                                         c.height, c.left, c.top, n),
                  0);
        // Every cell the rectangle overlaps. For "negative", x -70..29 spans cells -2..0 and y
        // -130..-81 spans cells -3..-2, so six cells.
        std::set<std::pair<int, int>> touched;
        for (int cy = FloorCell(c.top); cy <= FloorCell(c.top + c.height - 1); ++cy)
            for (int cx = FloorCell(c.left); cx <= FloorCell(c.left + c.width - 1); ++cx)
                touched.insert({cx, cy});
        // The import maps exactly the overlapped cells, none beyond them.
        EXPECT_EQ(MappedCells(*layer), touched);
        EXPECT_EQ(CopyOut(*layer, VL_RECT{c.left, c.top, c.width, c.height}), picture);
        // Buffer row 0 is the rectangle's bottom row.
        EXPECT_EQ(PixelOf(*layer, c.left, c.top + c.height - 1), BufferPixel(picture, c.width, 0, 0));
        // The buffer's last row is the rectangle's top row, so its last pixel is the top-right
        // corner.
        EXPECT_EQ(PixelOf(*layer, c.left + c.width - 1, c.top),
                  BufferPixel(picture, c.width, c.height - 1, c.width - 1));
        // A larger rectangle: the picture inside, the caller's zeros around it.
        const VL_RECT wide{c.left - 3, c.top - 2, c.width + 7, c.height + 5};
        // `wide` starts 3 columns left and 2 rows above the picture and is 7 wider and 5 taller.
        // Its bottom therefore lies 3 rows below the picture's bottom.
        const Bytes around = CopyOut(*layer, wide);
        for (int r = 0; r < wide.height; ++r) {
            for (int col = 0; col < wide.width; ++col) {
                // Because the copy is bottom-up, buffer row r is picture row r - 3. Columns shift
                // by 3 from the left margin.
                const int pr = r - 3, pc = col - 3; // picture row (bottom-up) and column
                const bool inside = pr >= 0 && pr < c.height && pc >= 0 && pc < c.width;
                const Rgba expected = inside ? BufferPixel(picture, c.width, pr, pc) : Rgba{0, 0, 0, 0};
                if (BufferPixel(around, wide.width, r, col) != expected) {
                    // Reports only the first mismatch. Setting r to the height also ends the outer
                    // loop.
                    ADD_FAILURE() << "row " << r << " column " << col;
                    r = wide.height;
                    break;
                }
            }
        }
    }
}

// Each case fills cell (0, 0) with `cell` by one import, then imports one `source` pixel over it
// and expects the layer's result. An opaque source replaces the pixel, and a transparent one
// leaves it as it was.
TEST_F(PaintLayerTest, ImportCompositesOverCellsWithContent) {
    const struct Case {
        Rgba cell, source, expected;
    } cases[] = {
        {{0, 0, 255, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}},
        {{0, 0, 255, 255}, {128, 0, 0, 128}, {128, 0, 126, 255}},
        {{0, 0, 255, 255}, {0, 0, 0, 0}, {0, 0, 255, 255}},
        {{0, 0, 0, 0}, {128, 0, 0, 128}, {128, 0, 0, 129}},
        {{200, 100, 50, 255}, {60, 60, 60, 100}, {181, 120, 90, 255}},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        auto layer = MakeLayer(Row(10 + n));
        // A first import gives cell (0, 0) content; the second composites one pixel over it.
        Bytes base(64 * 64 * 4);
        for (size_t i = 0; i < base.size(); i += 4) {
            base[i] = static_cast<unsigned char>(c.cell.r),
            base[i + 1] = static_cast<unsigned char>(c.cell.g);
            base[i + 2] = static_cast<unsigned char>(c.cell.b),
                     base[i + 3] = static_cast<unsigned char>(c.cell.a);
        }
        // Strokes 2n and 2n+1 keep every import's stroke number distinct across the cases.
        layer->ImportImageData(nullptr, base.data(), 64, 64, 0, 0, 2 * n);
        unsigned char pixel[4] = {
            static_cast<unsigned char>(c.source.r), static_cast<unsigned char>(c.source.g),
            static_cast<unsigned char>(c.source.b), static_cast<unsigned char>(c.source.a)};
        layer->ImportImageData(nullptr, pixel, 1, 1, 5, 6, 2 * n + 1);
        EXPECT_EQ(PixelOf(*layer, 5, 6), c.expected) << c.source.r << "," << c.source.a;
        // The neighbouring pixel keeps the base colour: only the imported rectangle is composited.
        EXPECT_EQ(PixelOf(*layer, 6, 6), c.cell); // outside the imported picture
    }
    // A cell without content takes the bytes as they are, even ones no premultiplied pixel has.
    auto layer = MakeLayer(Row(kLayer));
    // (70, -1) lies in cell (1, -1), which nothing has given content before this import.
    unsigned char odd[4] = {250, 20, 30, 40};
    layer->ImportImageData(nullptr, odd, 1, 1, 70, -1, 100);
    EXPECT_EQ(PixelOf(*layer, 70, -1), (Rgba{250, 20, 30, 40}));
}

TEST_F(PaintLayerTest, ImportAndClearOnALayerBehindRecordTheirOwnStroke) {
    // Stores a stroke-3 snapshot of cell (0, 0) for the layer before it is made, so the layer
    // opens on stroke 3.
    store_test::PutCell(db(), 3, 0, 0, kLayer);
    const Bytes older = Stored(3, 0, 0);
    auto layer = MakeLayer(Row(kLayer)); // shows stroke 3
    ASSERT_EQ(layer->GetStroke(), 3);
    const Bytes picture = RandomPicture(70, 10, 5);
    // The 70 × 10 picture at the origin covers cells (0, 0) and (1, 0). Both are stored under the
    // import's stroke 7, which also becomes the layer's and the cache's stroke.
    layer->ImportImageData(nullptr, const_cast<unsigned char*>(picture.data()), 70, 10, 0, 0, 7);
    EXPECT_EQ(layer->GetStroke(), 7);
    EXPECT_EQ(layer->GetCellCache()->GetStroke(), 7);
    EXPECT_EQ(RowsAt(kLayer, 7), 2);
    EXPECT_EQ(Stored(3, 0, 0), older); // the older stroke's snapshot is untouched
    NewestSnapshotMap map;
    layer->GetCellCache()->GetMaxStrokesInfo(map);
    EXPECT_EQ(map, (NewestSnapshotMap{{{0, 0}, 7}, {{1, 0}, 7}}));

    const Bytes imported = Stored(7, 1, 0);
    // The clear records a zero snapshot under stroke 9 for each of the two mapped cells. The
    // import's stroke-7 snapshots stay as they were.
    ASSERT_EQ(layer->Clear(nullptr, 9), 0);
    EXPECT_EQ(RowsAt(kLayer, 9), 2);
    EXPECT_EQ(Stored(9, 1, 0), Bytes(CELL_DATA_SIZE, 0));
    EXPECT_EQ(Stored(7, 1, 0), imported);
    // After the cells are given back, the layer shows the cleared stroke, not the old content.
    layer->GetCellCache()->RemoveCache(false, -1);
    // The 128 × 64 rectangle spans both cleared cells.
    EXPECT_EQ(CopyOut(*layer, {0, 0, 128, 64}), Bytes(128 * 64 * 4, 0));
}

// With no cells there is nothing to clear: Clear returns -1, the stroke stays -1 and no row is
// stored.
TEST_F(PaintLayerTest, ClearOfAnEmptyLayerChangesNothing) {
    auto layer = MakeLayer(Row(kLayer));
    EXPECT_EQ(layer->Clear(nullptr, 4), -1);
    EXPECT_EQ(layer->GetStroke(), -1);
    EXPECT_EQ(RowsAt(kLayer, 4), 0);
}

// Without a limit, the bounds are the union of the stored cells shifted by the row's offset. In
// "cells", cells x -2..1 and y -1..3 give pixels -128..127 and -64..255, which the offset 5 moves
// to (-123, -64, 256, 320). A limit with both sizes set wins, shifted by the offset. A zero height
// falls back to the cells. With nothing stored, one cell at the offset is reported.
TEST_F(PaintLayerTest, BoundsComeFromTheLimitOrFromEveryStoredCell) {
    const struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;
        int offsetX, offsetY;
        VL_RECT limit, expected;
    } cases[] = {
        {"cells", {{-2, 3}, {1, -1}}, 5, 0, {0, 0, 0, 0}, {-123, -64, 256, 320}},
        {"limit", {{4, 4}}, 40, 40, {0, 0, 300, 200}, {40, 40, 300, 200}},
        {"limit without height", {{0, 0}}, 0, 0, {0, 0, 300, 0}, {0, 0, 64, 64}},
        {"nothing stored", {}, 7, -9, {0, 0, 0, 0}, {7, -9, 64, 64}},
    };
    // Ids start past kLayer, and stroke numbers keep rising across the cases.
    int id = 10, stroke = 1;
    for (const Case& c : cases) {
        dw_layer_info row = Row(++id);
        row.nOffsetX = c.offsetX, row.nOffsetY = c.offsetY;
        row.nLeft = c.limit.x, row.nTop = c.limit.y, row.nWidth = c.limit.width, row.nHeight = c.limit.height;
        for (const auto& [cx, cy] : c.cells) store_test::PutCell(db(), stroke++, cx, cy, id);
        auto layer = MakeLayer(row, 0); // undone snapshots count as well
        const VL_RECT bounds = layer->GetBoundRect();
        EXPECT_EQ(std::make_tuple(bounds.x, bounds.y, bounds.width, bounds.height),
                  std::make_tuple(c.expected.x, c.expected.y, c.expected.width, c.expected.height))
            << c.name;
    }
}

TEST_F(PaintLayerTest, ColouredCellsKeepTheirBytesFilledRectanglesAreStored) {
    auto layer = MakeLayer(Row(kLayer), 2);
    // Colours cells (2, 3) and (3, 3), which are pixels 128..255 by 192..255. The colour's bytes
    // appear highest first as r, g, b, a.
    layer->SetCellsColor(nullptr, 2, 3, 0x11223344u, 2, 1);
    EXPECT_EQ(PixelOf(*layer, 128, 192), (Rgba{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(PixelOf(*layer, 255, 255), (Rgba{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(MappedCells(*layer), (std::set<std::pair<int, int>>{{2, 3}, {3, 3}}));
    EXPECT_EQ(RowsAt(kLayer, 2), 0); // colouring stores nothing
    // This call adds no mapped cell: the map stays at the two coloured cells.
    layer->SetCellsColor(nullptr, 0, 0, 0xFFFFFFFFu, 0, 5);
    EXPECT_EQ(MappedCells(*layer).size(), 2u);

    // The rectangle is pixels x 60..69 by y -2..1. The filled pixels keep the colour's bytes
    // unchanged even with 0.5f passed, and the pixels just outside it on the right and left stay
    // empty.
    layer->FillRect(nullptr, VL_RECT{60, -2, 10, 4}, 0xA0B0C0D0u, 0.5f, 0);
    EXPECT_EQ(PixelOf(*layer, 60, -2), (Rgba{0xA0, 0xB0, 0xC0, 0xD0}));
    EXPECT_EQ(PixelOf(*layer, 69, 1), (Rgba{0xA0, 0xB0, 0xC0, 0xD0}));
    EXPECT_EQ(PixelOf(*layer, 70, 1), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(PixelOf(*layer, 59, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(RowsAt(kLayer, 2), 4); // cells (0, -1), (1, -1), (0, 0), (1, 0)
}

// ---- drawing through GL ----

// A cell whose top half is red and bottom half blue, both opaque.
Bytes TwoToneCell() {
    // k is the cell row and j the column. Rows 0..31 are red and the rest blue, so the check can
    // tell which way up the cell was drawn.
    Bytes cell(CELL_DATA_SIZE);
    for (int k = 0; k < 64; ++k)
        for (int j = 0; j < 64; ++j) {
            unsigned char* p = &cell[(k * 64 + j) * 4];
            p[0] = k < 32 ? 255 : 0, p[1] = 0, p[2] = k < 32 ? 0 : 255, p[3] = 255;
        }
    return cell;
}

// Each expected rectangle is the cell's pixels plus the row offset, minus the view origin, scaled
// by targetSize / view width. In "moved view and offset", cell (0, 0) gives x = 0 + 10 + 128 = 138
// and y = 0 + 100 - 64 = 36 at scale 1. In "negative cell", cell (-2, -1) gives ((-128 + 256) / 2,
// (-64 + 256) / 2) = (64, 96) at scale 1/2.
TEST_F(PaintLayerTest, CellsLandUprightWhereTheViewPutsThem) {
    const struct Case {
        const char* name;
        VL_RECT view;
        int targetSize, offsetX, offsetY, cx, cy;
        int x, y, side; // expected rectangle in the target, y from the top
    } cases[] = {
        {"scaled down", {0, 0, 2048, 2048}, 1024, 0, 0, 5, 3, 160, 96, 32},
        {"moved view and offset", {-128, 64, 512, 512}, 512, 10, 100, 0, 0, 138, 36, 64},
        {"negative cell", {-256, -256, 512, 512}, 256, 0, 0, -2, -1, 64, 96, 32},
    };
    const Bytes cell = TwoToneCell();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `view` is the fixture's view, which the layers made afterwards draw through.
        view = c.view;
        dw_layer_info row = Row(kLayer);
        row.nOffsetX = c.offsetX, row.nOffsetY = c.offsetY;
        auto layer = MakeLayer(row);
        CDisplayTexture target(c.targetSize, c.targetSize);
        layer->UpdateCell(&target, c.cx, c.cy, const_cast<unsigned char*>(cell.data()), false);
        const gpu_test::Picture picture = ReadBack(target);
        // ReadBack rows count from the bottom, so y measured from the top is flipped.
        auto at = [&](int x, int yFromTop) { return picture.at(x, c.targetSize - 1 - yFromTop); };
        const int half = c.side / 2;
        // The probes sit one or two pixels inside each half and just outside the rectangle.
        EXPECT_EQ(at(c.x + 1, c.y + 1), (Rgba{255, 0, 0, 255})); // cell row 0 on top
        EXPECT_EQ(at(c.x + c.side - 2, c.y + half - 2), (Rgba{255, 0, 0, 255}));
        EXPECT_EQ(at(c.x + 1, c.y + half + 1), (Rgba{0, 0, 255, 255}));
        EXPECT_EQ(at(c.x + c.side - 2, c.y + c.side - 2), (Rgba{0, 0, 255, 255}));
        EXPECT_EQ(at(c.x - 2, c.y + 2), (Rgba{0, 0, 0, 0})); // nothing around it
        EXPECT_EQ(at(c.x + c.side + 1, c.y + c.side + 1), (Rgba{0, 0, 0, 0}));
    }
}

TEST_F(PaintLayerTest, ThumbnailScalesByTheTargetsTextureSizeAndHiddenLayersDrawOnlyThere) {
    view = VL_RECT{0, 0, 1000, 600};
    dw_layer_info row = Row(kLayer);
    // Hidden layer: cells reach the thumbnail but not the target.
    row.bVisible = 0;
    auto layer = MakeLayer(row);
    CDisplayTexture target(1000, 600); // texture size 1024 x 1024
    const Bytes cell = TwoToneCell();
    layer->UpdateCell(&target, 1, 0, const_cast<unsigned char*>(cell.data()), false);
    // (80, 10) lies inside cell 1 yet stays transparent in the target.
    EXPECT_EQ(ReadBack(target).at(80, 599 - 10), (Rgba{0, 0, 0, 0}));
    Bytes thumb(256 * 256 * 4);
    layer->GetThumbBuffer(thumb.data());
    // Cell 1 at x 64..127 of the target is x 16..31 of the thumbnail, y 0..15 from its top.
    auto thumbAt = [&](int x, int yFromTop) { return BufferPixel(thumb, 256, 255 - yFromTop, x); };
    EXPECT_EQ(thumbAt(17, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(thumbAt(30, 14), (Rgba{0, 0, 255, 255}));
    // x 33 lies past the cell's right edge at 31, and y 17 lies below its bottom at 15.
    EXPECT_EQ(thumbAt(33, 5), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(thumbAt(17, 17), (Rgba{0, 0, 0, 0}));
}

TEST_F(PaintLayerTest, StrokeCellsAreDrawnAndQueuedUnderTheStroke) {
    auto layer = MakeLayer(Row(kLayer));
    void* brush = VL_CreateBrush(nullptr, PEN_BRUSH_FILE);
    ASSERT_NE(brush, nullptr);
    CDisplayTexture target(1024, 1024);
    layer->BeginOneStroke(1);
    STROKE_CELL_MAP cells;
    const unsigned int red = 0x0000FF;
    // 21 samples 5 pixels apart along y 100, from x 0 to 100, so they cover at least cells 0 and 1
    // of row 1.
    for (int i = 0; i <= 20; ++i)
        layer->StrokeTo(&target, brush, red, 5 * i, 100, 1.0f, i == 0 ? 5.1f : 0.02f, cells);
    // The last sample lies far from the others: the brush holds it back until the stroke ends.
    layer->StrokeTo(&target, brush, red, 400, 100, 1.0f, 0.02f, cells);
    // Guards the premise that the tail is held back: if the far sample were already drawn, the
    // later check would prove nothing.
    ASSERT_EQ(PixelOf(*layer, 400, 100).a, 0) << "the far sample was drawn at once; this test needs another";
    layer->EndOneStroke(&target);
    EXPECT_GT(PixelOf(*layer, 400, 100).a, 0);
    EXPECT_GT(PixelOf(*layer, 50, 100).a, 0);
    // Every entry the stroke collected carries stroke 1 and no buffer.
    for (const auto& [key, value] : cells) {
        EXPECT_EQ(key.StrokeID, 1);
        EXPECT_EQ(value, nullptr);
    }
    EXPECT_GE(cells.size(), 2u);
    // Every painted cell is stored under the stroke, the tail's too; and drawn where it is.
    const std::set<std::pair<int, int>> painted = MappedCells(*layer);
    EXPECT_EQ(RowsAt(kLayer, 1), static_cast<int>(painted.size()));
    // Cell (6, 1) holds (400, 100), the tail's sample. Its stored snapshot must equal the cache's
    // bytes.
    EXPECT_EQ(Stored(1, 6, 1), CellOf(*layer->GetCellCache(), 6, 1));
    EXPECT_EQ(ReadBack(target).at(50, 1023 - 100), PixelOf(*layer, 50, 100));
    VL_DestroyBursh(nullptr, brush);
}

TEST_F(PaintLayerTest, UndoAndRedoShowEachStrokesPixels) {
    auto layer = MakeLayer(Row(kLayer));
    void* brush = VL_CreateBrush(nullptr, PEN_BRUSH_FILE);
    ASSERT_NE(brush, nullptr);
    const VL_RECT area{-20, -20, 300, 300};
    // seen[s] is the area copied when stroke s was newest; seen[0] is the empty layer.
    std::map<int, Bytes> seen = {{0, CopyOut(*layer, area)}};
    for (int stroke = 1; stroke <= 3; ++stroke) {
        layer->BeginOneStroke(stroke);
        STROKE_CELL_MAP cells;
        for (int i = 0; i <= 12; ++i)
            layer->StrokeTo(nullptr, brush, 0x00FF00u * stroke, 20 * i, 40 * stroke + 3 * i, 0.8f,
                            i ? 0.02f : 5.1f, cells);
        layer->EndOneStroke(nullptr);
        seen[stroke] = CopyOut(*layer, area);
    }
    // The undo targets jump both back and forward, 0 included. Each must show the copy taken when
    // that stroke was newest.
    for (int to : {2, 0, 1, 3, 1}) {
        EXPECT_EQ(layer->UndoOneStroke(nullptr, to), 0);
        EXPECT_EQ(CopyOut(*layer, area), seen[to]) << "stroke " << to;
    }
    EXPECT_EQ(layer->RedoOneStroke(nullptr, 3), 0);
    EXPECT_EQ(CopyOut(*layer, area), seen[3]);
    VL_DestroyBursh(nullptr, brush);
}

TEST_F(PaintLayerTest, ViewMovesTheCacheCentreAndDeactivationGivesCellsBack) {
    auto layer = MakeLayer(Row(kLayer));
    const VL_RECT before = layer->GetViewPos();
    // The centre is cell (-750 / 64, 200 / 64), truncated to (-11, 3).
    layer->SetViewPos(VL_RECT{-1000, 50, 500, 300}); // centre (-750, 200): cell (-11, 3) toward zero
    EXPECT_EQ(layer->GetStatus(), LAYER_STATUS_DUE);
    EXPECT_EQ(layer->GetViewPos().x, before.x); // the rendered view waits for the refresh
    CCellBufferCache& cache = *layer->GetCellCache();
    // Compare returns false with the centre cell first and true with its neighbour (-10, 3) first.
    // This places the centre at (-11, 3) rather than a neighbour.
    EXPECT_FALSE(cache.Compare({-11, 3}, {-12, 3}));
    EXPECT_FALSE(cache.Compare({-11, 3}, {-10, 3}));
    EXPECT_TRUE(cache.Compare({-10, 3}, {-11, 3}));

    // Asking for cell (0, 0) makes one cell resident; deactivating gives every resident cell back.
    layer->GetCellBuffer(0, 0, 0);
    EXPECT_EQ(cache.GetResidentCount(), 1u);
    layer->SetActive(false);
    EXPECT_EQ(cache.GetResidentCount(), 0u);
    EXPECT_FALSE(layer->bActived());
    layer->GetCellBuffer(0, 0, 0);
    layer->SetActive(false); // not active: nothing to give back
    EXPECT_EQ(cache.GetResidentCount(), 1u);
}

// The worker copies the layer out in a loop while the main thread paints, undoes and redoes. Each copied
// cell must equal a state the cell had between two main-thread steps (all recorded by the main thread).
TEST_F(PaintLayerTest, WorkerCopyOutSeesWholeCellStatesWhilePaintingUndoingAndRedoing) {
    auto owned = MakeLayer(Row(kLayer));
    CPaintLayer& layer = *owned;
    // The one-layer stack StackPaintLayerCopyToContinuousMemory reads from, taking the layer by id
    // kLayer.
    const std::vector<CVirtualLayer*> stack = {owned.get()};
    void* brush = VL_CreateBrush(nullptr, PEN_BRUSH_FILE);
    ASSERT_NE(brush, nullptr);
    constexpr int kCells = 4;
    // 4 × 4 cells at the origin, 256 × 256 pixels, where the strokes below are placed.
    const VL_RECT area{0, 0, 64 * kCells, 64 * kCells};

    std::mutex statesLock;
    // For each cell, the hashes of every content the main thread saw it hold. The worker does not
    // read this map until after join.
    std::map<std::pair<int, int>, std::unordered_set<size_t>> states;
    auto record = [&](int cx, int cy) {
        const Bytes cell = CellOf(*layer.GetCellCache(), cx, cy);
        std::lock_guard<std::mutex> lock(statesLock);
        states[{cx, cy}].insert(layer_test::HashOf(cell.data(), cell.size()));
    };
    auto recordAll = [&] {
        for (const auto& [cx, cy] : MappedCells(layer)) record(cx, cy);
    };

    std::atomic<bool> stop{false};
    // Written only by the worker. The main thread reads it after join.
    std::vector<std::pair<std::pair<int, int>, size_t>> copied;
    std::thread worker([&] {
        Bytes out(static_cast<size_t>(area.width) * area.height * 4);
        Bytes cell(CELL_DATA_SIZE);
        // Each pass adds 16 entries, and the cap bounds the worker's memory if the main thread
        // runs long.
        while (!stop && copied.size() < 200000) {
            // Zeroing each pass lets cells with no content read as empty rather than as the
            // previous pass.
            std::fill(out.begin(), out.end(), 0);
            EXPECT_EQ(StackPaintLayerCopyToContinuousMemory(stack, kLayer, area, out.data()), 0);
            for (int cy = 0; cy < kCells; ++cy) {
                for (int cx = 0; cx < kCells; ++cx) {
                    for (int k = 0; k < 64; ++k) { // back into cell order: top row first
                        // Copied rows are bottom-up: cell row k of cell row cy is layer row cy ×
                        // 64 + k. For cy 0 and k 0 that is buffer row 255. Each cell row is 64
                        // pixels, or 256 bytes.
                        const size_t row = static_cast<size_t>(area.height - 1 - (cy * 64 + k));
                        std::memcpy(&cell[k * 256], &out[(row * area.width + cx * 64) * 4], 256);
                    }
                    copied.push_back({{cx, cy}, layer_test::HashOf(cell.data(), cell.size())});
                }
            }
        }
    });

    // A fixed seed makes the steps repeatable.
    std::mt19937 random(4242);
    int newest = 0;
    for (int step = 0; step < 60; ++step) {
        // Every fifth step, once two strokes exist, undoes to a random earlier stroke and redoes
        // back to the newest. Each state is recorded in between.
        if (step % 5 == 4 && newest > 1) {
            // to lies in 0..newest-1, so 0 (no stroke shown) is a possible target.
            const int to = static_cast<int>(random() % static_cast<unsigned>(newest));
            layer.UndoOneStroke(nullptr, to);
            recordAll();
            layer.RedoOneStroke(nullptr, newest);
            recordAll();
            continue;
        }
        layer.BeginOneStroke(++newest);
        STROKE_CELL_MAP cells;
        for (int i = 0; i < 8; ++i) {
            const int x = static_cast<int>(random() % 256), y = static_cast<int>(random() % 256);
            layer.StrokeTo(nullptr, brush, static_cast<unsigned>(random()) & 0xFFFFFF, x, y, 1.0f,
                           i ? 0.02f : 5.1f, cells);
            // Records each touched cell after every sample, capturing the mid-stroke states the
            // worker may copy.
            for (const auto& [key, unused] : cells) record(key.posX, key.posY);
        }
        layer.EndOneStroke(nullptr);
        // After the end, which may draw the held-back tail, every mapped cell is recorded again.
        recordAll();
    }
    stop = true;
    worker.join();
    VL_DestroyBursh(nullptr, brush);

    const Bytes empty(CELL_DATA_SIZE, 0);
    // An empty copy needs no lookup, since an unpainted or undone cell reads as zeros.
    const size_t emptyHash = layer_test::HashOf(empty.data(), empty.size());
    EXPECT_FALSE(copied.empty());
    size_t unknown = 0, painted = 0;
    for (const auto& [pos, hash] : copied) {
        painted += hash != emptyHash;
        // A painted copy whose hash matches no recorded state counts as unknown.
        if (hash != emptyHash && states[pos].count(hash) == 0) ++unknown;
    }
    EXPECT_GT(painted, 0u); // the copies saw paint, not only empty cells
    EXPECT_EQ(unknown, 0u) << "of " << copied.size() << " copied cells";
}

} // namespace
