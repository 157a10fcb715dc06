// The flat VL_ interface: canvases, dirty cells, brushes from files and from the real brush package the
// build packs, strokes through the smoother into cells, and the history lines the calls record.
#include "brush/vl.h"
#include "brush_package_password.h"
#include "platform/base/resource_directory.h"

#include "fake_cell_provider.h"
#include "package_fixture.h"
#include "support/death_test_support.h"
#include "support/locale_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Cell = std::pair<int, int>;

// A canvas over fake cells, driven the way the paint layer drives it.
class VlCanvas {
public:
    // The store member is declared before canvas, so it is built first and still exists when
    // VL_DestroyCanvas runs in the destructor body; VL_SetContext hands the canvas the fake store
    // to fetch its cells from.
    VlCanvas() : canvas(VL_CreateCanvas()) { VL_SetContext(canvas, &store); }
    ~VlCanvas() { VL_DestroyCanvas(canvas); }
    // Copying is deleted because two copies would hold the same canvas handle and destroy it
    // twice.
    VlCanvas(const VlCanvas&) = delete;
    VlCanvas& operator=(const VlCanvas&) = delete;

    // One VL_StrokeTo, then the caller's part: read the dirty cells and clear them. Checks that the dirty
    // list is exactly the cells fetched for writing during the call, in cell x then cell y order, with
    // the provider's pointers. Returns those cells.
    std::vector<Cell> stroke_to(void* brush, unsigned colour, int x, int y, float pressure, float dtime) {
        // Only requests made from here on belong to this call, so requests left from earlier calls
        // are not counted as written.
        const std::size_t first = store.requests.size();
        VL_StrokeTo(canvas, brush, colour, x, y, pressure, dtime);
        std::set<Cell> written;
        // Only fetches with readOnly zero count as writes; the set drops repeated fetches of one
        // cell and sorts by cx then cy, which is the order the dirty list must match.
        for (std::size_t i = first; i < store.requests.size(); i++)
            if (store.requests[i].readOnly == 0) written.insert({store.requests[i].cx, store.requests[i].cy});
        std::vector<Cell> dirty;
        const int count = VL_GetDirtyCellCount(canvas);
        for (int i = 0; i < count; i++) {
            int cx = 0, cy = 0;
            unsigned char* cell = VL_GetDirtyCellInfo(canvas, i, &cx, &cy);
            // Cells are 64 by 64 pixels, so cx * 64, cy * 64 is the cell's first pixel; for cell
            // (2, 1) that is pixel (128, 64), and the pointer must be the one the store handed
            // out.
            EXPECT_EQ(cell, store.pixel(cx * 64, cy * 64)) << "cell " << cx << "," << cy;
            dirty.push_back({cx, cy});
        }
        // Vector equality also fails on a missing cell, an extra cell or a different order.
        EXPECT_EQ(dirty, std::vector<Cell>(written.begin(), written.end()));
        // Clearing here keeps each call's dirty list limited to the cells that call wrote.
        VL_ClearDirty(canvas);
        return dirty;
    }

    // Every sample of `path` (the first starts the stroke), then the stroke-end flush. Returns the cells
    // each call reported, all together.
    std::set<Cell> stroke(void* brush, unsigned colour, const std::vector<Cell>& path) {
        std::set<Cell> cells;
        VL_BeginOneStroke(canvas);
        // The first sample gets an interval of 5.1 and every later one 0.02.
        for (std::size_t i = 0; i < path.size(); i++)
            for (Cell c :
                 stroke_to(brush, colour, path[i].first, path[i].second, 1.0f, i == 0 ? 5.1f : 0.02f))
                cells.insert(c);
        // A negative interval marks the stroke end, which makes the smoother draw any sample it
        // held back.
        for (Cell c : stroke_to(brush, colour, 0, 0, 1.0f, -1.0f)) cells.insert(c);
        VL_EndOneStroke(canvas);
        return cells;
    }

