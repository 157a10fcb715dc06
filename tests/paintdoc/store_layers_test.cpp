// Layer rows, the copy of a layer's picture, cutting an RGBA block into cells, and a text layer's state
// from its events.
#include <algorithm>
#include <array>

#include "store_test_support.h"

using namespace store_test;

namespace {

using LayerRows = StoreFixture;

// Builds a layer row whose id also fills the third field, with every other field fixed except the
// bDelete flag in tenth place, so Row(3, 1) is layer 3 already marked deleted.
dw_layer_info Row(int id, int bDelete = 0) {
    return dw_layer_info{id, 0, static_cast<double>(id), 1, 0, 0, 255, 0, 0, bDelete, 0, 0, 0, 0};
}

// Cells are read as 64 pixels per row at 4 bytes each, row after row, so column 63, row 63 starts
// at byte (63 * 64 + 63) * 4 = 16380.
std::array<unsigned char, 4> PixelOf(const std::vector<unsigned char>& cell, int column, int row) {
    const unsigned char* p = cell.data() + (row * 64 + column) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A nonzero return is recorded as a failure naming the cell, but the buffer is still returned so
// the caller's comparison runs and reports too.
std::vector<unsigned char> ReadCell(CDatabase& store, int posX, int posY, int stroke) {
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    EXPECT_EQ(store.GetCellInfoDirect(cell.data(), posX, posY, stroke), 0) << posX << ", " << posY;
    return cell;
}

} // namespace

TEST_F(LayerRows, RowsRoundTripAndFilterDeletedLayers) {
    // Every field holds its own value, so a field stored or loaded into the wrong slot changes the
    // comparison.
    dw_layer_info distinct = {3, 1, 2.75, 0, -4, 5, 128, 2, 1, 0, 10, 20, 300, 400};
    ASSERT_EQ(store->UpdateOrCreateLayer(&distinct), 0);
    std::vector<dw_layer_info> layers;
    ASSERT_EQ(store->GetLayerInfo(3, layers), 0);
    ASSERT_EQ(layers.size(), 1u);
    // Field by field: the record ends in padding.
    EXPECT_EQ(std::memcmp(&layers[0], &distinct, offsetof(dw_layer_info, nHeight) + sizeof(int32_t)), 0);

    for (int id : {1, 2}) {
        dw_layer_info row = Row(id);
        store->UpdateOrCreateLayer(&row);
    }
    // After this call, listing with -1 yields only layers 1 and 2 and asking for layer 3 fails, so
    // the marked layer drops out of both queries.
    ASSERT_EQ(store->UpdateDeleteLayer(1, 3), 0);
    // The vector is pre-filled with five rows so the size check proves GetLayerInfo replaces the
    // contents rather than appending.
    layers.assign(5, Row(42));
    ASSERT_EQ(store->GetLayerInfo(-1, layers), 0);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].layerID, 1);
    EXPECT_EQ(layers[1].layerID, 2);
    // Asking for a filtered-out layer by id returns -1 and also leaves the vector empty.
    EXPECT_EQ(store->GetLayerInfo(3, layers), -1);
    EXPECT_TRUE(layers.empty());

    // With layers 3, 4 and 99999 stored, the maximum reported is 4, so id 99999 is not counted.
    dw_layer_info selection = Row(99999), four = Row(4);
    store->UpdateOrCreateLayer(&selection);
    store->UpdateOrCreateLayer(&four);
    EXPECT_EQ(store->GetMaxLayerID(), 4);
    // Once layer 4 is gone the maximum is 3, so the layer marked deleted still counts here.
    ASSERT_EQ(store->DeleteLayer(4), 0);
    EXPECT_EQ(store->GetMaxLayerID(), 3);
    // Removing all layer rows brings the maximum to 0 and makes listing fail with -1.
    ASSERT_EQ(store->DeleteLayersInfo(), 0);
    EXPECT_EQ(store->GetMaxLayerID(), 0);
    EXPECT_EQ(store->GetLayerInfo(-1, layers), -1);
}

