// The colour picker, the colour item and the colour panel drawn in a real window, read back at places
// computed from their layout (the disc's centre the grey of the brightness, a hue at its angle, the picked
// colour in the swatch and in a slot); and the program's real colour and font dialogs driven through
// their own fields, their picks reaching the bridges as the editor's notifications. The frames are kept
// beside the test program ("colour_picker_window.png", "colour_panel_window.png") for a person to look
// at.
#include "shell/bridges/AppControllerBridge.h"
#include "shell/bridges/CIEAGLView.h"
#include "shell/bridges/platform_panels_qt.h"

#include "editor/kit/CIColorItem.h"
#include "editor/kit/CIColorPicker.h"
#include "editor/kit/CIControlSlider.h"
#include "editor/kit/ColorPanelMac.h"
#include "editor/kit/FontPanelMac.h"
#include "editor/panels/ColorPanel.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCString.h"
#include "platform/scene/scene_graph.h"
#include "support/scene_harness.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

using namespace cocos2d;

namespace {

constexpr int kWidth = 600, kHeight = 400;

std::string Text(const QColor& c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

// Each channel within `slack` of (r, g, b).
::testing::AssertionResult Near(const QColor& c, int r, int g, int b, int slack = 2) {
    if (std::abs(c.red() - r) <= slack && std::abs(c.green() - g) <= slack && std::abs(c.blue() - b) <= slack)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(c) << " is not near " << r << "," << g << "," << b;
}

class ColourWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(kWidth, kHeight);
        view = new CIEAGLView(window.get());
        view->setGeometry(0, 0, kWidth, kHeight);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        CCDirector::sharedDirector()->setOpenGLView(view);
        view->setDesignResolutionSize(kWidth, kHeight, kResolutionNoBorder);
        view->makeCurrent(); // the pictures become textures of the view's context
        scene = CCScene::create();
        CCDirector::sharedDirector()->runWithScene(scene);
    }
    void TearDown() override {
        CCDirector::sharedDirector()->runWithScene(nullptr);
        window.reset();
        CCPoolManager::sharedPoolManager()->drain();
    }
    // The window's picture now; a point in scene points (y up) is at (x, kHeight - 1 - y) in it.
    QImage Frame(const char* keepAs) {
        QImage frame = view->grabFramebuffer();
        frame.save(QCoreApplication::applicationDirPath() + "/" + keepAs);
        return frame;
    }
    static QColor At(const QImage& frame, float x, float y) {
        return frame.pixelColor(int(std::lround(x)), kHeight - 1 - int(std::lround(y)));
    }

    std::unique_ptr<QWidget> window;
    CIEAGLView* view = nullptr;
    CCScene* scene = nullptr;
};

// A picker 235 x 200 at (20, 20): the disc has radius 90 around (120, 120).
TEST_F(ColourWindowTest, ThePickerShowsItsHuesAroundAGreyCentreAndTheItemItsColour) {
    CIColorPicker* picker = CIColorPicker::create();
    ASSERT_NE(picker, nullptr);
    picker->setContentSize(CCSize(235, 200));
    picker->setPosition(CCPoint(20, 20));
    scene->addChild(picker);
    picker->release();
    CIColorItem* active = CIColorItem::create();
    active->setContentSize(CCSize(40, 40));
    active->setPosition(CCPoint(300, 40));
    active->setColorItemActive(true);
    active->setColorItemRGB(10, 200, 30);
    scene->addChild(active);
    CIColorItem* idle = CIColorItem::create();
    idle->setContentSize(CCSize(40, 40));
    idle->setPosition(CCPoint(360, 40));
    scene->addChild(idle);

    // Pure red puts the dot on the disc's right edge, then half brightness greys the disc.
    picker->setRGBColor(255, 0, 0);
    picker->getBrightnessSlider()->setValue(0.5f);
    const QImage frame = Frame("colour_picker_window.png");
    const auto onDisc = [&](double degrees, double distance) {
        const double a = degrees * std::numbers::pi / 180;
        return At(frame, float(120 + std::cos(a) * distance), float(120 + std::sin(a) * distance));
    };
    EXPECT_TRUE(Near(onDisc(0, 0), 127, 127, 127)) << "the centre: the grey of the brightness";
    EXPECT_TRUE(Near(onDisc(120, 80), 14, 127, 14, 6)) << "green at 120 degrees, near the edge";
    EXPECT_TRUE(Near(onDisc(240, 80), 14, 14, 127, 6)) << "blue at 240 degrees";
    EXPECT_TRUE(Near(onDisc(45, 120), 0, 0, 0, 2)) << "outside the disc: the window's black";
    // The active item shows its colour inside a black frame; the idle one white inside grey.
    EXPECT_TRUE(Near(At(frame, 320, 60), 10, 200, 30));
    EXPECT_TRUE(Near(At(frame, 300, 60), 0, 0, 0));
    EXPECT_TRUE(Near(At(frame, 380, 60), 255, 255, 255));
    EXPECT_TRUE(Near(At(frame, 360, 60), 192, 192, 192));
}

