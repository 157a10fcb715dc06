// The controls: a push button's states, zoom and events (a selected button ignores drags), the
// horizontal slider's range, clamping, allowed range, half-thumb slack and value reports, the switch, the
// progress bar and the colour layer, the scale and fade actions in ticks, the colour conversions and the
// rectangle helpers.
#include "scene_test_support.h"

#include "platform/scene/scene_extension.h"
#include "support/control_events.h"
#include "support/image_codecs.h"
#include "support/scene_harness.h"
#include "support/temp_dir.h"

#include <cmath>

namespace cocos2d::extension {
namespace {

using test_support::SceneClock;

// The control events a control sent, in order, with the slider's value at each.
class EventLog : public test_support::ControlEventRecorder {
public:
    EventLog() : ControlEventRecorder(test_support::ValueOfControl<CCControlSlider>()) {}
};

class ControlsTest : public ::testing::Test {
protected:
    CCScene* scene() { return m_harness.scene(); }
    test_support::TouchInjector& touches() { return m_harness.touches(); }
    // A picture of one colour (BGR) and its path.
    std::string Picture(const std::string& name, int width, int height, cv::Scalar bgr) {
        const std::string path = m_dir.File(name);
        test_support::imwrite(path, cv::Mat(height, width, CV_8UC3, bgr));
        return path;
    }
    // A slider of a 100 x 10 track and a 10 x 20 thumb, its box (content) 100 x 20, its bottom-left
    // corner at (50, 100).
    CCControlSlider* MakeSlider() {
        const std::string track = Picture("track.png", 100, 10, cv::Scalar(0, 255, 0));
        const std::string thumb = Picture("thumb.png", 10, 20, cv::Scalar(0, 0, 255));
        CCControlSlider* slider = CCControlSlider::create(track.c_str(), track.c_str(), thumb.c_str());
        slider->setAnchorPoint(CCPointZero);
        slider->setPosition(CCPoint(50, 100));
        scene()->addChild(slider);
        return slider;
    }

