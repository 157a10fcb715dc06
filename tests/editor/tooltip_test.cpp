// Tooltip registries: ids from one counter across registries and their wrap, lookups, and the rectangles
// sent on refresh, which follow the panel and its controls wherever they are on the screen.
#include "support/panel_fixture.h"

#include "editor/kit/CIToolTip.h"
#include "platform/scene/scene_graph.h"

using namespace cocos2d;

namespace {

using test_support::PanelFixture;

// Each test gets a fresh owner layer, 100 x 100 at (10, 20), that is not yet in the scene; tests
// that need it on screen add it to root themselves.
class ToolTipTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        owner = CCLayer::create();
        owner->setContentSize(CCSize(100, 100));
        owner->setPosition(CCPoint(10, 20));
    }
    void TearDown() override {
        // The id counter is shared by every registry, so a test that moves it is put back to 0
        // here and cannot shift the ids the next test expects.
        setNextGUIDForTesting(0);
        PanelFixture::TearDown();
    }

    CCLayer* owner = nullptr;
};

TEST_F(ToolTipTest, AnOwnerOutsideTheSceneRefreshesNothing) {
    CIToolTip tips(owner);
    tips.AddToolTipRect(CCRect(0, 0, 5, 5), "a");
    EXPECT_EQ(tips.Refresh(true), 0);
    tips.Refresh(false);
    // Neither a refresh on nor a refresh off logs anything while the owner is outside the scene;
    // once it is added, one item gives one line.
    EXPECT_TRUE(log.empty());
    root->addChild(owner);
    tips.Refresh(true);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ToolTipTest, RegistriesShareOneCounterThatWrapsAfterTwoToTheTwentyFour) {
    setNextGUIDForTesting(7);
    // Ids come from the shared counter in the order items are added, whichever registry adds them:
    // a gets 7, b gets 8 and c gets 9.
    CIToolTip first(owner), second(owner);
    first.AddToolTipRect(CCRect(), "a");
    second.AddToolTipRect(CCRect(), "b");
    first.AddToolTipRect(CCRect(), "c");
    TOOLTIP_ITEM item;
    const int expected[][2] = {{0, 7}, {1, 9}};
    for (const auto& e : expected) {
        ASSERT_EQ(first.GetItemInfo(e[0], item), 0);
        EXPECT_EQ(item.id, e[1]);
    }
    ASSERT_EQ(second.GetItemInfo(0, item), 0);
    EXPECT_EQ(item.id, 8);

    // The counter hands out 2^24 itself and only wraps to 0 on the call after it.
    setNextGUIDForTesting(16777216);
    EXPECT_EQ(getGUID(), 16777216);
    EXPECT_EQ(getGUID(), 0);
    EXPECT_EQ(getGUID(), 1);
}

TEST_F(ToolTipTest, LookupsFindByControlAndByTheNthMatchingText) {
    CIToolTip tips(owner);
    CCLayer* control = CCLayer::create();
    tips.AddToolTipRect(CCRect(), "same");
    tips.AddToolTip(control, "other");
    tips.AddToolTip(control, "same");
    EXPECT_EQ(tips.GetItemFromContrle(control), 1);
    EXPECT_EQ(tips.GetItemFromContrle(owner), -1);
    EXPECT_EQ(tips.GetItemFromString("same", 0), 0);
    // The second argument counts matches from 0, so 1 means the second item whose text is exactly
    // "same", which is at index 2.
    EXPECT_EQ(tips.GetItemFromString("same", 1), 2);
    EXPECT_EQ(tips.GetItemFromString("other", 1), -1); // only one match
    EXPECT_EQ(tips.GetItemFromString("Same", 0), -1);

    TOOLTIP_ITEM item;
    item.text = "untouched";
    for (int index : {-1, 3}) {
        EXPECT_EQ(tips.GetItemInfo(index, item), -1);
        EXPECT_EQ(tips.RemoveToolTip(index), -1);
    }
    // Indices -1 and 3 both fail, and a failed GetItemInfo leaves the caller's item as it was.
    EXPECT_EQ(item.text, "untouched");
    EXPECT_EQ(tips.RemoveToolTip(0), 0);
    EXPECT_EQ(tips.GetCount(), 2);
    // Removing index 0 moves the later items down one place, so the second "same" is now at index
    // 1.
    EXPECT_EQ(tips.GetItemFromString("same", 0), 1);
}

TEST_F(ToolTipTest, RefreshSendsScreenBoxesThatFollowTheOwnerAndItsControls) {
    root->addChild(owner);
    CCLayer* control = CCLayer::create();
    control->setContentSize(CCSize(20, 10));
    control->setPosition(CCPoint(30, 40));
    owner->addChild(control);
    CIToolTip tips(owner);
    setNextGUIDForTesting(100);
    tips.AddToolTipRect(CCRect(1, 2, 3, 4), "rect");
    tips.AddToolTip(control, "control");

    tips.Refresh(true);
    // A rect item is offset by the owner's position: (1, 2) + (10, 20) gives 11,22. A control's
    // box starts at its own position inside the owner: (30, 40) + (10, 20) gives 40,60.
    EXPECT_EQ(log, (std::vector<std::string>{"tip 100 on 11,22 3x4", "tip 101 on 40,60 20x10"}));

    // Moved, the controls scaled by 2 about their centre and turned a quarter turn: a box 20 wide, 40 high.
    log.clear();
    // The control's centre in the owner is (40, 45). The 20 x 40 box around it starts at (30, 25),
    // and adding the owner at (110, 20) gives 140,45.
    owner->setPosition(CCPoint(110, 20));
    control->setScale(2);
    control->setRotation(90);
    tips.Refresh(false);
    EXPECT_EQ(log, (std::vector<std::string>{"tip 100 off 111,22 3x4", "tip 101 off 140,45 20x40"}));
}

} // namespace