    // Counts pixels per colour over every cell made, failing on any pixel that is neither `colour`
    // (R, G, B, A) nor transparent.
    int count_pixels(const unsigned char (&colour)[4], std::set<Cell>* cellsWithPaint = nullptr) {
        int painted = 0;
        // Only cells -4 to 7 on each axis are scanned, that is pixels -256 to 511; paint outside
        // them is neither counted nor checked.
        for (int cx = -4; cx < 8; cx++) {
            for (int cy = -4; cy < 8; cy++) {
                if (!store.has_cell(cx, cy)) continue;
                for (int py = cy * 64; py < cy * 64 + 64; py++) {
                    for (int px = cx * 64; px < cx * 64 + 64; px++) {
                        const unsigned char* p = store.pixel(px, py);
                        // A pixel counts only when all four bytes match exactly.
                        if (std::equal(p, p + 4, colour)) {
                            painted++;
                            if (cellsWithPaint != nullptr) cellsWithPaint->insert({cx, cy});
                        } else if (p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 0) {
                            ADD_FAILURE() << "pixel " << px << "," << py << " is " << int(p[0]) << " "
                                          << int(p[1]) << " " << int(p[2]) << " " << int(p[3]);
                            // Returning -1 makes the caller's count comparison fail as well.
                            return -1;
                        }
                    }
                }
            }
        }
        return painted;
    }

    FakeCellStore store;
    void* canvas;
};

// Collects every history line the canvas recorded, in order; VL_GetEvent returns 0 for each index
// in range.
std::vector<std::string> history(void* canvas) {
    std::vector<std::string> lines;
    // VL_GetEvent writes into this 300-byte buffer; the long-path case below shows a line cut to
    // 299 characters.
    char line[300];
    for (int i = 0; i < VL_GetEventCount(canvas); i++) {
        EXPECT_EQ(VL_GetEvent(canvas, i, line), 0);
        lines.push_back(line);
    }
    return lines;
}

// The first history line of every canvas is its CreateCanvas line, and the id is read back from
// it.
unsigned canvas_id(void* canvas) {
    unsigned id = 0;
    char line[300];
    VL_GetEvent(canvas, 0, line);
    // sscanf returns 1 only when the number after "CreateCanvas = " was read.
    EXPECT_EQ(std::sscanf(line, "CreateCanvas = %u\n\r", &id), 1);
    return id;
}

// Colours put red in the low byte: kRed is 0x0000FF and paints {255, 0, 0, 255}, while green sits
// in the middle byte.
constexpr unsigned kGreen = 0x00FF00, kRed = 0x0000FF;
// Pixels are stored as R, G, B, A bytes.
const unsigned char kGreenPixel[4] = {0, 255, 0, 255};
const unsigned char kRedPixel[4] = {255, 0, 0, 255};

// Close and far samples, so that both straight and curved segments are drawn; the last sample lies far
// from the one before and is held back until the stroke ends.
const std::vector<Cell> kPath = {{10, 10}, {16, 12},  {22, 14},  {28, 16}, {60, 30},
                                 {66, 33}, {100, 60}, {104, 62}, {140, 90}};

// A brush from a setting file written for the test.
class FileBrush {
public:
    // The settings are written as test.bru into the brush's own temporary folder; with no canvas
    // given, loading records no history.
    explicit FileBrush(const std::string& settings) {
        brush = VL_CreateBrush(nullptr, folder.write("test.bru", settings).c_str());
        EXPECT_NE(brush, nullptr);
    }
    // The brush is freed in the destructor body, before the folder member is destroyed.
    ~FileBrush() { VL_DestroyBursh(nullptr, brush); }
    FileBrush(const FileBrush&) = delete;
    FileBrush& operator=(const FileBrush&) = delete;
    TempFolder folder;
    void* brush;
};

// After each stroke call, brush settings 19, 20 and 21 hold the colour as hue, saturation and
// value; red gives 0, 1, 1, green gives hue 1/3, black gives 0, 0, 0, and 0xFF0000FF gives the
// same as red, so the top byte has no effect.
TEST(VlCanvas, ColourBecomesHueSaturationValue) {
    VlCanvas c;
    FileBrush b("radius_logarithmic 1\n");
    const struct {
        unsigned colour;
        float h, s, v;
    } cases[] = {
        {kRed, 0, 1, 1}, {kGreen, 1.0f / 3, 1, 1}, {0x000000, 0, 0, 0}, {0xFF000000u | kRed, 0, 1, 1}};
    for (const auto& k : cases) {
        c.stroke_to(b.brush, k.colour, 5, 5, 1.0f, 5.1f);
        EXPECT_FLOAT_EQ(VL_GetBrushParam(nullptr, b.brush, 19), k.h) << std::hex << k.colour;
        EXPECT_FLOAT_EQ(VL_GetBrushParam(nullptr, b.brush, 20), k.s) << std::hex << k.colour;
        EXPECT_FLOAT_EQ(VL_GetBrushParam(nullptr, b.brush, 21), k.v) << std::hex << k.colour;
    }
}

