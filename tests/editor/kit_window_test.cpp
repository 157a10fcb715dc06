// The kit's bar, sliders, tab view and scroll view drawn in a real window and read back where their
// layout puts each part: pictures of one distinctive colour each under the names the widgets load, so
// that a background alone cannot pass (the sliders' thumbs at their values, the chosen tab's grey tint,
// the scroll bar's thumb where the content offset says, a panel's tints by style and state), and once with
// the kit's own pictures. The pictures are kept in the build folder (EDITOR_WINDOW_PICTURES) for a person
// to look at.
#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/CIBar.h"
#include "editor/kit/CIControlSlider.h"
#include "editor/kit/CIPanel.h"
#include "editor/kit/CIScrollView.h"
#include "editor/kit/CITabView.h"
#include "platform/base/resource_directory.h"
#include "platform/scene/CCLayerColor.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/resource_override.h"
#include "support/scene_window.h"
#include "window_test.h"

#include <gtest/gtest.h>

#include <string>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using test_support::Rgba;
using test_support::SameColour;
using test_support::SceneWindow;

const QColor kBlack(0, 0, 0);
const QColor kBarBlue(0, 0, 255);
const QColor kSeparatorRed(255, 0, 0);
const QColor kIconWhite(255, 255, 255);
const QColor kTrackGreen(0, 255, 0);
const QColor kProgressGreen(0, 120, 0);
const QColor kThumbMagenta(255, 0, 255);
const QColor kTabBackgroundGrey(100, 100, 100);
const QColor kTabYellow(255, 255, 0);
const QColor kChosenTabYellow(166, 166, 0); // yellow tinted (166, 166, 166)
const QColor kTabPictureCyan(0, 255, 255);
const QColor kBarTrackCyan(0, 200, 200);
const QColor kBarThumbOrange(255, 128, 0);

using editor_window_test::Rgba;
using editor_window_test::WindowTest;

// Pictures of one colour each under the names the widgets load.
class KitWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        resources.addPicture("property_bg.png", 10, 20, Rgba(kBarBlue));
        resources.addPicture("property_separator.png", 2, 30, Rgba(kSeparatorRed));
        resources.addPicture("tool.png", 20, 20, Rgba(kIconWhite));
        resources.addPicture("track.png", 100, 10, Rgba(kTrackGreen));
        resources.addPicture("fill.png", 100, 10, Rgba(kProgressGreen));
        resources.addPicture("vtrack.png", 10, 100, Rgba(kTrackGreen));
        resources.addPicture("vfill.png", 4, 100, Rgba(kProgressGreen));
        resources.addPicture("hthumb.png", 10, 20, Rgba(kThumbMagenta));
        resources.addPicture("vthumb.png", 20, 10, Rgba(kThumbMagenta));
        resources.addPicture("citabview_bg.png", 8, 8, Rgba(kTabBackgroundGrey));
        resources.addPicture("Icon.png", 16, 16, Rgba(kTabYellow));
        resources.addPicture("tab.png", 12, 6, Rgba(kTabPictureCyan));
        resources.addPicture("bar2bg.png", 10, 20, Rgba(kBarTrackCyan));
        resources.addPicture("bar2.png", 8, 20, Rgba(kBarThumbOrange));
    }

    test_support::TemporaryResources resources;
};

// A property bar as the bars lay themselves out on the base: the tool's icon at x = 30 and a slider
// from the separator on, both on the item line.
class ToolBar : public CIBar {
public:
    void setContentSize(const CCSize& size) override {
        CIBar::setContentSize(size);
        CCSprite* icon = CCSprite::create("tool.png");
        icon->setPosition(CCPoint(getToolIconPositionX(), getItemCentreY()));
        addChild(icon, 1);
        slider = CCMyControlSlider::create("track.png", "fill.png", "hthumb.png");
        slider->setAnchorPoint(CCPoint(0, 0.5f));
        slider->setPosition(CCPoint(getFirstSeparatorPositionX() + 10, getItemCentreY()));
        slider->setMinimumValue(0);
        slider->setMaximumValue(10);
        slider->setTouchPriority(-10);
        addChild(slider, 1);
    }
    CCMyControlSlider* slider = nullptr;
};

