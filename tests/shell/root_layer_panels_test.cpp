// The root layer's registry of panels, in the running program: a panel handed in after the start takes
// its kind's tag and its rows of the notification table at once and hears them with their objects; once it
// is removed it hears none of them (they go back to observers without a target) and leaves the children,
// the open panels and the tracking areas; a node of another class is refused.
#include "shell/application/AppController.h"
#include "shell/application/MainView.h"

#include "editor/host/editor_notifications.h"
#include "editor/panels/LayerPanel.h"
#include "editor/panels/TextBar.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCString.h"
#include "root_layer_fixture.h"
#include "support/bridge_recorder.h"
#include "support/env_guard.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

// "handler payload": a CCString's text or a CCInteger's value.
std::string Heard(const char* handler, CCObject* object) {
    if (auto* text = dynamic_cast<CCString*>(object)) return std::string(handler) + " " + text->getCString();
    if (auto* number = dynamic_cast<CCInteger*>(object))
        return handler + (" " + std::to_string(number->getValue()));
    return handler;
}

class RecordingTextBar : public TextBar {
public:
    void setTextBarVisible(bool visible) override { calls.push_back(visible ? "visible" : "hidden"); }
    void touchEditBox() override { calls.push_back("touchEditBox"); }
    void setEdgeColor(CCObject* object) override { calls.push_back(Heard("setEdgeColor", object)); }
    void setFontColor(CCObject* object) override { calls.push_back(Heard("setFontColor", object)); }
    void setText(CCObject* object) override { calls.push_back(Heard("setText", object)); }
    void setDrawingFormat(CCObject* object) override { calls.push_back(Heard("setDrawingFormat", object)); }
    std::vector<std::string> calls;
};

class RecordingLayerPanel : public LayerPanel {
public:
    RecordingLayerPanel() { setClassName("LayerPanel"); }
    void scrollWheel(float dx, float dy) override {
        calls.push_back("scrollWheel " + std::to_string(int(dx)) + " " + std::to_string(int(dy)));
    }
    void setBackgroundCell(CCObject* object) override { calls.push_back(Heard("setBackgroundCell", object)); }
    void updateCell(CCObject* object) override { calls.push_back(Heard("updateCell", object)); }
    std::vector<std::string> calls;
};

// The text bar's rows of the table, each posted with a text.
const struct {
    const char* name;
    const char* heard;
} kTextBarRows[] = {
    {kNotificationTextEdgeColorChanged, "setEdgeColor edge"},
    {kNotificationTextFontColorChanged, "setFontColor font"},
    {kNotificationSetTextBarFont, "setFontColor bar font"},
    {kNotificationSetTextBarEditbox, "setText box"},
    {kNotificationSetTextBarGeneralDrawingFormat, "setDrawingFormat format"},
};

const char* PayloadOf(const char* heard) { return std::strchr(heard, ' ') + 1; }

