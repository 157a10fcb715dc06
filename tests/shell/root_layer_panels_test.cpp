// The root layer's registry of panels, in the running program: a panel handed in after the start takes
// its kind's tag and its rows of the notification table at once and hears them with their objects; once it
// is removed it hears none of them (they go back to observers without a target) and leaves the children,
// the open panels and the tracking areas; a node of another class is refused. The favourite brush panel the
// root layer makes itself, on first use, and keeps. The colour panel and the canvas view share the drawing
// colour through the root layer.
#include "shell/application/AppController.h"
#include "shell/application/MainView.h"
#include "shell/canvas/DrawView.h"

#include "editor/host/editor_notifications.h"
#include "editor/host/file_utils.h"
#include "editor/kit/CIPanelBar.h"
#include "editor/kit/CITableView.h"
#include "editor/kit/CITableViewCell.h"
#include "editor/panels/AddBrushPanel.h"
#include "editor/panels/BackgroundPanel.h"
#include "editor/panels/ColorPanel.h"
#include "editor/panels/ImageFiltersBar.h"
#include "editor/panels/ImageFiltersNamePanel.h"
#include "editor/panels/LayerPanel.h"
#include "editor/panels/TextBar.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/CCString.h"
#include "platform/scene/CCTextureCache.h"
#include "root_layer_fixture.h"
#include "support/bridge_recorder.h"
#include "support/env_guard.h"
#include "support/event_loop.h"
#include "support/scene_harness.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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
    explicit RecordingLayerPanel(CanvasServices* view)
        : LayerPanel(CCSize(200, 300), CCSize(200, 50), view) {}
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
    auto* panel = new RecordingLayerPanel(root->getDrawView());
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
    // Its area goes, and its buttons' tooltips with it.
    EXPECT_EQ(bridge.described().back(), "removeMouseTrackingArea LayerPanel");
    EXPECT_EQ(bridge.callsTo("refreshToolTipArea").size(), 3u);
    for (const test_support::BridgeCall& tip : bridge.callsTo("refreshToolTipArea")) EXPECT_FALSE(tip.enable);
    EXPECT_EQ(panel->getParent(), nullptr);
    post(kNotificationScrollWheel, wheel);
    post(kNotificationSetBackgroundCell, CCString::create("paper.png"));
    post(kNotificationTableViewReloadCell, CCInteger::create(2));
    EXPECT_TRUE(panel->calls.empty());
    EXPECT_EQ(panel->retainCount(), 1u);
    panel->release();
}

// The layer and background panels the root layer makes over the program's canvas view: held hidden under
// their tags, through the root layer's rows the layer panel shows the background the canvas took and
// redraws the rows it names, its list follows the canvas's changes of the stack, undo included, and its
// background row opens the background panel.
TEST_F(RootLayerPanels, TheLayerAndBackgroundPanelsItMakesFollowTheProgramsCanvas) {
    DrawView* canvas = root->getDrawView();
    root->makeLayerPanels();
    auto* layers = dynamic_cast<LayerPanel*>(root->heldPanel(kPanelKindLayerPanel).node);
    auto* backgrounds = dynamic_cast<BackgroundPanel*>(root->heldPanel(kPanelKindBackgroundPanel).node);
    ASSERT_NE(layers, nullptr);
    ASSERT_NE(backgrounds, nullptr);
    EXPECT_EQ(layers->getTag(), kTagLayerPanel);
    EXPECT_EQ(layers->getParent(), nullptr) << "hidden until shown";
    EXPECT_EQ(layers->getPanelDelegate(), root);
    EXPECT_FALSE(backgrounds->getImageNames().empty()) << "the shipped list";
    root->showLayerPanel(true);
    EXPECT_EQ(root->getChildByTag(kTagLayerPanel), layers);

    const auto rows = [&] {
        int shown = 0;
        while (layers->getTableView()->cellAtIndex(static_cast<unsigned>(shown))) ++shown;
        return shown;
    };
    EXPECT_EQ(rows(), 1);
    canvas->setBackgroundImage("bg_paper.png", true, true);
    ASSERT_NE(layers->getBackgroundThumb(), nullptr);
    EXPECT_EQ(layers->getBackgroundThumb()->getContentSize().height, 38.0f) << "64 x 64 in a box 59 x 38";
    EXPECT_EQ(layers->getBackgroundThumb()->getContentSize().width, 38.0f);

    canvas->addLayer();
    canvas->addLayer();
    EXPECT_EQ(rows(), 3);
    root->onUndo(nullptr);
    EXPECT_EQ(rows(), 2);
    // Touching the bottom row redraws the old and the new active rows through the root layer.
    const auto selected = [&](unsigned row) {
        auto* cell = dynamic_cast<CITableViewCell*>(layers->getTableView()->cellAtIndex(row));
        return cell && cell->getBackground() &&
               cell->getBackground()->getTexture() ==
                   CCTextureCache::sharedTextureCache()->addImage("layer_cell_selected.png");
    };
    EXPECT_TRUE(selected(0));
    EXPECT_FALSE(selected(1));
    canvas->tableCellTouched(layers->getTableView(), layers->getTableView()->cellAtIndex(1));
    EXPECT_EQ(canvas->getActiveLayerOrder(), 0);
    EXPECT_FALSE(selected(0));
    EXPECT_TRUE(selected(1));

    EXPECT_EQ(root->getChildByTag(kTagBackgroundPanel), nullptr);
    layers->onSetBackGround(nullptr, extension::CCControlEventTouchUpInside);
    EXPECT_EQ(root->getChildByTag(kTagBackgroundPanel), backgrounds);
    root->closePanel(backgrounds);
    EXPECT_EQ(root->getChildByTag(kTagBackgroundPanel), nullptr);
}

