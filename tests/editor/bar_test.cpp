// The property bar base: its background and separator at each height (a low bar has no separator but a
// covering background), the line on which the bars built on it centre their items, and the touches it
// claims and swallows (edges included), after the controls on it.
#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/CIBar.h"
#include "editor/panels/BrushesBar.h"
#include "editor/panels/EraserBar.h"
#include "editor/panels/ZoomBar.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/control_events.h"
#include "support/resource_override.h"
#include "support/scene_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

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

// The bars built on the base, each at three heights: the tool's icon (a 17 x 13 picture) centred at
// x = 30 on the item line y = h / 2 + 1, and every item of the bar (buttons, separators, sliders, labels)
// centred on that line; only the base's background and separator lie off it.
TEST_F(BarTest, TheBarsOnTheBaseCentreTheirItemsOnTheLineAboveTheMiddleWithTheIconAt30) {
    for (const char* icon : {"tool_canvaszoom.png", "tool_brush.png", "tool_eraser.png"})
        resources.addPicture(icon, 17, 13, cv::Scalar(10, 10, 10, 255));
    for (const char* button :
         {"property_zoomout.png", "property_zoomin.png", "property_brush_replace.png", "eraser_1_prev.png"})
        resources.addPicture(button, 20, 16, cv::Scalar(50, 50, 50, 255));
    resources.addPicture("property_sliderTrack.png", 90, 6, cv::Scalar(70, 70, 70, 255));
    resources.addPicture("property_sliderThumb.png", 12, 20, cv::Scalar(250, 250, 250, 255));
    resources.addFile("eraser.txt", "eraser_1\n");
    const struct {
        const char* name;
        CIBar* (*make)();
    } bars[] = {
        {"zoom", [] { return static_cast<CIBar*>(ZoomBar::create()); }},
        {"brush", [] { return static_cast<CIBar*>(BrushesBar::create()); }},
        {"eraser", [] { return static_cast<CIBar*>(EraserBar::create()); }},
    };
    const struct { float height, line; } heights[] = {{44, 23}, {33, 17.5f}, {50, 26}};
    for (const auto& kind : bars) {
        for (const auto& h : heights) {
            SCOPED_TRACE(std::string(kind.name) + " bar " + std::to_string(int(h.height)) + " high");
            CIBar* bar = kind.make();
            bar->setContentSize(CCSize(700, h.height));
            harness.scene()->addChild(bar);
            int icons = 0, items = 0;
            for (CCNode* child : bar->getChildren()) {
                auto* sprite = dynamic_cast<CCSprite*>(child);
                const CCSize picture = sprite ? sprite->getTextureRect().size : CCSizeZero;
                if (picture.width == 10) continue;                               // the base's background
                if (picture.width == 2 && child->getPositionX() == 60) continue; // the base's separator
                ++items;
                EXPECT_EQ(child->getAnchorPoint().y, 0.5f) << typeid(*child).name();
                EXPECT_EQ(child->getPositionY(), h.line)
                    << typeid(*child).name() << " at x " << child->getPositionX();
                if (picture.width == 17 && picture.height == 13) {
                    ++icons;
                    EXPECT_EQ(child->getPositionX(), 30.0f);
                }
            }
            EXPECT_EQ(icons, 1);
            EXPECT_GE(items, 4) << "the icon, a button, a separator and a slider at least";
            bar->removeFromParentAndCleanup(true);
        }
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
