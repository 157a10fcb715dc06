// The brushes the program ships: the word lists of the favourite brush panel's five tabs and of the eraser
// bar, the favourites seed, the brushes the build packs into the package for every listed name, and each
// brush's picture. Strokes follow the brush preview's wave, through the real engine.
#include "brush.h"
#include "brush/vl.h"
#include "brush_file.h"
#include "brush_settings.h"
#include "mapping.h"
#include "platform/base/resource_directory.h"

#include "fake_cell_provider.h"

#include "support/image_codecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The white-space separated names of a list in the program's resource folder.
Names ReadList(const std::string& file) {
    const std::string path = platform::findResourceFile(file);
    EXPECT_FALSE(path.empty()) << file << " is in the resource folder";
    std::ifstream in(path);
    Names names;
    for (std::string name; in >> name;) names.push_back(name);
    return names;
}

struct TabList {
    const char* file;
    int tab;
};
constexpr TabList kTabLists[] = {
    {"brush.txt", 0}, {"pen.txt", 1}, {"blur.txt", 2}, {"decoration.txt", 3}, {"other.txt", 4}};
constexpr const char* kEraserList = "eraser.txt";
constexpr const char* kFavourites = "favouritebrushconfig.txt";

// The brushes bar shows eight favourites; the favourite brush panel orders the first seven and replaces
// the eighth.
constexpr std::size_t kFavouriteSlots = 8;
// The eraser bar lays its erasers out in a row as the brushes bar lays out its eight favourites and the
// replace button; eight erasers take no more room than that.
constexpr std::size_t kEraserBarButtons = 8;

bool IsBlurName(const std::string& name) { return name.find("Blur_") != std::string::npos; }

// The favourite brush panel's grid of 30-point pictures on a tab page of w x h: as many columns as leave
// gaps of at least 10 points, rows from the top; the grid does not scroll, so only whole rows count.
struct Grid {
    int columns;
    double gap;
    int rows;
};
Grid TabGrid(double w, double h) {
    int n = int(w / 30);
    double g = (w - 30 * n) / (n + 1);
    while (g < 10 && n > 1) {
        n--;
        g = (w - 30 * n) / (n + 1);
    }
    int rows = 0;
    while (h - (rows * (30 + g) + g + 15) - 15 >= 0) rows++;
    return {n, g, rows};
}

// The tab page of the 300 x 480 panel: its title bar (23), the preview (120), the favourites row (80), the
// tab buttons (30) and the bottom strip, whose picture is scaled to the panel's width. Until that picture
// is drawn the strip is taken as 60 points high, more than its done button needs.
Grid PanelTabGrid() {
    constexpr double kWidth = 300, kHeight = 480;
    double strip = 60;
    const std::string bottom = platform::findResourceFile("replacebrush_bottom.png");
    if (!bottom.empty()) {
        const cv::Mat picture = test_support::imread(bottom, cv::IMREAD_UNCHANGED);
        EXPECT_FALSE(picture.empty()) << bottom;
        if (!picture.empty()) strip = picture.rows * kWidth / picture.cols;
    }
    return TabGrid(kWidth, kHeight - 23 - 120 - 80 - 30 - strip);
}

TEST(BrushLists, GridOfTheFavouritePanel) {
    const Grid narrow = TabGrid(240, 200);
    EXPECT_EQ(narrow.columns, 5);
    EXPECT_DOUBLE_EQ(narrow.gap, 15.0);
    EXPECT_EQ(narrow.rows, 4); // a fifth row would lie partly below the page
    EXPECT_EQ(TabGrid(300, 100).columns, 7);
    EXPECT_EQ(TabGrid(300, 29).rows, 0);
}

