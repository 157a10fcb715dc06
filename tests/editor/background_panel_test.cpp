// The background panel over the recording fake of the canvas services, in a temporary resource folder:
// the grid laid out from the word list (as read, damaged, empty, missing, too long), a picked picture sent
// to the canvas, buttons scrolled out of sight neither reacting nor taking the touch, the zoom slider's
// previews and its one commit, the ratio set from outside, and the bottom bar's import button.
#include "support/canvas_services_fake.h"
#include "support/panel_fixture.h"
#include "support/resource_override.h"

#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/CIScrollView.h"
#include "editor/kit/CIToolTip.h"
#include "editor/panels/BackgroundPanel.h"
#include "editor_test_text.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/scene_graph.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

using test_support::CanvasServicesFake;

using editor_test::IntPt;

// A panel 250 x 200 at the origin with a 23-point title bar: the grid's view is 250 x 142 at y 36..178.
class BackgroundPanelTest : public test_support::PanelFixture {
protected:
    static constexpr float kViewY = 36, kViewHeight = 142;
    void SetUp() override {
        PanelFixture::SetUp();
        // Each name of the lists below except "zz" and the long one gets a picture, so those two
        // are the only names whose buttons have none.
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
            resources.addPicture(std::string(name) + ".png", 8, 8, cv::Scalar(10, 20, 30, 255));
        resources.addPicture("cipanel_content.png", 16, 16, cv::Scalar(200, 200, 200, 255));
        resources.addPicture("property_sliderTrack.png", 100, 10, cv::Scalar(0, 255, 0, 255));
        resources.addPicture("property_sliderThumb.png", 10, 20, cv::Scalar(255, 0, 255, 255));
        resources.addPicture("backgroundPanel_bottom.png", 16, 35, cv::Scalar(210, 210, 210, 255));
        resources.addPicture("background_import_image.png", 24, 24, cv::Scalar(0, 0, 255, 255));
        resources.addPicture("bar2bg.png", 10, 20, cv::Scalar(0, 200, 200, 255)); // the scroll bar
        resources.addPicture("bar2.png", 8, 20, cv::Scalar(255, 128, 0, 255));
    }
    // A panel laid out over the list `words` (none: no list file), with the services when `withView`.
    BackgroundPanel* MakePanel(const char* words, float width = 250, bool withView = true) {
        // A null list writes no file at all, which is how the "missing" case and its empty grid
        // come about.
        if (words) resources.addFile(BackgroundPanel::kConfigFile, words);
        BackgroundPanel* panel = BackgroundPanel::create();
        // Without services the panel has no canvas to call, which the ratio test relies on for its
        // panel made alone.
        if (withView) panel->setView(&services);
        panel->setContentSize(CCSize(width, 200));
        root->addChild(panel);
        // Cleared after the panel joins the scene, so each test sees only the calls its own
        // touches and handler calls cause.
        services.calls.clear();
        return panel;
    }
    // Press and release at one point with no drag between, so the button under it gets a touch up
    // inside.
    void Tap(float x, float y) {
        Press(1, x, y);
        Release(1, x, y);
    }
    // Where grid button `tag` shows in the world, with the grid at its offset.
    static CCPoint ButtonAt(BackgroundPanel* panel, int tag) {
        // Converted through the button's parent, so the result includes the grid's current scroll
        // offset.
        return panel->getGridButton(tag)->getParent()->convertToWorldSpace(
            panel->getGridButton(tag)->getPosition());
    }

    test_support::TemporaryResources resources;
    CanvasServicesFake services;
};