TEST_F(KitWindowTest, ABarShowsItsBackgroundSeparatorAndItemsWhereTheLayoutPutsThem) {
    auto* bar = new ToolBar;
    bar->autorelease();
    bar->setContentSize(CCSize(360, 40)); // items on y = 21 in the bar
    bar->setPosition(CCPoint(20, 200));   // the bar spans x 20..380, y 200..240
    window.scene()->addChild(bar);
    bar->slider->setValue(5); // the thumb's centre at x 60 + 10 + 50 in the bar
    const QImage image = Draw("kit_bar.png");

    // The background, 1.5 points past the top and bottom edges, and nothing beyond.
    EXPECT_TRUE(Shows(image, 25.5f, 205.5f, kBarBlue));
    EXPECT_TRUE(Shows(image, 375.5f, 235.5f, kBarBlue));
    EXPECT_TRUE(Shows(image, 300.5f, 199.5f, kBarBlue));
    EXPECT_TRUE(Shows(image, 300.5f, 240.5f, kBarBlue));
    EXPECT_TRUE(Shows(image, 300.5f, 196.5f, kBlack));
    EXPECT_TRUE(Shows(image, 300.5f, 243.5f, kBlack));
    EXPECT_TRUE(Shows(image, 18.5f, 220.5f, kBlack));
    // The separator, 2 wide, centred at x = 60 and from 8 to 38 points up the bar.
    EXPECT_TRUE(Shows(image, 79.5f, 223.5f, kSeparatorRed));
    EXPECT_TRUE(Shows(image, 80.5f, 209.5f, kSeparatorRed));
    EXPECT_TRUE(Shows(image, 80.5f, 236.5f, kSeparatorRed));
    EXPECT_TRUE(Shows(image, 80.5f, 206.5f, kBarBlue));
    EXPECT_TRUE(Shows(image, 77.5f, 223.5f, kBarBlue));
    // The icon centred at (30, 21) in the bar; the slider's track from x 70, its thumb at value 5.
    EXPECT_TRUE(Shows(image, 50.5f, 221.5f, kIconWhite));
    EXPECT_TRUE(Shows(image, 41.5f, 221.5f, kIconWhite));
    EXPECT_TRUE(Shows(image, 38.5f, 221.5f, kBarBlue));
    EXPECT_TRUE(Shows(image, 140.5f, 221.5f, kThumbMagenta));
    EXPECT_TRUE(Shows(image, 100.5f, 221.5f, kProgressGreen));
    EXPECT_TRUE(Shows(image, 170.5f, 221.5f, kTrackGreen));
    EXPECT_TRUE(Shows(image, 140.5f, 233.5f, kBarBlue));

    // Dragged by touch to 8: the thumb moves there, the progress with it.
    window.touches().drag(CCPoint(140, 221), CCPoint(170, 221), 3);
    EXPECT_FLOAT_EQ(bar->slider->getValue(), 8.0f);
    const QImage moved = Draw("kit_bar_dragged.png");
    EXPECT_TRUE(Shows(moved, 170.5f, 221.5f, kThumbMagenta));
    EXPECT_TRUE(Shows(moved, 140.5f, 221.5f, kProgressGreen));
}