TEST(BrushLists, EachListFitsWhatShowsIt) {
    const Grid grid = PanelTabGrid();
    const std::size_t shown = std::size_t(grid.columns * grid.rows);
    std::set<std::string> everyTabName;
    for (const TabList& list : kTabLists) {
        SCOPED_TRACE(list.file);
        const Names names = ReadList(list.file);
        EXPECT_FALSE(names.empty());
        EXPECT_LE(names.size(), shown)
            << "tab " << list.tab << " shows " << grid.columns << " x " << grid.rows;
        for (const std::string& name : names) {
            EXPECT_TRUE(everyTabName.insert(name).second) << name << " is in two tabs or twice in one";
            // The preview shows a "Blur_" brush on a backdrop of its own: the blur tab holds those, and only
            // that tab.
            EXPECT_EQ(IsBlurName(name), list.tab == 2) << name;
        }
    }
    const Names erasers = ReadList(kEraserList);
    EXPECT_FALSE(erasers.empty());
    EXPECT_LE(erasers.size(), kEraserBarButtons);
    EXPECT_EQ(std::set<std::string>(erasers.begin(), erasers.end()).size(), erasers.size());
    for (const std::string& name : erasers) EXPECT_FALSE(IsBlurName(name)) << name;
}

TEST(BrushLists, FavouritesSeedFillsEverySlot) {
    const Names favourites = ReadList(kFavourites);
    EXPECT_EQ(favourites.size(), kFavouriteSlots);
    EXPECT_EQ(std::set<std::string>(favourites.begin(), favourites.end()).size(), favourites.size())
        << "each favourite once";
}

// The setting files the build packs, from the source folder.
std::vector<std::filesystem::path> SettingFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(BRUSH_SOURCE_DIR))
        if (entry.path().extension() == ".bru") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The reader skips a line or part it does not understand without a word, so a misspelt setting or input
// would ship a brush that paints as if the line were not there: every line of every shipped file must be
// understood whole.
TEST(ShippedBrushFiles, EveryLineIsUnderstood) {
    const auto files = SettingFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        std::ifstream in(file);
        ASSERT_TRUE(in) << file;
        brush::Brush scratch;
        int lineNumber = 0;
        for (std::string line; std::getline(in, line);) {
            lineNumber++;
            SCOPED_TRACE(file.filename().string() + ":" + std::to_string(lineNumber));
            if (line.empty()) continue;
            EXPECT_LE(line.size(), brush::kMaxLineLength);
            EXPECT_EQ(line.find('\r'), std::string::npos);
            char part[brush::kMaxLineLength + 1];
            const char* rest = brush::MyStrToK(part, sizeof part, line.c_str(), '|');
            const int setting = brush::SetBaseValue(part, &scratch);
            EXPECT_GE(setting, 0) << "setting and value in \"" << part << "\"";
            while (rest != nullptr && setting >= 0) {
                rest = brush::MyStrToK(part, sizeof part, rest, '|');
                EXPECT_EQ(brush::SetInputPara(part, setting, &scratch), 0) << "curve \"" << part << "\"";
            }
        }
    }
}

bool SameBrush(const brush::Brush& a, const brush::Brush& b) {
    for (int setting = 0; setting < brush::BRUSH_SETTINGS_COUNT; setting++) {
        if (a.get_base_value(setting) != b.get_base_value(setting)) return false;
        for (int input = 0; input < brush::INPUT_COUNT; input++) {
            const brush::CurvePoints& ca = a.get_mapping(setting).curve(input);
            const brush::CurvePoints& cb = b.get_mapping(setting).curve(input);
            if (ca.n != cb.n) return false;
            for (int i = 0; i < ca.n; i++)
                if (ca.xvalues[i] != cb.xvalues[i] || ca.yvalues[i] != cb.yvalues[i]) return false;
        }
    }
    return true;
}

