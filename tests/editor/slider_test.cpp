// The kit's sliders: the vertical slider's ranges set in either order, its layout at each value, the
// values its touches reach (a slider nobody gave a range moves over 0 .. 1), half a thumb of slack above
// and below, value changed on every set and never a touch-up; and the horizontal slider that follows its
// final value with touch up inside or outside.
#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/CIControlSlider.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/control_events.h"
#include "support/resource_override.h"
#include "support/scene_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using test_support::ControlEventRecorder;
using test_support::ValueOfControl;

const std::vector<CCControlEvent> kNoEvents;

class SliderTest : public ::testing::Test {
protected:
    SliderTest() {
        resources.addPicture("vtrack.png", 10, 100, cv::Scalar(0, 0, 255, 255));
        resources.addPicture("vprogress.png", 6, 100, cv::Scalar(0, 255, 0, 255));
        resources.addPicture("vthumb.png", 20, 10, cv::Scalar(255, 0, 0, 255));
        resources.addPicture("htrack.png", 100, 10, cv::Scalar(0, 0, 255, 255));
        resources.addPicture("hthumb.png", 10, 20, cv::Scalar(255, 0, 0, 255));
    }

    // A track 10 x 100 and a thumb 20 x 10: the box is 20 x 100, centred at (100, 150), so it spans x
    // 90..110 and y 100..200, and the thumb's centre goes from y 100 (minimum) to 200 (maximum).
    CIControlSlider* MakeVertical() {
        CIControlSlider* slider = CIControlSlider::create("vtrack.png", "vprogress.png", "vthumb.png");
        if (!slider) return nullptr;
        slider->setPosition(CCPoint(100, 150));
        harness.scene()->addChild(slider);
        return slider;
    }
    // A track 100 x 10 and a thumb 10 x 20, its box 100 x 20 from (50, 100); range 0 .. 4.
    CCMyControlSlider* MakeHorizontal() {
        CCMyControlSlider* slider = CCMyControlSlider::create("htrack.png", "htrack.png", "hthumb.png");
        if (!slider) return nullptr;
        slider->setAnchorPoint(CCPointZero);
        slider->setPosition(CCPoint(50, 100));
        slider->setMinimumValue(0);
        slider->setMaximumValue(4);
        harness.scene()->addChild(slider);
        return slider;
    }
    test_support::TouchInjector& touches() { return harness.touches(); }

    test_support::TemporaryResources resources;
    test_support::SceneHarness harness{400, 300};
};

TEST_F(SliderTest, VerticalRangesSetInEitherOrderMoveTheOtherBoundAndClampTheValue) {
    struct Case {
        const char* name;
        std::vector<std::pair<char, float>> steps; // 'n' minimum, 'x' maximum, 'v' value
        float minimum, maximum, value, allowedMin, allowedMax;
    };
    const Case cases[] = {
        {"fresh: touches may reach 0 .. 1", {}, 0, 1, 0, 0, 1},
        {"fresh: any value of 0 .. 1 is taken", {{'v', 0.7f}}, 0, 1, 0.7f, 0, 1},
        {"a minimum above the maximum moves it", {{'n', 5}}, 5, 6, 5, 5, 1},
        {"minimum then maximum", {{'n', -2}, {'x', 5}}, -2, 5, 0, -2, 5},
        {"maximum then minimum", {{'x', 360}, {'n', 10}}, 10, 360, 10, 10, 360},
        {"a maximum below the minimum moves it", {{'n', 3}, {'x', 2}}, 1, 2, 2, 3, 2},
        {"values are clamped from above", {{'x', 2}, {'v', 7}}, 0, 2, 2, 0, 2},
        {"and from below", {{'n', -0.5f}, {'x', 2}, {'v', -3}}, -0.5f, 2, -0.5f, -0.5f, 2},
    };
    for (const Case& c : cases) {
        CIControlSlider* slider = MakeVertical();
        ASSERT_NE(slider, nullptr);
        for (const auto& [what, v] : c.steps) {
            if (what == 'n') slider->setMinimumValue(v);
            if (what == 'x') slider->setMaximumValue(v);
            if (what == 'v') slider->setValue(v);
        }
        EXPECT_FLOAT_EQ(slider->getMinimumValue(), c.minimum) << c.name;
        EXPECT_FLOAT_EQ(slider->getMaximumValue(), c.maximum) << c.name;
        EXPECT_FLOAT_EQ(slider->getValue(), c.value) << c.name;
        EXPECT_FLOAT_EQ(slider->getMinimumAllowedValue(), c.allowedMin) << c.name;
        EXPECT_FLOAT_EQ(slider->getMaximumAllowedValue(), c.allowedMax) << c.name;
        slider->removeFromParentAndCleanup(true);
    }
}

