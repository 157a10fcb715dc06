// The favourite brush panel drawn in a real window and read back where its layout puts each part: pictures
// of one distinctive colour each under the names it loads (the chosen tab and the selected picture in
// their grey tint, each favourite in its slot), the brush preview painting a real stroke with the brush
// package the build packed, and the row after a picture was dropped on it by touch. The frames are kept in
// the build folder (EDITOR_WINDOW_PICTURES) for a person to look at.
#include "editor/panels/AddBrushPanel.h"
#include "editor/panels/ShowBrushView.h"
#include "paintdoc/vld.h"
#include "platform/base/resource_directory.h"
#include "platform/scene/CCLayer.h"
#include "platform/scene/CCScene.h"
#include "support/bridge_recorder.h"
#include "support/resource_override.h"
#include "support/scene_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

using namespace cocos2d;

namespace {

using test_support::Rgba;
using test_support::SceneClock;
using test_support::SceneWindow;

const QColor kStripGrey(60, 60, 60);
const QColor kDoneBlue(0, 0, 255);
const QColor kArrowOrange(255, 128, 0);
const QColor kTabYellow(255, 255, 0);
const QColor kChosenTabYellow(166, 166, 0);
const QColor kPageGrey(100, 100, 100);
const QColor kRoundMagenta(255, 0, 255);
const QColor kSelectedMagenta(166, 0, 166);
const QColor kSoftCyan(0, 255, 255);
const QColor kLargeWhite(255, 255, 255);
const QColor kFavouriteGreen(0, 120, 0);
const QColor kSixthGreen(0, 200, 0);
const QColor kSeventhRed(255, 0, 0);

// The panel, 300 x 480, with its bottom-left corner at (10, 10) of a 320 x 500 window: bottom strip 40
// high, preview 300 x 120 above it, tab view 300 x 217 from y 160 with its tab strip along the top 30
// (tabs 60 wide), pages 300 x 187 (picture i at 26.25 + 41.25 col, 320.75 - 41.25 row), favourites on
// y = 417 at x = 30 + 40 i; all in panel points, the window's are 10 more each way.
class BrushPanelWindowTest : public ::testing::Test {
protected:
    static constexpr float kLeft = 10, kBottom = 10;

    void SetUp() override {
        ASSERT_TRUE(window.ready()) << "the window got no GL context";
        bridge.temp = temporary.Path();
        bridge.documents = documents.Path();
        bridge.resources = platform::programResourceDirectory();
        VLD_Exit(); // no package open: the preview opens the one in the resource folder
        root = CCLayer::create();
        window.scene()->addChild(root);
    }
    void TearDown() override {
        if (panel) {
            panel->enable(false);
            panel->release();
        }
        VLD_Exit();
    }

    // The panel as the root layer makes it, placed at (kLeft, kBottom).
    void Open() {
        panel = AddBrushPanel::create();
        panel->setContentSize(CCSize(300, 480));
        panel->setParentLayer(root);
        panel->setPosition(CCPoint(kLeft, kBottom));
    }
    static CCPoint At(float x, float y) { return CCPoint(kLeft + x, kBottom + y); }
    static CCPoint Picture(int i) {
        return At(26.25f + 41.25f * float(i % 7), 320.75f - 41.25f * float(i / 7));
    }
    static CCPoint Slot(int i) { return At(30 + 40.0f * float(i), 417); }

    // Ticks until the preview's stroke is painted and its document's picture is complete.
    void SettlePreview() {
        ShowBrushView* preview = panel->getBrushPreview();
        for (int i = 0; i < 400 && preview->isPainting(); i++) SceneClock::tick();
        ASSERT_FALSE(preview->isPainting());
        ASSERT_EQ(VLD_WaitRefreshed2(preview->context()), 0);
        SceneClock::tick();
    }
    QImage Draw(const std::string& name) {
        const QImage image = window.draw();
        EXPECT_TRUE(SceneWindow::save(image, EDITOR_WINDOW_PICTURES, name)) << name;
        return image;
    }
    static ::testing::AssertionResult Shows(const QImage& image, const CCPoint& at, const QColor& expected) {
        return test_support::ShowsColour(image, at, expected);
    }
    static int Grey(const QImage& image, const CCPoint& at) {
        const QColor c = SceneWindow::colourAt(image, at);
        return (c.red() + c.green() + c.blue()) / 3;
    }
    // The wave the preview paints: document point (c - 300, -60 sin) is preview point (c / 2, 60 + 30 sin)
    // from its bottom; the stroke there and the paper 30 points off it.
    void ExpectTheWave(const QImage& image) {
        for (int c : {60, 150, 300, 450, 540}) {
            const float x = c / 2.0f, y = 60 + 30 * float(std::sin(c * M_PI / 300));
            SCOPED_TRACE(testing::Message() << "step " << c);
            EXPECT_LT(Grey(image, At(x, 40 + y)), 100) << "the stroke";
            EXPECT_GT(Grey(image, At(x, 40 + (y > 60 ? y - 30 : y + 30))), 180) << "the paper";
        }
    }