TEST_F(BackgroundPanelTest, TheGridHoldsTheNamesItCouldReadInRowsOfAsManyColumnsAsFit) {
    const std::string tooLong(300, 'x');
    std::string many;
    for (int i = 0; i < 1000; ++i) many += "p" + std::to_string(i) + "\n";
    // At width 250 the grid has three columns, and its height is rows times 76 plus a 16-point
    // margin: seven names make three rows, 76 * 3 + 16 = 244; three names make one row, 92; no
    // names leave only the margin, 16. In the damaged list the control-byte line, the one with a
    // slash and the 300-character one are dropped, and the carriage return and the tab and space
    // around b and c are trimmed.
    const struct {
        const char* what;
        std::string words; // "-" for no list file
        std::vector<std::string> names;
        size_t count;
        float gridHeight;
    } lists[] = {
        {"seven names", "a\nb\nc\nd\ne\nf\ng\n", {"a", "b", "c", "d", "e", "f", "g"}, 7, 244},
        {"damaged", "a\n\x01\x02junk\nsub/dir\n" + tooLong + "\nb\r\n\t c", {"a", "b", "c"}, 3, 92},
        {"empty", "", {}, 0, 16},
        {"missing", "-", {}, 0, 16},
        {"too long", many, {}, BackgroundPanel::kMaxNames, 76 * 86 + 16},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.what);
        BackgroundPanel* panel = MakePanel(list.words == "-" ? nullptr : list.words.c_str());
        // The too-long list's names aren't spelled out, so for it only their count is checked.
        if (!list.names.empty()) {
            EXPECT_EQ(panel->getImageNames(), list.names);
        }
        EXPECT_EQ(panel->getImageNames().size(), list.count);
        EXPECT_EQ(panel->getScrollView()->getContentSize().height, list.gridHeight);
        // Buttons are tagged from 1 to the number of names, so the tag equal to the count exists
        // and the one after it does not.
        EXPECT_EQ(panel->getGridButton(static_cast<int>(list.count)) != nullptr, list.count > 0);
        EXPECT_EQ(panel->getGridButton(static_cast<int>(list.count) + 1), nullptr);
        EXPECT_EQ(panel->getScrollView(), panel->getChildByTag(BackgroundPanel::kScrollViewTag));
        // The first row at the top of the view.
        EXPECT_EQ(panel->getScrollView()->getContentOffset().y, kViewHeight - list.gridHeight);
        panel->removeFromParent();
        // The list file is removed so that the next case, above all "missing", starts without one.
        std::remove((resources.folder() + "/" + BackgroundPanel::kConfigFile).c_str());
    }
}

TEST_F(BackgroundPanelTest, ButtonsStandInRowsOfSixteenPointMarginsAndANarrowPanelKeepsOneColumn) {
    // Names split by spaces as well as by line ends.
    BackgroundPanel* panel = MakePanel("a b c d e f g");
    EXPECT_EQ(BackgroundPanel::columnsFor(250), 3);
    const struct {
        int tag;
        const char* at;
    } buttons[] = {{1, "46,198"}, {3, "198,198"}, {5, "122,122"}, {7, "46,46"}};
    // Centres lie at 46 + 76 per column, a 16-point margin plus half a 60-wide button, and at 198
    // - 76 per row from the top of the 244-high grid: tag 5 is row 1, column 1, at (122, 122), and
    // tag 7 starts row 2 at (46, 46).
    for (const auto& b : buttons) {
        extension::CCControlButton* button = panel->getGridButton(b.tag);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(IntPt(button->getPosition()), b.at) << b.tag;
        EXPECT_EQ(button->getContentSize().width, 60.0f);
        EXPECT_EQ(button->getTag(), b.tag);
    }
    // The clear tip is the tooltip's item 0 and the import tip is item 1, as the bottom bar test
    // shows.
    EXPECT_EQ(panel->getToolTip()->GetItemFromString("Clear background", 0), 0);
    panel->removeFromParent();

    EXPECT_EQ(BackgroundPanel::columnsFor(80), 1); // (80 - 16) / 76 would give none
    EXPECT_EQ(BackgroundPanel::columnsFor(10), 1);
    panel = MakePanel("a b c", 60);
    // One column of three rows, so the third button sits at the bottom, 46 up, in a grid of 244.
    EXPECT_EQ(IntPt(panel->getGridButton(3)->getPosition()), "46,46");
    EXPECT_EQ(panel->getScrollView()->getContentSize().height, 76 * 3 + 16);
}

