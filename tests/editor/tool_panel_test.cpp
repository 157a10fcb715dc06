// The tool panel: each button's press posts its fixed sequence (bar before state) and leaves its tool
// alone highlighted (play posts, tells the application and leaves the highlight), presses from code are
// the same as touches, the column fills the panel below its title bar at the places worked out for one
// size, and each button carries its tool's tooltip, shown over it.
#include "editor/host/editor_notifications.h"
#include "editor/kit/CIToolTip.h"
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

// Each slot's tooltip and the centre of its button in the 30 x 279 panel (s = 20, g = 4): play at
// 0.5 s + g, then 1.5 s + 3 g + 2 and on, up to selection at 9.5 s + 12 g + 4.
const struct {
    int slot;
    const char* tooltip;
    float y;
} kToolColumn[] = {
    {ToolPanel::kToolPlay, "Playback", 14},         {ToolPanel::kToolCanvasZoom, "Zoom & Pan", 44},
    {ToolPanel::kToolImage, "Effect", 68},          {ToolPanel::kToolText, "Text", 92},
    {ToolPanel::kToolPickColor, "Pick Color", 122}, {ToolPanel::kToolEraser, "Eraser", 146},
    {ToolPanel::kToolBrush, "Brush Painting", 170}, {ToolPanel::kToolTransform, "Transform layer", 194},
    {ToolPanel::kToolMove, "Move layer", 218},      {ToolPanel::kToolSelection, "Selection", 242},
};

TEST_F(ToolPanelTest, TheColumnFillsThePanelBelowItsTitleBar) {
    ASSERT_FLOAT_EQ(panel->getPanelBarHeight(), 23);
    for (const auto& tool : kToolColumn) {
        CCControlButton* button = panel->getToolButton(tool.slot);
        ASSERT_NE(button, nullptr) << tool.tooltip;
        EXPECT_FLOAT_EQ(button->getPosition().x, 15) << tool.tooltip;
        EXPECT_FLOAT_EQ(button->getPosition().y, tool.y) << tool.tooltip;
        EXPECT_EQ(button->getPreferredSize().width, kSide);
        EXPECT_EQ(button->getPreferredSize().height, kSide);
        EXPECT_EQ(button->getTouchPriority(), -10);
        EXPECT_EQ(button->getZOrder(), 1);
    }
    // The top gap (242 + 10 .. 256) ends at the title bar, 279 - 23 = 256.
    // The separators, s x 2, in the middle of the gaps above play (24 .. 34) and above text (102 .. 112).
    const float separatorYs[2] = {29, 107};
    for (int i = 0; i < 2; ++i) {
        CCSprite* separator = panel->getSeparator(i);
        ASSERT_NE(separator, nullptr);
        EXPECT_FLOAT_EQ(separator->getPosition().x, 15) << i;
        EXPECT_FLOAT_EQ(separator->getPosition().y, separatorYs[i]) << i;
        EXPECT_FLOAT_EQ(separator->getContentSize().width * separator->getScaleX(), kSide);
        EXPECT_FLOAT_EQ(separator->getContentSize().height * separator->getScaleY(), 2);
    }
    EXPECT_EQ(panel->getClassName(), "ToolPanel");

    // A second layout moves the same buttons: 40 x 379 gives s = 30, g = 4, the brush at 6.5 s + 9 g + 4.
    CCControlButton* brush = panel->getToolButton(ToolPanel::kToolBrush);
    panel->setContentSize(CCSize(kW + 10, kH + 100));
    EXPECT_EQ(panel->getToolButton(ToolPanel::kToolBrush), brush);
    EXPECT_FLOAT_EQ(brush->getPosition().x, 20);
    EXPECT_FLOAT_EQ(brush->getPosition().y, 235);
}

// Every button carries its tool's tooltip: the registry ties each text to its button, and a shown panel
// places each tooltip over its button on the screen, moves it with the panel and withdraws it on hiding.
TEST_F(ToolPanelTest, EachButtonCarriesItsToolsTooltip) {
    CIToolTip* tips = panel->getToolTip();
    ASSERT_EQ(tips->GetCount(), ToolPanel::kToolCount);
    for (const auto& tool : kToolColumn) {
        const int index = tips->GetItemFromContrle(panel->getToolButton(tool.slot));
        ASSERT_GE(index, 0) << tool.tooltip;
        TOOLTIP_ITEM item;
        ASSERT_EQ(tips->GetItemInfo(index, item), 0);
        EXPECT_EQ(item.text, tool.tooltip);
    }

    // Shown in the root layer with its corner at (100, 10): each 20 x 20 button spans x 105 .. 125.
    panel->setTag(3);
    panel->setParentLayer(root);
    bridge.clear();
    panel->setPosition(CCPoint(100, 10));
    std::vector<std::string> shown, hidden;
    for (const auto& tool : kToolColumn) {
        const std::string box = "105," + std::to_string(int(tool.y)) + " 20x20"; // 10 + y - 10
        shown.push_back(std::string(tool.tooltip) + " on " + box);
        hidden.push_back(std::string(tool.tooltip) + " off " + box);
    }
    EXPECT_EQ(ToolTips(), shown);
    bridge.clear();
    panel->enable(false);
    EXPECT_EQ(ToolTips(), hidden);
}

} // namespace