    test_support::SceneHarness m_harness{400, 300};
    test_support::TempDir m_dir{"scene_controls"};
    EventLog m_log;
};

TEST_F(ControlsTest, AButtonHighlightsZoomsAndReportsItsTouches) {
    CCScale9Sprite* background =
        CCScale9Sprite::create(Picture("button.png", 8, 8, cv::Scalar(255, 0, 0)).c_str());
    CCControlButton* button = CCControlButton::create(background);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    button->setPreferredSize(CCSize(20, 20)); // a size of its own: the background is not fitted to a title
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    button->setPosition(CCPoint(50, 50)); // centred: 40..60 both ways
    scene()->addChild(button);
    m_log.watch(button);

    touches().began(CCPoint(45, 45));
    EXPECT_TRUE(button->isHighlighted());
    SceneClock::tick(2); // the zoom takes 0.05 s
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    touches().moved(CCPoint(46, 46));
    touches().moved(CCPoint(100, 100));
    EXPECT_FALSE(button->isHighlighted());
    SceneClock::tick(2);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    touches().moved(CCPoint(101, 100));
    touches().moved(CCPoint(50, 50));
    touches().ended(CCPoint(50, 50));
    EXPECT_EQ(m_log.events,
              (std::vector<CCControlEvent>{CCControlEventTouchDown, CCControlEventTouchDragInside,
                                           CCControlEventTouchDragExit, CCControlEventTouchDragOutside,
                                           CCControlEventTouchDragEnter, CCControlEventTouchUpInside}));
    touches().drag(CCPoint(50, 50), CCPoint(120, 120), 1);
    EXPECT_EQ(m_log.events.back(), CCControlEventTouchUpOutside);

    // Selected: no zoom, and a drag only takes the highlight away.
    m_log.events.clear();
    button->setSelected(true);
    touches().began(CCPoint(50, 50));
    SceneClock::tick(2);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    touches().moved(CCPoint(52, 52));
    touches().moved(CCPoint(120, 120));
    EXPECT_FALSE(button->isHighlighted());
    touches().ended(CCPoint(50, 50));
    EXPECT_EQ(m_log.events,
              (std::vector<CCControlEvent>{CCControlEventTouchDown, CCControlEventTouchUpInside}));

    // Without the zoom, a highlighted button keeps its size.
    button->setSelected(false);
    button->setZoomOnTouchDown(false);
    button->setHighlighted(true);
    SceneClock::tick(2);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    // Off the scene the size changes at once, and no action waits on the button.
    button->setHighlighted(false);
    button->setZoomOnTouchDown(true);
    button->retain(); // the scene held it
    button->removeFromParentAndCleanup(true);
    button->setHighlighted(true);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    EXPECT_EQ(button->numberOfRunningActions(), 0u);

    // Opacity and tint reach the background.
    button->setOpacity(128);
    button->setColor(ccGRAY);
    EXPECT_EQ(background->getOpacity(), 128);
    EXPECT_EQ(background->getColor().r, 166);
    EXPECT_EQ(button->getOpacity(), 128);
    button->release();
}

TEST_F(ControlsTest, SliderRangesSetInEitherOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<char, float>> steps; // 'n' minimum, 'x' maximum, 'v' value
        float minimum, maximum, value, allowedMin, allowedMax;
    };
    const Case cases[] = {
        {"fresh", {}, 0, 1, 0, 0, 0},
        {"a minimum above the maximum moves it", {{'n', 5}}, 5, 6, 5, 5, 0},
        {"minimum then maximum", {{'n', -2}, {'x', 5}}, -2, 5, 0, -2, 5},
        {"maximum then minimum", {{'x', 360}, {'n', 0}}, 0, 360, 0, 0, 360},
        {"a maximum below the minimum moves it", {{'n', 3}, {'x', 2}}, 1, 2, 2, 3, 2},
        {"values are clamped to the range", {{'x', 2}, {'v', 7}}, 0, 2, 2, 0, 2},
        {"and from below", {{'n', -0.5f}, {'x', 2}, {'v', -3}}, -0.5f, 2, -0.5f, -0.5f, 2},
    };
    for (const Case& c : cases) {
        CCControlSlider* slider = MakeSlider();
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

TEST_F(ControlsTest, SliderReportsEverySetAndLaysOutThumbAndProgress) {
    CCControlSlider* slider = MakeSlider();
    EXPECT_EQ(slider->getContentSize().width, 100.0f); // the union of track and thumb
    EXPECT_EQ(slider->getContentSize().height, 20.0f);
    slider->setMaximumValue(4);
    m_log.watch(slider);
    slider->setValue(1);
    slider->setValue(1); // unchanged, still reported
    slider->setValue(9);
    EXPECT_EQ(m_log.values, (std::vector<float>{1, 1, 4}));
    // The thumb's centre at the value's place along the track; the progress ends there.
    slider->setValue(1);
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPositionX(), 25.0f);
    EXPECT_FLOAT_EQ(slider->getProgressSprite()->getTextureRect().size.width, 25.0f);
    EXPECT_FLOAT_EQ(slider->getProgressSprite()->getContentSize().width, 25.0f);
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
}

TEST_F(ControlsTest, SliderTouchesStayInTheAllowedRangeAndHaveHalfAThumbOfSlack) {
    struct Case {
        const char* name;
        bool setRange;
        CCPoint press;
        bool claimed;
        float value;
    };
    // The box spans x 50..150, y 100..120; the thumb is 10 wide.
    const Case cases[] = {
        {"without a set range every touch gives 0", false, CCPoint(140, 110), true, 0},
        {"the middle of the track", true, CCPoint(100, 110), true, 2},
        {"inside the slack left of the box: the minimum", true, CCPoint(46, 110), true, 0},
        {"inside the slack right of the box: the maximum", true, CCPoint(154, 110), true, 4},
        {"past the slack", true, CCPoint(44, 110), false, 0},
        {"above the box", true, CCPoint(100, 121), false, 0},
    };
    for (const Case& c : cases) {
        CCControlSlider* slider = MakeSlider();
        if (c.setRange) {
            slider->setMinimumValue(0);
            slider->setMaximumValue(4);
        }
        EventLog log;
        log.watch(slider);
        touches().began(c.press);
        EXPECT_EQ(slider->isSelected(), c.claimed) << c.name;
        if (c.claimed) {
            EXPECT_EQ(slider->getThumbSprite()->getColor().r, ccGRAY.r) << c.name;
            touches().ended(c.press);
            EXPECT_EQ(slider->getThumbSprite()->getColor().r, 255) << c.name;
            EXPECT_FALSE(slider->isSelected()) << c.name;
            // Pressed and released: the value twice, the release setting it once more.
            EXPECT_EQ(log.values, (std::vector<float>{c.value, c.value})) << c.name;
        } else {
            touches().ended(c.press);
            EXPECT_TRUE(log.values.empty()) << c.name;
        }
        slider->removeFromParentAndCleanup(true);
    }

    // A drag reports on the press, on every move and once more on the release.
    CCControlSlider* slider = MakeSlider();
    slider->setMaximumValue(4);
    slider->setMinimumValue(0);
    m_log.watch(slider);
    touches().drag(CCPoint(50, 110), CCPoint(150, 110), 4);
    EXPECT_EQ(m_log.values, (std::vector<float>{0, 1, 2, 3, 4, 4}));
    EXPECT_EQ(m_log.events.size(), 6u);
}

TEST_F(ControlsTest, ASwitchReportsEverySetAndToggles) {
    auto sprite = [this](const char* name, int w, int h) {
        return CCSprite::create(Picture(name, w, h, cv::Scalar(128, 128, 128)).c_str());
    };
    CCControlSwitch* control =
        CCControlSwitch::create(sprite("mask.png", 40, 16), sprite("on.png", 40, 16),
                                sprite("off.png", 40, 16), sprite("thumb.png", 16, 16));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isOn());
    control->setPosition(CCPoint(100, 100)); // centred: 80..120 x 92..108
    scene()->addChild(control);
    m_log.watch(control);
    control->setOn(false);
    control->setOn(false);
    EXPECT_EQ(m_log.events,
              (std::vector<CCControlEvent>{CCControlEventValueChanged, CCControlEventValueChanged}));
    EXPECT_FLOAT_EQ(control->getSliderXPosition(), control->getOffPosition());

