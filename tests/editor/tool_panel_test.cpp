// The tool panel: each button's press posts its fixed sequence (bar before state) and leaves its tool
// alone highlighted (play posts, tells the application and leaves the highlight), presses from code are
// the same as touches, and the column is laid out on the formulae, filling the panel below its title bar.
#include "editor/host/editor_notifications.h"
#include "editor/panels/ToolPanel.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCSprite.h"
#include "support/panel_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using Posts = std::vector<std::string>;

// A panel 30 x 279 at the origin: buttons of side s = 20, gap g = (279 - 200 - 4 - 23) / 13 = 4.
class ToolPanelTest : public test_support::PanelFixture {
protected:
    static constexpr float kW = 30, kH = 279, kSide = 20, kGap = 4;

    void SetUp() override {
        PanelFixture::SetUp();
        panel = ToolPanel::create();
        ASSERT_NE(panel, nullptr);
        panel->setContentSize(CCSize(kW, kH));
        root->addChild(panel);
    }
    void Tap(int slot) {
        const CCPoint at = panel->getToolButton(slot)->getPosition();
        Press(1, at.x, at.y);
        Release(1, at.x, at.y);
    }
    std::vector<int> Highlighted() const {
        std::vector<int> lit;
        for (int slot = 0; slot < ToolPanel::kToolCount; ++slot)
            if (panel->getToolButton(slot)->isHighlighted()) lit.push_back(slot);
        return lit;
    }

    ToolPanel* panel = nullptr;
    test_support::NotificationRecorder posts{{
        kNotificationPlay,
        kNotificationBarPlayAppear,
        kNotificationBarZoomAppear,
        kNotificationStateCanvasZoom,
        kNotificationBarImageAppear,
        kNotificationStateImage,
        kNotificationBarTextAppear,
        kNotificationStateText,
        kNotificationStatePickColor,
        kNotificationBarEraserAppear,
        kNotificationStateEraser,
        kNotificationBarBrushAppear,
        kNotificationStateDraw,
        kNotificationBarTransformAppear,
        kNotificationStateTransformLayer,
        kNotificationBarLayerPosAppear,
        kNotificationStateLayerPos,
        kNotificationStateSelection,
        kNotificationStateLayerZoom,
    }};
};

const struct {
    int slot;
    Posts posted;
} kPresses[] = {
    {ToolPanel::kToolPlay, {"notificationPlay", "notificationBarPlayAppear"}},
    {ToolPanel::kToolCanvasZoom, {"notificationBarZoomAppear", "notificationStateCanvasZoom"}},
    {ToolPanel::kToolImage,
     {"notificationBarImageAppear", "notificationStateImage", "notificationBarImageAppear"}},
    {ToolPanel::kToolText, {"notificationBarTextAppear", "notificationStateText"}},
    {ToolPanel::kToolPickColor, {"notificationStatePickColor"}},
    {ToolPanel::kToolEraser, {"notificationBarEraserAppear", "notificationStateEraser"}},
    {ToolPanel::kToolBrush, {"notificationBarBrushAppear", "notificationStateDraw"}},
    {ToolPanel::kToolTransform, {"notificationBarTransformAppear", "notificationStateTransformLayer"}},
    {ToolPanel::kToolMove, {"notificationBarLayerPosAppear", "notificationStateLayerPos"}},
    {ToolPanel::kToolSelection, {"notificationStateSelection"}},
};

TEST_F(ToolPanelTest, EachPressPostsItsSequenceAndLeavesItsToolAloneHighlighted) {
    for (const auto& press : kPresses) {
        posts.clear();
        bridge.clear();
        Tap(ToolPanel::kToolSelection); // a known highlight before
        posts.clear();
        Tap(press.slot);
        EXPECT_EQ(posts.texts(), press.posted) << "slot " << press.slot;
        if (press.slot == ToolPanel::kToolPlay) {
            EXPECT_EQ(Highlighted(), std::vector<int>{ToolPanel::kToolSelection})
                << "play keeps the highlight";
            EXPECT_EQ(bridge.described().back(), "setDaubworkState kDaubworkStatePlay");
        } else {
            EXPECT_EQ(Highlighted(), std::vector<int>{press.slot}) << "slot " << press.slot;
            for (const auto& call : bridge.described())
                EXPECT_EQ(call.rfind("setDaubworkState", 0), std::string::npos) << call;
        }
    }
}

TEST_F(ToolPanelTest, LayerZoomPostsItsStateAndHighlightsNothing) {
    panel->toolBrush();
    posts.clear();
    panel->onLayerZoom(nullptr, CCControlEventTouchUpInside);
    EXPECT_EQ(posts.texts(), Posts{"notificationStateLayerZoom"});
    EXPECT_EQ(Highlighted(), std::vector<int>{ToolPanel::kToolBrush});
}

