// Floating panels: showing and hiding in their parent with the tracking area and tooltips following,
// the style's layout, dragging by the title bar inside the visible area, the close and done buttons, and
// the touches a panel swallows.
#include "support/panel_fixture.h"

#include "editor/kit/CIPanel.h"
#include "editor/kit/CIToolTip.h"
#include "editor_test_text.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/scene_graph.h"
#include "support/node_text.h"
#include "support/resource_override.h"
#include "support/scene_harness.h"

using namespace cocos2d;
using cocos2d::extension::CCScale9Sprite;

namespace {

using test_support::PanelFixture;

// A panel 100 x 80 with a 23-point bar, at (50, 50) in the root layer.
class PanelTest : public PanelFixture {
protected:
    // The panel's nine-slice child at z-order `z` (the background -10, the backdrop -1), or null.
    static CCScale9Sprite* ChildAt(CIPanel* panel, int z) {
        for (CCNode* child : panel->getChildren())
            if (child->getZOrder() == z) return dynamic_cast<CCScale9Sprite*>(child);
        return nullptr;
    }

    CIPanel* MakePanel(const char* className, int tag = 5, tagPanelStyle style = kPanelStyleNormal) {
        auto* panel = new CIPanel;
        panel->autorelease();
        panel->setTag(tag);
        panel->setClassName(className);
        panel->setStyle(style);
        panel->setContentSize(CCSize(100, 80));
        panel->setPanelDelegate(&delegate);
        panel->setParentLayer(root);
        panel->setPosition(CCPoint(50, 50));
        return panel;
    }
};

TEST_F(PanelTest, AnUnnamedPanelNeverTouchesTheTrackingAreas) {
    CIPanel* panel = MakePanel("");
    panel->setPositionX(10);
    panel->setPositionY(20);
    panel->enable(false);
    panel->enable(true);
    panel->closePanel();
    EXPECT_TRUE(Entries("area").empty());
    EXPECT_EQ(panel->getPosition().x, 10.0f);
    EXPECT_EQ(panel->getPosition().y, 20.0f);
}

TEST_F(PanelTest, ANamedPanelAnnouncesItsRectangleOnEveryMoveAndShowAndWithdrawsOnHide) {
    CIPanel* panel = MakePanel("ToolPanel");
    log.clear();
    panel->setPosition(10, 20);
    panel->setPositionX(30);
    panel->setPositionY(40);
    EXPECT_EQ(Entries("area"),
              (std::vector<std::string>{"area ToolPanel 10,20 100x80", "area ToolPanel 30,20 100x80",
                                        "area ToolPanel 30,40 100x80"}));
    log.clear();
    panel->enable(false);
    EXPECT_EQ(Entries("area"), std::vector<std::string>{"area ToolPanel removed"});
    EXPECT_EQ(panel->getParent(), nullptr);
    panel->setPosition(1, 2); // hidden panels still announce their moves
    panel->enable(true);
    EXPECT_EQ(panel->getParent(), root);
    EXPECT_EQ(Entries("area").back(), "area ToolPanel 1,2 100x80");
}

TEST_F(PanelTest, SettingTheSameParentAgainAddsThePanelOnce) {
    CIPanel* panel = MakePanel("ColorPanel");
    EXPECT_EQ(panel->setParentLayer(root), 0);
    EXPECT_EQ(root->getChildrenCount(), 1u);
    CCLayer* other = CCLayer::create();
    scene->addChild(other);
    panel->setParentLayer(other);
    EXPECT_EQ(root->getChildrenCount(), 0u);
    EXPECT_EQ(panel->getParent(), other);
}

// Each style's pictures, told apart by their sizes, its tints and its title, on a panel 100 x 80: the
// bar's picture across the top, the shadowed background 77 points larger on every side (z -10), the
// backdrop over the panel (z -1) in the style's tint, the title centred on the bar, and the bar's tint
// grey 211 when inactive, 192 when active.
TEST_F(PanelTest, TheStyleDecidesBarHeightPicturesTintsAndTitle) {
    test_support::TemporaryResources resources;
    const cv::Scalar white(255, 255, 255, 255);
    const struct {
        const char* name;
        int width, height;
    } pictures[] = {
        {"cipanel_bar.png", 20, 10},          {"cipanel_bar2.png", 22, 12},
        {"cipanel_background.png", 160, 161}, {"cipanel_background2.png", 170, 171},
        {"cipanel_content.png", 12, 13},      {"cipanel_content2.png", 14, 15},
        {"cipanel_close.png", 8, 8},          {"Icon.png", 9, 9},
    };
    for (const auto& picture : pictures)
        resources.addPicture(picture.name, picture.width, picture.height, white);
    const struct {
        tagPanelStyle style;
        float bar;
        const char *barPicture, *background, *content, *contentTint;
        float titleSize;
    } styles[] = {
        {kPanelStyleNormal, 23, "20x10", "160x161", "12x13", "199,199,199", 13},
        {kPanelStyleCompact, 20, "22x12", "170x171", "14x15", "255,255,255", 12},
    };
    int tag = 1;
    for (const auto& style : styles) {
        SCOPED_TRACE(style.style);
        CIPanel* panel = MakePanel("", tag++, style.style);
        EXPECT_EQ(panel->getPanelBarHeight(), style.bar);
        CIPanelBar* bar = panel->getPanelBar();
        EXPECT_EQ(test_support::Pt(bar->getPosition()), test_support::Pt(CCPoint(0, 80 - style.bar)));
        ASSERT_NE(bar->getBackground(), nullptr);
        EXPECT_EQ(test_support::Sz(bar->getBackground()->getOriginalSize()), style.barPicture);
        EXPECT_EQ(test_support::Sz(bar->getBackground()->getPreferredSize()),
                  test_support::Sz(CCSize(100, style.bar)));
        CCScale9Sprite* background = ChildAt(panel, -10);
        CCScale9Sprite* backdrop = ChildAt(panel, -1);
        ASSERT_NE(background, nullptr);
        ASSERT_NE(backdrop, nullptr);
        EXPECT_EQ(test_support::Sz(background->getOriginalSize()), style.background);
        EXPECT_EQ(test_support::Sz(background->getPreferredSize()), "254x234");
        EXPECT_EQ(test_support::Sz(backdrop->getOriginalSize()), style.content);
        EXPECT_EQ(test_support::Sz(backdrop->getPreferredSize()), "100x80");
        EXPECT_EQ(editor_test::Rgb(backdrop->getColor()), style.contentTint);

        panel->setTitle("Layers");
        CCLabelTTF* title = bar->getTitleLabel();
        ASSERT_NE(title, nullptr);
        EXPECT_STREQ(title->getFontName(), "Arial");
        EXPECT_EQ(title->getFontSize(), style.titleSize);
        EXPECT_EQ(editor_test::Rgb(title->getColor()), "0,0,0");
        EXPECT_EQ(test_support::Pt(title->getPosition()), test_support::Pt(CCPoint(50, style.bar / 2)));
        panel->setActive(false);
        EXPECT_EQ(editor_test::Rgb(bar->getBackground()->getColor()), "211,211,211");
        panel->setActive(true);
        EXPECT_EQ(editor_test::Rgb(bar->getBackground()->getColor()), "192,192,192");

        // A style set after the layout changes the bar height, not the pictures laid out.
        panel->setStyle(style.style == kPanelStyleNormal ? kPanelStyleCompact : kPanelStyleNormal);
        EXPECT_EQ(panel->getPanelBarHeight(), style.bar == 23 ? 20.0f : 23.0f);
        EXPECT_EQ(ChildAt(panel, -1), backdrop);
        EXPECT_EQ(test_support::Sz(bar->getBackground()->getOriginalSize()), style.barPicture);
        panel->enable(false);
    }

    // Another style: no bar height, no pictures at all, no title.
    CIPanel* bare = MakePanel("", tag, static_cast<tagPanelStyle>(2));
    EXPECT_EQ(bare->getPanelBarHeight(), 0.0f);
    EXPECT_EQ(bare->getChildrenCount(), 1u); // the bar only, with nothing in it
    EXPECT_EQ(bare->getPanelBar()->getChildrenCount(), 0u);
    bare->setTitle("ignored");
    EXPECT_EQ(bare->getPanelBar()->getTitleLabel(), nullptr);
    Press(1, 60, 60); // inside the bare panel: still claimed
    Release(1, 60, 60);
    // Below the panels (priority 1).
    test_support::TouchCatcher* under = test_support::TouchCatcher::create(1);
    scene->addChild(under);
    Press(2, 60, 60);
    Release(2, 60, 60);
    EXPECT_EQ(under->touches, 0);
}

TEST_F(PanelTest, TouchesInsideThePanelAreSwallowedAndOthersPassOn) {
    MakePanel("");
    // Below the panels (priority 1).
    test_support::TouchCatcher* under = test_support::TouchCatcher::create(1);
    scene->addChild(under);
    const struct {
        float x, y;
        int underneath;
    } cases[] = {{50, 50, 0}, {150, 130, 0}, {100, 100, 0}, {49, 50, 1}, {151, 100, 1}, {100, 131, 1}};
    for (const auto& c : cases) {
        under->touches = 0;
        Press(1, c.x, c.y);
        Release(1, c.x, c.y);
        EXPECT_EQ(under->touches, c.underneath) << c.x << "," << c.y;
    }
}

TEST_F(PanelTest, DraggingTheBarKeepsThePanelInsideTheVisibleArea) {
    CIPanel* panel = MakePanel("");
    // Visible 400 x 300, panel 100 x 80: x within [0, 300], y within [0, 170].
    const struct {
        float dx, dy;
        float x, y; // the panel's corner afterwards
    } steps[] =
        {
            {10, 5, 60, 55},      {-60, 0, 0, 55},    {-1, 0, 0, 55},   {300, 0, 300, 55},
            {1, 0, 300, 55},      {0, 115, 300, 170}, {0, 1, 300, 170}, {-1000, -1000, 300, 170},
            {-10, -10, 290, 160}, // no jump back after the refused step
        };
    float x = 100, y = 50 + 57 + 10; // on the bar, between its buttons
    Press(1, x, y);
    for (const auto& step : steps) {
        x += step.dx;
        y += step.dy;
        Drag(1, x, y);
        EXPECT_EQ(panel->getPositionX(), step.x) << step.dx << "," << step.dy;
        EXPECT_EQ(panel->getPositionY(), step.y) << step.dx << "," << step.dy;
    }
    // A second touch on the bar during the drag is not the bar's: moving it moves nothing.
    const CCPoint corner = panel->getPosition();
    Press(2, corner.x + 20, corner.y + 70);
    Drag(2, corner.x + 40, corner.y + 70);
    EXPECT_TRUE(panel->getPosition().equals(corner));
    Release(2, corner.x + 40, corner.y + 70);
    Release(1, x, y);

    // After a cancelled drag the bar can be dragged again.
    Press(3, corner.x + 20, corner.y + 70);
    Cancel(3, corner.x + 20, corner.y + 70);
    Press(4, corner.x + 20, corner.y + 70);
    Drag(4, corner.x + 10, corner.y + 70);
    EXPECT_EQ(panel->getPositionX(), corner.x - 10);
    Release(4, corner.x + 10, corner.y + 70);
}

TEST_F(PanelTest, CloseWithdrawsTheTooltipsBeforeTheDelegateHearsAndDoneLeavesThem) {
    CIPanel* panel = MakePanel("");
    CCLayer* control = CCLayer::create();
    control->setContentSize(CCSize(10, 10));
    control->setPosition(CCPoint(5, 5));
    panel->addChild(control);
    panel->addToolTip(control, "a control");
    log.clear();

    // The done button sits at the bar's right end, in its lower half: (100 - 5.75, 5.75) in the bar.
    Press(1, 50 + 94.25f, 50 + 57 + 5.75f);
    Release(1, 50 + 94.25f, 50 + 57 + 5.75f);
    EXPECT_EQ(log, std::vector<std::string>{"delegate done"});

    log.clear();
    // The close button: (5 + 5.75, 11.5) in the bar.
    Press(2, 50 + 10.75f, 50 + 57 + 11.5f);
    Release(2, 50 + 10.75f, 50 + 57 + 11.5f);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("tip ", 0), 0u);
    EXPECT_NE(log[0].find(" off 55,55 10x10"), std::string::npos);
    EXPECT_EQ(log[1], "delegate close");
}

