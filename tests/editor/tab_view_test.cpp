// The tab view: the strip's buttons and the pages laid out (and laid out again) by setContentSize, the
// choice of a tab by touch with its page, its grey button and the hook, tab pictures, pages that take
// touches only when their owner lets them, and the pages' lives.
#include "editor/kit/CITabView.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCPoolManager.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/resource_override.h"
#include "support/scene_harness.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using Changes = std::vector<std::pair<int, int>>;

// A tab view that records what its hook hears.
class RecordingTabView : public CITabView {
public:
    explicit RecordingTabView(int count) : CITabView(count) {}
    // Each hook call is checked against the view and its current tab, then logged in order as a
    // (previous, new) pair.
    void onTabChanged(CITabView* view, int previousTab, int newTab) override {
        EXPECT_EQ(view, this);
        EXPECT_EQ(getCurrentTab(), previousTab); // heard before the current tab changes
        changes.emplace_back(previousTab, newTab);
    }
    // The whole history of hook calls, compared as a vector so that order and repeats both count.
    Changes changes;
};

// The fixture registers the three pictures before any view is built, so the background and tab
// images load from them.
class TabViewTest : public ::testing::Test {
protected:
    TabViewTest() {
        // The background picture is 8 x 8, so a 500 x 200 view stretches it by 62.5 and 25.
        resources.addPicture("citabview_bg.png", 8, 8, cv::Scalar(230, 230, 230, 255));
        resources.addPicture("Icon.png", 16, 16, cv::Scalar(255, 255, 0, 255));
        resources.addPicture("tab.png", 12, 6, cv::Scalar(0, 128, 255, 255));
    }
    // `count` tabs over 500 x 200 with the corner at (0, 50): buttons 500 / count wide, centred at
    // y = 50 + 185 in the world.
    RecordingTabView* MakeView(int count, const CCSize& size = CCSize(500, 200)) {
        // The scene's addChild holds the view once the autorelease pool drains.
        auto* view = new RecordingTabView(count);
        view->autorelease();
        // The size is set before the position, so the buttons and pages are laid out in the view's
        // own space and the position only shifts them in the world.
        view->setContentSize(size);
        view->setPosition(CCPoint(0, 50));
        harness.scene()->addChild(view);
        return view;
    }
    void TapTab(const CITabView* view, int index) {
        // Aims at the middle of button `index` and 15 below the top of a 30-high strip. For
        // example, 5 tabs over 500 x 200 at (0, 50) gives tab 2 at x = 2.5 * 100 = 250, y = 50 +
        // 200 - 15 = 235.
        const float width = view->getContentSize().width / view->getTabCount();
        harness.touches().tap(CCPoint((index + 0.5f) * width, 50 + view->getContentSize().height - 15));
    }
    static int Backgrounds(const CITabView* view) {
        int n = 0;
        // Buttons and pages are not sprites, so in these tests this counts only the stretched
        // backgrounds.
        for (CCNode* child : view->getChildren()) n += dynamic_cast<CCSprite*>(child) != nullptr;
        return n;
    }
    static bool Grey(const CITabView* view, int index) {
        // A chosen button's background is tinted to grey 166.
        return view->getTabButton(index)->getBackgroundSprite()->getColor().r == 166;
    }
    static int GreyButtons(const CITabView* view) {
        int n = 0;
        for (int i = 0; i < view->getTabCount(); ++i) {
            const ccColor3B colour = view->getTabButton(i)->getBackgroundSprite()->getColor();
            // Each button must be neutral grey 166 or white 255, so a wrong tint fails here even
            // when the count comes out right.
            EXPECT_TRUE(colour.r == colour.g && colour.g == colour.b && (colour.r == 166 || colour.r == 255));
            n += colour.r == 166;
        }
        return n;
    }
    // The pages that are children of the view.
    static std::vector<int> ShownPages(const CITabView* view) {
        std::vector<int> shown;
        for (int i = 0; i < view->getTabCount(); ++i)
            if (view->getTab(i)->getParent() == view) shown.push_back(i);
        return shown;
    }

    test_support::TemporaryResources resources;
    // Members are destroyed in reverse order, so the scene goes before the pictures it draws.
    test_support::SceneHarness harness{600, 400};
};

TEST_F(TabViewTest, AViewWithoutTabsDrawsOnlyItsBackground) {
    RecordingTabView* view = MakeView(0);
    EXPECT_EQ(view->getChildrenCount(), 1u);
    ASSERT_EQ(Backgrounds(view), 1);
    const CCNode* background = view->getChildren()[0];
    // 500 / 8 and 200 / 8: the background fills the view and is centred at half its size.
    EXPECT_FLOAT_EQ(background->getScaleX(), 500.0f / 8);
    EXPECT_FLOAT_EQ(background->getScaleY(), 200.0f / 8);
    EXPECT_TRUE(background->getPosition().equals(CCPoint(250, 100)));
    // Indexes past the tab count give null rather than failing.
    EXPECT_EQ(view->getTab(0), nullptr);
    EXPECT_EQ(view->getTabButton(0), nullptr);
    // A picture for a tab that does not exist neither chooses a tab nor calls the hook.
    view->setTabImage(0, "tab.png");
    EXPECT_EQ(view->getCurrentTab(), -1);
    view->onSelectTab(view, CCControlEventTouchUpInside);
    EXPECT_TRUE(view->changes.empty());
}

