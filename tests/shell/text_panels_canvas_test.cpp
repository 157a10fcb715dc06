// The text bar and the text path panel on the real root layer, canvas view and document: a click on the
// canvas with the text tool and keys typed into the edit box (its field double) make a text layer at the
// click; the bar's alignment and its font (through the platform font panel's double) change the layer's
// record and where and how big its pixels are drawn; the path panel's preset bends the text.
#include "shell/application/MainView.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/BrushConfig.h"
#include "editor/panels/PointBezierPathPanel.h"
#include "editor/panels/TextBar.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCPoolManager.h"
#include "platform/scene/CCScene.h"
#include "support/edit_box_double.h"
#include "support/env_guard.h"
#include "support/platform_panels_double.h"
#include "support/scene_harness.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;
using test_support::SceneClock;

namespace {

constexpr float kScreenWidth = 1100, kScreenHeight = 600;
constexpr int kCell = 64; // the engine's cell: exports start on one

// The engine handle of a canvas view the root layer made (the member is the view's own).
struct ContextOf : DrawView {
    static void* of(DrawView* view) { return view ? view->*(&ContextOf::m_pContext) : nullptr; }
};

// The drawn extent of the document: the box around every pixel with some alpha, in export pixels.
struct Ink {
    int left = 0, top = 0, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
    float centreX() const { return (left + right) / 2.0f; }
};

class TextPanelsOnCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        BrushConfig::purgeSharedBrushConfig();
        root = MainView::create();
        ASSERT_NE(root, nullptr);
        CCScene* scene = CCScene::create();
        scene->addChild(root);
        CCDirector::sharedDirector()->runWithScene(scene);
        // The document opens on the running scene's first ticks.
        for (int i = 0; i < 30 && VLD_Layer_GetCount(context()) < 1; ++i) SceneClock::tick();
        ASSERT_EQ(VLD_Layer_GetCount(context()), 1) << "the document opened";
        ASSERT_TRUE(root->makeTextPanels());
        bar = dynamic_cast<TextBar*>(root->heldPanel(kPanelKindTextBar).node);
        path = dynamic_cast<PointBezierPathPanel*>(root->heldPanel(kPanelKindPointBezierPathPanel).node);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(path, nullptr);
        box = dynamic_cast<CCEditBox*>(bar->getChildByTag(TextBar::kTagEditBox));
        ASSERT_NE(box, nullptr);
        field = test_support::EditBoxFieldDouble::of(box);
        ASSERT_NE(field, nullptr);
    }
    void TearDown() override {
        CCDirector::sharedDirector()->end();
        if (root) root->release();
        CCPoolManager::sharedPoolManager()->drain();
        BrushConfig::purgeSharedBrushConfig();
    }
    void* context() const { return ContextOf::of(root->getDrawView()); }
    static void post(const char* name) {
        CCNotificationCenter::sharedNotificationCenter()->postNotification(name);
    }
    void tap(CCNode* node) {
        const CCSize size = node->getContentSize();
        touches.tap(node->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2)));
    }
    int active() const { return VLD_Layer_GetActive(context()); }
    std::string text() const {
        char buffer[256] = {};
        VLD_LayerText_GetText(context(), active(), buffer, 255);
        return buffer;
    }
    DRAWING_TEXT_FORMAT format() const { return root->getDrawView()->getLayerTextDrawingFormat(-1); }
    // The document exported at 1:1: the box of the pixels that differ from the export's background (its
    // first pixel), in canvas px (the export starts at the cell of the painted area's corner).
    Ink ink() const {
        int width = DrawView::kCanvasSize, height = DrawView::kCanvasSize;
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0);
        VLD_WaitRefreshed2(context());
        EXPECT_EQ(VLD_ExportAllToImageBuf(context(), pixels.data(), &width, &height), 0);
        int bx = 0, by = 0, bw = 0, bh = 0;
        VLD_GetBoundRect(context(), -1, &bx, &by, &bw, &bh);
        const auto cellOf = [](int v) { return (v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell)) * kCell; };
        Ink found;
        found.left = width;
        found.top = height;
        const unsigned char* ground = pixels.data();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                bool differs = false;
                for (int c = 0; c < 4; ++c) differs = differs || std::abs(p[c] - ground[c]) > 60;
                if (!differs) continue;
                found.left = std::min(found.left, x);
                found.right = std::max(found.right, x);
                found.top = std::min(found.top, y);
                found.bottom = std::max(found.bottom, y);
            }
        const int ox = cellOf(bx), oy = cellOf(by);
        found.left += ox;
        found.right += ox;
        found.top += oy;
        found.bottom += oy;
        return found;
    }

    test_support::TempDir home{"text_panels_canvas"};
    test_support::EnvGuard cacheHome{"XDG_CACHE_HOME", home.File("cache").c_str()};
    test_support::EnvGuard runtime{"XDG_RUNTIME_DIR", home.Path().c_str()};
    test_support::TouchInjector touches{kScreenWidth, kScreenHeight};
    test_support::EditBoxDoubles fields;
    test_support::PlatformPanelsDouble panels;
    MainView* root = nullptr;
    TextBar* bar = nullptr;
    PointBezierPathPanel* path = nullptr;
    CCEditBox* box = nullptr;
    test_support::EditBoxFieldDouble* field = nullptr;
};

} // namespace

