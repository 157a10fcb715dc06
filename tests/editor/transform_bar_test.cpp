// The transform bar over the recording canvas services and a typing double of the edit box's field: the
// slider previews each angle uncommitted and writes it into the box; typing previews the angle the slider
// keeps (never one outside 0 to 360) and leaves the box as typed until return or the end of editing,
// which write the angle in effect; a text that is no number changes nothing; apply and cancel reach the
// canvas view, whose announcement of the controller brings the bar back to 0.
#include "editor/host/editor_notifications.h"
#include "editor/panels/TransformBar.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCSprite.h"
#include "support/canvas_services_fake.h"
#include "support/edit_box_double.h"
#include "support/node_text.h"
#include "support/panel_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using Calls = std::vector<std::string>;
using test_support::EditBoxFieldDouble;
using test_support::Pt;

// A bar 840 x 44 at the origin over the fake; it hears "notificationSetTransformBar" as the root layer
// makes it.
class TransformBarTest : public test_support::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        bar = TransformBar::create();
        ASSERT_NE(bar, nullptr);
        bar->SetView(&canvas);
        bar->setContentSize(CCSize(840, 44));
        root->addChild(bar);
        CCNotificationCenter::sharedNotificationCenter()->addObserver(
            bar, callfuncO_selector(TransformBar::setUIValue), kNotificationSetTransformBar, nullptr);
        ASSERT_NE(bar->getAngleSlider(), nullptr);
        ASSERT_NE(bar->getAngleEditBox(), nullptr);
        field = EditBoxFieldDouble::of(bar->getAngleEditBox());
        ASSERT_NE(field, nullptr);
        canvas.calls.clear();
    }
    void TearDown() override {
        CCNotificationCenter::sharedNotificationCenter()->removeObserver(bar, kNotificationSetTransformBar);
        PanelFixture::TearDown();
    }
    std::string Box() const { return bar->getAngleEditBox()->getText(); }
    float Angle() const { return bar->getAngleSlider()->getValue(); }
    // The user selects the box's text and types over it.
    void TypeOver(const std::string& characters) {
        field->focus();
        field->text.clear();
        field->type(characters);
    }

    test_support::EditBoxDoubles doubles; // before the bar: its box gets a double
    test_support::CanvasServicesFake canvas;
    TransformBar* bar = nullptr;
    EditBoxFieldDouble* field = nullptr;
};

TEST_F(TransformBarTest, TheSliderPreviewsEachAngleUncommittedAndWritesTheBox) {
    EXPECT_EQ(Box(), "0.0");
    for (float angle : {10.0f, 90.5f, 359.96f}) bar->getAngleSlider()->setValue(angle);
    EXPECT_EQ(canvas.calls, (Calls{"Transform_Rotate 10 false", "Transform_Rotate 90.5 false",
                                   "Transform_Rotate 359.96 false"}));
    EXPECT_EQ(Box(), "360.0");
    bar->getAngleSlider()->setValue(-5);
    EXPECT_EQ(canvas.calls.back(), "Transform_Rotate 0 false") << "the slider keeps 0 to 360";

    // A drag on the slider: each step a preview, none committed.
    bar->getAngleSlider()->setValue(0);
    canvas.calls.clear();
    const CCPoint at =
        bar->getAngleSlider()->convertToWorldSpace(bar->getAngleSlider()->getThumbSprite()->getPosition());
    Press(1, at.x, at.y);
    Drag(1, at.x + 20, at.y);
    Release(1, at.x + 20, at.y);
    ASSERT_FALSE(canvas.calls.empty());
    for (const auto& call : canvas.calls) EXPECT_EQ(call.rfind("Transform_Rotate ", 0), 0u) << call;
    for (const auto& call : canvas.calls) EXPECT_NE(call.find(" false"), std::string::npos) << call;
    EXPECT_GT(Angle(), 0);
}

TEST_F(TransformBarTest, TypingPreviewsTheKeptAngleAndLeavesTheTextAsTyped) {
    const struct {
        std::string typed;
        Calls previews;          // while typing, one per keystroke that reads as a number
        std::string whileTyping; // the box before the end of editing
        bool viaReturn;
        std::string after; // the box after
        float angle;
    } cases[] = {
        {"75", {"Transform_Rotate 7 false", "Transform_Rotate 75 false"}, "75", true, "75.0", 75},
        {"12.5",
         {"Transform_Rotate 1 false", "Transform_Rotate 12 false", "Transform_Rotate 12 false",
          "Transform_Rotate 12.5 false"},
         "12.5",
         false,
         "12.5",
         12.5f},
        {"500",
         {"Transform_Rotate 5 false", "Transform_Rotate 50 false", "Transform_Rotate 360 false"},
         "500",
         true,
         "360.0",
         360},
        {"-5", {"Transform_Rotate 0 false"}, "-5", false, "0.0", 0},
        {".", {}, ".", true, "33.0", 33}, // not a number: the angle before stays
        {"-", {}, "-", false, "33.0", 33},
    };
    for (const auto& c : cases) {
        bar->getAngleSlider()->setValue(33);
        canvas.calls.clear();
        TypeOver(c.typed);
        EXPECT_EQ(canvas.calls, c.previews) << c.typed;
        EXPECT_EQ(Box(), c.whileTyping) << c.typed << ": the box keeps what was typed";
        canvas.calls.clear();
        if (c.viaReturn)
            field->pressReturn();
        else
            field->blur();
        EXPECT_EQ(Box(), c.after) << c.typed;
        EXPECT_EQ(field->text, c.after) << c.typed << ": the field shows it too";
        EXPECT_FLOAT_EQ(Angle(), c.angle) << c.typed;
        EXPECT_TRUE(canvas.calls.empty()) << c.typed << ": the end of editing previews nothing";
    }
}