// Layer 2 holds strokes 3 and 9 at cell (0, 0) and stroke 4 at (-1, 2); stroke 11 on layer 1 is
// only there to be the document's newest stroke.
TEST_F(LayerRows, CopyingALayerQueuesItsNewestPictureUnderTheNextStroke) {
    dw_layer_info two = Row(2);
    store->UpdateOrCreateLayer(&two);
    PutCell(db(), 3, 0, 0, 2);
    PutCell(db(), 9, 0, 0, 2);
    PutCell(db(), 4, -1, 2, 2);
    PutCell(db(), 11, 5, 5, 1); // the document's newest stroke, on another layer

    // Copying layer 2 onto its own id still returns 0, and BeSaved reports true afterwards.
    ASSERT_EQ(store->CopyLayer(2, 2), 0);
    EXPECT_TRUE(store->BeSaved());
    ASSERT_EQ(store->CopyLayer(2, 5), 0);
    // The copy is queued, so the test waits for saving before reading the table directly.
    store->WaitFinfishSaving();
    // The copy is stored under stroke 12, one past stroke 11 even though that stroke lies on
    // another layer, and each cell appears once, for (0, 0) with stroke 9's picture rather than
    // stroke 3's.
    EXPECT_EQ(Rows(db(), "SELECT StrokeID, posX, posY FROM StrokesDataInfo WHERE layerID = 5 ORDER BY posX"),
              (std::vector<std::vector<std::string>>{{"12", "-1", "2"}, {"12", "0", "0"}}));
    EXPECT_EQ(ReadCell(*store, 0, 0, 12), CellPattern(9, 0, 0));
    EXPECT_EQ(ReadCell(*store, -1, 2, 12), CellPattern(4, -1, 2));
}

TEST_F(LayerRows, PastingABlockIntoCells) {
    const std::array<unsigned char, 4> clear = {0, 0, 0, 0};
    struct PasteCase {
        const char* name;
        int x, y, width, height;
        std::vector<unsigned char> existing; // pixel of a cell already at (1, 0), or empty
        std::array<unsigned char, 4> block;  // every block pixel
        std::vector<STROKE_POSXY> cells;     // cells queued, in order
        // One checked pixel: cell, pixel in it, expected value.
        STROKE_POSXY checkCell;
        int column, row;
        std::array<unsigned char, 4> expected;
    } cases[] = {
        {"aligned block",
         64,
         128,
         64,
         64,
         {},
         {10, 20, 30, 255},
         {{1, 2}, {2, 2}, {1, 3}, {2, 3}},
         {1, 2},
         63,
         63,
         {10, 20, 30, 255}},
        {"far cells of an aligned block stay clear",
         64,
         128,
         64,
         64,
         {},
         {10, 20, 30, 255},
         {{1, 2}, {2, 2}, {1, 3}, {2, 3}},
         {2, 3},
         0,
         0,
         clear},
        {"block across the origin",
         -5,
         -5,
         10,
         10,
         {},
         {1, 2, 3, 4},
         {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}},
         {-1, -1},
         59,
         59,
         {1, 2, 3, 4}},
        {"block across the origin, outside it",
         -5,
         -5,
         10,
         10,
         {},
         {1, 2, 3, 4},
         {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}},
         {0, 0},
         5,
         5,
         clear},
        {"block across the origin, inside cell (0, 0)",
         -5,
         -5,
         10,
         10,
         {},
         {1, 2, 3, 4},
         {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}},
         {0, 0},
         4,
         4,
         {1, 2, 3, 4}},
        {"opaque under opaque leaves the cell",
         64,
         0,
         64,
         64,
         {9, 8, 7, 255},
         {200, 200, 200, 255},
         {{1, 0}, {2, 0}, {1, 1}, {2, 1}},
         {1, 0},
         10,
         10,
         {9, 8, 7, 255}},
        {"white under a clear cell stays white",
         64,
         0,
         64,
         64,
         {0, 0, 0, 0},
         {255, 255, 255, 255},
         {{1, 0}, {2, 0}, {1, 1}, {2, 1}},
         {1, 0},
         10,
         10,
         {255, 255, 255, 255}},
        {"half under half",
         64,
         0,
         64,
         64,
         {64, 0, 0, 128},
         {0, 254, 0, 254},
         {{1, 0}, {2, 0}, {1, 1}, {2, 1}},
         {1, 0},
         10,
         10,
         {64, 127, 0, 255}},
        {"clear block pixels leave the cell",
         64,
         0,
         64,
         64,
         {9, 8, 7, 100},
         {50, 50, 50, 0},
         {{1, 0}, {2, 0}, {1, 1}, {2, 1}},
         {1, 0},
         10,
         10,
         {9, 8, 7, 100}},
        {"the first column of an unaligned block replaces",
         70,
         0,
         10,
         10,
         {9, 8, 7, 255},
         {1, 1, 1, 1},
         {{1, 0}},
         {1, 0},
         6,
         0,
         {1, 1, 1, 1}},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own database file, so cells saved by one case never show up in the
        // next.
        TempDir dir;
        std::string path = dir.File("paste.dwdb");
        CDatabase paste(path.c_str(), 8000);
        // The prior cell is saved at (1, 0) as stroke 2 and saving is awaited, so the paste finds
        // it already stored.
        if (!c.existing.empty()) {
            std::vector<unsigned char> cell(CELL_DATA_SIZE);
            for (size_t i = 0; i < cell.size(); ++i) cell[i] = c.existing[i % 4];
            paste.SaveCellInfo(cell.data(), 1, 0, 2, 1);
            paste.WaitFinfishSaving();
        }
        std::vector<unsigned char> block(static_cast<size_t>(c.width) * c.height * 4);
        // The whole block repeats one pixel, so any pixel inside it can be checked against
        // c.block.
        for (size_t i = 0; i < block.size(); ++i) block[i] = c.block[i % 4];
        // The paste is queued as stroke 5; an aligned 64 by 64 block at (64, 128) still queues
        // four cells, (1, 2) through (2, 3), because its right and bottom edges, 128 and 192, land
        // on the next cell column and row.
        ASSERT_EQ(paste.PasteImageDataToLayer(c.x, c.y, 1, block.data(), c.width, c.height, 5), 0);
        paste.WaitFinfishSaving();
        auto rows = Rows(CDatabaseTestAccess::Connection(paste),
                         "SELECT posX, posY FROM StrokesDataInfo WHERE StrokeID = 5 ORDER BY posY, posX");
        ASSERT_EQ(rows.size(), c.cells.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i], (std::vector<std::string>{std::to_string(c.cells[i].posX),
                                                         std::to_string(c.cells[i].posY)}));
        }
        // For the unaligned block at x = 70, the checked pixel is column 70 - 64 = 6 of cell (1,
        // 0), where the block's first column replaces the opaque pixel already there.
        EXPECT_EQ(PixelOf(ReadCell(paste, c.checkCell.posX, c.checkCell.posY, 5), c.column, c.row),
                  c.expected);
    }
}

