// The canvas export: tile counts, tiles and whole-painting exports checked against the same painting
// refreshed on a canvas large enough to show it in one view and read back through GL, the sizes reported,
// the bytes after the reported block left alone, the caller's view restored and a refresh started.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <tuple>

#include "support/canvas_test_support.h"
#include "support/death_test_support.h"

namespace {

using namespace canvas_test;
using gpu_test::Picture;
using gpu_test::Rgba;

constexpr unsigned char kGuard = 0xA5;

// A width x height picture for Import (bottom row first) whose pixel at layer (left + i, top + j) is
// colour(left + i, top + j).
Bytes Drawn(int width, int height, int left, int top, const std::function<Rgba(int, int)>& colour) {
    Picture picture(width, height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) picture.set(i, height - 1 - j, colour(left + i, top + j));
    return picture.bytes;
}

// The colour a premultiplied pixel shows over the opaque white paper.
Rgba OverPaper(Rgba c) { return {c.r + 255 - c.a, c.g + 255 - c.a, c.b + 255 - c.a, 255}; }

// How a block (width x height, top row first, stride width) compares with `reference` (top row first)
// from (left, top): the largest channel difference and the share of pixels differing by more than 4.
struct Difference {
    int largest = 0;
    double share = 0;
};

Difference Compare(const unsigned char* block, int width, int height, const Picture& reference, int left,
                   int top) {
    Difference d;
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = block + (static_cast<size_t>(y) * width + x) * 4;
            const Rgba r = reference.at(left + x, top + y);
            const int most = std::max(
                {std::abs(p[0] - r.r), std::abs(p[1] - r.g), std::abs(p[2] - r.b), std::abs(p[3] - r.a)});
            d.largest = std::max(d.largest, most);
            differing += most > 4;
        }
    }
    d.share = width * height > 0 ? static_cast<double>(differing) / (width * height) : 0;
    return d;
}

// The number of bytes from `from` on that are no longer the guard byte.
size_t Touched(const std::vector<unsigned char>& buffer, size_t from) {
    return static_cast<size_t>(
        std::count_if(buffer.begin() + static_cast<std::ptrdiff_t>(std::min(from, buffer.size())),
                      buffer.end(), [](unsigned char b) { return b != kGuard; }));
}

struct CanvasExport : CanvasFixture {
    // Paints the document: layer 1 holds a 300 x 200 opaque picture at (0, 0), layer 2 (above, active) a
    // translucent 130 x 90 one at (-100, -70). Bounds (-128, -128, 448, 384): export cells -3 .. 6 by
    // -3 .. 5, 640 x 576 pixels from canvas pixel (-192, -192).
    void PaintTwoLayers() {
        auto canvas = Open();
        ASSERT_EQ(ThroughHandle(canvas, [](void* h) { return VLD_Layer_Add(h, 1); }), 2);
        Import(*canvas, 1,
               Drawn(300, 200, 0, 0,
                     [](int x, int y) {
                         return Rgba{(x * 3) & 255, (y * 5) & 255, 90, 255};
                     }),
               300, 200, 0, 0);
        Import(*canvas, 2,
               Drawn(130, 90, -100, -70,
                     [](int x, int y) {
                         return Rgba{(x + 100) & 127, 20, (y + 70) & 127, 128};
                     }),
               130, 90, -100, -70);
    }
    // Paints a width x height picture of opaque cells, each its own colour, at (0, 0) of layer 1.
    void PaintCells(int width, int height) {
        auto canvas = Open();
        Import(*canvas, 1,
               Drawn(width, height, 0, 0,
                     [](int x, int y) {
                         return Rgba{((x / 64) * 37) & 255, ((y / 64) * 53) & 255,
                                     255 - (((x / 64 + y / 64) * 29) & 255), 255};
                     }),
               width, height, 0, 0);
    }
    // The document refreshed through the refresh pump on a canvas of size x size pixels showing `shown`,
    // its composite read back and put over the white paper, top row first.
    Picture Reference(VL_RECT shown, int size) {
        CPaintCanvas canvas(Path().c_str(), shown, NotifyRefreshCallback, size, size, 0);
        EXPECT_EQ(canvas.StartRefreshing(false), 0);
        EXPECT_TRUE(TickUntilRefreshed(canvas));
        const Picture composite = gpu_test::ReadBack(*canvas.GetCompositeTexture());
        Picture picture(size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) picture.set(x, y, OverPaper(composite.at(x, size - 1 - y)));
        return picture;
    }
    // A canvas of `size` on the document whose view `view` is refreshed, for exporting.
    std::unique_ptr<CPaintCanvas> Exporter(int size = kSize) {
        auto canvas = Open("doc.dwdb", size);
        EXPECT_TRUE(TickUntilRefreshed(*canvas));
        return canvas;
    }
    // After an export: the caller's view is back and a full refresh runs.
    static void ExpectViewRestored(CPaintCanvas& canvas, VL_RECT before) {
        const VL_RECT after = canvas.GetPos();
        EXPECT_EQ(std::tie(after.x, after.y, after.width, after.height),
                  std::tie(before.x, before.y, before.width, before.height));
        EXPECT_EQ(canvas.GetRefreshStatus(), CANVAS_REFRESHING);
    }
};