TEST_F(BackgroundPanelTest, AButtonPicksItsPictureTheFirstClearsAndAMissingPictureKeepsItsPlace) {
    const std::string longName(251, 'q'); // the longest a name may be, picked whole
    BackgroundPanel* panel = MakePanel(("a b c zz " + longName).c_str());
    // Grid 168 high, offset -26: row 0 shows at world y 36 + 122 - 26 = 132.
    EXPECT_EQ(IntPt(ButtonAt(panel, 1)), "46,132");
    // Tag 1 clears instead of picking "a", so the first call carries null; tag 3, the third column
    // of the same row, sends the third name, c.
    Tap(46, 132);
    Tap(198, 132);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"setBackgroundImage null true true",
                                                        "setBackgroundImage c.png true true"}));
    EXPECT_STREQ(panel->getCurrentBackgroundImageName(), "c.png");

    // "zz" has no picture: its button shows the backdrop, in its place, and still sends its name.
    ASSERT_NE(panel->getGridButton(4), nullptr);
    // The button without a picture keeps its slot, row 1 and column 0, rather than closing up the
    // grid.
    EXPECT_EQ(IntPt(panel->getGridButton(4)->getPosition()), "46,46");
    services.calls.clear();
    panel->onBackgroundBtn(panel->getGridButton(4), extension::CCControlEventTouchUpInside);
    panel->onBackgroundBtn(panel->getGridButton(5), extension::CCControlEventTouchUpInside);
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"setBackgroundImage zz.png true true",
                                        "setBackgroundImage " + longName + ".png true true"}));
    EXPECT_EQ(std::string(panel->getCurrentBackgroundImageName()), longName + ".png");

    services.calls.clear();
    // With the services detached, neither the pick handler nor the clear handler may record
    // anything.
    panel->setView(nullptr);
    panel->onBackgroundBtn(panel->getGridButton(2), extension::CCControlEventTouchUpInside);
    panel->onClearBg(nullptr, extension::CCControlEventTouchUpInside);
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(BackgroundPanelTest, AButtonScrolledOutOfSightNeitherReactsNorTakesTheTouch) {
    BackgroundPanel* panel = MakePanel("a b c d e f g h");
    // Added beside the panel, the catcher counts the touches that reach it past the panel.
    auto* under = test_support::TouchCatcher::create(5);
    root->addChild(under);
    // Eight names make a 244-high grid in a 142-high view, offset 142 - 244 = -102: button 1 shows
    // at 36 + 198 - 102 = 132, inside the view, and button 7 at 36 + 46 - 102 = -20, below it.
    EXPECT_TRUE(panel->getGridButton(1)->isEnabled());
    EXPECT_FALSE(panel->getGridButton(7)->isEnabled()) << "row 2 lies below the view";

    ASSERT_NE(panel->getScrollView()->getVerticalSliderThumb(), nullptr);
    const float thumbBefore = panel->getScrollView()->getVerticalSliderThumb()->getPositionY();
    panel->scrollWheel(0, -100); // to the bottom of the grid: offset 0
    EXPECT_EQ(panel->getScrollView()->getContentOffset().y, 0.0f);
    // The scroll bar's thumb follows the offset.
    EXPECT_NE(panel->getScrollView()->getVerticalSliderThumb()->getPositionY(), thumbBefore);
    // At offset 0 button 1 lies at 36 + 198 = 234, above the view's top at 178, and button 7 at
    // 82.
    EXPECT_FALSE(panel->getGridButton(1)->isEnabled());
    EXPECT_TRUE(panel->getGridButton(7)->isEnabled());

    Tap(46, kViewY + 198); // where button 1 now lies, above the view
    EXPECT_TRUE(services.calls.empty());
    // The hidden button lets the touch pass, and the catcher underneath counts it.
    EXPECT_EQ(under->touches, 1);
    // Even a direct call to the hidden button's handler sends nothing.
    panel->onBackgroundBtn(panel->getGridButton(1), extension::CCControlEventTouchUpInside);
    EXPECT_TRUE(services.calls.empty());

    Tap(46, kViewY + 46); // button 7, now in view
    EXPECT_EQ(services.calls, std::vector<std::string>{"setBackgroundImage g.png true true"});
    // The visible button takes its touch, so the catcher's count stays at 1.
    EXPECT_EQ(under->touches, 1);
}