// Every pixel of every cell a paste queues, against a model of the rules. Each block pixel carries its own
// column and row (rows 40 to 49 are transparent), so a pixel landing in the wrong cell, row or column
// shows; the cells under the block were opaque, cleared or never painted.
TEST_F(LayerRows, PastedBlocksLandPixelForPixel) {
    using Pixel = std::array<unsigned char, 4>;
    const Pixel opaque = {200, 100, 50, 255};
    struct Placement {
        const char* name;
        int x, y, width, height;
        std::vector<STROKE_POSXY> opaqueCells, clearedCells;
    } placements[] = {
        {"unaligned, across the origin", -37, 70, 150, 100, {{-1, 1}, {0, 1}, {1, 1}}, {{1, 2}}},
        {"aligned, ending on cell boundaries", 64, -64, 128, 64, {{2, -1}, {3, 0}}, {{1, -1}}},
    };
    // Rounds toward negative infinity in cells of 64: 70 gives 1, -37 gives -((37 + 63) / 64) =
    // -1, and -64 gives exactly -1.
    auto floorDiv = [](int a) { return a >= 0 ? a / 64 : -((-a + 63) / 64); };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        TempDir dir;
        std::string path = dir.File("paste.dwdb");
        CDatabase paste(path.c_str(), 8000);
        auto inList = [](const std::vector<STROKE_POSXY>& list, int cx, int cy) {
            return std::find(list.begin(), list.end(), STROKE_POSXY{cx, cy}) != list.end();
        };
        // Cells listed as opaque are saved as stroke 2 in one solid color, and cleared cells as
        // stroke 3 with all bytes zero, both before the paste.
        for (const STROKE_POSXY& pos : p.opaqueCells) {
            std::vector<unsigned char> cell(CELL_DATA_SIZE);
            for (size_t i = 0; i < cell.size(); ++i) cell[i] = opaque[i % 4];
            paste.SaveCellInfo(cell.data(), pos.posX, pos.posY, 2, 1);
        }
        for (const STROKE_POSXY& pos : p.clearedCells)
            paste.SaveCellInfo(std::vector<unsigned char>(CELL_DATA_SIZE, 0).data(), pos.posX, pos.posY, 3,
                               1);
        // Red and green carry the block column and row, so a misplaced pixel gives a different
        // value; widths stay under 256, so the values fit in a byte.
        auto blockPixel = [](int c, int r) {
            return r >= 40 && r < 50
                       ? Pixel{0, 0, 0, 0}
                       : Pixel{static_cast<unsigned char>(c), static_cast<unsigned char>(r), 77, 255};
        };
        std::vector<unsigned char> block(static_cast<size_t>(p.width) * p.height * 4);
        for (int r = 0; r < p.height; ++r) {
            for (int c = 0; c < p.width; ++c) {
                Pixel pixel = blockPixel(c, r);
                std::memcpy(&block[(static_cast<size_t>(r) * p.width + c) * 4], pixel.data(), 4);
            }
        }
        ASSERT_EQ(paste.PasteImageDataToLayer(p.x, p.y, 1, block.data(), p.width, p.height, 5), 0);

        // The upper bounds use x + width, the first column past the block: for (-37, 70) at 150 by
        // 100, cells -1 to 1 across and 1 to 2 down give 6; for (64, -64) at 128 by 64, cells 1 to
        // 3 across and -1 to 0 down also give 6.
        int cx0 = floorDiv(p.x), cx1 = floorDiv(p.x + p.width), cy0 = floorDiv(p.y),
            cy1 = floorDiv(p.y + p.height);
        std::map<STROKE_POS, void*, stroke_cmp> cells;
        // Each cell buffer in the map is released with std::free below, so the caller owns what
        // GetStrokeInfo returns.
        ASSERT_EQ(paste.GetStrokeInfo(5, true, cells), 0);
        EXPECT_EQ(cells.size(), static_cast<size_t>((cx1 - cx0 + 1) * (cy1 - cy0 + 1)));
        int wrong = 0;
        for (auto& [key, data] : cells) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            bool wasOpaque = inList(p.opaqueCells, key.posX, key.posY);
            bool painted = wasOpaque || inList(p.clearedCells, key.posX, key.posY);
            // The model copies block pixels as they are, clear ones too, into cells never painted
            // and into the first cell column of a block that does not start on a multiple of 64.
            bool replaces = !painted || (key.posX == cx0 && p.x % 64 != 0);
            for (int v = 0; v < 64; ++v) {
                for (int u = 0; u < 64; ++u) {
                    // Maps the cell pixel back to block coordinates; values outside 0 to width or
                    // height mean the block does not cover that pixel.
                    int c = key.posX * 64 + u - p.x, r = key.posY * 64 + v - p.y;
                    Pixel before = wasOpaque ? opaque : Pixel{0, 0, 0, 0};
                    Pixel expected = before;
                    if (c >= 0 && c < p.width && r >= 0 && r < p.height) {
                        Pixel source = blockPixel(c, r);
                        // Under a cell: an opaque one hides the block, a cleared one shows it.
                        if (replaces || (source[3] != 0 && !wasOpaque)) expected = source;
                    }
                    Pixel actual;
                    std::memcpy(actual.data(), bytes + (v * 64 + u) * 4, 4);
                    // Every mismatch is counted, but only the first five are reported, to keep the
                    // output short.
                    if (actual != expected && ++wrong <= 5) {
                        ADD_FAILURE() << "cell (" << key.posX << ", " << key.posY << ") pixel (" << u << ", "
                                      << v << ")";
                    }
                }
            }
            std::free(data);
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Before any events the getters still return 0, giving empty text and font, 72 and 0, and leaving
// the format untouched, so LineW keeps 123.
TEST_F(LayerRows, TextLayerStateFromItsEvents) {
    std::string text = "unchanged", font = "unchanged";
    int size = -1, second = -1;
    DRAWING_TEXT_FORMAT format{};
    format.LineW = 123;
    ASSERT_EQ(store->TEXT_GetText(text, 2, -1), 0);
    ASSERT_EQ(store->TEXT_GetFontInfo(font, size, second, 2, -1), 0);
    ASSERT_EQ(store->TEXT_GetFormat(&format, 2, -1), 0);
    EXPECT_EQ(std::make_tuple(text, font, size, second),
              std::make_tuple(std::string(), std::string(), 72, 0));
    EXPECT_EQ(format.LineW, 123);

    myeventinfo event;
    // Para1 stays 2 for all three events, the same 2 the getters ask about; Para2 and Para3 are
    // read back as 36 and 3.
    event.EventIndex = 1, event.EventClass = 60, event.Para1 = 2, event.Para2 = 35.9996f,
    event.Para3 = 2.9995f;
    event.FileName = "Serif";
    store->SaveEventInfo(&event);
    // Only the class and FileName change, so this event carries the text and the next one the
    // format string.
    event.EventIndex = 2, event.EventClass = 61, event.FileName = "Hello";
    store->SaveEventInfo(&event);
    event.EventIndex = 3, event.EventClass = 62;
    event.FileName =
        "FontColor=4280320096 EdgeColor=4280320096 TxtMode=0 Spacing=1.000000 BPx0=0.000000 "
        "BPy0=100.000000 BPx1=50.000000 BPy1=100.000000 BPx2=700.000000 BPy2=100.000000 "
        "BPx3=800.000000 BPy3=100.000000 bEdge=0 bEFilled=0 EScale=1.000000 EWidth=2.000000 Align=0 "
        "LineW=400 LineS=1.000000 TextStyleIndex=0";
    store->SaveEventInfo(&event);
    ASSERT_EQ(store->TEXT_GetText(text, 2, -1), 0);
    ASSERT_EQ(store->TEXT_GetFontInfo(font, size, second, 2, -1), 0);
    ASSERT_EQ(store->TEXT_GetFormat(&format, 2, -1), 0);
    EXPECT_EQ(std::make_tuple(text, font, size, second),
              std::make_tuple(std::string("Hello"), std::string("Serif"), 36, 3));
    // 4280320096 from the FontColor token is the same value as 0xFF208060.
    EXPECT_EQ(format.FontColor, 0xFF208060u);
    EXPECT_EQ(format.BPx2, 700.0f);
    EXPECT_EQ(format.LineW, 400);
    EXPECT_EQ(format.EWidth, 2.0f);
}

// Tokens are matched by position, not by key: the twenty tokens fill FontColor through
// TextStyleIndex in the order of the format string above, and a token that does not convert leaves
// its field as it was.
TEST(TextFormatCodec, DecodesTokensByPositionAndKeepsWhatDoesNotConvert) {
    DRAWING_TEXT_FORMAT format{};
    format.Align = 2;
    format.EScale = 9.5f;
    CDatabase::DecodeStringToDrawingTextFormat(
        "a=1 b=-1 c=1 d=0.5 e=1 f=2 g=3 h=4 i=5 j=6 k=7 l=8e1 m=1 n=0 o=oops p=+3.25 q=x r=-7 s=1.5 t=11",
        &format);
    EXPECT_EQ(format.FontColor, 1u);
    // -1 stored in the unsigned EdgeColor wraps to 4294967295.
    EXPECT_EQ(format.EdgeColor, 4294967295u);
    EXPECT_EQ(format.Spacing, 0.5f);
    // The twelfth token, 8e1, is read in exponent form as 80.
    EXPECT_EQ(format.BPy3, 80.0f);
    // The fifteenth token, oops, does not convert, so EScale keeps 9.5; likewise q=x leaves Align
    // at 2.
    EXPECT_EQ(format.EScale, 9.5f);
    EXPECT_EQ(format.EWidth, 3.25f);
    EXPECT_EQ(format.Align, 2);
    EXPECT_EQ(format.LineW, -7);
    EXPECT_EQ(format.TextStyleIndex, 11);
}