// With 100 dabs a second, an interval of 0.1 lays about ten dabs on one spot.
TEST(VlCanvas, DirtyCellsComeInCellOrderAndStrokeDirtyCellsOutliveAClear) {
    VlCanvas c;
    // Small dabs on the spot, one per 10 ms, in cell (1, -1) first and then in cell (0, 0).
    FileBrush b("radius_logarithmic 0\nopaque 1\nopaque_multiply 1\nhardness 1\ndabs_per_second 100\n");
    VL_BeginOneStroke(c.canvas);
    // Pixel (100, -30) lies in cell (1, -1), since 100 / 64 rounds down to 1 and -30 rounds down
    // to -1; pixel (30, 30) lies in cell (0, 0).
    VL_StrokeTo(c.canvas, b.brush, kGreen, 100, -30, 1.0f, 5.1f);
    VL_StrokeTo(c.canvas, b.brush, kGreen, 100, -30, 1.0f, 0.1f);
    VL_StrokeTo(c.canvas, b.brush, kGreen, 30, 30, 1.0f, 5.1f);
    VL_StrokeTo(c.canvas, b.brush, kGreen, 30, 30, 1.0f, 0.1f);
    // Two cells, although cell (1, -1) was painted first, and the list below still puts (0, 0)
    // first.
    ASSERT_EQ(VL_GetDirtyCellCount(c.canvas), 2);
    // Values that no real cell here has, used to see whether a failing lookup writes its outputs.
    int cx = 7, cy = 7;
    VL_GetDirtyCellInfo(c.canvas, 0, &cx, &cy);
    EXPECT_EQ(Cell(cx, cy), Cell(0, 0));
    VL_GetDirtyCellInfo(c.canvas, 1, &cx, &cy);
    EXPECT_EQ(Cell(cx, cy), Cell(1, -1));
    cx = cy = 7;
    // An index below zero or at the count returns null and leaves cx and cy as they were.
    EXPECT_EQ(VL_GetDirtyCellInfo(c.canvas, -1, &cx, &cy), nullptr);
    EXPECT_EQ(VL_GetDirtyCellInfo(c.canvas, 2, &cx, &cy), nullptr);
    EXPECT_EQ(Cell(cx, cy), Cell(7, 7));

    // Clearing empties only the per-call list; the stroke's own list keeps both cells until
    // VL_EndOneStroke.
    VL_ClearDirty(c.canvas);
    EXPECT_EQ(VL_GetDirtyCellCount(c.canvas), 0);
    ASSERT_EQ(VL_GetStrokeDirtyCellCount(c.canvas), 2);
    // The stroke list uses the same cell order, so (1, -1) is second there too.
    VL_GetStrokeDirtyCellInfo(c.canvas, 1, &cx, &cy);
    EXPECT_EQ(Cell(cx, cy), Cell(1, -1));
    EXPECT_EQ(VL_GetStrokeDirtyCellInfo(c.canvas, 2, &cx, &cy), nullptr);
    VL_EndOneStroke(c.canvas);
    EXPECT_EQ(VL_GetStrokeDirtyCellCount(c.canvas), 0);
}