TEST_F(SliderTest, VerticalSliderReportsEverySetAndPutsTheThumbAtItsValue) {
    CIControlSlider* slider = MakeVertical();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getContentSize().width, 20.0f); // the union of track and thumb
    EXPECT_EQ(slider->getContentSize().height, 100.0f);
    EXPECT_TRUE(slider->getBackgroundSprite()->getPosition().equals(CCPoint(10, 50)));
    EXPECT_TRUE(slider->getProgressSprite()->getAnchorPoint().equals(CCPoint(0.5f, 0)));
    EXPECT_TRUE(slider->getProgressSprite()->getPosition().equals(CCPoint(10, 0)));
    EXPECT_EQ(slider->getChildrenCount(), 3u);

    slider->setMinimumValue(-1);
    slider->setMaximumValue(3);
    ControlEventRecorder log(ValueOfControl<CIControlSlider>());
    log.watch(slider);
    slider->setValue(1);
    slider->setValue(1); // unchanged, still reported
    slider->setValue(9);
    EXPECT_EQ(log.values, (std::vector<float>{1, 1, 3}));
    EXPECT_EQ(log.events, std::vector<CCControlEvent>(3, CCControlEventValueChanged));

    struct Place {
        float value, thumbY;
    };
    for (const Place& p : {Place{-1, 0}, Place{0, 25}, Place{2, 75}, Place{3, 100}}) {
        slider->setValue(p.value);
        EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionY(), p.thumbY) << p.value;
        EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), 10.0f) << p.value;
        EXPECT_TRUE(slider->getProgressSprite()->getPosition().equals(CCPoint(10, 0))) << p.value;
        EXPECT_EQ(slider->getProgressSprite()->getTextureRect().size.height, 100.0f) << p.value;
    }
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    slider->setEnabled(true);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 255);
}

TEST_F(SliderTest, VerticalTouchesReachTheAllowedRangeWithHalfAThumbOfSlack) {
    struct Case {
        const char* name;
        bool setRange; // 0 .. 4 through the setters
        CCPoint press;
        bool claimed;
        float value;
    };
    // The box spans x 90..110, y 100..200; the thumb is 10 high, so the slack is 5 above and below.
    const Case cases[] = {
        {"a slider nobody gave a range follows the touch", false, CCPoint(100, 170), true, 0.7f},
        {"the middle of the track", true, CCPoint(100, 150), true, 2},
        {"a quarter up", true, CCPoint(95, 125), true, 1},
        {"below the track, in the slack: the minimum", true, CCPoint(100, 96), true, 0},
        {"half a thumb below the box: still claimed", true, CCPoint(100, 95), true, 0},
        {"above the track, in the slack: the maximum", true, CCPoint(100, 205), true, 4},
        {"past the slack below", true, CCPoint(100, 94), false, 0},
        {"past the slack above", true, CCPoint(100, 206), false, 0},
        {"beside the box", true, CCPoint(111, 150), false, 0},
    };
    for (const Case& c : cases) {
        CIControlSlider* slider = MakeVertical();
        ASSERT_NE(slider, nullptr);
        if (c.setRange) {
            slider->setMinimumValue(0);
            slider->setMaximumValue(4);
        }
        ControlEventRecorder log(ValueOfControl<CIControlSlider>());
        log.watch(slider);
        touches().began(c.press);
        EXPECT_EQ(slider->isSelected(), c.claimed) << c.name;
        if (c.claimed) {
            EXPECT_EQ(slider->getThumbSprite()->getColor().r, 166) << c.name;
            EXPECT_EQ(slider->getThumbSprite()->getColor().b, 166) << c.name;
        }
        touches().ended(c.press);
        EXPECT_EQ(slider->getThumbSprite()->getColor().r, 255) << c.name;
        EXPECT_FALSE(slider->isSelected()) << c.name;
        // Claimed: the press and the release each set the value once; nothing else is sent.
        const std::vector<float> values =
            c.claimed ? std::vector<float>{c.value, c.value} : std::vector<float>{};
        ASSERT_EQ(log.values.size(), values.size()) << c.name;
        for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(log.values[i], values[i], 1e-5) << c.name;
        EXPECT_EQ(log.events, std::vector<CCControlEvent>(values.size(), CCControlEventValueChanged))
            << c.name;
        slider->removeFromParentAndCleanup(true);
    }
}

TEST_F(SliderTest, VerticalDragsReportEveryStepAndTheReleaseButNoTouchUp) {
    CIControlSlider* slider = MakeVertical();
    ASSERT_NE(slider, nullptr);
    slider->setMaximumValue(4);
    ControlEventRecorder log(ValueOfControl<CIControlSlider>());
    log.watch(slider);
    touches().drag(CCPoint(100, 100), CCPoint(100, 200), 4);
    EXPECT_EQ(log.values, (std::vector<float>{0, 1, 2, 3, 4, 4}));
    EXPECT_EQ(log.events, std::vector<CCControlEvent>(6, CCControlEventValueChanged));
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionY(), 100.0f);

    // Dragged far past the ends (and off the slider) the value stays at the bounds, and the release sets
    // the value where the thumb is.
    log.clear();
    touches().began(CCPoint(100, 150));
    touches().moved(CCPoint(300, -50));
    touches().moved(CCPoint(300, 280));
    touches().ended(CCPoint(0, 0));
    EXPECT_EQ(log.values, (std::vector<float>{2, 0, 4, 4}));
    EXPECT_EQ(log.events, std::vector<CCControlEvent>(4, CCControlEventValueChanged));

    // A cancelled press ends without a value: the thumb is white again and the slider free.
    log.clear();
    touches().began(CCPoint(100, 125));
    touches().cancelled(CCPoint(100, 125));
    EXPECT_EQ(log.values, std::vector<float>{1});
    EXPECT_FALSE(slider->isSelected());
    EXPECT_EQ(slider->getThumbSprite()->getColor().g, 255);
}