    SceneWindow window{320, 500};
    test_support::TempDir temporary{"add_brush_panel_window_temp"};
    test_support::TempDir documents{"add_brush_panel_window_documents"};
    test_support::BridgeRecorder bridge;
    CCLayer* root = nullptr;
    AddBrushPanel* panel = nullptr;
};

// Pictures of one colour each under the names the panel loads, the package the build packed beside them.
class AddBrushPanelWindowTest : public BrushPanelWindowTest {
protected:
    void SetUp() override {
        BrushPanelWindowTest::SetUp();
        resources.addPicture("replacebrush_bottom.png", 150, 20, Rgba(kStripGrey));
        resources.addPicture("replacebrush_done.png", 60, 28, Rgba(kDoneBlue));
        resources.addPicture("arrow.png", 30, 70, Rgba(kArrowOrange));
        for (const char* tab : {"replacebrush_brush.png", "replacebrush_pen.png", "replacebrush_blur.png",
                                "replacebrush_decoration.png", "replacebrush_pencil.png"})
            resources.addPicture(tab, 12, 6, Rgba(kTabYellow));
        resources.addPicture("citabview_bg.png", 8, 8, Rgba(kPageGrey));
        resources.addPicture("Icon.png", 8, 8, Rgba(kTabYellow)); // the tab buttons are made over it
        resources.addPicture("Brush_Round_prev.png", 10, 10, Rgba(kRoundMagenta));
        resources.addPicture("Brush_Soft_prev.png", 10, 10, Rgba(kSoftCyan));
        resources.addPicture("Brush_Large_prev.png", 10, 10, Rgba(kLargeWhite));
        for (int i = 0; i < 5; i++)
            resources.addPicture("Fav_" + std::to_string(i) + "_prev.png", 10, 10, Rgba(kFavouriteGreen));
        resources.addPicture("Fav_5_prev.png", 10, 10, Rgba(kSixthGreen));
        resources.addPicture("Fav_6_prev.png", 10, 10, Rgba(kSeventhRed));
        resources.addFile("brush.txt", "Brush_Round\nBrush_Soft\nBrush_Large\n");
        std::filesystem::copy_file(package, resources.folder() + "/brush.dat");
        bridge.resources = resources.folder();
        std::ofstream(documents.File("favouritebrushconfig.txt"))
            << "Fav_0\nFav_1\nFav_2\nFav_3\nFav_4\nFav_5\nFav_6\nEighth\n";
        Open();
    }

    // The package the build packed, found before the resource folder is a temporary one.
    const std::string package = platform::programResourceDirectory() + "/brush.dat";
    test_support::TemporaryResources resources;
};

TEST_F(AddBrushPanelWindowTest, ThePanelShowsItsPartsThePickedBrushsStrokeAndTheRowAfterADrop) {
    window.touches().tap(Picture(0)); // Brush_Round: selected and previewed
    SettlePreview();
    const QImage image = Draw("add_brush_panel.png");

    // The bottom strip across the panel, the done button centred at (250, 20), the hint arrow.
    EXPECT_TRUE(Shows(image, At(5.5f, 5.5f), kStripGrey));
    EXPECT_TRUE(Shows(image, At(150.5f, 35.5f), kStripGrey));
    EXPECT_TRUE(Shows(image, At(250.5f, 20.5f), kDoneBlue));
    EXPECT_TRUE(Shows(image, At(222.5f, 8.5f), kDoneBlue));
    EXPECT_TRUE(Shows(image, At(150.5f, 300.5f), kArrowOrange));
    // The tab strip: the first tab chosen (grey), the others plain; the page's background between the
    // pictures, the selected first picture tinted grey, the others in their own colours.
    EXPECT_TRUE(Shows(image, At(30.5f, 362.5f), kChosenTabYellow));
    EXPECT_TRUE(Shows(image, At(90.5f, 362.5f), kTabYellow));
    EXPECT_TRUE(Shows(image, At(270.5f, 370.5f), kTabYellow));
    EXPECT_TRUE(Shows(image, Picture(0), kSelectedMagenta));
    EXPECT_TRUE(Shows(image, Picture(1), kSoftCyan));
    EXPECT_TRUE(Shows(image, Picture(2), kLargeWhite));
    EXPECT_TRUE(Shows(image, At(46.5f, 320.5f), kPageGrey));
    EXPECT_TRUE(Shows(image, Picture(4), kPageGrey)) << "three names, three pictures";
    // The favourites in their slots.
    for (int i = 0; i < 5; i++) EXPECT_TRUE(Shows(image, Slot(i), kFavouriteGreen)) << i;
    EXPECT_TRUE(Shows(image, Slot(5), kSixthGreen));
    EXPECT_TRUE(Shows(image, Slot(6), kSeventhRed));
    // The preview: the picked brush's wave across it at half size.
    ExpectTheWave(image);

    // Brush_Soft dropped between the second and third favourites: it is the third, the old seventh gone.
    const CCPoint from = Picture(1);
    window.touches().began(from);
    window.touches().moved(CCPoint(from.x + 2, from.y + 2));
    window.touches().moved(At(90, 380));
    window.touches().moved(At(88, 415));
    window.touches().ended(At(88, 415));
    SceneClock::runFor(0.5f);
    SettlePreview();
    const QImage dropped = Draw("add_brush_panel_dropped.png");
    EXPECT_TRUE(Shows(dropped, Slot(1), kFavouriteGreen));
    EXPECT_TRUE(Shows(dropped, Slot(2), kSoftCyan));
    EXPECT_TRUE(Shows(dropped, Slot(3), kFavouriteGreen));
    EXPECT_TRUE(Shows(dropped, Slot(6), kSixthGreen));
    for (int i = 0; i < 7; i++) EXPECT_FALSE(Shows(dropped, Slot(i), kSeventhRed)) << i;
    EXPECT_TRUE(Shows(dropped, Picture(0), kRoundMagenta)) << "no longer selected";
    EXPECT_TRUE(Shows(dropped, Picture(1), QColor(0, 166, 166)));
}

} // namespace