TEST_F(RootLayerPanels, ABarHandedInLaterHearsItsRowsUntilItIsRemoved) {
    auto* bar = new RecordingTextBar;
    bar->init();
    EXPECT_EQ(root->heldPanel(kPanelKindTextBar).node, nullptr) << "the program hands in none";
    ASSERT_TRUE(root->handInPanel(kPanelKindTextBar, bar));
    ASSERT_TRUE(root->handInPanel(kPanelKindTextBar, bar)) << "again: nothing changes";
    const HeldPanel& held = root->heldPanel(kPanelKindTextBar);
    EXPECT_EQ(held.node, bar);
    EXPECT_EQ(held.owner, PanelOwner::Program);
    EXPECT_EQ(bar->getTag(), kTagTextBar);
    EXPECT_EQ(bar->retainCount(), 2u);

    std::vector<std::string> expected;
    for (const auto& row : kTextBarRows) {
        post(row.name, CCString::create(PayloadOf(row.heard)));
        expected.push_back(row.heard);
        EXPECT_EQ(observers(row.name), 1) << row.name << ": the bar in place of the targetless observer";
    }
    post(kNotificationSetBackgroundCell, CCString::create("null")); // the layer panel's, not the bar's
    EXPECT_EQ(bar->calls, expected) << "each row once, with its object";

    // It is the text bar the property strip shows, under its tag.
    bar->calls.clear();
    root->showPropertyPanel(true);
    post(kNotificationBarTextAppear);
    EXPECT_EQ(root->getChildByTag(kTagTextBar), bar);
    EXPECT_EQ(bar->calls, std::vector<std::string>{"visible"});

    bar->calls.clear();
    root->removePanel(kPanelKindTextBar);
    EXPECT_EQ(root->heldPanel(kPanelKindTextBar).node, nullptr);
    EXPECT_EQ(bar->getParent(), nullptr);
    EXPECT_EQ(bar->retainCount(), 1u);
    for (const auto& row : kTextBarRows) {
        post(row.name, CCString::create(PayloadOf(row.heard)));
        EXPECT_EQ(observers(row.name), 1) << row.name << ": targetless again";
    }
    post(kNotificationBarTextAppear);
    EXPECT_TRUE(bar->calls.empty()) << "nothing reaches a removed bar";
    EXPECT_EQ(root->getChildByTag(kTagTextBar), nullptr);

    EXPECT_FALSE(root->handInPanel(kPanelKindZoomBar, bar)) << "a text bar is not a zoom bar";
    EXPECT_EQ(root->heldPanel(kPanelKindZoomBar).node, nullptr);
    bar->release();
}

// A floating panel handed in later: shown by the facade in the root layer under its tag, with its tracking
// area announced through the bridge; it takes the wheel over its rectangle and its rows; removed, it is
// hidden (its area withdrawn), leaves the open panels and hears nothing more.
TEST_F(RootLayerPanels, AFloatingPanelHandedInLaterIsShownAndWithdrawnWhole) {
    test_support::BridgeRecorder bridge;
    auto* panel = new RecordingLayerPanel;
    panel->init();
    panel->setContentSize(CCSize(200, 300));
    panel->setPanelDelegate(root);
    ASSERT_TRUE(root->handInPanel(kPanelKindLayerPanel, panel));
    panel->setParentLayer(root);
    root->showLayerPanel(true);
    EXPECT_EQ(root->getChildByTag(kTagLayerPanel), panel);
    panel->setPosition(CCPoint(100, 100));

    CCDictionary* wheel = CCDictionary::create();
    wheel->setObject(CCFloat::create(150), kMousePositionXKey);
    wheel->setObject(CCFloat::create(150), kMousePositionYKey);
    wheel->setObject(CCFloat::create(0), kWheelDeltaXKey);
    wheel->setObject(CCFloat::create(-3), kWheelDeltaYKey);
    post(kNotificationScrollWheel, wheel);
    post(kNotificationSetBackgroundCell, CCString::create("paper.png"));
    post(kNotificationTableViewReloadCell, CCInteger::create(2));
    EXPECT_EQ(panel->calls,
              (std::vector<std::string>{"scrollWheel 0 -3", "setBackgroundCell paper.png", "updateCell 2"}));
    ASSERT_FALSE(bridge.callsTo("addMouseTrackingArea").empty());
    EXPECT_EQ(bridge.callsTo("addMouseTrackingArea").back().describe(),
              "addMouseTrackingArea LayerPanel 100,100 200x300");

    panel->calls.clear();
    bridge.clear();
    root->removePanel(kPanelKindLayerPanel);
    EXPECT_EQ(bridge.described(), std::vector<std::string>{"removeMouseTrackingArea LayerPanel"});
    EXPECT_EQ(panel->getParent(), nullptr);
    post(kNotificationScrollWheel, wheel);
    post(kNotificationSetBackgroundCell, CCString::create("paper.png"));
    post(kNotificationTableViewReloadCell, CCInteger::create(2));
    EXPECT_TRUE(panel->calls.empty());
    EXPECT_EQ(panel->retainCount(), 1u);
    panel->release();
}

} // namespace
