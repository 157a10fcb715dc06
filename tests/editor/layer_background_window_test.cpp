// The layer panel and the background panel drawn in a real window over the recording fake of the canvas
// services and read back where their layouts put each part: pictures of one distinctive colour each under
// the names the panels load, so that a backdrop alone cannot pass (the selected row, the background
// thumbnail's colour inside its frame, the buttons, the grid's pictures, the zoom slider's thumb at its
// value). The pictures are kept in the build folder (EDITOR_WINDOW_PICTURES) for a person to look at.
#include "support/canvas_services_fake.h"
#include "support/image_codecs.h"
#include "support/resource_override.h"
#include "support/scene_window.h"
#include "support/temp_dir.h"
#include "window_test.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/CIScrollView.h"
#include "editor/panels/BackgroundPanel.h"
#include "editor/panels/LayerPanel.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCFileUtils.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCString.h"

#include <gtest/gtest.h>

#include <string>

using namespace cocos2d;

namespace {

using test_support::SameColour;
using test_support::SceneWindow;

const QColor kRowGrey(160, 160, 160);
const QColor kSelectedBlue(0, 0, 255);
const QColor kFrameYellow(255, 255, 0);
const QColor kThumbRed(255, 0, 0);
const QColor kStripGreen(0, 160, 0);
const QColor kAddMagenta(255, 0, 255);
const QColor kDeleteCyan(0, 255, 255);
const QColor kClearOrange(255, 128, 0);
const QColor kBarGrey(120, 120, 120);
const QColor kImportCyan(0, 200, 200);
const QColor kTrackGreen(0, 120, 0);
const QColor kKnobOrange(255, 150, 0);
const QColor kGrid[] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(200, 200, 0),
                        QColor(200, 0, 200)};

using editor_window_test::Rgba;

class PanelWindowTest : public editor_window_test::WindowTest {
protected:
    test_support::TemporaryResources resources;
    test_support::CanvasServicesFake services;
};

// The panel 200 x 280 at (20, 10): its list spans y 85..267 with three rows hanging from the top (row 0 at
// 217..267, row 1 at 167..217); the background row spans y 35..85 with its thumbnail centred at (80, 60);
// the strip holds clear at (45, 22), add at (165, 22) and delete at (195, 22).
TEST_F(PanelWindowTest, TheLayerPanelShowsTheSelectedRowTheBackgroundThumbnailAndItsButtons) {
    resources.addPicture("layer_cell_normal.png", 40, 20, Rgba(kRowGrey));
    resources.addPicture("layer_cell_selected.png", 40, 20, Rgba(kSelectedBlue));
    resources.addPicture("layer_cell_layerbg.png", 52, 40, Rgba(kFrameYellow));
    resources.addPicture("colorpanel_bottom.png", 16, 25, Rgba(kStripGreen));
    resources.addPicture("layer_btn_add.png", 30, 20, Rgba(kAddMagenta));
    resources.addPicture("layer_btn_del.png", 30, 20, Rgba(kDeleteCyan));
    resources.addPicture("Layer_btn_clear.png", 30, 20, Rgba(kClearOrange));
    test_support::TempDir folder{"layer-window"};
    const std::string background = folder.File("red.png");
    ASSERT_TRUE(
        test_support::imwrite(background, cv::Mat(50, 100, CV_8UC4, Rgba(QColor(0, 0, 255))))); // BGRA: red

    services.activeLayerRow = 1;
    LayerPanel* panel = LayerPanel::create(CCSize(200, 280), CCSize(200, 50), &services);
    panel->setPosition(CCPoint(20, 10));
    window.scene()->addChild(panel);
    panel->setBackgroundCell(CCString::create(background.c_str())); // 59 x 29 in a 52 x 40 frame
    const QImage image = Draw("layer_panel.png");
    EXPECT_TRUE(Shows(image, 120.5f, 192.5f, kSelectedBlue));
    EXPECT_TRUE(Shows(image, 120.5f, 242.5f, kRowGrey));
    EXPECT_TRUE(Shows(image, 120.5f, 142.5f, kRowGrey));
    EXPECT_TRUE(Shows(image, 80.5f, 60.5f, kThumbRed));
    EXPECT_TRUE(Shows(image, 80.5f, 77.5f, kFrameYellow)); // above the thumbnail, inside the frame
    EXPECT_TRUE(Shows(image, 215.5f, 60.5f, kRowGrey));
    EXPECT_TRUE(Shows(image, 45.5f, 22.5f, kClearOrange));
    EXPECT_TRUE(Shows(image, 165.5f, 22.5f, kAddMagenta));
    EXPECT_TRUE(Shows(image, 195.5f, 22.5f, kDeleteCyan));
    EXPECT_TRUE(Shows(image, 120.5f, 22.5f, kStripGreen));

    // The canvas made row 0 the active one and reloaded the list.
    services.activeLayerRow = 0;
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationTableViewReload);
    const QImage reloaded = Draw("layer_panel_reloaded.png");
    EXPECT_TRUE(Shows(reloaded, 120.5f, 242.5f, kSelectedBlue));
    EXPECT_TRUE(Shows(reloaded, 120.5f, 192.5f, kRowGrey));
}