TEST_F(SliderTest, ADisabledOrHiddenVerticalSliderClaimsNothing) {
    CIControlSlider* slider = MakeVertical();
    ASSERT_NE(slider, nullptr);
    ControlEventRecorder log;
    log.watch(slider);
    slider->setEnabled(false);
    touches().tap(CCPoint(100, 150));
    slider->setEnabled(true);
    slider->setVisible(false);
    touches().tap(CCPoint(100, 150));
    EXPECT_EQ(log.events, kNoEvents);
    slider->setVisible(true);
    touches().tap(CCPoint(100, 150));
    EXPECT_EQ(log.events.size(), 2u);
}

TEST_F(SliderTest, SpriteSettersSwapReferencesAndLeaveTheChildren) {
    CIControlSlider* slider = MakeVertical();
    ASSERT_NE(slider, nullptr);
    CCSprite* old = slider->getThumbSprite();
    CCSprite* other = CCSprite::create("vthumb.png");
    ASSERT_NE(other, nullptr);
    const unsigned oldCount = old->retainCount(), otherCount = other->retainCount();
    slider->setThumbSprite(other);
    EXPECT_EQ(slider->getThumbSprite(), other);
    EXPECT_EQ(other->retainCount(), otherCount + 1);
    EXPECT_EQ(old->retainCount(), oldCount - 1);
    EXPECT_EQ(old->getParent(), slider); // still shown where it was
    EXPECT_EQ(other->getParent(), nullptr);
    slider->setThumbSprite(other); // the same sprite again changes nothing
    EXPECT_EQ(other->retainCount(), otherCount + 1);
    // The layout moves the held thumb.
    slider->setValue(1);
    EXPECT_FLOAT_EQ(other->getPositionY(), 100.0f);
    EXPECT_FLOAT_EQ(old->getPositionY(), 0.0f);
}

TEST_F(SliderTest, SlidersOfPicturesThatCannotBeLoadedAreNotMade) {
    EXPECT_EQ(CIControlSlider::create("vtrack.png", "missing.png", "vthumb.png"), nullptr);
    EXPECT_EQ(CIControlSlider::create(static_cast<CCSprite*>(nullptr), nullptr, nullptr), nullptr);
    EXPECT_EQ(CCMyControlSlider::create("htrack.png", "htrack.png", "missing.png"), nullptr);
}

TEST_F(SliderTest, TheHorizontalSliderFollowsItsFinalValueWithTouchUpInsideOrOutside) {
    struct Case {
        const char* name;
        CCPoint from, to;
        float finalValue;
        CCControlEvent touchUp;
    };
    // The box spans x 50..150, y 100..120; the thumb is 10 wide (5 of slack left and right).
    const Case cases[] = {
        {"released on the track", CCPoint(60, 110), CCPoint(100, 110), 2, CCControlEventTouchUpInside},
        {"released in the slack", CCPoint(60, 110), CCPoint(154, 110), 4, CCControlEventTouchUpInside},
        {"released above the slider", CCPoint(60, 110), CCPoint(125, 200), 3, CCControlEventTouchUpOutside},
        {"released past the slack", CCPoint(140, 110), CCPoint(156, 110), 4, CCControlEventTouchUpOutside},
    };
    for (const Case& c : cases) {
        CCMyControlSlider* slider = MakeHorizontal();
        ASSERT_NE(slider, nullptr);
        ControlEventRecorder log(ValueOfControl<CCControlSlider>());
        log.watch(slider);
        touches().drag(c.from, c.to, 2);
        // Press, two moves and the release set the value; then the touch-up follows, carrying the final
        // value.
        ASSERT_EQ(log.events.size(), 5u) << c.name;
        EXPECT_EQ(log.events[3], CCControlEventValueChanged) << c.name;
        EXPECT_EQ(log.events[4], c.touchUp) << c.name;
        EXPECT_FLOAT_EQ(log.values[3], c.finalValue) << c.name;
        EXPECT_FLOAT_EQ(log.values[4], c.finalValue) << c.name;
        slider->removeFromParentAndCleanup(true);
    }

    // A touch that does not begin on the slider is not its own: nothing at all.
    CCMyControlSlider* slider = MakeHorizontal();
    ControlEventRecorder log;
    log.watch(slider);
    touches().drag(CCPoint(100, 130), CCPoint(100, 110), 2);
    EXPECT_EQ(log.events, kNoEvents);
}

} // namespace