TEST_F(TransformBarTest, ATypedAngleIsTheLongestDecimalPrefixOfAFiniteNumber) {
    const struct {
        const char* text;
        std::optional<float> angle;
    } cases[] = {
        {"7", 7.0f},           {"  42", 42.0f},       {"+3.5", 3.5f},        {"12.", 12.0f},
        {"-.5", -0.5f},        {"1e2", 100.0f},       {"9x", 9.0f},          {"", std::nullopt},
        {".", std::nullopt},   {"-", std::nullopt},   {"abc", std::nullopt}, {"1e999", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TransformBar::typedAngle(c.text), c.angle) << '"' << c.text << '"';
}

TEST_F(TransformBarTest, ApplyAndCancelReachTheCanvasWhoseAnnouncementBringsTheBarBackToZero) {
    bar->getAngleSlider()->setValue(45);
    canvas.calls.clear();
    bar->applyTransform(bar->getApplyButton(), CCControlEventTouchUpInside);
    EXPECT_EQ(canvas.calls,
              (Calls{"Transform_Apply", "Transform_EnableShowController true", "Transform_Rotate 0 false"}));
    EXPECT_EQ(Box(), "0.0");
    EXPECT_FLOAT_EQ(Angle(), 0);
    EXPECT_FALSE(bar->isShowController());

    bar->getAngleSlider()->setValue(45);
    canvas.calls.clear();
    const CCPoint cancel = bar->getCancelButton()->getPosition();
    Press(1, cancel.x, cancel.y);
    Release(1, cancel.x, cancel.y);
    EXPECT_EQ(canvas.calls, (Calls{"Transform_EnableShowController false", "Transform_Rotate 0 false",
                                   "Transform_EnableShowController true", "Transform_Rotate 0 false"}));
    EXPECT_EQ(Box(), "0.0");

    canvas.calls.clear();
    const CCPoint apply = bar->getApplyButton()->getPosition();
    Press(1, apply.x, apply.y);
    Release(1, apply.x, apply.y);
    EXPECT_EQ(canvas.calls.front(), "Transform_Apply") << "the apply button is wired";
}

TEST_F(TransformBarTest, TheControllerToggleHighlightsItsSender) {
    CCControlButton* sender = bar->getApplyButton();
    bar->showTransfromController(sender, CCControlEventTouchUpInside);
    EXPECT_TRUE(bar->isShowController());
    EXPECT_TRUE(sender->isHighlighted());
    bar->showTransfromController(sender, CCControlEventTouchUpInside);
    EXPECT_FALSE(sender->isHighlighted());
    EXPECT_EQ(canvas.calls.front(), "Transform_EnableShowController true");
    EXPECT_EQ(canvas.calls[2], "Transform_EnableShowController false");
}

TEST_F(TransformBarTest, HidingTheBarHidesTheBoxsFieldAndTheLayoutFollowsTheBar) {
    bar->setVisible(true);
    EXPECT_TRUE(field->visible);
    bar->setVisible(false);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(field->visible);

    const float y = 23;
    EXPECT_EQ(Pt(bar->getAngleEditBox()->getPosition()), Pt(CCPoint(160, y)));
    EXPECT_EQ(Pt(bar->getAngleEditBox()->getAnchorPoint()), Pt(CCPoint(0, 0.5f)));
    EXPECT_FLOAT_EQ(bar->getAngleEditBox()->getContentSize().width, 115);
    EXPECT_FLOAT_EQ(bar->getAngleEditBox()->getContentSize().height, 44 * 3 / 5.0f);
    EXPECT_EQ(bar->getAngleEditBox()->getInputMode(), kEditBoxInputModeDecimal);
    EXPECT_EQ(bar->getAngleEditBox()->getFontSize(), 8);
    EXPECT_EQ(Pt(bar->getAngleSlider()->getPosition()), Pt(CCPoint(300, y)));
    EXPECT_EQ(bar->getAngleSlider()->getTouchPriority(), -12);
    EXPECT_FLOAT_EQ(bar->getAngleSlider()->getMaximumValue(), 360);
    EXPECT_EQ(Pt(bar->getApplyButton()->getPosition()), Pt(CCPoint(760, y)));
    EXPECT_EQ(Pt(bar->getCancelButton()->getPosition()), Pt(CCPoint(800, y)));
    // The track is drawn 1.5 times its picture's width and the thumb travels that far.
    CCSprite* track = bar->getAngleSlider()->getBackgroundSprite();
    EXPECT_FLOAT_EQ(track->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(track->getContentSize().width, 1.5f * track->getTextureRect().size.width);
}

} // namespace
