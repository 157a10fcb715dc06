// The colour picker and the colour item: what the disc reports for touches at computed places (the hue
// around the centre, the saturation by distance, the edge claimed and a point beyond it not, the centre the
// grey of the brightness), colours set from code reported twice and exactly, the slider's brightness;
// and the item's frame, its colour taken only while active and its touch announced.
#include "editor/kit/CIColorItem.h"
#include "editor/kit/CIColorPicker.h"
#include "editor/kit/CIColorPickerDelegate.h"
#include "editor/kit/CIControlSlider.h"
#include "editor_test_text.h"
#include "platform/scene/CCLayerColor.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/scene_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

using editor_test::Pt;
using editor_test::Rgb;

struct ColourLog : CIColorPickerDelegate {
    void colorPickerValueChanged(int r, int g, int b) override { heard.push_back(Rgb(r, g, b)); }
    std::vector<std::string> heard;
};

// A picker 235 x 200 at the scene's origin: the disc's diameter is min(235 - 35, 200) - 20 = 180, so its
// radius is 90 around (100, 100); the slider stands at (218, 100).
class ColorPickerTest : public ::testing::Test {
protected:
    static constexpr float kRadius = 90;
    const CCPoint centre{100, 100};

    void SetUp() override {
        picker = CIColorPicker::create();
        ASSERT_NE(picker, nullptr);
        picker->setColorPickerDelegate(&log);
        picker->setContentSize(CCSize(235, 200));
        harness.scene()->addChild(picker);
    }
    void TearDown() override {
        if (picker) picker->release();
    }
    // A point `distance` from the centre at `degrees` counter-clockwise from +x.
    CCPoint At(double degrees, double distance) const {
        const double a = degrees * std::numbers::pi / 180;
        return CCPoint(static_cast<float>(centre.x + std::cos(a) * distance),
                       static_cast<float>(centre.y + std::sin(a) * distance));
    }

    test_support::SceneHarness harness{400, 300};
    CIColorPicker* picker = nullptr;
    ColourLog log;
};

TEST_F(ColorPickerTest, LaidOutItReportsBlackWithTheDiscAndSliderInPlace) {
    EXPECT_EQ(log.heard, std::vector<std::string>{"0,0,0"});
    EXPECT_EQ(picker->getHue(), 0.0);
    EXPECT_EQ(picker->getSaturation(), 0.0);
    ASSERT_NE(picker->getDisc(), nullptr);
    EXPECT_FLOAT_EQ(picker->getDisc()->boundingBox().size.width, 2 * kRadius);
    EXPECT_EQ(Pt(picker->getDisc()->getPosition()), Pt(centre));
    EXPECT_EQ(Pt(picker->getDot()->getPosition()), Pt(centre));
    EXPECT_EQ(Pt(picker->getBrightnessSlider()->getPosition()), Pt(CCPoint(218, 100)));
    EXPECT_EQ(Rgb(picker->getDisc()->getColor()), "0,0,0"); // tinted by brightness 0
    // A second layout places the same children again.
    const unsigned children = picker->getChildrenCount();
    picker->setContentSize(CCSize(335, 300));
    EXPECT_EQ(picker->getChildrenCount(), children);
    EXPECT_EQ(Pt(picker->getDisc()->getPosition()), Pt(CCPoint(150, 150)));
    EXPECT_FLOAT_EQ(picker->getDisc()->boundingBox().size.width, 280);
}