TEST_F(BackgroundPanelTest, TheSliderPreviewsWhileMovingAndCommitsOnceOnRelease) {
    // The ratio the canvas reports is set before the panel is made; the slider then starts at 1
    // and the label at 100%.
    services.backgroundRatio = 1;
    BackgroundPanel* panel = MakePanel("a");
    CCMyControlSlider* slider = panel->getZoomSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getMinimumValue(), 0.2f);
    EXPECT_EQ(slider->getMaximumValue(), 5.0f);
    EXPECT_EQ(slider->getValue(), 1.0f);
    EXPECT_STREQ(panel->getZoomLabel()->getString(), "100%");
    EXPECT_EQ(IntPt(slider->getPosition()), "150,17");

    // The thumb's centre lies at (value - 0.2) / 4.8 of the 100-point track.
    const auto world = [&](float value) {
        return slider->convertToWorldSpace(
            CCPoint((value - 0.2f) / 4.8f * 100, slider->getContentSize().height / 2));
    };
    // Value 1 lies 0.8 / 4.8 * 100 = 16.7 points along the track and 3.2 lies 62.5 points along;
    // the four drag steps cover about 11.5 points each.
    const CCPoint from = world(1), to = world(3.2f);
    Press(1, from.x, from.y);
    for (int i = 1; i <= 4; ++i) Drag(1, from.x + (to.x - from.x) * i / 4, from.y);
    Release(1, to.x, to.y);
    ASSERT_GE(services.calls.size(), 3u);
    int commits = 0;
    // Every call sets the ratio; exactly one of them ends in " true", and it must be the last,
    // sent on release.
    for (const std::string& call : services.calls) {
        EXPECT_EQ(call.rfind("setBackgroundRatio ", 0), 0u) << call;
        if (call.find(" true") != std::string::npos) ++commits;
    }
    EXPECT_EQ(commits, 1);
    EXPECT_NE(services.calls.back().find(" true"), std::string::npos) << "the commit comes last";
    EXPECT_NEAR(slider->getValue(), 3.2f, 0.05f);
    // The label shows the value times 100, cut to a whole number, followed by a percent sign.
    EXPECT_EQ(panel->getZoomLabel()->getString(), std::to_string(int(slider->getValue() * 100)) + "%");
}

TEST_F(BackgroundPanelTest, TheRatioSetFromOutsideIsClampedAndReadFromTheCanvasWhenNegative) {
    BackgroundPanel* panel = MakePanel("a");
    // A ratio below the slider's 0.2 minimum is raised to it and sent as a preview, ending in
    // false, not as a commit.
    panel->setZoomRatio(0.1f);
    EXPECT_EQ(panel->getZoomSlider()->getValue(), 0.2f);
    EXPECT_STREQ(panel->getZoomLabel()->getString(), "20%");
    EXPECT_EQ(services.calls, std::vector<std::string>{"setBackgroundRatio 0.2 false"});

    services.calls.clear();
    services.backgroundRatio = 2.5f;
    // A negative ratio asks the canvas for its own ratio and then shows and sends that value.
    panel->setZoomRatio(-1);
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"getBackgroundRatio", "setBackgroundRatio 2.5 false"}));
    EXPECT_STREQ(panel->getZoomLabel()->getString(), "250%");

    services.calls.clear();
    services.backgroundRatio = -1; // no document: nothing to show
    panel->setZoomRatio(-1);
    EXPECT_EQ(services.calls, std::vector<std::string>{"getBackgroundRatio"});
    // A negative answer leaves the slider at its last value and sends nothing.
    EXPECT_EQ(panel->getZoomSlider()->getValue(), 2.5f);
    panel->removeFromParent();

    BackgroundPanel* alone = MakePanel("a", 250, false);
    // With no services a negative ratio has nothing to read, and the label takes its "Zoom: 100%"
    // form instead.
    alone->setZoomRatio(-1);
    EXPECT_STREQ(alone->getZoomLabel()->getString(), "Zoom: 100%");
    alone->setZoomRatio(3); // no canvas to tell, the slider and label still follow
    EXPECT_STREQ(alone->getZoomLabel()->getString(), "300%");
    // The panel made alone holds no services, so none of its calls can reach the record.
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(BackgroundPanelTest, TheBottomBarsButtonImportsAndTheRestOfTheBarDoesNothing) {
    BackgroundPanel* panel = MakePanel("a");
    auto* under = test_support::TouchCatcher::create(5);
    root->addChild(under);
    ASSERT_NE(panel->getImportButton(), nullptr);
    EXPECT_EQ(IntPt(panel->getImportButton()->getPosition()), "210,17");
    EXPECT_TRUE(panel->getBottomBar()->isSelected());
    EXPECT_EQ(panel->getBottomBar()->getContentSize().width, 250.0f);
    EXPECT_EQ(panel->getToolTip()->GetItemFromString("Import an image", 0), 1);
    Tap(210, 17);
    // Import goes through the bridge, not through the canvas services.
    EXPECT_EQ(bridge.described().back(), "importBackgroundImage");
    const size_t bridgeCalls = bridge.calls().size();
    // A tap on the bar away from its button triggers no bridge call and doesn't pass through to
    // the catcher.
    Tap(240, 5); // on the bar, beside its controls
    EXPECT_EQ(bridge.calls().size(), bridgeCalls);
    EXPECT_EQ(under->touches, 0);
    EXPECT_TRUE(services.calls.empty());
}

} // namespace