TEST_F(PanelTest, ARemovedDoneButtonStaysGone) {
    CIPanel* panel = MakePanel("");
    ASSERT_NE(panel->getPanelBar()->getDoneButton(), nullptr);
    const unsigned children = panel->getPanelBar()->getChildrenCount();
    panel->removeButtonDone();
    EXPECT_EQ(panel->getPanelBar()->getDoneButton(), nullptr);
    EXPECT_EQ(panel->getPanelBar()->getChildrenCount(), children - 1);
    panel->setContentSize(CCSize(120, 90));
    EXPECT_EQ(panel->getPanelBar()->getDoneButton(), nullptr);
    EXPECT_NE(panel->getPanelBar()->getCloseButton(), nullptr);
    EXPECT_EQ(panel->getPanelBar()->getCloseButton()->getPositionY(), 11.5f);
}

// A later size places the background, the backdrop and the bar's background made by the first layout, and
// adds none: each keeps its tint, and lies centred on the new size (the background 77 points larger on
// every side).
TEST_F(PanelTest, ALaterSizePlacesTheFirstLayoutsPicturesAgain) {
    CIPanel* panel = MakePanel("");
    panel->setBackground(10, 20, 30);
    panel->setActive(true);
    const auto pictures = [panel] {
        std::vector<CCScale9Sprite*> found; // background (z -10), then backdrop (z -1)
        for (int z : {-10, -1})
            for (CCNode* child : panel->getChildren())
                if (child->getZOrder() == z) found.push_back(dynamic_cast<CCScale9Sprite*>(child));
        return found;
    };
    const std::vector<CCScale9Sprite*> first = pictures();
    ASSERT_EQ(first.size(), 2u);
    CCScale9Sprite* barBackground = panel->getPanelBar()->getBackground();
    ASSERT_NE(barBackground, nullptr);
    const unsigned barChildren = panel->getPanelBar()->getChildrenCount();

    for (const CCSize size : {CCSize(150, 120), CCSize(60, 40)}) {
        SCOPED_TRACE(size.width);
        panel->setContentSize(size);
        EXPECT_EQ(panel->getChildrenCount(), 3u);
        EXPECT_EQ(pictures(), first);
        const CCPoint centre(size.width / 2, size.height / 2);
        EXPECT_TRUE(first[0]->getPosition().equals(centre));
        EXPECT_TRUE(first[0]->getPreferredSize().equals(CCSize(size.width + 154, size.height + 154)));
        EXPECT_TRUE(first[1]->getPosition().equals(centre));
        EXPECT_TRUE(first[1]->getPreferredSize().equals(size));
        EXPECT_EQ(first[1]->getColor().r, 10);
        EXPECT_EQ(first[1]->getColor().b, 30);
        EXPECT_EQ(panel->getPanelBar()->getChildrenCount(), barChildren);
        EXPECT_EQ(panel->getPanelBar()->getBackground(), barBackground);
        EXPECT_TRUE(barBackground->getPreferredSize().equals(CCSize(size.width, 23)));
        EXPECT_EQ(barBackground->getColor().r, 192);
    }
}

} // namespace