TEST_F(ColorPickerTest, TouchesOnTheDiscReportHueAndSaturationAtFullBrightness) {
    picker->getBrightnessSlider()->setValue(1);
    const struct {
        double degrees, distance;
        const char* heard; // nullptr: not claimed, nothing heard
    } cases[] = {
        {0, kRadius, "255,0,0"},           // on the edge: claimed, saturation 1
        {0, kRadius + 1, nullptr},         // beyond it
        {90, kRadius, "127,255,0"},        // a quarter turn counter-clockwise (y up)
        {180, kRadius, "0,255,255"},       //
        {270, kRadius / 2, "191,127,255"}, // half saturation
        {0, 0, "255,255,255"},             // the centre: the grey of full brightness
        {225, kRadius * 2, nullptr},
    };
    for (const auto& c : cases) {
        log.heard.clear();
        const CCPoint p = At(c.degrees, c.distance);
        harness.touches().began(p);
        if (c.heard) {
            EXPECT_EQ(log.heard, std::vector<std::string>{c.heard}) << c.degrees << " " << c.distance;
            EXPECT_NEAR(picker->getDot()->getPosition().x, p.x, 1e-3);
            EXPECT_NEAR(picker->getDot()->getPosition().y, p.y, 1e-3);
            // The slider shows the chosen colour at full brightness.
            EXPECT_EQ(Rgb(picker->getBrightnessSlider()->getBackgroundSprite()->getColor()), c.heard);
        } else {
            EXPECT_TRUE(log.heard.empty()) << c.degrees << " " << c.distance;
        }
        // A touch that was not claimed hears no moves either.
        harness.touches().moved(At(c.degrees + 1, 10));
        EXPECT_EQ(log.heard.size(), c.heard ? 2u : 0u) << c.degrees << " " << c.distance;
        harness.touches().ended(At(c.degrees + 1, 10));
    }
}

TEST_F(ColorPickerTest, MovesOffTheDiscAreIgnoredAndTheCentreIsTheGreyOfTheBrightness) {
    picker->getBrightnessSlider()->setValue(0.5f);
    EXPECT_EQ(Rgb(picker->getDisc()->getColor()), "127,127,127");
    log.heard.clear();
    harness.touches().began(At(0, kRadius));
    harness.touches().moved(At(0, kRadius + 5));
    harness.touches().moved(CCPoint(390, 290));
    EXPECT_EQ(log.heard, std::vector<std::string>{"127,0,0"});
    EXPECT_NEAR(picker->getDot()->getPosition().x, centre.x + kRadius, 1e-3);
    harness.touches().moved(centre);
    harness.touches().ended(centre);
    EXPECT_EQ(log.heard, (std::vector<std::string>{"127,0,0", "127,127,127"}));
    EXPECT_EQ(picker->getSaturation(), 0.0);
}

TEST_F(ColorPickerTest, ColoursSetFromCodeAreReportedTwiceShownAndExact) {
    const struct {
        int r, g, b;
        double dotDegrees, dotDistance;
        float slider;
        const char* disc; // the disc's grey
    } cases[] = {
        {255, 255, 255, 0, 0, 1, "255,255,255"},
        {0, 0, 0, 0, 0, 0, "0,0,0"},
        {255, 0, 0, 0, kRadius, 1, "255,255,255"},
        {0, 255, 0, 120, kRadius, 1, "255,255,255"},
        {0, 0, 128, 240, kRadius, 128 / 255.0f, "128,128,128"},
        {68, 32, 130, 0, 0, 0, nullptr}, // cut after the round trip would give (67, 32, 130)
        {128, 128, 128, 0, 0, 128 / 255.0f, "128,128,128"},
    };
    for (const auto& c : cases) {
        log.heard.clear();
        picker->setRGBColor(c.r, c.g, c.b);
        const std::string expected = Rgb(c.r, c.g, c.b);
        EXPECT_EQ(log.heard, (std::vector<std::string>{expected, expected}));
        float r = 0, g = 0, b = 0;
        picker->getRGBColor(&r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-3);
        EXPECT_NEAR(g, c.g, 1e-3);
        EXPECT_NEAR(b, c.b, 1e-3);
        if (!c.disc) continue;
        const CCPoint dot = At(c.dotDegrees, c.dotDistance);
        EXPECT_NEAR(picker->getDot()->getPosition().x, dot.x, 1e-3) << expected;
        EXPECT_NEAR(picker->getDot()->getPosition().y, dot.y, 1e-3) << expected;
        EXPECT_FLOAT_EQ(picker->getBrightnessSlider()->getValue(), c.slider) << expected;
        EXPECT_EQ(Rgb(picker->getDisc()->getColor()), c.disc) << expected;
    }
    // A grey, then the slider a hair below the top: each channel 0.999 x 255 is cut to 254.
    picker->setRGBColor(128, 128, 128);
    log.heard.clear();
    picker->getBrightnessSlider()->setValue(0.999f);
    EXPECT_EQ(log.heard, std::vector<std::string>{"254,254,254"});
}