TEST_F(TabViewTest, TheFirstLayoutMakesTheButtonsAcrossTheTopAndShowsPageZeroUnchosen) {
    RecordingTabView* view = MakeView(5);
    for (int i = 0; i < 5; ++i) {
        CCControlButton* button = view->getTabButton(i);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->getParent(), view);
        EXPECT_EQ(button->getTag(), i);
        EXPECT_EQ(button->getZOrder(), 0);
        // Every button starts selected, yet none is grey and no tab is current.
        EXPECT_TRUE(button->isSelected());
        EXPECT_EQ(button->getTouchPriority(), -10);
        EXPECT_TRUE(button->getPreferredSize().equals(CCSize(100, 30)));
        // 500 / 5 = 100 wide, so button i is centred at 100i + 50; 185 is the top 200 less half
        // the 30-high strip.
        EXPECT_TRUE(button->getPosition().equals(CCPoint(i * 100 + 50, 185))) << i;
        ASSERT_NE(view->getTab(i), nullptr);
        // The page takes the height left under the strip: 200 - 30 = 170.
        EXPECT_TRUE(view->getTab(i)->getContentSize().equals(CCSize(500, 170)));
        EXPECT_TRUE(view->getTab(i)->getPosition().equals(CCPointZero));
        EXPECT_FALSE(view->getTab(i)->isTouchEnabled());
    }
    EXPECT_EQ(view->getTab(5), nullptr);
    EXPECT_EQ(view->getTab(-1), nullptr);
    EXPECT_EQ(ShownPages(view), std::vector<int>{0});
    // Page 0 is put in front, shown without being chosen, so the current tab stays -1 and the hook
    // is not called.
    EXPECT_EQ(view->getTab(0)->getZOrder(), 1);
    EXPECT_EQ(view->getCurrentTab(), -1);
    EXPECT_EQ(GreyButtons(view), 0);
    EXPECT_EQ(Backgrounds(view), 1);
}

TEST_F(TabViewTest, TouchingATabShowsItsPageTintsItsButtonAndCallsTheHook) {
    RecordingTabView* view = MakeView(5);
    CITabLayer* first = view->getTab(0);
    TapTab(view, 2);
    EXPECT_EQ(ShownPages(view), std::vector<int>{2});
    EXPECT_EQ(view->getTab(2)->getZOrder(), 1);
    EXPECT_EQ(view->getTab(0), first); // hidden, not gone
    EXPECT_TRUE(Grey(view, 2));
    EXPECT_EQ(GreyButtons(view), 1);
    EXPECT_EQ(view->getCurrentTab(), 2);
    EXPECT_EQ(view->changes, (Changes{{-1, 2}}));

    TapTab(view, 2); // the chosen tab again: all of it again
    TapTab(view, 4);
    TapTab(view, 0);
    EXPECT_EQ(view->changes, (Changes{{-1, 2}, {2, 2}, {2, 4}, {4, 0}}));
    EXPECT_EQ(ShownPages(view), std::vector<int>{0});
    EXPECT_TRUE(Grey(view, 0));
    EXPECT_EQ(GreyButtons(view), 1);

    // A touch released off its button chooses nothing; a selected button does not zoom while pressed.
    harness.touches().began(CCPoint(150, 235));
    // The press lands on button 1, at x 150.
    EXPECT_FLOAT_EQ(view->getTabButton(1)->getScale(), 1.0f);
    // The release at x 350 is over button 3, but the touch belongs to button 1, so neither button
    // fires.
    harness.touches().moved(CCPoint(350, 235));
    harness.touches().ended(CCPoint(350, 235));
    EXPECT_EQ(view->changes.size(), 4u);
    EXPECT_EQ(view->getCurrentTab(), 0);
    // An unknown sender hides every page and whitens every button, and chooses nothing.
    CCNode* stranger = CCNode::create();
    // Tag 9 matches no tab index.
    stranger->setTag(9);
    view->onSelectTab(stranger, CCControlEventTouchUpInside);
    EXPECT_TRUE(ShownPages(view).empty());
    EXPECT_EQ(GreyButtons(view), 0);
    EXPECT_EQ(view->changes.size(), 4u);
}