TEST_F(KitWindowTest, TheVerticalSlidersThumbStandsAtItsValue) {
    CIControlSlider* slider = CIControlSlider::create("vtrack.png", "vfill.png", "vthumb.png");
    ASSERT_NE(slider, nullptr);
    slider->setPosition(CCPoint(300, 150)); // the box spans x 290..310, y 100..200
    slider->setValue(0.7f);                 // the thumb's centre at y 170
    window.scene()->addChild(slider);
    const QImage image = Draw("kit_vertical_slider.png");
    EXPECT_TRUE(Shows(image, 300.5f, 170.5f, kThumbMagenta));
    EXPECT_TRUE(Shows(image, 291.5f, 166.5f, kThumbMagenta)); // the thumb is wider than the track
    EXPECT_TRUE(Shows(image, 291.5f, 130.5f, kBlack));
    EXPECT_TRUE(Shows(image, 296.5f, 130.5f, kTrackGreen));
    EXPECT_TRUE(Shows(image, 300.5f, 130.5f, kProgressGreen));
    EXPECT_TRUE(Shows(image, 300.5f, 190.5f, kProgressGreen)); // the progress never changes
    EXPECT_TRUE(Shows(image, 300.5f, 101.5f, kProgressGreen));

    // Touched at y 120 and released: the value 0.2, the thumb there.
    window.touches().tap(CCPoint(300, 120));
    EXPECT_NEAR(slider->getValue(), 0.2f, 1e-5);
    const QImage moved = Draw("kit_vertical_slider_touched.png");
    EXPECT_TRUE(Shows(moved, 300.5f, 120.5f, kThumbMagenta));
    EXPECT_TRUE(Shows(moved, 300.5f, 170.5f, kProgressGreen));
}

TEST_F(KitWindowTest, TheChosenTabIsGreyAndItsPageShows) {
    auto* view = new CITabView(3);
    view->autorelease();
    view->setContentSize(CCSize(300, 200));
    view->setPosition(CCPoint(50, 50)); // buttons x 50..150, 150..250, 250..350 and y 220..250
    window.scene()->addChild(view);
    // Each page holds a square of its own colour at (10, 10) of the page.
    const ccColor4B squares[] = {ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255), ccc4(0, 255, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        CCLayerColor* square = CCLayerColor::create(squares[i], 60, 60);
        square->setPosition(CCPoint(10 + 70 * i, 10));
        view->getTab(i)->addChild(square);
    }
    view->setTabImage(2, "tab.png");
    window.touches().tap(CCPoint(200, 235));
    ASSERT_EQ(view->getCurrentTab(), 1);
    const QImage image = Draw("kit_tab_view.png");
    EXPECT_TRUE(Shows(image, 200.5f, 235.5f, kChosenTabYellow));
    EXPECT_TRUE(Shows(image, 100.5f, 235.5f, kTabYellow));
    EXPECT_TRUE(Shows(image, 300.5f, 235.5f, kTabPictureCyan));
    EXPECT_TRUE(Shows(image, 200.5f, 252.5f, kBlack));
    EXPECT_TRUE(Shows(image, 200.5f, 150.5f, kTabBackgroundGrey));
    EXPECT_TRUE(Shows(image, 50 + 80 + 30.5f, 50 + 40.5f, QColor(0, 0, 255)));  // page 1's square
    EXPECT_TRUE(Shows(image, 50 + 10 + 30.5f, 50 + 40.5f, kTabBackgroundGrey)); // page 0 hidden

    window.touches().tap(CCPoint(300, 235));
    const QImage third = Draw("kit_tab_view_third.png");
    EXPECT_TRUE(Shows(third, 300.5f, 235.5f, QColor(0, 166, 166))); // its own picture, tinted
    EXPECT_TRUE(Shows(third, 200.5f, 235.5f, kTabYellow));
    EXPECT_TRUE(Shows(third, 50 + 150 + 30.5f, 50 + 40.5f, QColor(0, 255, 0)));
    EXPECT_TRUE(Shows(third, 50 + 80 + 30.5f, 50 + 40.5f, kTabBackgroundGrey));
}