TEST_F(ToolPanelTest, BrushAfterEraserLeavesOnlyBrushHighlighted) {
    Tap(ToolPanel::kToolEraser);
    EXPECT_EQ(Highlighted(), std::vector<int>{ToolPanel::kToolEraser});
    Tap(ToolPanel::kToolBrush);
    EXPECT_EQ(Highlighted(), std::vector<int>{ToolPanel::kToolBrush});
    panel->recoveryButtonStateNormal();
    EXPECT_TRUE(Highlighted().empty());
}

// The presses from code are the touches' twins: same posts, same highlight, same bridge call.
TEST_F(ToolPanelTest, PressesFromCodeDoWhatTouchesDo) {
    const struct {
        void (ToolPanel::*press)();
        int slot;
    } presses[] = {
        {&ToolPanel::toolSelection, ToolPanel::kToolSelection},
        {&ToolPanel::toolBrush, ToolPanel::kToolBrush},
        {&ToolPanel::toolEraser, ToolPanel::kToolEraser},
        {&ToolPanel::toolText, ToolPanel::kToolText},
        {&ToolPanel::toolImage, ToolPanel::kToolImage},
        {&ToolPanel::toolPlay, ToolPanel::kToolPlay},
        {&ToolPanel::toolPickColor, ToolPanel::kToolPickColor},
        {&ToolPanel::toolCanvasZoom, ToolPanel::kToolCanvasZoom},
    };
    struct Outcome {
        Posts posted;
        std::vector<std::string> bridged;
        std::vector<int> lit;
        bool operator==(const Outcome&) const = default;
    };
    // From the selection tool highlighted, what a press does.
    auto outcome = [&](const std::function<void()>& press) {
        Tap(ToolPanel::kToolSelection);
        posts.clear();
        bridge.clear();
        press();
        return Outcome{posts.texts(), bridge.described(), Highlighted()};
    };
    for (const auto& p : presses) {
        const Outcome touched = outcome([&] { Tap(p.slot); });
        const Outcome coded = outcome([&] { (panel->*p.press)(); });
        EXPECT_FALSE(touched.posted.empty()) << "slot " << p.slot;
        EXPECT_EQ(coded.posted, touched.posted) << "slot " << p.slot;
        EXPECT_EQ(coded.bridged, touched.bridged) << "slot " << p.slot;
        EXPECT_EQ(coded.lit, touched.lit) << "slot " << p.slot;
    }
}

TEST_F(ToolPanelTest, TheColumnFillsThePanelBelowItsTitleBar) {
    const float s = kSide, g = kGap, b = panel->getPanelBarHeight();
    ASSERT_FLOAT_EQ(b, 23);
    const float centres[ToolPanel::kToolCount] = {
        0.5f * s + g,          1.5f * s + 3 * g + 2,  2.5f * s + 4 * g + 2, 3.5f * s + 5 * g + 2,
        4.5f * s + 7 * g + 4,  5.5f * s + 8 * g + 4,  6.5f * s + 9 * g + 4, 7.5f * s + 10 * g + 4,
        8.5f * s + 11 * g + 4, 9.5f * s + 12 * g + 4,
    };
    for (int slot = 0; slot < ToolPanel::kToolCount; ++slot) {
        CCControlButton* button = panel->getToolButton(slot);
        ASSERT_NE(button, nullptr) << slot;
        EXPECT_FLOAT_EQ(button->getPosition().x, s / 2 + 5) << slot;
        EXPECT_FLOAT_EQ(button->getPosition().y, centres[slot]) << slot;
        EXPECT_EQ(button->getPreferredSize().width, s);
        EXPECT_EQ(button->getPreferredSize().height, s);
        EXPECT_EQ(button->getTouchPriority(), -10);
        EXPECT_EQ(button->getZOrder(), 1);
    }
    // One gap below play and one above selection: the top gap ends at the title bar.
    EXPECT_FLOAT_EQ(centres[ToolPanel::kToolSelection] + s / 2 + g, kH - b);
    // The separators lie in the middle of their gaps, s x 2.
    const float gapsMiddle[2] = {(centres[0] + s / 2 + centres[1] - s / 2) / 2,
                                 (centres[3] + s / 2 + centres[4] - s / 2) / 2};
    for (int i = 0; i < 2; ++i) {
        CCSprite* separator = panel->getSeparator(i);
        ASSERT_NE(separator, nullptr);
        EXPECT_FLOAT_EQ(separator->getPosition().y, gapsMiddle[i]) << i;
        EXPECT_FLOAT_EQ(separator->getContentSize().width * separator->getScaleX(), s);
        EXPECT_FLOAT_EQ(separator->getContentSize().height * separator->getScaleY(), 2);
    }
    EXPECT_EQ(panel->getClassName(), "ToolPanel");

    // A second layout moves the same buttons.
    CCControlButton* brush = panel->getToolButton(ToolPanel::kToolBrush);
    panel->setContentSize(CCSize(kW + 10, kH + 100)); // s = 30, g = 4
    EXPECT_EQ(panel->getToolButton(ToolPanel::kToolBrush), brush);
    EXPECT_FLOAT_EQ(brush->getPosition().y, 6.5f * 30 + 9 * 4 + 4);
}

} // namespace