// The program's own pictures and lists: every picture the panel names loads, every brush of the shipped
// lists has its picture (no placeholder in the grid), and the panel draws them where its layout says,
// the shipped favourites in the row and a stroke of the first pen in the preview.
TEST_F(BrushPanelWindowTest, ThePanelDrawsTheProgramsOwnPictures) {
    for (const char* name : {"replacebrush_bottom.png", "replacebrush_done.png", "arrow.png",
                             "replacebrush_brush.png", "replacebrush_pen.png", "replacebrush_blur.png",
                             "replacebrush_decoration.png", "replacebrush_pencil.png"})
        EXPECT_FALSE(platform::findResourceFile(name).empty()) << name;
    std::filesystem::copy_file(platform::findResourceFile("favouritebrushconfig.txt"),
                               documents.File("favouritebrushconfig.txt"));
    Open();
    for (int tab = 0; tab < AddBrushPanel::kTabCount; tab++) {
        EXPECT_FALSE(panel->getTabBrushes(tab).empty()) << tab;
        for (const std::string& name : panel->getTabBrushes(tab))
            EXPECT_FALSE(platform::findResourceFile(name + "_prev.png").empty()) << name;
    }
    ASSERT_EQ(panel->getFavourites().size(), 7u);
    for (const BRUSH_BUTTON_ITEM& favourite : panel->getFavourites())
        EXPECT_FALSE(platform::findResourceFile(favourite.name + "_prev.png").empty()) << favourite.name;

    window.touches().tap(At(90, 362)); // the pen tab: its first brush selected and previewed
    ASSERT_NE(panel->getSelectedBrush(), nullptr);
    EXPECT_EQ(panel->getBrushPreview()->shownBrush(), panel->getSelectedBrush());
    SettlePreview();
    const QImage image = Draw("add_brush_panel_own_pictures.png");

    const QImage done(QString::fromStdString(platform::findResourceFile("replacebrush_done.png")));
    ASSERT_FALSE(done.isNull());
    // Pixel (8, 3) right of the top middle of the done key, centred at (300 - its width + 10, 20).
    const float doneX = 300 - done.width() + 10.0f, doneTop = 20 + done.height() / 2.0f;
    EXPECT_TRUE(Shows(image, At(doneX + 8.5f, doneTop - 3.5f), done.pixelColor(done.width() / 2 + 8, 3)));
    // The chosen tab is the others' colour times 166 / 255.
    const QImage pen(QString::fromStdString(platform::findResourceFile("replacebrush_pen.png")));
    const QColor plain = pen.pixelColor(3, 3);
    EXPECT_TRUE(Shows(image, At(63, 350),
                      QColor(plain.red() * 166 / 255, plain.green() * 166 / 255, plain.blue() * 166 / 255)));
    EXPECT_TRUE(Shows(image, At(3, 350), QColor(plain)));
    ExpectTheWave(image);
}