// Columns and rows of tiles over bounds set by a layer's limit rectangle, negative coordinates among them
// (divisions toward zero), and sizes that are refused.
TEST_F(CanvasExport, TileCountsCoverThePaintedAreaWithItsMargins) {
    auto canvas = Open();
    struct Row {
        VL_RECT bounds;
        int tileWidth, tileHeight;
        int result, columns, rows;
    };
    const Row rows[] = {
        {{0, 0, 1000, 600}, 1024, 1024, 0, 2, 1},  // (960 + 1024 + 191) / 1024, (576 + 1024 + 191) / 1024
        {{0, 0, 1000, 600}, 64, 64, 0, 18, 12},    // one tile per cell: -1 .. 16 and -1 .. 10
        {{0, 0, 1000, 600}, 512, 100, 0, 3, 8},    // 1152 / 512 up, 768 / 100 up
        {{-100, -10, 50, 20}, 128, 100, 0, 2, 2},  // cells -2 .. 1 (256 pixels) and -1 .. 1 (192)
        {{-640, -64, 640, 64}, 192, 192, 0, 5, 2}, // cells -11 .. 1 (832 pixels) and -2 .. 1 (256)
        {{0, 0, 1000, 600}, 0, 64, -1, 0, 0},      {{0, 0, 1000, 600}, 64, -64, -1, 0, 0},
    };
    void* handle = new VLD_CONTEXT{std::move(canvas)};
    for (const Row& row : rows) {
        static_cast<VLD_CONTEXT*>(handle)->pCanvas->GetLayerFromLayerID(1)->SetLayerLimited(row.bounds);
        int columns = -7, count = -7;
        EXPECT_EQ(VLD_GetExprotImageCount(handle, &columns, &count, row.tileWidth, row.tileHeight),
                  row.result);
        EXPECT_EQ(std::tie(columns, count), std::tie(row.columns, row.rows))
            << row.bounds.x << ", " << row.bounds.y << ", " << row.tileWidth << " x " << row.tileHeight;
    }
    VLD_CloseDatabase(handle);
}

// The block a tile covers, from bounds set by a limit rectangle on a canvas of 256: its size, and that
// nothing is written past it in a buffer of exactly the tile's size (the last row of views reaches past
// the block whenever the canvas does not divide it).
TEST_F(CanvasExport, ATileReportsItsBlockAndWritesNothingPastIt) {
    auto canvas = Exporter();
    struct Row {
        VL_RECT bounds;
        int tileWidth, tileHeight, column, row;
        int result, width, height;
    };
    const Row rows[] = {
        {{0, 0, 300, 200}, 1024, 1024, 0, 0, 0, 448, 384}, // cells -1 .. 5 by -1 .. 4
        {{0, 0, 1000, 600}, 512, 512, 1, 0, 0, 512, 512},  // cells 7 .. 14 by -1 .. 6
        {{0, 0, 1000, 600}, 512, 512, 1, 1, 0, 512, 256},  // rows 7 .. 10: the margin row ends it
        {{0, 0, 1000, 600}, 512, 512, 2, 0, 0, 128, 512},  // columns 15 .. 16
        {{0, 0, 1000, 600}, 320, 192, 3, 3, 0, 192, 192},  // columns 14 .. 16, rows 8 .. 10
        {{0, 0, 1000, 600}, 100, 70, 0, 0, 0, 64, 64},     // one cell: sizes below two cells
        {{0, 0, 1000, 600}, 50, 50, 0, 0, 0, 0, 0},        // narrower than a cell: nothing
        {{0, 0, 1000, 600}, 512, 512, 3, 0, -1, -7, -7},   // past the last column
        {{0, 0, 1000, 600}, 512, 512, 0, -1, -1, -7, -7},  {{0, 0, 1000, 600}, 0, 512, 0, 0, -1, -7, -7},
        {{0, 0, 1000, 600}, 512, -512, 0, 0, -1, -7, -7},
    };
    const VL_RECT before = canvas->GetPos();
    void* handle = new VLD_CONTEXT{std::move(canvas)};
    CPaintCanvas& exporter = *static_cast<VLD_CONTEXT*>(handle)->pCanvas;
    for (const Row& row : rows) {
        exporter.GetLayerFromLayerID(1)->SetLayerLimited(row.bounds);
        const size_t capacity =
            static_cast<size_t>(std::max(row.tileWidth, 1)) * std::max(row.tileHeight, 1) * 4;
        std::vector<unsigned char> buffer(capacity, kGuard);
        int width = -7, height = -7;
        EXPECT_EQ(VLD_ExportToImageBuf(handle, buffer.data(), row.column, row.row, &width, &height,
                                       row.tileWidth, row.tileHeight),
                  row.result);
        const std::string what = std::to_string(row.tileWidth) + " x " + std::to_string(row.tileHeight) +
                                 " tile (" + std::to_string(row.column) + ", " + std::to_string(row.row) +
                                 ")";
        EXPECT_EQ(std::tie(width, height), std::tie(row.width, row.height)) << what;
        const size_t block = row.result == 0 ? static_cast<size_t>(row.width) * row.height * 4 : 0;
        EXPECT_EQ(Touched(buffer, block), 0u) << what;
        if (row.result == 0 && block > 0) {
            // Nothing is painted: the paper shows throughout.
            EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(block), 255),
                      static_cast<std::ptrdiff_t>(block))
                << what;
        }
        if (row.result == 0) ExpectViewRestored(exporter, before);
    }
    VLD_CloseDatabase(handle);
}