// The package holds every setting file under its own name, and reading the entry gives the brush that
// reading the file gives (the package is the build's, not a stale copy).
TEST(ShippedBrushFiles, ThePackageHoldsEachFileAsWritten) {
    const std::string path = platform::findResourceFile("brush.dat");
    ASSERT_FALSE(path.empty()) << "the build packs brush.dat into the resource folder";
    void* package = brush::OpenBrushPackage(path.c_str());
    ASSERT_NE(package, nullptr);
    for (const auto& file : SettingFiles()) {
        SCOPED_TRACE(file.filename().string());
        brush::Brush fromFile, fromPackage;
        ASSERT_EQ(brush::LoadBrushSetting(file.c_str(), &fromFile), 0);
        char stored[brush::kMaxEntryNameLength + 1] = {};
        ASSERT_EQ(brush::LoadBrushSettingFromPackage(package, file.filename().c_str(), &fromPackage, stored),
                  0);
        EXPECT_STREQ(stored, file.filename().c_str());
        EXPECT_TRUE(SameBrush(fromFile, fromPackage));
    }
    EXPECT_EQ(brush::CloseBrushPackage(package), 0);
}

// What a brush is for, by the list it is in.
enum class Kind { Paint, Eraser, Blur };

std::map<std::string, Kind> ShippedNames() {
    std::map<std::string, Kind> names;
    for (const TabList& list : kTabLists)
        for (const std::string& name : ReadList(list.file))
            names[name] = IsBlurName(name) ? Kind::Blur : Kind::Paint;
    for (const std::string& name : ReadList(kEraserList)) names[name] = Kind::Eraser;
    for (const std::string& name : ReadList(kFavourites)) names.emplace(name, Kind::Paint);
    return names;
}

// Each setting file is offered somewhere (so the stroke tests below, which go by the lists, draw with every
// shipped brush) and each listed name has its file.
TEST(BrushLists, ListsAndSettingFilesMatch) {
    std::set<std::string> files;
    for (const auto& file : SettingFiles()) files.insert(file.stem().string());
    std::set<std::string> listed;
    for (const auto& entry : ShippedNames()) listed.insert(entry.first);
    for (const std::string& name : files) EXPECT_TRUE(listed.count(name)) << name << ".bru is in no list";
    for (const std::string& name : listed) EXPECT_TRUE(files.count(name)) << name << " has no setting file";
}

using Pixel = std::array<unsigned char, 4>;

// A paint layer of fake cells with the brush preview's stroke: one period of a wave 600 pixels wide and 60
// high on either side of y = 0, samples 20 pixels and 0.05 s apart at pressure 0.5, the first sample
// starting the stroke; then the end that draws a held-back sample.
class Layer {
public:
    Layer() : canvas(VL_CreateCanvas()) { VL_SetContext(canvas, &store); }
    ~Layer() { VL_DestroyCanvas(canvas); }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    void strokeWave(void* brush, unsigned colour) {
        VL_BeginOneStroke(canvas);
        for (int step = 0; step <= 600; step += 20) {
            const int y = int(-60.0 * std::sin(step * M_PI / 300));
            VL_StrokeTo(canvas, brush, colour, step - 300, y, 0.5f, step == 0 ? 5.1f : 0.05f);
            VL_ClearDirty(canvas);
        }
        VL_StrokeTo(canvas, brush, colour, 0, 0, 0.5f, -1.0f);
        VL_ClearDirty(canvas);
        VL_EndOneStroke(canvas);
    }

    // The preview's backdrop for blur brushes: opaque green left of x = 0, opaque blue right of it, over
    // y -64 to 63; here wider, so that the whole wave lies on it.
    void fillBackdrop() {
        for (int cy = -2; cy <= 1; cy++) {
            for (int cx = -6; cx < 6; cx++) {
                if (cx < 0)
                    store.fill(cx, cy, 0, 255, 0, 255);
                else
                    store.fill(cx, cy, 0, 0, 255, 255);
            }
        }
    }
    void fillWith(const Pixel& p) {
        for (int cy = -2; cy <= 1; cy++)
            for (int cx = -6; cx < 6; cx++) store.fill(cx, cy, p[0], p[1], p[2], p[3]);
    }