// The image filter bar and list as the root layer's factory makes them over the running canvas view: the
// image tool's bar under its tag, the list shown by the bar's request and hidden by a touch on the canvas,
// and a filter chosen in the list shown by the bar through the canvas view's answer.
TEST_F(RootLayerPanels, TheImageFilterPanelsFromTheFactoryFollowTheCanvasView) {
    ASSERT_TRUE(root->makeImageFilterPanels());
    auto* bar = dynamic_cast<ImageFiltersBar*>(root->heldPanel(kPanelKindImageFiltersBar).node);
    auto* list = dynamic_cast<ImageFiltersNamePanel*>(root->heldPanel(kPanelKindImageFiltersNamePanel).node);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(bar->getTag(), kTagImageFiltersBar);
    EXPECT_EQ(list->getTag(), kTagImageFiltersNamePanel);
    EXPECT_EQ(list->getParent(), nullptr) << "the list starts hidden";
    auto name = [&] {
        return std::string(dynamic_cast<CCLabelTTF*>(bar->getChildByTag(kTagImageFiltersName))->getString());
    };

    root->showPropertyPanel(true);
    post(kNotificationStateImage);
    post(kNotificationBarImageAppear);
    EXPECT_EQ(root->getChildByTag(kTagImageFiltersBar), bar);
    EXPECT_EQ(name(), "Null");
    EXPECT_EQ(bar->getFilterIndex(), -1);

    post(kNotificationOpenImageFiltersPanel);
    ASSERT_EQ(root->getChildByTag(kTagImageFiltersNamePanel), list);
    cocos2d::extension::CCTableViewCell* row = nullptr;
    for (unsigned idx = 0; idx < list->numberOfCellsInTableView(list->getTableView()) && !row; ++idx) {
        cocos2d::extension::CCTableViewCell* cell = list->getTableView()->cellAtIndex(idx);
        auto* label =
            cell ? dynamic_cast<CCLabelTTF*>(cell->getChildByTag(kTagImageFiltersRowName)) : nullptr;
        if (label && std::string(label->getString()) == "Gamma") row = cell;
    }
    ASSERT_NE(row, nullptr);
    list->tableCellTouched(list->getTableView(), row);
    EXPECT_EQ(name(), "Gamma");
    EXPECT_NE(bar->getContainer()->getChildByTag(kTagImageFiltersParamSlider), nullptr);

    // A touch on the canvas hides the open list before its own close.
    post(kNotificationPopUpPanelDisappear);
    EXPECT_EQ(list->getParent(), nullptr);
    EXPECT_FALSE(list->isClosePending());
    root->removePanel(kPanelKindImageFiltersNamePanel);
    root->removePanel(kPanelKindImageFiltersBar);
}

// The canvas view's drawing colour, 0x00BBGGRR, which only the strokes read.
struct DrawingColour : DrawView {
    static uint32_t of(const DrawView* view) { return view->*(&DrawingColour::m_nCurrentColor); }
};
uint32_t Bgr(int r, int g, int b) { return static_cast<uint32_t>(r + g * 256 + b * 65536); }