// Every tile of several sizes (dividing the canvas of 256 or not, larger than it, not whole cells) is the
// painting as the refresh pump composes it over the paper, at the tile's place; the tiles of whole cells
// cover the area; the export logs nothing.
TEST_F(CanvasExport, TilesMatchTheCompositeReadBackThroughGL) {
    PaintTwoLayers();
    const Picture reference = Reference({-192, -192, 640, 640}, 640);
    auto canvas = Exporter();
    const size_t events = EventsOf(*canvas->GetDatabase()).size();
    const VL_RECT before = canvas->GetPos();
    for (auto [tileWidth, tileHeight] :
         {std::pair{256, 256}, {128, 192}, {320, 320}, {640, 576}, {100, 70}}) {
        int columns = 0, rows = 0;
        ASSERT_EQ(canvas->GetExprotImageCount(columns, rows, tileWidth, tileHeight), 0);
        std::vector<int> covered(640 * 576, 0);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column) {
                std::vector<unsigned char> buffer(static_cast<size_t>(tileWidth) * tileHeight * 4, kGuard);
                int width = 0, height = 0;
                ASSERT_EQ(canvas->ExportToImageBuf(buffer.data(), column, row, &width, &height, tileWidth,
                                                   tileHeight),
                          0);
                const std::string what = std::to_string(tileWidth) + " x " + std::to_string(tileHeight) +
                                         " tile (" + std::to_string(column) + ", " + std::to_string(row) +
                                         ")";
                // The block starts column * tileWidth / 64 cells into the area.
                const int left = column * tileWidth / 64 * 64, top = row * tileHeight / 64 * 64;
                ASSERT_EQ(width, std::min(tileWidth / 64 * 64, 640 - left)) << what;
                ASSERT_EQ(height, std::min(tileHeight / 64 * 64, 576 - top)) << what;
                const Difference d = Compare(buffer.data(), width, height, reference, left, top);
                EXPECT_LE(d.largest, 2) << what;
                EXPECT_EQ(Touched(buffer, static_cast<size_t>(width) * height * 4), 0u) << what;
                ExpectViewRestored(*canvas, before);
                for (int y = top; y < top + height; ++y)
                    for (int x = left; x < left + width; ++x) ++covered[static_cast<size_t>(y) * 640 + x];
            }
        }
        if (tileWidth % 64 == 0 && tileHeight % 64 == 0) {
            EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int n) { return n == 1; }))
                << tileWidth << " x " << tileHeight;
        }
    }
    EXPECT_EQ(EventsOf(*canvas->GetDatabase()).size(), events);
}

