// The tool panel and the bars handed to the root layer of the running program, over the real canvas view:
// a tool chosen on the panel sets the canvas view's tool state (and shows its bar), the zoom bar's ratio
// zooms the canvas view, the wheel moves the ratio, and the canvas view's new document brings the bar back
// to 100 %; the layer position bar sets the active layer's alpha and shows the one the canvas view
// announces, and the transform bar goes back to 0 when the canvas view shows its controller.
#include "shell/application/MainView.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/CCMyControlSlider.h"
#include "editor/panels/LayerPosBar.h"
#include "editor/panels/ToolPanel.h"
#include "editor/panels/TransformBar.h"
#include "editor/panels/ZoomBar.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCLabelTTF.h"
#include "root_layer_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

class RootLayerTools : public RootLayerPanels {
protected:
    void SetUp() override {
        RootLayerPanels::SetUp();
        if (HasFatalFailure()) return;
        tools = ToolPanel::create();
        ASSERT_NE(tools, nullptr);
        tools->setContentSize(CCSize(50, 560));
        zoom = ZoomBar::create();
        ASSERT_NE(zoom, nullptr);
        zoom->setContentSize(CCSize(800, kPropertyBarHeight));
        ASSERT_TRUE(root->handInPanel(kPanelKindToolPanel, tools));
        ASSERT_TRUE(root->handInPanel(kPanelKindZoomBar, zoom));
    }
    DrawView* canvas() const { return root->getDrawView(); }
    // The canvas view's view rectangle, in canvas px.
    int viewWidth() const {
        int x = 0, y = 0, w = 0, h = 0;
        canvas()->getPos(&x, &y, &w, &h);
        return w;
    }

    ToolPanel* tools = nullptr;
    ZoomBar* zoom = nullptr;
};

TEST_F(RootLayerTools, AToolChosenOnThePanelSetsTheCanvasViewsState) {
    root->showPropertyPanel(true);
    const struct {
        int slot;
        tagDaubworkState state;
    } cases[] = {
        {ToolPanel::kToolEraser, kDaubworkStateEraser},
        {ToolPanel::kToolBrush, kDaubworkStateDraw},
        {ToolPanel::kToolText, kDaubworkStateText},
        {ToolPanel::kToolPickColor, kDaubworkStatePickColor},
        {ToolPanel::kToolMove, kDaubworkStateLayerPos},
        {ToolPanel::kToolTransform, kDaubworkStateTransform},
        {ToolPanel::kToolImage, kDaubworkStateImage},
        {ToolPanel::kToolCanvasZoom, kDaubworkStateCanvasZoom},
    };
    for (const auto& c : cases) {
        CCControlButton* button = tools->getToolButton(c.slot);
        button->sendActionsForControlEvents(CCControlEventTouchUpInside);
        EXPECT_EQ(canvas()->getDaubworkState(), c.state) << "slot " << c.slot;
        EXPECT_TRUE(button->isHighlighted()) << "slot " << c.slot;
    }
    EXPECT_EQ(root->getChildByTag(kTagZoomBar), zoom) << "the zoom tool shows the zoom bar";

    // The root layer's presses from code reach the same panel.
    root->toolBrush();
    EXPECT_EQ(canvas()->getDaubworkState(), kDaubworkStateDraw);
    EXPECT_TRUE(tools->getToolButton(ToolPanel::kToolBrush)->isHighlighted());
    EXPECT_EQ(root->getChildByTag(kTagZoomBar), nullptr) << "the brush tool's bar replaced it";
}

TEST_F(RootLayerTools, TheZoomBarAndTheCanvasViewFollowEachOther) {
    const int full = viewWidth();
    ASSERT_GT(full, 0);

    zoom->setZoomRatio(2);
    EXPECT_EQ(viewWidth(), full / 2) << "200 %: half as many canvas px across";
    zoom->onZoomOut(nullptr, CCControlEventTouchUpInside);
    EXPECT_EQ(zoom->getRatio(), 150);
    EXPECT_EQ(viewWidth(), static_cast<int>(full / 1.5f));

    // The wheel moves the bar's ratio, and the canvas with it.
    CCDictionary* wheel = CCDictionary::create();
    wheel->setObject(CCFloat::create(400), kMousePositionXKey);
    wheel->setObject(CCFloat::create(300), kMousePositionYKey);
    wheel->setObject(CCFloat::create(0), kWheelDeltaXKey);
    wheel->setObject(CCFloat::create(-50), kWheelDeltaYKey);
    post(kNotificationScrollWheel, wheel);
    EXPECT_EQ(zoom->getRatio(), 100);
    EXPECT_EQ(viewWidth(), full);

    // A new document on the canvas view shows on the bar as 100 %.
    zoom->setZoomRatio(3);
    ASSERT_EQ(std::string(zoom->getRatioLabel()->getString()), "300%");
    root->newImage();
    EXPECT_EQ(zoom->getRatio(), 100);
    EXPECT_EQ(std::string(zoom->getRatioLabel()->getString()), "100%");
    EXPECT_FLOAT_EQ(zoom->getZoomRatio(), 1);
    EXPECT_EQ(viewWidth(), full);
}

TEST_F(RootLayerTools, TheMoveAndTransformBarsActOnTheCanvasViewAndHearItsAnnouncements) {
    LayerPosBar* layers = LayerPosBar::create();
    layers->SetView(canvas());
    layers->setContentSize(CCSize(800, kPropertyBarHeight));
    ASSERT_TRUE(root->handInPanel(kPanelKindLayerPosBar, layers));
    TransformBar* transform = TransformBar::create();
    transform->SetView(canvas());
    transform->setContentSize(CCSize(800, kPropertyBarHeight));
    ASSERT_TRUE(root->handInPanel(kPanelKindTransformBar, transform));
    ASSERT_GE(canvas()->LayerPos_GetAlpha(), 0) << "the new document has an active layer";

    // A drag of the alpha slider released at the middle: the layer's alpha is committed.
    CCMyControlSlider* alpha = layers->getAlphaSlider();
    alpha->setValue(0.5f);
    alpha->sendActionsForControlEvents(CCControlEventTouchUpInside);
    EXPECT_EQ(canvas()->LayerPos_GetAlpha(), 127);

    // The move tool: the canvas view announces the active layer's alpha, and the bar shows it.
    canvas()->LayerPos_SetAlpha(200, true);
    tools->getToolButton(ToolPanel::kToolMove)->sendActionsForControlEvents(CCControlEventTouchUpInside);
    ASSERT_EQ(canvas()->getDaubworkState(), kDaubworkStateLayerPos);
    EXPECT_FLOAT_EQ(alpha->getValue(), 200 / 255.0f);
    EXPECT_EQ(canvas()->LayerPos_GetAlpha(), 200) << "shown back unchanged";

    // The transform tool: the canvas view shows its controller, and the bar's angle goes back to 0.
    transform->getAngleSlider()->setValue(45);
    ASSERT_EQ(std::string(transform->getAngleEditBox()->getText()), "45.0");
    tools->getToolButton(ToolPanel::kToolTransform)->sendActionsForControlEvents(CCControlEventTouchUpInside);
    ASSERT_EQ(canvas()->getDaubworkState(), kDaubworkStateTransform);
    EXPECT_FLOAT_EQ(transform->getAngleSlider()->getValue(), 0);
    EXPECT_EQ(std::string(transform->getAngleEditBox()->getText()), "0.0");
}

} // namespace
