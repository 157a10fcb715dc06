// The scroll view with its vertical scroll bar: when the bar is made and how it is laid out, what stays
// on the view and what goes into the container, strip touches that scroll the content under the
// pointer, the thumb following content drags and, tick by tick, the glide after a flick, and for how
// long it follows.
#include "editor/kit/CIScrollView.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCScene.h"
#include "support/resource_override.h"
#include "support/scene_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using test_support::SceneClock;

class ScrollBarTest : public ::testing::Test {
protected:
    ScrollBarTest() {
        resources.addPicture("bar2bg.png", 10, 20, cv::Scalar(220, 220, 220, 255));
        resources.addPicture("bar2.png", 8, 20, cv::Scalar(60, 60, 60, 255));
    }
    // A view of 116 x 100 (content area 100 wide, the strip from x 100) with its corner at (50, 50),
    // onto a container of `contentHeight`, its top showing.
    CIScrollView* MakeView(float contentHeight = 400,
                           CCScrollViewDirection direction = kCCScrollViewDirectionVertical) {
        CIScrollView* view = CIScrollView::create(CCSize(116, 100), nullptr);
        view->setContentSize(CCSize(116, contentHeight));
        view->setDirection(direction);
        view->setPosition(CCPoint(50, 50));
        view->setContentOffset(CCPoint(0, 100 - contentHeight));
        harness.scene()->addChild(view);
        return view;
    }
    // Where the thumb's centre belongs for the view's offset: with 400 points of content the thumb is 25
    // long and travels from 12.5 (bottom showing, offset 0) to 87.5 (top showing, offset -300).
    static float ThumbYFor(float offset) {
        return 12.5f + 75.0f * (-std::clamp(offset, -300.0f, 0.0f) / 300.0f);
    }
    static CCPoint Strip(float y) { return CCPoint(50 + 108, 50 + y); }
    static CCPoint Content(float y) { return CCPoint(50 + 50, 50 + y); }

    test_support::TemporaryResources resources;
    test_support::SceneHarness harness{400, 300};
};

TEST_F(ScrollBarTest, ABarIsMadeOnlyForVerticalContentTallerThanTheView) {
    struct Case {
        const char* name;
        float contentHeight;
        CCScrollViewDirection direction;
        bool bar;
    };
    const Case cases[] = {
        {"taller, vertical", 400, kCCScrollViewDirectionVertical, true},
        {"taller, both", 400, kCCScrollViewDirectionBoth, true},
        {"taller, horizontal", 400, kCCScrollViewDirectionHorizontal, false},
        {"as tall as the view", 100, kCCScrollViewDirectionVertical, false},
        {"shorter", 60, kCCScrollViewDirectionBoth, false},
    };
    for (const Case& c : cases) {
        CIScrollView* view = MakeView(c.contentHeight, c.direction);
        view->setVerticalSliderVisible(false);
        EXPECT_EQ(view->getVerticalSliderThumb(), nullptr) << c.name;
        view->setVerticalSliderVisible(true);
        EXPECT_EQ(view->getVerticalSliderThumb() != nullptr, c.bar) << c.name;
        EXPECT_EQ(view->getVerticalSliderTrack() != nullptr, c.bar) << c.name;
        EXPECT_EQ(view->getChildByTag(CIScrollView::kThumbTag) != nullptr, c.bar) << c.name;
        if (!c.bar) { // strip touches are claimed but move nothing
            const CCPoint offset = view->getContentOffset();
            harness.touches().drag(Strip(90), Strip(10), 3);
            EXPECT_TRUE(view->getContentOffset().equals(offset)) << c.name;
        }
        view->removeFromParentAndCleanup(true);
    }
}

