// The property bar base: its background and separator at each height (a low bar has no separator but a
// covering background), the places its items take, and the touches it claims and swallows (edges
// included), after the controls on it.
#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/CIBar.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/control_events.h"
#include "support/resource_override.h"
#include "support/scene_harness.h"

#include <gtest/gtest.h>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

class BarTest : public ::testing::Test {
protected:
    BarTest() {
        resources.addPicture("property_bg.png", 10, 20, cv::Scalar(200, 200, 200, 255));
        resources.addPicture("property_separator.png", 2, 30, cv::Scalar(90, 90, 90, 255));
    }
    // A bar of `size` with its corner at (20, 50), in the scene.
    CIBar* MakeBar(const CCSize& size) {
        auto* bar = new CIBar;
        bar->autorelease();
        bar->setContentSize(size);
        bar->setPosition(CCPoint(20, 50));
        harness.scene()->addChild(bar, 1);
        return bar;
    }
    // The bar's sprites by picture size: the background is the 10-pixel-wide one.
    static CCSprite* Sprite(CIBar* bar, float pictureWidth, int nth = 0) {
        for (CCNode* child : bar->getChildren())
            if (auto* sprite = dynamic_cast<CCSprite*>(child))
                if (sprite->getTextureRect().size.width == pictureWidth && nth-- == 0) return sprite;
        return nullptr;
    }

    test_support::TemporaryResources resources;
    test_support::SceneHarness harness{400, 300};
};

TEST_F(BarTest, TheBackgroundCoversTheBarAndTheSeparatorStandsAt60) {
    struct Case {
        float height;
        float separatorScale; // (h - 10) / 30
    };
    for (const Case& c : {Case{40, 1}, Case{70, 2}, Case{10, 0}, Case{6, -4.0f / 30}}) {
        CIBar* bar = MakeBar(CCSize(300, c.height));
        CCSprite* background = Sprite(bar, 10);
        CCSprite* separator = Sprite(bar, 2);
        ASSERT_NE(background, nullptr) << c.height;
        ASSERT_NE(separator, nullptr) << c.height;
        EXPECT_EQ(background->getZOrder(), 0);
        EXPECT_EQ(separator->getZOrder(), 0);
        EXPECT_FLOAT_EQ(background->getScaleX(), 30.0f) << c.height;
        EXPECT_FLOAT_EQ(background->getScaleY(), (c.height + 3) / 20) << c.height;
        EXPECT_TRUE(background->getPosition().equals(CCPoint(150, c.height / 2))) << c.height;
        // 1.5 points past the top and the bottom edge.
        const CCRect box = background->boundingBox();
        EXPECT_FLOAT_EQ(box.getMinX(), 0.0f) << c.height;
        EXPECT_FLOAT_EQ(box.getMaxX(), 300.0f) << c.height;
        EXPECT_FLOAT_EQ(box.getMinY(), -1.5f) << c.height;
        EXPECT_FLOAT_EQ(box.getMaxY(), c.height + 1.5f) << c.height;
        EXPECT_FLOAT_EQ(separator->getScaleX(), 1.0f) << c.height;
        EXPECT_FLOAT_EQ(separator->getScaleY(), c.separatorScale) << c.height;
        EXPECT_TRUE(separator->getPosition().equals(CCPoint(60, c.height / 2 + 3))) << c.height;
        bar->removeFromParentAndCleanup(true);
    }
}

TEST_F(BarTest, EachLayoutAddsBothPicturesAgainAndAMissingPictureIsLeftOut) {
    CIBar* bar = MakeBar(CCSize(300, 40));
    EXPECT_EQ(bar->getChildrenCount(), 2u);
    bar->setContentSize(CCSize(200, 30));
    EXPECT_EQ(bar->getChildrenCount(), 4u);
    ASSERT_NE(Sprite(bar, 10, 1), nullptr);
    EXPECT_FLOAT_EQ(Sprite(bar, 10, 1)->getScaleX(), 20.0f);
    EXPECT_FLOAT_EQ(Sprite(bar, 10, 0)->getScaleX(), 30.0f); // the first stays as it was

    test_support::TemporaryResources bare; // neither picture
    CIBar* plain = MakeBar(CCSize(300, 40));
    EXPECT_EQ(plain->getChildrenCount(), 0u);
    EXPECT_EQ(plain->getContentSize().height, 40.0f);
}

TEST_F(BarTest, ItemsAreCentredOneAboveTheMiddleWithTheIconAt30AndControlsFrom60) {
    for (const float height : {40.0f, 33.0f, 10.0f}) {
        CIBar* bar = MakeBar(CCSize(500, height));
        EXPECT_FLOAT_EQ(bar->getItemCentreY(), height / 2 + 1) << height;
        EXPECT_FLOAT_EQ(bar->getToolIconPositionX(), 30.0f);
        EXPECT_FLOAT_EQ(bar->getFirstSeparatorPositionX(), 60.0f);
        // The separator the base draws is where the bars measure their controls from.
        EXPECT_FLOAT_EQ(Sprite(bar, 2)->getPositionX(), bar->getFirstSeparatorPositionX());
        EXPECT_TRUE(bar->rect().equals(CCRect(0, 0, 500, height)));
        bar->removeFromParentAndCleanup(true);
    }
}

TEST_F(BarTest, TouchesOnTheBarEdgesIncludedAreSwallowedAfterItsControls) {
    MakeBar(CCSize(300, 40)); // x 20..320, y 50..90
    test_support::TouchCatcher* under = test_support::TouchCatcher::create(0);
    harness.scene()->addChild(under, 0);
    const struct {
        float x, y;
        int underneath;
    } cases[] = {
        {20, 70, 0}, {320, 70, 0}, {100, 50, 0}, {100, 90, 0}, {170, 70, 0}, // on the bar
        {19, 70, 1}, {321, 70, 1}, {100, 49, 1}, {100, 91, 1},               // a point outside
    };
    for (const auto& c : cases) {
        under->touches = 0;
        harness.touches().tap(CCPoint(c.x, c.y));
        EXPECT_EQ(under->touches, c.underneath) << c.x << "," << c.y;
    }
}

TEST_F(BarTest, AControlOnTheBarHearsItsTouchesFirst) {
    resources.addPicture("track.png", 100, 10, cv::Scalar(0, 0, 255, 255));
    resources.addPicture("thumb.png", 10, 20, cv::Scalar(255, 0, 0, 255));
    CIBar* bar = MakeBar(CCSize(300, 40));
    CCMyControlSlider* slider = CCMyControlSlider::create("track.png", "track.png", "thumb.png");
    ASSERT_NE(slider, nullptr);
    slider->setMaximumValue(10);
    slider->setTouchPriority(-10);
    // Its box from the separator on, centred on the item line: x 60..160, y 11..31 in the bar.
    slider->setPosition(CCPoint(bar->getFirstSeparatorPositionX() + 50, bar->getItemCentreY()));
    bar->addChild(slider, 1);
    test_support::ControlEventRecorder log(test_support::ValueOfControl<CCControlSlider>());
    log.watch(slider);
    harness.touches().drag(CCPoint(20 + 70, 50 + 21), CCPoint(20 + 130, 50 + 21), 2);
    ASSERT_FALSE(log.values.empty());
    EXPECT_FLOAT_EQ(log.values.back(), 7.0f);
    EXPECT_EQ(log.events.back(), CCControlEventTouchUpInside);
}

} // namespace