TEST(VlCanvas, HistoryLinesUnderACommaLocale) {
    ScopedCommaLocale locale;
    VlCanvas c;
    const unsigned id = canvas_id(c.canvas);
    const std::string idText = std::to_string(id);
    TempFolder folder;
    const std::string path = folder.write("h.bru", "opaque 1\n");

    // Brush calls given a null canvas add no history line.
    void* quiet = VL_CreateBrush(nullptr, path.c_str());
    ASSERT_NE(quiet, nullptr);
    VL_SetBrushParam(nullptr, quiet, 3, 1.5f);
    EXPECT_EQ(VL_GetEventCount(c.canvas), 1) << "calls without a canvas record nothing";
    EXPECT_EQ(VL_CreateBrush(c.canvas, (folder.path() / "missing.bru").c_str()), nullptr);

    void* brush = VL_CreateBrush(c.canvas, path.c_str());
    ASSERT_NE(brush, nullptr);
    VL_SetBrushParam(c.canvas, brush, 3, 1.5f);
    // Nothing waits in the smoother: the end of a stroke draws nothing, but is recorded.
    EXPECT_TRUE(c.stroke_to(brush, kRed, 3, -4, 1.0f, -1.0f).empty());
    VL_AddEventForSetBackGround(c.canvas, "/tmp/back.png");
    // A 400-character path makes a line longer than the reading buffer.
    VL_AddEventForSetBackGround(c.canvas, std::string(400, 'p').c_str());

    const std::vector<std::string> lines = history(c.canvas);
    // Six lines: the canvas, the brush, the setting, the stroke and the two backgrounds.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "CreateCanvas = " + idText + "\n\r");
    EXPECT_EQ(lines[1], "CreateBrush canvas = " + idText + ", file = " + path + "\n\r");
    EXPECT_EQ(lines[2], "SetBrushParam canvas = " + idText + ", nItem = 3, fValue= 1.500000 \n\r");
    // The colour is written in decimal, so kRed appears as 255.
    EXPECT_EQ(lines[3], "StrokeTo canvas = " + idText +
                            ", color=255, x= 3, y= -4, pressure = 1.000000, interval=-1.000000\n\r");
    EXPECT_EQ(lines[4], "SetBackGround canvas = " + idText + " file = /tmp/back.png\n\r");
    EXPECT_EQ(lines[5].size(), 299u) << "a long line is cut to fit a 300-byte buffer";

    const std::string saved = (folder.path() / "history.txt").string();
    // The saved file holds the lines joined with nothing between them.
    ASSERT_EQ(VL_SaveEvents(c.canvas, saved.c_str()), 0);
    std::string all;
    for (const std::string& line : lines) all += line;
    EXPECT_EQ(read_file(saved), all);
    // A folder that does not exist makes saving return -1.
    EXPECT_EQ(VL_SaveEvents(c.canvas, (folder.path() / "no" / "such.txt").c_str()), -1);
    EXPECT_EQ(VL_SaveEvents(c.canvas, "/dev/full"), -1) << "a failed write is not a success";

    VL_DestroyBursh(nullptr, brush);
    VL_DestroyBursh(nullptr, quiet);
    // Destroying a null brush is expected to return without crashing.
    VL_DestroyBursh(nullptr, nullptr);
}

TEST(VlCanvasDeathTest, IndexOutsideItsRangeIsAProgrammingError) {
    VlCanvas c;
    FileBrush b("opaque 1\n");
    // 38 and -1 both lie outside the settings range that the assertion checks.
    EXPECT_DEATH(VL_SetBrushParam(nullptr, b.brush, 38, 1.0f),
                 assertion_pattern("id >= 0 && id < BRUSH_SETTINGS_COUNT"));
    EXPECT_DEATH(VL_GetBrushParam(nullptr, b.brush, -1),
                 assertion_pattern("id >= 0 && id < BRUSH_SETTINGS_COUNT"));
    char line[300];
    // The canvas has recorded only its CreateCanvas line, so index 1 is past the end.
    EXPECT_DEATH(VL_GetEvent(c.canvas, 1, line),
                 assertion_pattern("nIndex>=0 && nIndex < pPaintCanvas->HistoryRecord.size()"));
}

// With no package open, VL_Exit still returns 0, VL_Init with no path gives null, and no brush can
// come from a package.
TEST(VlPackage, InitWithoutPathAndExitWithoutPackage) {
    EXPECT_EQ(VL_Exit(), 0);
    EXPECT_EQ(VL_Init(nullptr), nullptr);
    EXPECT_EQ(VL_CreateBrushFromPackage(nullptr, "pen_1.bru"), nullptr);
}

// The package the build packed into the program's resource folder.
class RealPackage : public testing::Test {
protected:
    void SetUp() override {
        // An empty path means the resource was not found.
        path = platform::findResourceFile("brush.dat");
        ASSERT_FALSE(path.empty()) << "the build packs brush.dat into the resource folder";
        ASSERT_NE(VL_Init(path.c_str()), nullptr);
    }
    // Every test of the fixture closes the package, and closing must return 0.
    void TearDown() override { EXPECT_EQ(VL_Exit(), 0); }
    std::string path;
};