// The whole painting into a square buffer of 768 (three canvases of 256): it fits, so it is the 1:1
// block, top row first with a stride of its width.
TEST_F(CanvasExport, AWholePaintingThatFitsIsExportedAtOneToOne) {
    PaintTwoLayers();
    const Picture reference = Reference({-192, -192, 640, 640}, 640);
    auto canvas = Exporter();
    const VL_RECT before = canvas->GetPos();
    std::vector<unsigned char> buffer(768 * 768 * 4, kGuard);
    int width = 768, height = 768;
    ASSERT_EQ(canvas->ExportAllToImageBuf(buffer.data(), &width, &height), 0);
    ASSERT_EQ(std::tie(width, height), std::make_tuple(640, 576));
    EXPECT_LE(Compare(buffer.data(), width, height, reference, 0, 0).largest, 2);
    EXPECT_EQ(Touched(buffer, static_cast<size_t>(width) * height * 4), 0u);
    ExpectViewRestored(*canvas, before);
}

// A painting too large for the buffer is reduced: its longer side fills it, in views of s x s cells,
// wide or tall; against the same painting refreshed at the same scale on one large canvas.
TEST_F(CanvasExport, ALargerPaintingIsReducedToFillTheBuffer) {
    struct Row {
        int paintWidth, paintHeight;
        int width, height; // exported
    };
    // Cells -1 .. 21 by -1 .. 7: w = 22, h = 8, k = 2, s = 12: views of 768 canvas pixels, 9 * 256 / 12
    // pixels across the shorter side.
    const Row rows[] = {{1280, 384, 512, 192}, {384, 1280, 192, 512}};
    for (const Row& row : rows) {
        std::filesystem::remove(Path());
        PaintCells(row.paintWidth, row.paintHeight);
        // Two views of 768 side by side, scaled to 256 each: 1536 canvas pixels onto 512.
        const Picture reference = Reference({-64, -64, 1536, 1536}, 512);
        auto canvas = Exporter();
        const VL_RECT before = canvas->GetPos();
        std::vector<unsigned char> buffer(512 * 512 * 4, kGuard);
        int width = 512, height = 512;
        ASSERT_EQ(canvas->ExportAllToImageBuf(buffer.data(), &width, &height), 0);
        ASSERT_EQ(std::tie(width, height), std::tie(row.width, row.height)) << row.paintWidth;
        const Difference d = Compare(buffer.data(), width, height, reference, 0, 0);
        EXPECT_LT(d.share, 0.03) << row.paintWidth;
        EXPECT_EQ(Touched(buffer, static_cast<size_t>(width) * height * 4), 0u) << row.paintWidth;
        ExpectViewRestored(*canvas, before);
    }
}

// The sizes of whole-painting exports from bounds set by a limit rectangle (the examples of 1000 x 600
// and 5000 x 2000 on a canvas of 1024 among them), nothing written past them, and the sizes refused.
TEST_F(CanvasExport, WholePaintingSizesAndRefusals) {
    struct Row {
        int canvasSize;
        VL_RECT bounds;
        int size; // N
        int result, width, height;
    };
    const Row rows[] = {
        {1024, {0, 0, 1000, 600}, 2048, 0, 1152, 768},  // fits: 18 x 12 cells
        {1024, {0, 0, 5000, 2000}, 2048, 0, 2048, 849}, // s = 41: 2 x 1 views, 34 * 1024 / 41 rows
        {256, {0, 0, 250, 150}, 512, 0, 384, 320},
        {256, {0, 0, 1250, 500}, 512, 0, 512, 232}, // s = 11, 10 * 256 / 11 rows
        {256, {0, 0, 500, 1250}, 512, 0, 232, 512},
        {256, {0, 0, 250, 150}, 0, -1, 0, 0},
        {256, {0, 0, 250, 150}, -512, -1, -512, -512},
    };
    for (const Row& row : rows) {
        std::filesystem::remove(Path());
        auto canvas = Exporter(row.canvasSize);
        canvas->GetLayerFromLayerID(1)->SetLayerLimited(row.bounds);
        const VL_RECT before = canvas->GetPos();
        const size_t capacity = static_cast<size_t>(std::max(row.size, 1)) * std::max(row.size, 1) * 4;
        std::vector<unsigned char> buffer(capacity, kGuard);
        int width = row.size, height = row.size;
        EXPECT_EQ(
            ThroughHandle(
                canvas, [&](void* h) { return VLD_ExportAllToImageBuf(h, buffer.data(), &width, &height); }),
            row.result);
        const std::string what = std::to_string(row.bounds.width) + " x " + std::to_string(row.bounds.height);
        EXPECT_EQ(std::tie(width, height), std::tie(row.width, row.height)) << what;
        const size_t block = row.result == 0 ? static_cast<size_t>(row.width) * row.height * 4 : 0;
        EXPECT_EQ(Touched(buffer, block), 0u) << what;
        if (row.result == 0) ExpectViewRestored(*canvas, before);
    }
}