    touches().tap(CCPoint(100, 100));
    EXPECT_TRUE(control->isOn());
    SceneClock::tick(6); // the strip slides over 0.2 s
    EXPECT_FLOAT_EQ(control->getSliderXPosition(), control->getOnPosition());
    EXPECT_EQ(control->getThumbSprite()->getColor().g, 255);

    // A drag decides by the thumb's side: dragged to the left, it is off.
    touches().drag(CCPoint(115, 100), CCPoint(60, 100), 3);
    EXPECT_TRUE(control->hasMoved());
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(m_log.events.size(), 4u);
    EXPECT_EQ(CCControlSwitch::create(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(ControlsTest, AProgressBarShowsThePartItsPercentageUncovers) {
    struct Case {
        CCPoint midpoint, rate;
        float percentage;
        CCPoint low, high;
    };
    const Case cases[] = {
        {CCPoint(0, 0), CCPoint(1, 0), 40, CCPoint(0, 0), CCPoint(0.4f, 1)},  // fills from the left
        {CCPoint(1, 0), CCPoint(1, 0), 25, CCPoint(0.75f, 0), CCPoint(1, 1)}, // from the right
        {CCPoint(0.5f, 0.5f), CCPoint(0, 1), 50, CCPoint(0, 0.25f), CCPoint(1, 0.75f)},
        {CCPoint(0, 0), CCPoint(1, 0), 140, CCPoint(0, 0), CCPoint(1, 1)}, // held at 100
    };
    CCSprite* fill = CCSprite::create(Picture("fill.png", 50, 10, cv::Scalar(0, 255, 0)).c_str());
    CCProgressTimer* bar = CCProgressTimer::create(fill);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getContentSize().width, 50.0f);
    for (const Case& c : cases) {
        bar->setType(kCCProgressTimerTypeBar);
        bar->setMidpoint(c.midpoint);
        bar->setBarChangeRate(c.rate);
        bar->setPercentage(c.percentage);
        CCPoint low, high;
        bar->shownFractions(&low, &high);
        EXPECT_NEAR(low.x, c.low.x, 1e-6f);
        EXPECT_NEAR(low.y, c.low.y, 1e-6f);
        EXPECT_NEAR(high.x, c.high.x, 1e-6f);
        EXPECT_NEAR(high.y, c.high.y, 1e-6f);
    }
    EXPECT_EQ(bar->getPercentage(), 100.0f);

    // Drawn: 40 % from the left of a 50-wide bar covers x 0..19.
    bar->setMidpoint(CCPoint(0, 0));
    bar->setBarChangeRate(CCPoint(1, 0));
    bar->setPercentage(40);
    bar->setAnchorPoint(CCPointZero);
    auto target = CCRenderTexture::create(64, 64);
    target->beginWithClear(0, 0, 0, 0);
    bar->visit();
    const std::vector<unsigned char> pixels = scene_test::ReadPixels(0, 0, 64, 64);
    target->end();
    auto alphaAt = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * 64 + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(1, 5), 255);
    EXPECT_EQ(alphaAt(18, 5), 255);
    EXPECT_EQ(alphaAt(21, 5), 0);
}

TEST_F(ControlsTest, AColourLayerFillsItsRectangleAtItsOpacity) {
    CCLayerColor* frame = CCLayerColor::create(ccc4(192, 192, 192, 255), 10, 6);
    frame->setPosition(CCPoint(4, 4));
    EXPECT_EQ(frame->getContentSize().width, 10.0f);
    frame->setColor(ccBLACK);
    frame->setColor(ccc3(255, 0, 0));
    frame->setOpacity(128);
    auto target = CCRenderTexture::create(32, 32);
    target->beginWithClear(0, 0, 0, 0);
    frame->visit();
    const std::vector<unsigned char> pixels = scene_test::ReadPixels(0, 0, 32, 32);
    target->end();
    const unsigned char* inside = &pixels[(static_cast<size_t>(6) * 32 + 6) * 4];
    EXPECT_NEAR(inside[0], 128, 1); // premultiplied red
    EXPECT_EQ(inside[1], 0);
    EXPECT_NEAR(inside[3], 128, 1);
    EXPECT_EQ(pixels[(static_cast<size_t>(6) * 32 + 15) * 4 + 3], 0); // right of it
}

TEST_F(ControlsTest, ScaleAndFadeRunInTicks) {
    CCSprite* hint = CCSprite::create(Picture("arrow.png", 4, 4, cv::Scalar(255, 255, 255)).c_str());
    scene()->addChild(hint);
    hint->runAction(CCScaleTo::create(0.2f, 2.0f, 3.0f));
    SceneClock::tick(3);
    EXPECT_NEAR(hint->getScaleX(), 1.5f, 1e-4f);
    EXPECT_NEAR(hint->getScaleY(), 2.0f, 1e-4f);
    SceneClock::tick(3);
    EXPECT_FLOAT_EQ(hint->getScaleX(), 2.0f);

    // Faded out over 1 s after 3 s, from full opacity whatever it was.
    hint->setOpacity(40);
    hint->runAction(CCSequence::create(CCDelayTime::create(3.0f), CCFadeOut::create(1.0f), nullptr));
    SceneClock::runFor(2.9f);
    EXPECT_EQ(hint->getOpacity(), 40);
    SceneClock::runFor(0.6f);
    EXPECT_NEAR(hint->getOpacity(), 127, 1);
    SceneClock::runFor(0.5f);
    EXPECT_EQ(hint->getOpacity(), 0);

    // A control fades as well (its tint and opacity are a node's like any other).
    CCScale9Sprite* background = CCScale9Sprite::create(Picture("b.png", 4, 4, cv::Scalar(0, 0, 0)).c_str());
    CCControlButton* button = CCControlButton::create(background);
    scene()->addChild(button);
    button->runAction(CCFadeOut::create(0.1f));
    SceneClock::tick(3);
    EXPECT_EQ(background->getOpacity(), 0);
}

TEST(ControlUtils, HsvConversionsGiveGreysNoHueBlackMinusOneAndZeroSaturationGrey) {
    struct Case {
        RGBA rgb;
        double h, s, v; // h NaN for none
    };
    const double none = std::nan("");
    const Case cases[] = {
        {{1, 0, 0, 1}, 0, 1, 1},
        {{0, 1, 0, 1}, 120, 1, 1},
        {{0, 0, 1, 1}, 240, 1, 1},
        {{1, 0, 1, 1}, 300, 1, 1},
        {{0.5, 0.25, 0.25, 1}, 0, 0.5, 0.5},
        {{0.5, 0.5, 0.5, 1}, none, 0, 0.5},
        {{1, 1, 1, 1}, none, 0, 1},
        {{0, 0, 0, 1}, -1, 0, 0},
    };
    for (const Case& c : cases) {
        const HSV hsv = CCControlUtils::HSVfromRGB(c.rgb);
        if (std::isnan(c.h))
            EXPECT_TRUE(std::isnan(hsv.h));
        else
            EXPECT_NEAR(hsv.h, c.h, 1e-9);
        EXPECT_NEAR(hsv.s, c.s, 1e-9);
        EXPECT_NEAR(hsv.v, c.v, 1e-9);
        // Back again: the colour itself, except black's hue of -1 which stays black anyway.
        const RGBA back = CCControlUtils::RGBfromHSV(hsv);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-9);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-9);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-9);
        EXPECT_EQ(back.a, 1.0);
    }
    // Zero saturation is the grey of the value, whatever the hue (a disc's centre at any brightness).
    for (const double hue : {0.0, 90.0, -1.0, none}) {
        const RGBA centre = CCControlUtils::RGBfromHSV(HSV{hue, 0, 0.8});
        EXPECT_EQ(centre.r, 0.8);
        EXPECT_EQ(centre.g, 0.8);
        EXPECT_EQ(centre.b, 0.8);
    }
    const RGBA grey = CCControlUtils::RGBfromHSV(HSV{none, 0, 0.999});
    EXPECT_EQ(static_cast<int>(grey.g * 255), 254);
}