// Every 8-bit colour comes back from the picker as itself: the red and green channels over every value,
// blue over every third (and its top), which passes every channel value through every conversion branch.
TEST_F(ColorPickerTest, EveryEightBitColourComesBackExactly) {
    struct Last : CIColorPickerDelegate {
        void colorPickerValueChanged(int r, int g, int b) override { rgb = (r << 16) | (g << 8) | b; }
        int rgb = -1;
    } last;
    picker->setColorPickerDelegate(&last);
    int wrong = 0;
    std::string first;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; b = b == 255 ? 256 : std::min(b + 3, 255)) {
                picker->setRGBColor(r, g, b);
                if (last.rgb == ((r << 16) | (g << 8) | b)) continue;
                if (wrong++ == 0) first = Rgb(r, g, b);
            }
    EXPECT_EQ(wrong, 0) << "first: " << first;
    picker->setColorPickerDelegate(&log);
}

class ColorItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        item = CIColorItem::create();
        item->setContentSize(CCSize(20, 20));
        item->setPosition(CCPoint(300, 250));
        harness.scene()->addChild(item);
    }
    std::string Colour() const {
        int r = 0, g = 0, b = 0;
        item->getColorItemRGB(r, g, b);
        return Rgb(r, g, b);
    }

    test_support::SceneHarness harness{400, 300};
    CIColorItem* item = nullptr;
};

TEST_F(ColorItemTest, ItTakesAColourOnlyWhileActiveAndItsFrameShowsWhichItIs) {
    EXPECT_EQ(Colour(), "255,255,255");
    EXPECT_EQ(Rgb(item->getFrame()->getColor()), "192,192,192");
    ASSERT_NE(item->getSwatch(), nullptr);
    EXPECT_FLOAT_EQ(item->getSwatch()->boundingBox().size.width, 18);
    EXPECT_EQ(Pt(item->getSwatch()->getPosition()), Pt(CCPoint(10, 10)));

    item->setColorItemRGB(10, 20, 30); // inactive: ignored
    EXPECT_EQ(Colour(), "255,255,255");
    EXPECT_EQ(Rgb(item->getSwatch()->getColor()), "255,255,255");

    item->setColorItemActive(true);
    EXPECT_EQ(Rgb(item->getFrame()->getColor()), "0,0,0");
    EXPECT_EQ(Rgb(item->getSwatch()->getColor()), "255,255,255"); // its old colour
    item->setColorItemRGB(10, 20, 30);
    EXPECT_EQ(Colour(), "10,20,30");
    EXPECT_EQ(Rgb(item->getSwatch()->getColor()), "10,20,30");

    item->setColorItemActive(false);
    EXPECT_EQ(Rgb(item->getFrame()->getColor()), "192,192,192");
    item->setColorItemRGB(1, 2, 3);
    EXPECT_EQ(Colour(), "10,20,30");
}

TEST_F(ColorItemTest, ATouchOnItIsAnnouncedWithTheItemAndChangesNothingItself) {
    test_support::NotificationRecorder posts({"notificationColorItemActive"});
    const struct {
        CCPoint at;
        bool announced;
    } cases[] = {
        {{310, 260}, true},  {{300, 250}, true},  {{320, 270}, true}, // edges count
        {{321, 260}, false}, {{310, 249}, false},
    };
    for (const auto& c : cases) {
        posts.clear();
        harness.touches().tap(c.at);
        ASSERT_EQ(posts.count("notificationColorItemActive"), c.announced ? 1u : 0u)
            << c.at.x << "," << c.at.y;
        if (c.announced) {
            EXPECT_EQ(posts.objects<CIColorItem>("notificationColorItemActive").front(), item);
        }
    }
    EXPECT_FALSE(item->isColorItemActive());
    EXPECT_EQ(Colour(), "255,255,255");
}

} // namespace