// The panel 250 x 220 at (100, 20): its grid of five pictures in three columns (168 high) shows through a
// view of 250 x 162 at y 56..218 with its first row at the top (offset -6); the bar spans y 20..55.
TEST_F(PanelWindowTest, TheBackgroundPanelShowsItsPicturesInTheGridAndTheSliderAtTheRatio) {
    std::string names;
    for (int i = 0; i < 5; ++i) {
        names += "n" + std::to_string(i) + "\n";
        resources.addPicture("n" + std::to_string(i) + ".png", 8, 8, Rgba(kGrid[i]));
    }
    resources.addFile(BackgroundPanel::kConfigFile, names);
    resources.addPicture("backgroundPanel_bottom.png", 16, 35, Rgba(kBarGrey));
    resources.addPicture("background_import_image.png", 24, 24, Rgba(kImportCyan));
    resources.addPicture("property_sliderTrack.png", 100, 10, Rgba(kTrackGreen));
    resources.addPicture("property_sliderThumb.png", 10, 20, Rgba(kKnobOrange));

    services.backgroundRatio = 1;
    BackgroundPanel* panel = BackgroundPanel::create();
    panel->setView(&services);
    panel->setContentSize(CCSize(250, 220));
    panel->setPosition(CCPoint(100, 20));
    window.scene()->addChild(panel);
    const QImage image = Draw("background_panel.png");
    const CCPoint centres[] = {{146, 172}, {222, 172}, {298, 172}, {146, 96}, {222, 96}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Shows(image, centres[i].x + 0.5f, centres[i].y + 0.5f, kGrid[i])) << i;
        EXPECT_TRUE(Shows(image, centres[i].x + 28.5f, centres[i].y - 28.5f, kGrid[i])) << i; // near a corner
    }
    EXPECT_TRUE(Shows(image, 310.5f, 37.5f, kImportCyan));
    EXPECT_TRUE(Shows(image, 105.5f, 25.5f, kBarGrey));
    EXPECT_TRUE(Shows(image, 216.5f, 37.5f, kKnobOrange)); // value 1 of 0.2 .. 5 on the track from x 200
    EXPECT_TRUE(Shows(image, 260.5f, 37.5f, kTrackGreen));

    panel->setZoomRatio(4.04f); // the thumb 80 points along
    const QImage zoomed = Draw("background_panel_zoomed.png");
    EXPECT_TRUE(Shows(zoomed, 280.5f, 37.5f, kKnobOrange));
    EXPECT_TRUE(Shows(zoomed, 230.5f, 37.5f, kTrackGreen));
    EXPECT_EQ(services.calls.back(), "setBackgroundRatio 4.04 false");
}

// The shipped pictures and word list: the layer panel's selected row and buttons and the background grid
// show the colours of the pictures the program ships, at the same places.
TEST(ShippedPanelPictures, ThePanelsShowTheProgramsOwnPictures) {
    SceneWindow window(400, 300);
    ASSERT_TRUE(window.ready()) << "the window got no GL context";
    // The colour at the middle (or at `x`, `y` of 0 .. 1) of a shipped picture.
    const auto colourOf = [](const char* picture, float x = 0.5f, float y = 0.5f) {
        const QImage image(
            QString::fromStdString(CCFileUtils::sharedFileUtils()->fullPathForFilename(picture)));
        return image.isNull() ? QColor(1, 2, 3)
                              : image.pixelColor(int(x * (image.width() - 1)), int(y * (image.height() - 1)));
    };
    const auto shows = [](const QImage& image, float x, float y, const QColor& expected) {
        return SameColour(SceneWindow::colourAt(image, CCPoint(x, y)), expected);
    };
    test_support::CanvasServicesFake services;
    services.activeLayerRow = 0;
    LayerPanel* layers = LayerPanel::create(CCSize(200, 280), CCSize(200, 50), &services);
    layers->setPosition(CCPoint(20, 10));
    window.scene()->addChild(layers);
    QImage image = window.draw();
    EXPECT_TRUE(SceneWindow::save(image, EDITOR_WINDOW_PICTURES, "layer_panel_shipped.png"));
    EXPECT_TRUE(shows(image, 120.5f, 242.5f, colourOf("layer_cell_selected.png")));
    EXPECT_TRUE(shows(image, 120.5f, 192.5f, colourOf("layer_cell_normal.png")));
    EXPECT_TRUE(shows(image, 165.5f, 22.5f, colourOf("layer_btn_add.png")));
    EXPECT_TRUE(shows(image, 154.5f, 22.5f, colourOf("layer_btn_add.png", 0.2f, 0.5f)));
    layers->removeFromParent();

    BackgroundPanel* backgrounds = BackgroundPanel::create();
    backgrounds->setView(&services);
    backgrounds->setContentSize(CCSize(250, 280));
    window.scene()->addChild(backgrounds);
    image = window.draw();
    EXPECT_TRUE(SceneWindow::save(image, EDITOR_WINDOW_PICTURES, "background_panel_shipped.png"));
    const std::vector<std::string>& names = backgrounds->getImageNames();
    ASSERT_FALSE(names.empty());
    for (size_t i = 0; i < names.size(); ++i) {
        extension::CCControlButton* button = backgrounds->getGridButton(int(i) + 1);
        ASSERT_NE(button, nullptr);
        if (!backgrounds->getScrollView()->isNodeVisible(button)) continue;
        const CCPoint corner =
            button->getParent()->convertToWorldSpace(button->getPosition() + CCPoint(-25, 25));
        EXPECT_TRUE(
            shows(image, corner.x + 0.5f, corner.y + 0.5f, colourOf((names[i] + ".png").c_str(), 0.1f, 0.1f)))
            << names[i];
    }
}

} // namespace