// The colour panel handed to the root layer of the running program, over its canvas view, at (300, 50)
// and 240 x 300: its add button at (520, 62), slot 0's middle at (322.5, 90). The colour the canvas view
// picks reaches the panel through the root layer and comes back as the canvas view's drawing colour; a
// colour added as a custom colour and touched again later on the panel becomes the drawing colour again.
TEST_F(RootLayerPanels, TheColourPanelAndTheCanvasViewShareTheDrawingColour) {
    auto* panel = new ColorPanel;
    panel->setContentSize(CCSize(240, 300));
    ASSERT_TRUE(root->handInPanel(kPanelKindColorPanel, panel));
    panel->release();
    EXPECT_EQ(panel->getTag(), kTagColorPanel);
    panel->setParentLayer(root);
    root->showColorPanel(true);
    ASSERT_EQ(root->getChildByTag(kTagColorPanel), panel);
    panel->setPosition(CCPoint(300, 50));
    const DrawView* canvas = root->getDrawView();
    const auto current = [panel] {
        int r = -1, g = -1, b = -1;
        panel->getRGBColor(r, g, b);
        return Bgr(r, g, b);
    };

    // What the pick-colour tool reports to the root layer.
    root->setColor(200, 40, 90);
    EXPECT_EQ(current(), Bgr(200, 40, 90));
    EXPECT_EQ(DrawingColour::of(canvas), Bgr(200, 40, 90));

    ASSERT_NE(CCDirector::sharedDirector()->getOpenGLView(), nullptr);
    test_support::TouchInjector touches(*CCDirector::sharedDirector()->getOpenGLView());
    touches.tap(CCPoint(520, 62)); // add: slot 0 takes the colour
    root->setColor(30, 90, 220);
    EXPECT_EQ(DrawingColour::of(canvas), Bgr(30, 90, 220));
    touches.tap(CCPoint(322.5f, 90)); // slot 0
    EXPECT_EQ(current(), Bgr(200, 40, 90));
    EXPECT_EQ(DrawingColour::of(canvas), Bgr(200, 40, 90)) << "the slot's colour is the canvas view's";

    // Hidden, the panel keeps the colour; the canvas view keeps its own.
    root->showColorPanel(false);
    EXPECT_EQ(root->getChildByTag(kTagColorPanel), nullptr);
    EXPECT_EQ(DrawingColour::of(canvas), Bgr(200, 40, 90));
    root->removePanel(kPanelKindColorPanel);
}

// The favourite brush panel is made by the root layer when the brushes bar first asks for it (300 x 480,
// tag 102, its title, the root layer its delegate and parent, the shipped lists and the user's copy of the
// favourites) and slides in below the property strip; closed, it slides out and is hidden, and the next
// request shows the same panel again. Done rewrites the user's favourites and closes it.
TEST_F(RootLayerPanels, TheFavouriteBrushPanelIsMadeOnFirstUseAndKept) {
    EXPECT_EQ(root->heldPanel(kPanelKindAddBrushPanel).node, nullptr) << "none before it is asked for";
    post(kNotificationActiveAddBrushPanel);
    const HeldPanel& held = root->heldPanel(kPanelKindAddBrushPanel);
    auto* panel = dynamic_cast<AddBrushPanel*>(held.node);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(held.owner, PanelOwner::RootLayer);
    EXPECT_EQ(panel->getTag(), kTagAddBrushPanel);
    EXPECT_EQ(root->getChildByTag(kTagAddBrushPanel), panel);
    EXPECT_EQ(panel->getPanelDelegate(), root);
    EXPECT_EQ(panel->getContentSize().width, 300);
    EXPECT_EQ(panel->getContentSize().height, 480);
    EXPECT_STREQ(panel->getPanelBar()->getTitleLabel()->getString(), "Favorite Brushes Selector");
    ASSERT_FALSE(panel->getTabBrushes(0).empty());
    EXPECT_EQ(panel->getTabBrushes(0).front(), "brush_1");
    ASSERT_EQ(panel->getFavourites().size(), 7u);
    EXPECT_EQ(panel->getFavourites().front().name, "brush_1");
    const std::string favourites = configFavouriteBrushFile();
    ASSERT_TRUE(std::filesystem::exists(favourites)) << "the user's copy of the shipped favourites";

    const float visible = CCDirector::sharedDirector()->getVisibleSize().height;
    const auto at = [&](float y) { return panel->getPositionX() == 400 && panel->getPositionY() == y; };
    EXPECT_TRUE(test_support::spinUntil([&] { return at(visible - 480 - 50); })) << "slid in";
    panel->closePanel();
    EXPECT_TRUE(test_support::spinUntil([&] { return panel->getParent() == nullptr; })) << "slid out, hidden";
    EXPECT_TRUE(at(visible));
    post(kNotificationActiveAddBrushPanel);
    EXPECT_EQ(root->heldPanel(kPanelKindAddBrushPanel).node, panel) << "the same panel, made once";
    EXPECT_EQ(panel->getParent(), root);
    EXPECT_TRUE(test_support::spinUntil([&] { return at(visible - 480 - 50); }));

    panel->notifyTabChanged(panel->getTabView(), 0, 1); // picks the pen tab's first brush
    ASSERT_NE(panel->getSelectedBrush(), nullptr);
    const std::string picked = panel->getSelectedBrush();
    panel->onDone(nullptr, 0);
    std::ifstream file(favourites);
    std::vector<std::string> written;
    for (std::string name; file >> name;) written.push_back(name);
    ASSERT_EQ(written.size(), 8u);
    EXPECT_EQ(written[0], "brush_1");
    EXPECT_EQ(written[7], picked);
    EXPECT_TRUE(test_support::spinUntil([&] { return panel->getParent() == nullptr; })) << "closed";
}

} // namespace
