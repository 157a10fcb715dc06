// The scroll view: its default size, children going into the container, which nodes show in the view,
// the glide after a flick as the clock ticks (and its end against the bounds), and offsets that move over
// time.
#include "scene_test_support.h"

#include "platform/scene/CCScrollView.h"
#include "support/scene_harness.h"

namespace cocos2d::extension {
namespace {

using test_support::SceneClock;

class Scrolls : public CCScrollViewDelegate {
public:
    void scrollViewDidScroll(CCScrollView*) override { ++count; }
    void scrollViewDidZoom(CCScrollView*) override {}
    int count = 0;
};

class ScrollViewTest : public ::testing::Test {
protected:
    // A view of 100 x 100 at (50, 50) onto a 100 x 400 container, its top showing; vertical.
    void SetUp() override {
        view = new CCScrollView;
        view->initWithViewSize(CCSize(100, 100));
        view->autorelease();
        view->setContentSize(CCSize(100, 400));
        view->setDirection(kCCScrollViewDirectionVertical);
        view->setPosition(CCPoint(50, 50));
        view->setContentOffset(CCPoint(0, -300));
        view->setDelegate(&scrolls);
        harness.scene()->addChild(view);
    }

    test_support::SceneHarness harness{400, 300};
    CCScrollView* view = nullptr;
    Scrolls scrolls;
};

TEST_F(ScrollViewTest, ChildrenGoIntoTheContainerAndShowWhereItIsScrolledTo) {
    CCNode* row = CCNode::create();
    row->setContentSize(CCSize(100, 20));
    row->setPosition(CCPoint(0, 380)); // the top row
    view->addChild(row, 1, 7);
    EXPECT_EQ(row->getParent(), view->getContainer());
    EXPECT_EQ(view->getContainer()->getChildByTag(7), row);
    EXPECT_EQ(view->getChildByTag(7), nullptr);
    EXPECT_EQ(view->getContainer()->getParent(), view);

    CCNode* bottom = CCNode::create();
    bottom->setContentSize(CCSize(100, 20));
    view->addChild(bottom); // at the container's bottom
    EXPECT_TRUE(view->isNodeVisible(row));
    EXPECT_FALSE(view->isNodeVisible(bottom));
    view->setContentOffset(CCPoint(0, 0)); // the bottom shows
    EXPECT_FALSE(view->isNodeVisible(row));
    EXPECT_TRUE(view->isNodeVisible(bottom));
    view->setContentOffset(CCPoint(0, -290)); // the top row, 10 of its 20 points
    EXPECT_TRUE(view->isNodeVisible(row));
}

TEST_F(ScrollViewTest, TheDefaultIsAViewOf200PointsOntoANewContainer) {
    auto* plain = new CCScrollView;
    ASSERT_TRUE(plain->init());
    plain->autorelease();
    EXPECT_EQ(plain->getViewSize().width, 200.0f);
    EXPECT_EQ(plain->getViewSize().height, 200.0f);
    ASSERT_NE(plain->getContainer(), nullptr);
    EXPECT_EQ(plain->getContainer()->getParent(), plain);
    CCNode* row = CCNode::create();
    plain->addChild(row);
    EXPECT_EQ(row->getParent(), plain->getContainer());
}

TEST_F(ScrollViewTest, AFlickGlidesOnAsTheClockTicksAndSlowsToAStop) {
    // A flick upward: the last move is 10 points.
    harness.touches().began(CCPoint(100, 60));
    harness.touches().moved(CCPoint(100, 70));
    harness.touches().moved(CCPoint(100, 80));
    harness.touches().ended(CCPoint(100, 80));
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -280.0f);
    EXPECT_TRUE(view->isDecelerating());
    SceneClock::tick();
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -270.0f);
    SceneClock::tick();
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -260.5f); // each step 95 % of the one before
    SceneClock::tick(60);
    EXPECT_FALSE(view->isDecelerating());
    // 10 / (1 - 0.95) = 200 points in all, less the tail under a point a tick: it stops inside bounds.
    EXPECT_GT(view->getContentOffset().y, -110.0f);
    EXPECT_LT(view->getContentOffset().y, -90.0f);

    // A press stops a glide at once.
    harness.touches().drag(CCPoint(100, 60), CCPoint(100, 100), 2);
    SceneClock::tick(2);
    const float gliding = view->getContentOffset().y;
    harness.touches().began(CCPoint(100, 100));
    SceneClock::tick(3);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, gliding);
    EXPECT_FALSE(view->isDecelerating());
    harness.touches().ended(CCPoint(100, 100));
}

TEST_F(ScrollViewTest, AGlidePastTheBoundsSettlesBackInsideThem) {
    // A flick down from the top: the glide stops half a view past the top, then the container goes
    // back to the top over 0.15 s.
    harness.touches().began(CCPoint(100, 140));
    harness.touches().moved(CCPoint(100, 100));
    harness.touches().ended(CCPoint(100, 100));
    SceneClock::tick();
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -350.0f); // the glide's bound: -300 less half a view
    EXPECT_FALSE(view->isDecelerating());
    SceneClock::tick(2);
    EXPECT_GT(view->getContentOffset().y, -350.0f);
    EXPECT_LT(view->getContentOffset().y, -300.0f);
    SceneClock::tick(3);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -300.0f);
}

TEST_F(ScrollViewTest, AnAnimatedOffsetMovesOverTimeAndTellsTheDelegateEachTick) {
    scrolls.count = 0;
    view->setContentOffset(CCPoint(0, 0), true);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -300.0f);
    SceneClock::tick(2);
    EXPECT_GT(view->getContentOffset().y, -300.0f);
    EXPECT_LT(view->getContentOffset().y, 0.0f);
    SceneClock::tick(3);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, 0.0f);
    EXPECT_GE(scrolls.count, 5);
    const int heard = scrolls.count;
    SceneClock::tick(3);
    EXPECT_EQ(scrolls.count, heard); // nothing after the end

    view->setContentOffsetInDuration(CCPoint(0, -100), 1.0f);
    SceneClock::runFor(0.5f);
    EXPECT_NEAR(view->getContentOffset().y, -50.0f, 1e-3f);
    SceneClock::runFor(0.5f);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -100.0f);
}

} // namespace
} // namespace cocos2d::extension