TEST_F(TextPanelsOnCanvas, AClickWithTheTextToolAndTypingMakeALayerThatTheBarAlignsAndSizes) {
    post(kNotificationStateText);
    root->showPropertyPanel(true); // the text bar comes with the text tool
    ASSERT_EQ(root->getChildByTag(kTagTextBar), bar);
    EXPECT_TRUE(field->visible);

    // A click on empty canvas: the caret, and the keyboard for the bar's box.
    const CCPoint click(300, 250);
    touches.tap(click);
    ASSERT_NE(root->getChildByTag(kTextCaretTag), nullptr);
    EXPECT_TRUE(field->focused);
    field->type("Text");
    EXPECT_EQ(VLD_Layer_GetCount(context()), 2) << "one new layer";
    EXPECT_EQ(VLD_Layer_GetType(context(), active()), TEXT_LAYER);
    EXPECT_EQ(text(), "Text");
    EXPECT_EQ(field->text, "Text");
    EXPECT_EQ(root->getChildByTag(kTextCaretTag), nullptr);
    // The path starts at the click: the view is (-1024, -1024, 2048, 2048) on 1100 x 600 points.
    const DRAWING_TEXT_FORMAT placed = format();
    EXPECT_EQ(placed.BPx0, static_cast<float>(static_cast<int>(click.x - kScreenWidth / 2)));
    EXPECT_EQ(placed.BPy0, static_cast<float>(static_cast<int>(kScreenHeight / 2 - click.y)));
    const Ink left = ink();
    ASSERT_GT(left.width(), 10) << "the text is drawn";

    // The canvas view posted the new layer's values: the bar waits 15 ticks before it writes again.
    EXPECT_FALSE(bar->canBePostNotification());
    SceneClock::tick(15);
    ASSERT_TRUE(bar->canBePostNotification());
    tap(bar->getChildByTag(TextBar::kTagAlignCenter));
    EXPECT_EQ(format().Align, 1);
    // Left aligned the text starts at the path's start; centred on the 800-unit path it moves right, the
    // same text, and right aligned further still.
    EXPECT_NEAR(left.left, placed.BPx0, 4);
    const Ink centred = ink();
    EXPECT_NEAR(centred.width(), left.width(), 2);
    EXPECT_NEAR(centred.height(), left.height(), 2);
    EXPECT_GT(centred.left - left.left, 100);
    EXPECT_LT(centred.right, placed.BPx3 - 100);
    tap(bar->getChildByTag(TextBar::kTagAlignRight));
    EXPECT_EQ(format().Align, 2);
    const Ink right = ink();
    EXPECT_GT(right.left, centred.left + 100);
    EXPECT_NEAR(right.width(), left.width(), 2);

    // The font panel: a pick reaches the layer through the canvas view.
    CCNode* fontButton = nullptr;
    for (CCNode* child : bar->getChildren())
        if (child->getPosition().x == 60 + 294) fontButton = child;
    ASSERT_NE(fontButton, nullptr);
    tap(fontButton);
    ASSERT_EQ(panels.fontShows, 1);
    panels.pickFont("Arial-BoldMT", 200);
    char font[VLD_TEXT_FONT_PATH_BUFFER] = {};
    int size = 0, map = 0;
    VLD_LayerText_GetFont(context(), active(), font, size, map);
    EXPECT_EQ(size, 200);
    EXPECT_NE(std::string(font).find("LiberationSans-Bold"), std::string::npos) << font;
    const Ink bigger = ink();
    EXPECT_GT(bigger.height(), centred.height() * 2);
    EXPECT_GT(bigger.width(), centred.width() * 2);

    // Typing on: the same layer takes the whole text.
    field->type("!");
    EXPECT_EQ(VLD_Layer_GetCount(context()), 2);
    EXPECT_EQ(text(), "Text!");
    field->pressReturn();
    EXPECT_FALSE(field->focused);
}

TEST_F(TextPanelsOnCanvas, ThePathPanelsPresetBendsTheText) {
    post(kNotificationStateText);
    root->showPropertyPanel(true);
    touches.tap(CCPoint(200, 300));
    field->type("Bending text along");
    field->blur();
    const Ink straight = ink();
    ASSERT_GT(straight.width(), 10);

    post(kNotificationTextOpenPointBezierPathPanel); // the bar's path button
    ASSERT_EQ(root->getChildByTag(kTagPointBezierPathPanel), path);
    auto* wave = dynamic_cast<CCControlButton*>(path->getChildByTag(8));
    ASSERT_NE(wave, nullptr);
    const DRAWING_TEXT_FORMAT before = format();
    tap(wave);
    const DRAWING_TEXT_FORMAT after = format();
    EXPECT_EQ(after.BPx0, before.BPx0);
    EXPECT_FLOAT_EQ(after.BPy1, after.BPy0 + 425.2f);
    EXPECT_FLOAT_EQ(after.BPy2, after.BPy0 - 351.8f);
    const Ink bent = ink();
    // Along an S: the line of text climbs and falls far more than its own height.
    EXPECT_GT(bent.height(), straight.height() * 3);
    // The path panel's sliders show the new points (y from the top of the screen).
    auto* y1 = dynamic_cast<CCControlSlider*>(path->getChildByTag(PointBezierPathPanel::kTagFirstSlider + 3));
    ASSERT_NE(y1, nullptr);
    EXPECT_EQ(y1->getValue(),
              std::min(kScreenHeight, static_cast<float>(static_cast<int>(after.BPy1 + kScreenHeight / 2))));
}