TEST(SceneTypes, RectanglesUniteAndIntersectAndNodesCarryUserData) {
    const CCRect a(0, 0, 10, 4), b(5, -2, 10, 3);
    const CCRect both = a.unionWithRect(b);
    EXPECT_TRUE(both.equals(CCRect(0, -2, 15, 6)));
    EXPECT_TRUE(CCControlUtils::CCRectUnion(b, a).equals(both));
    EXPECT_TRUE(a.intersectsRect(b));
    EXPECT_TRUE(a.intersectsRect(CCRect(10, 4, 1, 1))); // a shared corner
    EXPECT_FALSE(a.intersectsRect(CCRect(11, 0, 1, 1)));
    EXPECT_EQ(ccGRAY.r, 166);
    EXPECT_EQ(ccGRAY.b, 166);
    const ccColor4F f = ccc4FFromccc4B(ccc4(255, 0, 51, 102));
    EXPECT_FLOAT_EQ(f.b, 0.2f);
    EXPECT_FLOAT_EQ(f.a, 0.4f);

    CCNode* node = CCNode::create();
    EXPECT_EQ(node->getUserData(), nullptr);
    int list = 7;
    node->setUserData(&list);
    EXPECT_EQ(node->getUserData(), &list);
}

} // namespace
} // namespace cocos2d::extension