TEST_F(RealPackage, LoadsTheProductsBrushes) {
    VlCanvas c;
    // The name is found in capitals, and the history below records it in lower case.
    void* pen = VL_CreateBrushFromPackage(c.canvas, "PEN_1.BRU");
    // These two brushes are made without a canvas, so the pen's line stays the last one in the
    // history.
    void* eraser = VL_CreateBrushFromPackage(nullptr, "eraser_1.bru");
    void* host = VL_CreateBrushFromPackage(nullptr, "brush_1.bru");
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(eraser, nullptr);
    ASSERT_NE(host, nullptr);
    // Settings 0, 1 and 4 are 1 for the pen, and setting 29 below is 0 for the pen but 1 for the
    // eraser.
    for (int setting : {0, 1, 4}) EXPECT_EQ(VL_GetBrushParam(nullptr, pen, setting), 1.0f) << setting;
    EXPECT_EQ(VL_GetBrushParam(nullptr, pen, 29), 0.0f);
    EXPECT_EQ(VL_GetBrushParam(nullptr, eraser, 29), 1.0f);
    EXPECT_EQ(VL_GetBrushParam(nullptr, eraser, 4), 1.0f);
    EXPECT_EQ(VL_GetBrushParam(nullptr, host, 0), 1.0f);
    EXPECT_EQ(VL_GetBrushParam(nullptr, host, 3), 2.0f);
    EXPECT_EQ(history(c.canvas).back(),
              "CreateBrush canvas = " + std::to_string(canvas_id(c.canvas)) + ", file = pen_1.bru\n\r");
    EXPECT_EQ(VL_CreateBrushFromPackage(nullptr, "missing.bru"), nullptr);
    for (void* b : {pen, eraser, host}) VL_DestroyBursh(nullptr, b);
}

TEST_F(RealPackage, ScribblesAreExactColoursAndTheEraserClearsThem) {
    VlCanvas c;
    void* pen = VL_CreateBrushFromPackage(nullptr, "pen_1.bru");
    void* eraser = VL_CreateBrushFromPackage(nullptr, "eraser_1.bru");
    ASSERT_NE(pen, nullptr);
    ASSERT_NE(eraser, nullptr);

    const std::set<Cell> dirty = c.stroke(pen, kGreen, kPath);
    std::set<Cell> paintedCells;
    const int green = c.count_pixels(kGreenPixel, &paintedCells);
    // std::includes needs sorted ranges, which both sets are; every cell holding green paint must
    // have been reported dirty.
    EXPECT_GT(green, 1500);
    EXPECT_TRUE(std::includes(dirty.begin(), dirty.end(), paintedCells.begin(), paintedCells.end()));
    // Each sample point itself is fully green.
    for (Cell p : kPath)
        EXPECT_TRUE(std::equal(kGreenPixel, kGreenPixel + 4, c.store.pixel(p.first, p.second)));

    // A red stroke on its own cells.
    VlCanvas red;
    red.stroke(pen, kRed, kPath);
    EXPECT_EQ(red.count_pixels(kRedPixel), green) << "the same path covers the same pixels in any colour";

    // The eraser, a little wider, over the green stroke.
    VL_SetBrushParam(nullptr, eraser, 3, 2.5f);
    // The eraser is given green as its colour, and the count of 0 also means no stray pixel is
    // left, since count_pixels fails on any.
    c.stroke(eraser, kGreen, kPath);
    EXPECT_EQ(c.count_pixels(kGreenPixel), 0) << "every pixel is clear again";
    for (void* b : {pen, eraser}) VL_DestroyBursh(nullptr, b);
}