// A canvas that is not square cannot show the square views: refused, nothing written.
TEST_F(CanvasExport, AWholePaintingExportNeedsASquareCanvas) {
    CPaintCanvas canvas(Path().c_str(), view, NotifyRefreshCallback, 256, 128, 0);
    std::vector<unsigned char> buffer(512 * 512 * 4, kGuard);
    int width = 512, height = 512;
    EXPECT_EQ(canvas.ExportAllToImageBuf(buffer.data(), &width, &height), -1);
    EXPECT_EQ(std::tie(width, height), std::make_tuple(512, 512));
    EXPECT_EQ(Touched(buffer, 0), 0u);
}

// Views move in whole cells: a canvas narrower than a cell could never step past its first view.
TEST_F(CanvasExport, ATileExportNeedsACanvasOfACellAtLeast) {
    for (auto [width, height] : {std::pair{32, 256}, {256, 48}}) {
        CPaintCanvas canvas(Path().c_str(), view, NotifyRefreshCallback, width, height, 0);
        std::vector<unsigned char> buffer(256 * 256 * 4, kGuard);
        int exportedWidth = -7, exportedHeight = -7;
        EXPECT_EQ(canvas.ExportToImageBuf(buffer.data(), 0, 0, &exportedWidth, &exportedHeight, 256, 256),
                  -1);
        EXPECT_EQ(std::make_tuple(exportedWidth, exportedHeight), std::make_tuple(-7, -7));
        EXPECT_EQ(Touched(buffer, 0), 0u);
    }
}

// Sizes that are not multiples of the canvas, or not square, are the caller's programming error.
TEST_F(CanvasExport, WholePaintingSizesThatBreakTheContractAbort) {
    auto canvas = Open("doc.dwdb", 256);
    std::vector<unsigned char> buffer(512 * 512 * 4);
    const std::tuple<int, int, const char*> rows[] = {
        {500, 500, "(*pnImageWidth % m_nCanvasWidth) == 0"},
        {512, 500, "(*pnImageHeight % m_nCanvasHeight) == 0"},
        {512, 256, "*pnImageWidth == *pnImageHeight"},
    };
    for (auto [w, h, condition] : rows) {
        int width = w, height = h;
        EXPECT_DEATH(canvas->ExportAllToImageBuf(buffer.data(), &width, &height),
                     assertion_pattern(condition));
    }
    EXPECT_DEATH(canvas->ExportAllToImageBuf(buffer.data(), 512, 1024),
                 assertion_pattern("nImageWidth == 1024"));
    EXPECT_DEATH(canvas->ExportAllToImageBuf(buffer.data(), 1024, 512),
                 assertion_pattern("nImageHeight == 1024"));
}

// The older export reduces the painting, made square about its middle, into one view of a 1024 canvas and
// reads it back bottom row first; on another canvas size it would overrun the buffer and is refused.
TEST_F(CanvasExport, TheOlderExportIsOneSquareViewBottomRowFirst) {
    PaintTwoLayers();
    // Cells -3 .. 6 by -3 .. 5 made square: rows -3 .. 6, the view {-192, -192, 640, 640}.
    const Picture reference = Reference({-192, -192, 640, 640}, 1024);
    {
        auto small = Exporter();
        std::vector<unsigned char> buffer(1024 * 1024 * 4, kGuard);
        EXPECT_EQ(small->ExportAllToImageBuf(buffer.data(), 1024, 1024), -1);
        EXPECT_EQ(Touched(buffer, 0), 0u);
    }
    auto canvas = Exporter(1024);
    const VL_RECT before = canvas->GetPos();
    std::vector<unsigned char> buffer(1024 * 1024 * 4);
    ASSERT_EQ(canvas->ExportAllToImageBuf(buffer.data(), 1024, 1024), 0);
    // Row 0 of the buffer is the reference's bottom row.
    std::vector<unsigned char> topFirst(buffer.size());
    for (int y = 0; y < 1024; ++y)
        std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(1023 - y) * 4096, 4096,
                    topFirst.begin() + static_cast<std::ptrdiff_t>(y) * 4096);
    EXPECT_LE(Compare(topFirst.data(), 1024, 1024, reference, 0, 0).largest, 2);
    ExpectViewRestored(*canvas, before);
}

} // namespace