// A panel 240 x 300 at (300, 50) with a 23-point title bar: the swatch is centred at (420, 312), slot 0's
// centre at (322.5, 90).
TEST_F(ColourWindowTest, ThePanelShowsThePickedColourInItsSwatchAndItsSlot) {
    AppControllerBridge tips; // the panel's tooltips go somewhere
    s_appControllerInstance = &tips;
    auto* panel = new ColorPanel;
    panel->setContentSize(CCSize(240, 300));
    panel->setPosition(CCPoint(300, 50));
    scene->addChild(panel);
    panel->release();
    panel->setRGBColor(200, 40, 90);
    panel->onColorConfig(nullptr, 0);
    panel->setRGBColor(30, 90, 220);
    const QImage frame = Frame("colour_panel_window.png");
    EXPECT_TRUE(Near(At(frame, 420, 312), 30, 90, 220)) << "the swatch";
    EXPECT_TRUE(Near(At(frame, 322.5f, 90), 200, 40, 90)) << "slot 0";
    EXPECT_TRUE(Near(At(frame, 322.5f + 32.5f, 90), 255, 255, 255)) << "slot 1, still white";
    s_appControllerInstance = nullptr;
}

// The colour dialog's own hex field and the font dialog's own family and size fields.
TEST_F(ColourWindowTest, TheProgramsDialogsPickForTheBridges) {
    shell::QtPlatformPanels panels(window.get());
    ui::PlatformPanels* previous = ui::setPlatformPanels(&panels);
    test_support::NotificationRecorder posts(
        {"notificationTextFontColorChanged", "notificationTextFontChanged"});
    {
        MyColorPanelMac colour(551);
        QColorDialog* dialog = panels.colorDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QLineEdit* hex = nullptr;
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (edit->text().startsWith('#')) hex = edit;
        ASSERT_NE(hex, nullptr);
        hex->selectAll();
        QTest::keyClicks(hex, "#0a141e");
        QTest::keyClick(hex, Qt::Key_Return);
        const auto colours = posts.objects<CCDictionary>("notificationTextFontColorChanged");
        ASSERT_FALSE(colours.empty());
        const auto channel = [&](const char* key) {
            return dynamic_cast<CCInteger*>(colours.back()->objectForKey(key))->getValue();
        };
        EXPECT_EQ(channel("red"), 10);
        EXPECT_EQ(channel("green"), 20);
        EXPECT_EQ(channel("blue"), 30);
        EXPECT_EQ(channel("alpha"), 255);
    }
    {
        MyFontPanelMac font;
        QFontDialog* dialog = panels.fontDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        // The family is clicked in its list; the size typed into its field.
        const QList<QListView*> lists = dialog->findChildren<QListView*>();
        ASSERT_FALSE(lists.empty());
        QListView* families = lists.front();
        const QModelIndexList found = families->model()->match(
            families->model()->index(0, 0), Qt::DisplayRole, "DejaVu Sans Mono", 1, Qt::MatchFixedString);
        ASSERT_EQ(found.size(), 1);
        families->scrollTo(found.front());
        QTest::mouseClick(families->viewport(), Qt::LeftButton, {},
                          families->visualRect(found.front()).center());
        QLineEdit* size = nullptr;
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (!edit->isReadOnly() && edit->text() == "72") size = edit;
        ASSERT_NE(size, nullptr);
        size->selectAll();
        QTest::keyClicks(size, "21");
        QTest::keyClick(size, Qt::Key_Return);
        const auto fonts = posts.objects<CCDictionary>("notificationTextFontChanged");
        ASSERT_FALSE(fonts.empty());
        const std::string file =
            dynamic_cast<CCString*>(fonts.back()->objectForKey("fontName"))->getCString();
        EXPECT_NE(file.find("/DejaVuSansMono"), std::string::npos) << file;
        EXPECT_EQ(dynamic_cast<CCFloat*>(fonts.back()->objectForKey("fontSize"))->getValue(), 21.0f);
    }
    ui::setPlatformPanels(previous);
}

} // namespace