TEST_F(RealPackage, StrokeEndDrawsTheHeldBackTailIntoThatStroke) {
    VlCanvas c;
    void* pen = VL_CreateBrushFromPackage(nullptr, "pen_1.bru");
    ASSERT_NE(pen, nullptr);
    VL_BeginOneStroke(c.canvas);
    for (std::size_t i = 0; i < kPath.size(); i++)
        c.stroke_to(pen, kGreen, kPath[i].first, kPath[i].second, 1.0f, i == 0 ? 5.1f : 0.02f);
    // Sample (140, 90) is far from (104, 62), so it is held back and its pixel still has no green.
    EXPECT_EQ(c.store.pixel(140, 90)[1], 0) << "the last, far sample waits for the next one";

    // Pixel (140, 90) lies in cell (2, 1), since 140 / 64 is 2 and 90 / 64 is 1.
    const std::vector<Cell> tail = c.stroke_to(pen, kGreen, 0, 0, 1.0f, -1.0f);
    EXPECT_NE(std::find(tail.begin(), tail.end(), Cell(2, 1)), tail.end());
    EXPECT_TRUE(std::equal(kGreenPixel, kGreenPixel + 4, c.store.pixel(140, 90)));
    int cx, cy;
    bool inStroke = false;
    // The stroke list is read before VL_EndOneStroke empties it.
    for (int i = 0; i < VL_GetStrokeDirtyCellCount(c.canvas); i++)
        if (VL_GetStrokeDirtyCellInfo(c.canvas, i, &cx, &cy) != nullptr && Cell(cx, cy) == Cell(2, 1))
            inStroke = true;
    EXPECT_TRUE(inStroke) << "the tail belongs to the stroke that drew it";
    VL_EndOneStroke(c.canvas);

    // The next stroke, in red and far away, finds nothing left to draw near the green tail.
    const std::vector<Cell> next = c.stroke_to(pen, kRed, 20, 300, 1.0f, 5.1f);
    EXPECT_TRUE(next.empty());
    EXPECT_GT(c.count_pixels(kGreenPixel), 0);
    VL_DestroyBursh(nullptr, pen);
}

TEST_F(RealPackage, ReopeningReplacesThePackageAndAFailedOpenLeavesNone) {
    // SetUp has already opened the package, so this opens it a second time over the first.
    ASSERT_NE(VL_Init(path.c_str()), nullptr);
    void* pen = VL_CreateBrushFromPackage(nullptr, "pen_1.bru");
    EXPECT_NE(pen, nullptr);
    VL_DestroyBursh(nullptr, pen);
    TempFolder folder;
    EXPECT_EQ(VL_Init((folder.path() / "missing.dat").c_str()), nullptr);
    // After the failed open, no package is left to load from.
    EXPECT_EQ(VL_CreateBrushFromPackage(nullptr, "pen_1.bru"), nullptr);
    // Reopened so that TearDown closes a loaded package.
    ASSERT_NE(VL_Init(path.c_str()), nullptr);
}

TEST(VlPackage, WrongPasswordOrDamagedPackageGivesNoBrush) {
    const std::string real = platform::findResourceFile("brush.dat");
    ASSERT_FALSE(real.empty());
    TempFolder folder;

    const std::string pen = folder.write("pen_1.bru", "opaque 1\nhardness 1\n");
    const std::string other = (folder.path() / "other.dat").string();
    // Guards that the other package is not sealed with the build's own password.
    ASSERT_STRNE(brush::kBrushPackagePassword, "otherpassword99");
    ASSERT_TRUE(zip_files(other, {pen}, "otherpassword99", true));
    // Opening succeeds with the wrong password; only reading an entry fails.
    ASSERT_NE(VL_Init(other.c_str()), nullptr);
    EXPECT_EQ(VL_CreateBrushFromPackage(nullptr, "pen_1.bru"), nullptr);

    // The first entry of the real package with one byte of its data changed.
    std::string bytes = read_file(real);
    const std::size_t data = first_entry_data_offset(bytes);
    ASSERT_GT(data, 0u);
    // Flips the lowest bit of the 21st byte of the first entry's data.
    bytes[data + 20] = static_cast<char>(bytes[data + 20] ^ 0x01);
    // The damaged package still opens; only pen_1.bru, the damaged entry, fails to load.
    ASSERT_NE(VL_Init(folder.write("damaged.dat", bytes).c_str()), nullptr);
    EXPECT_EQ(VL_CreateBrushFromPackage(nullptr, "pen_1.bru"), nullptr);
    void* eraser = VL_CreateBrushFromPackage(nullptr, "eraser_1.bru");
    EXPECT_NE(eraser, nullptr) << "the undamaged entries still load";
    VL_DestroyBursh(nullptr, eraser);

    // With its last 30 bytes cut off, the package does not open at all, and no package is left
    // afterwards.
    EXPECT_EQ(VL_Init(folder.write("cut.dat", bytes.substr(0, bytes.size() - 30)).c_str()), nullptr);
    EXPECT_EQ(VL_CreateBrushFromPackage(nullptr, "eraser_1.bru"), nullptr);
    // This test is not in the fixture, so it closes the package itself.
    EXPECT_EQ(VL_Exit(), 0);
}

} // namespace