    // Every pixel of the wave's area (x -384..383, y -128..127) with its position.
    void forEachPixel(const std::function<void(int, int, const Pixel&)>& visit) {
        for (int y = -128; y < 128; y++) {
            for (int x = -384; x < 384; x++) {
                const unsigned char* p = store.pixel(x, y);
                visit(x, y, Pixel{p[0], p[1], p[2], p[3]});
            }
        }
    }
    std::vector<Pixel> snapshot() {
        std::vector<Pixel> pixels;
        forEachPixel([&](int, int, const Pixel& p) { pixels.push_back(p); });
        return pixels;
    }

    FakeCellStore store;
    void* canvas;
};

// The package that the build packed into the program's resource folder.
class ShippedBrushes : public testing::Test {
protected:
    void SetUp() override {
        const std::string package = platform::findResourceFile("brush.dat");
        ASSERT_FALSE(package.empty()) << "the build packs brush.dat into the resource folder";
        ASSERT_NE(VL_Init(package.c_str()), nullptr);
        names = ShippedNames();
        ASSERT_FALSE(names.empty());
    }
    void TearDown() override { EXPECT_EQ(VL_Exit(), 0); }

    // The brush `name` from the package, created on `layer`'s canvas so that the history line names the
    // entry as stored.
    void* load(Layer& layer, const std::string& name) {
        void* brush = VL_CreateBrushFromPackage(layer.canvas, (name + ".bru").c_str());
        EXPECT_NE(brush, nullptr) << "the package has " << name << ".bru";
        if (brush == nullptr) return nullptr;
        char line[300];
        EXPECT_EQ(VL_GetEvent(layer.canvas, VL_GetEventCount(layer.canvas) - 1, line), 0);
        const std::string expected = ", file = " + name + ".bru\n\r";
        EXPECT_TRUE(std::string(line).ends_with(expected))
            << line << ": the entry is stored as listed, letter case included (pictures and brush records "
            << "are found by the exact name)";
        return brush;
    }

    std::map<std::string, Kind> names;
};

constexpr unsigned kRed = 0x0000FF;
constexpr int kEnoughPixels = 200; // the wave is 600 pixels long; the finest pen covers several times this

TEST_F(ShippedBrushes, PaintBrushesPaintTheWave) {
    for (const auto& [name, kind] : names) {
        if (kind != Kind::Paint) continue;
        SCOPED_TRACE(name);
        Layer layer;
        void* brush = load(layer, name);
        if (brush == nullptr) continue;
        layer.strokeWave(brush, kRed);
        int painted = 0;
        layer.forEachPixel([&](int, int, const Pixel& p) { painted += p[3] > 0 ? 1 : 0; });
        EXPECT_GE(painted, kEnoughPixels);
        EXPECT_EQ(VL_GetBrushParam(nullptr, brush, 29), 0.0f) << "the eraser setting is off";
        EXPECT_EQ(VL_GetBrushParam(nullptr, brush, 27), 0.0f) << "no smudge: the colour is the brush's";
        VL_DestroyBursh(nullptr, brush);
    }
}

TEST_F(ShippedBrushes, ErasersOnlyTakeAway) {
    const Pixel opaque = {40, 90, 200, 255};
    for (const auto& [name, kind] : names) {
        if (kind != Kind::Eraser) continue;
        SCOPED_TRACE(name);
        Layer clear;
        void* brush = load(clear, name);
        if (brush == nullptr) continue;
        clear.strokeWave(brush, kRed);
        clear.forEachPixel([](int x, int y, const Pixel& p) {
            if (p != Pixel{0, 0, 0, 0}) ADD_FAILURE() << "an eraser painted at " << x << "," << y;
        });

        Layer filled;
        filled.fillWith(opaque);
        filled.strokeWave(brush, kRed);
        int erased = 0;
        filled.forEachPixel([&](int x, int y, const Pixel& p) {
            for (int c = 0; c < 4; c++)
                if (p[c] > opaque[c]) ADD_FAILURE() << "channel " << c << " grew at " << x << "," << y;
            erased += p[3] < opaque[3] ? 1 : 0;
        });
        EXPECT_GE(erased, kEnoughPixels);
        VL_DestroyBursh(nullptr, brush);
    }
}