TEST_F(KitWindowTest, TheScrollBarsThumbShowsWhereTheContentIs) {
    CIScrollView* view = CIScrollView::create(CCSize(116, 100), nullptr);
    view->setContentSize(CCSize(116, 400));
    view->setDirection(kCCScrollViewDirectionVertical);
    view->setPosition(CCPoint(100, 100)); // the strip spans x 200..216
    view->setContentOffset(CCPoint(0, -300));
    // Four rows of 100 points, bottom to top: red, green, blue, white.
    const ccColor4B rows[] = {ccc4(255, 0, 0, 255), ccc4(0, 255, 0, 255), ccc4(0, 0, 255, 255),
                              ccc4(255, 255, 255, 255)};
    for (int i = 0; i < 4; ++i) {
        CCLayerColor* row = CCLayerColor::create(rows[i], 100, 100);
        row->setPosition(CCPoint(0, 100 * i));
        view->addChild(row);
    }
    view->setVerticalSliderVisible(true);
    window.scene()->addChild(view);
    const QImage image = Draw("kit_scroll_view.png");
    // The top row shows; the thumb (25 long) at the top of the strip, the track below it.
    EXPECT_TRUE(Shows(image, 150.5f, 150.5f, QColor(255, 255, 255)));
    EXPECT_TRUE(Shows(image, 208.5f, 187.5f, kBarThumbOrange));
    EXPECT_TRUE(Shows(image, 208.5f, 150.5f, kBarTrackCyan));
    EXPECT_TRUE(Shows(image, 208.5f, 102.5f, kBarTrackCyan));
    EXPECT_TRUE(Shows(image, 208.5f, 205.5f, kBlack)); // the track is clipped to the view
    EXPECT_TRUE(Shows(image, 201.5f, 150.5f, kBlack)); // beside the track

    // A touch in the strip 30 points up: the content scrolled so that the thumb's centre is there (70
    // points up from the bottom of the content show at the view's bottom).
    window.touches().tap(CCPoint(208, 130));
    EXPECT_NEAR(view->getContentOffset().y, -70.0f, 1e-3);
    const QImage touched = Draw("kit_scroll_view_touched.png");
    EXPECT_TRUE(Shows(touched, 208.5f, 130.5f, kBarThumbOrange));
    EXPECT_TRUE(Shows(touched, 208.5f, 150.5f, kBarTrackCyan));
    EXPECT_TRUE(Shows(touched, 208.5f, 187.5f, kBarTrackCyan));
    EXPECT_TRUE(Shows(touched, 150.5f, 110.5f, QColor(255, 0, 0)));
    EXPECT_TRUE(Shows(touched, 150.5f, 160.5f, QColor(0, 255, 0)));
}

// Two panels 100 x 80 over white bar and content pictures and a navy shadowed background: style 0 at
// (10, 110), its bar 23 high and inactive, style 1 at (290, 110), its bar 20 high and active. The
// backdrop shows the style's tint (199 grey for style 0, none for style 1), the bar grey 211 when
// inactive and 192 when active, the background's border 77 points around each panel.
TEST_F(KitWindowTest, APanelsStyleAndStateShowInItsTints) {
    const QColor kWhite(255, 255, 255);
    const QColor kShadowNavy(0, 0, 128);
    for (const char* name :
         {"cipanel_bar.png", "cipanel_bar2.png", "cipanel_content.png", "cipanel_content2.png"})
        resources.addPicture(name, 20, 20, Rgba(kWhite));
    for (const char* name : {"cipanel_background.png", "cipanel_background2.png"})
        resources.addPicture(name, 160, 160, Rgba(kShadowNavy));
    resources.addPicture("cipanel_close.png", 8, 8, Rgba(kSeparatorRed));
    const struct {
        tagPanelStyle style;
        float x;
        bool active;
        QColor backdrop, bar;
        float barMiddle; // y of the bar's middle in the window
    } panels[] = {
        {kPanelStyleNormal, 10, false, QColor(199, 199, 199), QColor(211, 211, 211), 110 + 80 - 11.5f},
        {kPanelStyleCompact, 290, true, kWhite, QColor(192, 192, 192), 110 + 80 - 10},
    };
    for (const auto& p : panels) {
        auto* panel = new CIPanel;
        panel->autorelease();
        panel->setStyle(p.style);
        panel->setContentSize(CCSize(100, 80));
        panel->removeButtonDone();
        panel->setPosition(CCPoint(p.x, 110));
        panel->setActive(p.active);
        window.scene()->addChild(panel);
    }
    const QImage image = Draw("kit_panels.png");
    for (const auto& p : panels) {
        SCOPED_TRACE(p.style);
        EXPECT_TRUE(Shows(image, p.x + 50.5f, 140.5f, p.backdrop)) << "the backdrop";
        EXPECT_TRUE(Shows(image, p.x + 60.5f, p.barMiddle, p.bar)) << "the bar";
        EXPECT_TRUE(Shows(image, p.x + 50.5f, 100.5f, kShadowNavy)) << "the border below";
        EXPECT_TRUE(Shows(image, p.x + 50.5f, 34.5f, kShadowNavy)) << "76 points below";
        EXPECT_TRUE(Shows(image, p.x + 50.5f, 31.5f, kBlack)) << "past the border";
    }
}