TEST_F(ScrollBarTest, TheBarStandsInTheStripWithTheThumbAtTheTopWhateverTheOffset) {
    CIScrollView* view = MakeView();
    view->setContentOffset(CCPoint(0, 0)); // the bottom shows
    view->setVerticalSliderVisible(true);
    CCScale9Sprite* track = view->getVerticalSliderTrack();
    CCScale9Sprite* thumb = view->getVerticalSliderThumb();
    ASSERT_NE(track, nullptr);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(track->getParent(), view);
    EXPECT_EQ(track->getTag(), 654321);
    EXPECT_EQ(track->getZOrder(), 2);
    EXPECT_TRUE(track->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    EXPECT_TRUE(track->getPosition().equals(CCPoint(108, 50)));
    EXPECT_TRUE(track->getPreferredSize().equals(CCSize(10, 110)));
    EXPECT_TRUE(track->getCapInsets().equals(CCRect(0, 5, 10, 10)));
    EXPECT_EQ(thumb->getParent(), view);
    EXPECT_EQ(thumb->getTag(), 123456);
    EXPECT_EQ(thumb->getZOrder(), 2);
    EXPECT_TRUE(thumb->getPosition().equals(CCPoint(108, 87.5f)));
    EXPECT_TRUE(thumb->getPreferredSize().equals(CCSize(8, 25)));
    EXPECT_TRUE(thumb->getCapInsets().equals(CCRect(0, 4, 8, 12)));

    // Shown again after the content grew: the same pictures, laid out anew; false hides nothing.
    view->setContentSize(CCSize(116, 200));
    view->setVerticalSliderVisible(true);
    view->setVerticalSliderVisible(false);
    EXPECT_EQ(view->getVerticalSliderThumb(), thumb);
    EXPECT_EQ(view->getVerticalSliderTrack(), track);
    EXPECT_TRUE(thumb->isVisible());
    EXPECT_TRUE(thumb->getPreferredSize().equals(CCSize(8, 50)));
    EXPECT_TRUE(thumb->getPosition().equals(CCPoint(108, 75)));
    EXPECT_TRUE(view->rectContainer().equals(CCRect(0, 0, 100, 100)));
    EXPECT_TRUE(view->rectVerticalSlider().equals(CCRect(100, 0, 16, 100)));
}

TEST_F(ScrollBarTest, NodesScrollWithTheContentExceptTheBarsTwoTags) {
    CIScrollView* view = MakeView();
    view->setVerticalSliderVisible(true);
    CCNode* row = CCNode::create();
    view->addChild(row, 1, 7);
    CCNode* plain = CCNode::create();
    view->addChild(plain);
    CCNode* pinned = CCNode::create();
    view->addChild(pinned, 3, CIScrollView::kTrackTag);
    EXPECT_EQ(row->getParent(), view->getContainer());
    EXPECT_EQ(plain->getParent(), view->getContainer());
    EXPECT_EQ(pinned->getParent(), view);
    EXPECT_EQ(view->getVerticalSliderThumb()->getParent(), view);
    EXPECT_EQ(view->getContainer()->getChildrenCount(), 2u);
}

TEST_F(ScrollBarTest, StripTouchesScrollSoThatTheThumbSitsUnderThePointer) {
    struct Case {
        float y;      // in the view
        float offset; // the content offset afterwards
    };
    const Case cases[] = {
        {100, -300}, {95, -300}, {87.5f, -300}, // within half a thumb of the top: the very top
        {50, -150},  {30, -70},                 // the thumb's centre travels 12.5 .. 87.5
        {12.5f, 0},  {3, 0},     {0, 0},        // within half a thumb of the bottom: the very bottom
    };
    CIScrollView* view = MakeView();
    view->setVerticalSliderVisible(true);
    test_support::TouchCatcher* under = test_support::TouchCatcher::create(1);
    harness.scene()->addChild(under, -1);
    for (const Case& c : cases) {
        view->setContentOffset(CCPoint(0, -123));
        harness.touches().tap(Strip(c.y));
        EXPECT_NEAR(view->getContentOffset().y, c.offset, 1e-3) << c.y;
        EXPECT_NEAR(view->getVerticalSliderThumb()->getPositionY(), ThumbYFor(c.offset), 1e-3) << c.y;
    }
    // The view does not swallow what it claims.
    EXPECT_EQ(under->touches, static_cast<int>(std::size(cases)));

    // A drag in the strip: the content follows the pointer, also past the strip's ends.
    harness.touches().began(Strip(87.5f));
    harness.touches().moved(Strip(50));
    EXPECT_NEAR(view->getContentOffset().y, -150, 1e-3);
    harness.touches().moved(Strip(-40));
    EXPECT_NEAR(view->getContentOffset().y, 0, 1e-3);
    harness.touches().moved(Strip(30));
    EXPECT_NEAR(view->getContentOffset().y, -70, 1e-3);
    harness.touches().cancelled(Strip(60)); // nothing more
    EXPECT_NEAR(view->getContentOffset().y, -70, 1e-3);
    harness.touches().began(Strip(40));
    harness.touches().ended(Strip(50));
    EXPECT_NEAR(view->getContentOffset().y, -150, 1e-3);
    // Outside both regions nothing happens.
    harness.touches().drag(CCPoint(40, 100), CCPoint(40, 20), 3);
    EXPECT_NEAR(view->getContentOffset().y, -150, 1e-3);
}

TEST_F(ScrollBarTest, TheThumbFollowsContentDragsAndTheGlideTickByTick) {
    CIScrollView* view = MakeView();
    view->setVerticalSliderVisible(true);
    CCScale9Sprite* thumb = view->getVerticalSliderThumb();
    // Content dragged up by 60 points: the offset and the thumb follow each move.
    harness.touches().began(Content(20));
    for (int step = 1; step <= 3; ++step) {
        harness.touches().moved(Content(20 + 20 * step));
        EXPECT_FLOAT_EQ(view->getContentOffset().y, -300.0f + 20 * step);
        EXPECT_FLOAT_EQ(thumb->getPositionY(), ThumbYFor(-300.0f + 20 * step));
    }
    // Released after a last move of 5 points: the content glides on, 95 % of the step before each tick,
    // and the thumb is placed on every tick after the glide's step.
    harness.touches().moved(Content(85));
    harness.touches().ended(Content(85));
    ASSERT_TRUE(view->isDecelerating());
    float previous = view->getContentOffset().y;
    EXPECT_FLOAT_EQ(previous, -235.0f);
    EXPECT_FLOAT_EQ(thumb->getPositionY(), ThumbYFor(-235.0f));
    for (int tick = 1; tick <= 20; ++tick) {
        SceneClock::tick();
        const float offset = view->getContentOffset().y;
        EXPECT_GT(offset, previous) << tick;
        EXPECT_FLOAT_EQ(thumb->getPositionY(), ThumbYFor(offset)) << tick;
        previous = offset;
    }
    // The glide slows to a stop inside the bounds, the thumb where the content stopped.
    SceneClock::tick(60);
    EXPECT_FALSE(view->isDecelerating());
    const float stopped = view->getContentOffset().y;
    EXPECT_GT(stopped, -160.0f);
    EXPECT_LT(stopped, -135.0f);
    EXPECT_FLOAT_EQ(thumb->getPositionY(), ThumbYFor(stopped));
}

TEST_F(ScrollBarTest, AfterAReleaseTheThumbFollows181TicksAndEachReleaseStartsAfresh) {
    CIScrollView* view = MakeView();
    view->setVerticalSliderVisible(true);
    CCScale9Sprite* thumb = view->getVerticalSliderThumb();
    // A release without a move: nothing glides, the placements run all the same, once a tick.
    harness.touches().tap(Content(50));
    SceneClock::tick(180);
    view->setContentOffset(CCPoint(0, -100));
    SceneClock::tick(); // the 181st placement
    EXPECT_FLOAT_EQ(thumb->getPositionY(), ThumbYFor(-100));
    view->setContentOffset(CCPoint(0, -200));
    SceneClock::tick(5); // no more
    EXPECT_FLOAT_EQ(thumb->getPositionY(), ThumbYFor(-100));

    // A second release late in the first one's run still gets its own 181 placements.
    harness.touches().tap(Content(50));
    SceneClock::tick(170);
    harness.touches().tap(Content(50));
    SceneClock::tick(150);
    view->setContentOffset(CCPoint(0, -30));
    SceneClock::tick();
    EXPECT_FLOAT_EQ(thumb->getPositionY(), ThumbYFor(-30));
}

TEST_F(ScrollBarTest, PlacingTheThumbAnimatedTakesATenthOfASecond) {
    CIScrollView* view = MakeView();
    view->setVerticalSliderVisible(true);
    CCScale9Sprite* thumb = view->getVerticalSliderThumb();
    view->setContentOffset(CCPoint(0, -150)); // as a wheel step would, without moving the thumb
    EXPECT_FLOAT_EQ(thumb->getPositionY(), 87.5f);
    view->updateVerticalSliderPosition(true);
    SceneClock::tick();
    EXPECT_GT(thumb->getPositionY(), 50.0f);
    EXPECT_LT(thumb->getPositionY(), 87.5f);
    SceneClock::tick(2);
    EXPECT_FLOAT_EQ(thumb->getPositionY(), 50.0f);
    // An offset past the bounds places the thumb at the end it passed.
    view->setContentOffset(CCPoint(0, 40));
    view->updateVerticalSliderPosition(false);
    EXPECT_FLOAT_EQ(thumb->getPositionY(), 12.5f);
}

TEST_F(ScrollBarTest, MadeWithoutASizeOrOntoAGivenContainer) {
    CIScrollView* plain = CIScrollView::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->getViewSize().equals(CCSize(200, 200)));
    CCLayer* container = CCLayer::create();
    CIScrollView* view = CIScrollView::create(CCSize(50, 60), container);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getContainer(), container);
    EXPECT_EQ(container->getParent(), view);
}

// Before the bar is shown there is no thumb to follow: placing the content by the thumb or the thumb by the
// content leaves the content where it was and adds nothing to the view.
TEST_F(ScrollBarTest, WithoutABarThePlacementsMoveNothing) {
    CIScrollView* view = MakeView(); // 400 high in a view 100 high, scrolled to offset -123
    view->setContentOffset(CCPoint(0, -123));
    const unsigned children = view->getChildrenCount();
    for (const float y : {0.0f, 10.0f, 50.0f, 100.0f}) {
        view->updateVerticalContainerPosition(CCPoint(108, y));
        EXPECT_FLOAT_EQ(view->getContentOffset().y, -123) << y;
    }
    view->updateVerticalSliderPosition(true);
    view->updateVerticalSliderPosition(false);
    SceneClock::tick(5);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -123);
    EXPECT_EQ(view->getChildrenCount(), children);
    EXPECT_EQ(view->getChildByTag(CIScrollView::kThumbTag), nullptr);
}

} // namespace