TEST_F(TabViewTest, TabPicturesReplaceTheNormalBackgroundAndTheFirstChoosesTabZero) {
    RecordingTabView* view = MakeView(5);
    std::vector<CCScale9Sprite*> before;
    for (int i = 0; i < 5; ++i) before.push_back(view->getTabButton(i)->getBackgroundSprite());
    // Indexes out of range and a missing picture both leave every background in place.
    view->setTabImage(7, "tab.png");
    view->setTabImage(-1, "tab.png");
    view->setTabImage(3, "missing.png");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(view->getTabButton(i)->getBackgroundSprite(), before[i]) << i;
    EXPECT_EQ(view->getCurrentTab(), -1);

    view->setTabImage(3, "tab.png");
    CCScale9Sprite* picture = view->getTabButton(3)->getBackgroundSprite();
    ASSERT_NE(picture, before[3]);
    EXPECT_EQ(picture->getParent(), view->getTabButton(3));
    // The old background is detached from its button when the picture replaces it.
    EXPECT_EQ(before[3]->getParent(), nullptr);
    EXPECT_TRUE(picture->getOriginalSize().equals(CCSize(12, 6)));
    EXPECT_TRUE(picture->getCapInsets().equals(CCRect(0, 0, 12, 6))); // stretched whole
    // The new picture keeps the button's 100 x 30 size.
    EXPECT_TRUE(picture->getPreferredSize().equals(CCSize(100, 30)));
    EXPECT_EQ(view->getCurrentTab(), -1);
    EXPECT_EQ(GreyButtons(view), 0);

    view->setTabImage(0, "tab.png");
    // The first tab picture also chooses tab 0 and tints it, and the log below shows this choice
    // does not call the hook.
    EXPECT_EQ(view->getCurrentTab(), 0);
    EXPECT_TRUE(Grey(view, 0));
    EXPECT_EQ(ShownPages(view), std::vector<int>{0});
    TapTab(view, 3);
    EXPECT_EQ(view->changes, (Changes{{0, 3}}));
    EXPECT_TRUE(Grey(view, 3));
    EXPECT_EQ(GreyButtons(view), 1);
}

TEST_F(TabViewTest, ALaterLayoutPlacesTheSameButtonsAndPagesAndAddsABackground) {
    RecordingTabView* view = MakeView(4);
    std::vector<CCNode*> buttons, pages;
    for (int i = 0; i < 4; ++i) {
        buttons.push_back(view->getTabButton(i));
        pages.push_back(view->getTab(i));
    }
    TapTab(view, 1);
    // Buttons and pages are reused. Each button becomes 600 / 4 = 150 wide, centred at y 300 - 15
    // = 285, and each page becomes 600 x 270.
    view->setContentSize(CCSize(600, 300));
    // The earlier background stays, so a second layout adds a second one.
    EXPECT_EQ(Backgrounds(view), 2);
    EXPECT_EQ(view->getChildrenCount(), 2u + 4u + 1u); // backgrounds, buttons, the shown page
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view->getTabButton(i), buttons[i]);
        EXPECT_EQ(view->getTab(i), pages[i]);
        EXPECT_TRUE(view->getTabButton(i)->getPreferredSize().equals(CCSize(150, 30)));
        EXPECT_TRUE(view->getTabButton(i)->getPosition().equals(CCPoint(i * 150 + 75, 285))) << i;
        EXPECT_TRUE(view->getTab(i)->getContentSize().equals(CCSize(600, 270)));
    }
    EXPECT_EQ(ShownPages(view), std::vector<int>{1});
    EXPECT_EQ(view->getCurrentTab(), 1);
}

TEST_F(TabViewTest, PagesClaimTouchesOnlyWhenTheirOwnerLetsThem) {
    RecordingTabView* view = MakeView(2);
    // The catcher sits under the view at priority 0, and the page at -1 is asked first.
    test_support::TouchCatcher* under = test_support::TouchCatcher::create(0);
    harness.scene()->addChild(under, -1);
    CITabLayer* page = view->getTab(0);
    page->setTouchPriority(-1);
    // With touches off the page lets the tap through.
    harness.touches().tap(CCPoint(250, 100)); // on page 0, touches off
    EXPECT_EQ(under->touches, 1);
    page->setTouchEnabled(true);
    const struct {
        CCPoint at;
        int underneath;
    } cases[] = {{CCPoint(250, 100), 0},
                 {CCPoint(0, 50), 0},
                 {CCPoint(500, 219), 0},
                 {CCPoint(250, 49), 1},
                 {CCPoint(501, 100), 1}};
    for (const auto& c : cases) {
        under->touches = 0;
        harness.touches().tap(c.at);
        EXPECT_EQ(under->touches, c.underneath) << c.at.x << "," << c.at.y;
    }
    // A hidden page hears nothing.
    TapTab(view, 1);
    under->touches = 0;
    harness.touches().tap(CCPoint(250, 100));
    EXPECT_EQ(under->touches, 1);
}

TEST_F(TabViewTest, TheViewReleasesItsPagesShownOrNot) {
    RecordingTabView* view = MakeView(3);
    CITabLayer* shown = view->getTab(0);
    CITabLayer* hidden = view->getTab(2);
    // The extra retains keep both pages alive after the view is gone, so their counts can be read.
    shown->retain();
    hidden->retain();
    view->removeFromParentAndCleanup(true);
    CCPoolManager::sharedPoolManager()->drain();
    // Back to our own retain alone: the view released the shown page and the hidden one alike.
    EXPECT_EQ(shown->retainCount(), 1u);
    EXPECT_EQ(shown->getParent(), nullptr);
    EXPECT_EQ(hidden->retainCount(), 1u);
    shown->release();
    hidden->release();
}

} // namespace