// The kit's own pictures, from the program's resource folder: each loads, and each widget draws them
// where its layout says.
TEST_F(WindowTest, TheKitsOwnPicturesDrawTheWidgets) {
    for (const char* name : {"property_bg.png", "property_separator.png", "citabview_bg.png", "Icon.png",
                             "bar2.png", "bar2bg.png"})
        EXPECT_NE(CCSprite::create(name), nullptr) << name;
    const QImage background(QString::fromStdString(platform::findResourceFile("property_bg.png")));
    const QImage separator(QString::fromStdString(platform::findResourceFile("property_separator.png")));
    const QImage thumbPicture(QString::fromStdString(platform::findResourceFile("bar2.png")));
    ASSERT_FALSE(background.isNull());

    auto* bar = new CIBar;
    bar->autorelease();
    bar->setContentSize(CCSize(400, 40));
    bar->setPosition(CCPoint(0, 260));
    window.scene()->addChild(bar);

    auto* tabs = new CITabView(3);
    tabs->autorelease();
    tabs->setContentSize(CCSize(240, 200));
    tabs->setPosition(CCPoint(10, 40));
    window.scene()->addChild(tabs);
    window.touches().tap(CCPoint(10 + 120, 40 + 185)); // the middle tab

    CIScrollView* scroll = CIScrollView::create(CCSize(116, 200), nullptr);
    scroll->setContentSize(CCSize(116, 800));
    scroll->setDirection(kCCScrollViewDirectionVertical);
    scroll->setPosition(CCPoint(270, 40));
    scroll->setContentOffset(CCPoint(0, -600));
    for (int i = 0; i < 8; ++i) {
        const unsigned char shade = static_cast<unsigned char>(60 + 24 * i);
        CCLayerColor* row = CCLayerColor::create(ccc4(shade, shade, 255, 255), 100, 100);
        row->setPosition(CCPoint(0, 100 * i));
        scroll->addChild(row);
    }
    scroll->setVerticalSliderVisible(true);
    window.scene()->addChild(scroll);
    const QImage image = Draw("kit_own_pictures.png");

    const QColor barColour = background.pixelColor(background.width() / 2, background.height() / 2);
    EXPECT_TRUE(Shows(image, 200.5f, 270.5f, barColour));
    EXPECT_TRUE(Shows(image, 59.5f, 280.5f, separator.pixelColor(0, separator.height() / 2)));
    // The chosen tab is the others' colour times 166 / 255.
    const QColor other = SceneWindow::colourAt(image, CCPoint(50.5f, 225.5f));
    const QColor chosen = SceneWindow::colourAt(image, CCPoint(130.5f, 225.5f));
    EXPECT_TRUE(SameColour(
        chosen, QColor(other.red() * 166 / 255, other.green() * 166 / 255, other.blue() * 166 / 255)))
        << chosen.name().toStdString() << " " << other.name().toStdString();
    EXPECT_FALSE(SameColour(chosen, other));
    // The thumb, 50 long, at the top of the strip.
    EXPECT_TRUE(Shows(image, 270 + 108.5f, 40 + 175.5f,
                      thumbPicture.pixelColor(thumbPicture.width() / 2, thumbPicture.height() / 2)));
}

} // namespace