// A blur brush moves the colour under it: over the preview's green and blue backdrop it carries colour
// across the border, keeps the layer opaque and adds none of its own colour; on an empty layer it leaves
// nothing.
TEST_F(ShippedBrushes, BlurBrushesMixWhatIsUnderThemAndAddNoColour) {
    int blurBrushes = 0;
    for (const auto& [name, kind] : names) {
        if (kind != Kind::Blur) continue;
        SCOPED_TRACE(name);
        blurBrushes++;
        Layer clear;
        void* brush = load(clear, name);
        if (brush == nullptr) continue;
        clear.strokeWave(brush, kRed);
        clear.forEachPixel([](int x, int y, const Pixel& p) {
            if (p != Pixel{0, 0, 0, 0})
                ADD_FAILURE() << "a blur brush painted on nothing at " << x << "," << y;
        });

        Layer backdrop;
        backdrop.fillBackdrop();
        const std::vector<Pixel> before = backdrop.snapshot();
        backdrop.strokeWave(brush, kRed);
        int changed = 0, greenIntoBlue = 0, blueIntoGreen = 0;
        unsigned char leastAlpha = 255, mostRed = 0;
        std::size_t index = 0;
        backdrop.forEachPixel([&](int x, int, const Pixel& p) {
            changed += p != before[index++] ? 1 : 0;
            greenIntoBlue += x >= 0 && p[1] > 32 ? 1 : 0;
            blueIntoGreen += x < 0 && p[2] > 32 ? 1 : 0;
            leastAlpha = std::min(leastAlpha, p[3]);
            mostRed = std::max(mostRed, p[0]);
        });
        EXPECT_GE(changed, kEnoughPixels);
        EXPECT_GT(greenIntoBlue + blueIntoGreen, 20) << "colour carried across the border";
        EXPECT_EQ(mostRed, 0) << "none of the stroke's red";
        // Nearly: the engine's colour sample reads a full pixel as 255/256 covered, and the smudge keeps
        // that.
        EXPECT_GE(leastAlpha, 230) << "the layer stays opaque under the stroke";
        VL_DestroyBursh(nullptr, brush);
    }
    EXPECT_GT(blurBrushes, 0);
}

// Each listed brush has its picture, drawn by the build with the brush itself: a 64 x 64 tile that shows a
// stroke (more than its paper, its fill or the blur backdrop).
TEST_F(ShippedBrushes, EveryNameHasItsPicture) {
    for (const auto& [name, kind] : names) {
        SCOPED_TRACE(name);
        const std::string path = platform::findResourceFile(name + "_prev.png");
        ASSERT_FALSE(path.empty()) << name << "_prev.png is in the resource folder";
        const cv::Mat picture = test_support::imread(path, cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(picture.empty()) << path;
        EXPECT_EQ(picture.cols, 64);
        EXPECT_EQ(picture.rows, 64);
        ASSERT_EQ(picture.channels(), 4);
        // Colours (B, G, R as read) of the tile's inside, away from its frame.
        std::map<std::array<unsigned char, 3>, int> colours;
        for (int y = 4; y < 60; y++) {
            for (int x = 4; x < 60; x++) {
                const auto* p = picture.ptr<unsigned char>(y) + x * 4;
                EXPECT_EQ(p[3], 255);
                colours[{p[0], p[1], p[2]}]++;
            }
        }
        int plain = 0; // the most frequent colour, and for blur brushes both backdrop colours
        if (kind == Kind::Blur) {
            plain = colours[{0, 255, 0}] + colours[{255, 0, 0}];
        } else {
            for (const auto& entry : colours) plain = std::max(plain, entry.second);
        }
        EXPECT_GE(56 * 56 - plain, 40) << "the stroke shows";
    }
}

} // namespace
