// The canvas view on a real document in the test process's headless GL context: a fixture that opens the
// live document in a temporary caches folder under a stand-in root layer, the shared recorder of the
// engine-side notifications (support/scene_harness.h), touches in node space, and a read-back of the whole
// document as text so that a change, its undo and its redo can be compared.
#pragma once

#include "shell/canvas/DrawView.h"

#include "canvas/CPaintCanvas.h"
#include "canvas/VLDContext.h"
#include "editor/kit/BrushConfig.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCLayer.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCPoolManager.h"
#include "platform/scene/CCScheduler.h"
#include "platform/scene/CCSet.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/CCTouch.h"
#include "support/env_guard.h"
#include "support/scene_harness.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace canvas_test {

// The canvas view with the members the tests read.
class ProbeView : public DrawView {
public:
    using DrawView::m_bShowController;
    using DrawView::m_bTransformPending;
    using DrawView::m_fPendingAngle;
    using DrawView::m_fPressure;
    using DrawView::m_nCurrentColor;
    using DrawView::m_nCurrentFilterIndex;
    using DrawView::m_nSelectedControlPoint;
    using DrawView::m_pBrush;
    using DrawView::m_pContext;
    using DrawView::m_ptController;
    using DrawView::m_ptControllerOrigin;
    using DrawView::m_sBackgroundName;
    using DrawView::m_vPressure;
};

// The root layer as far as the canvas view asks it: tool switches are recorded, the caret is a child
// tagged kTextCaretTag.
class FakeRoot : public cocos2d::CCLayer, public DrawViewHost {
public:
    void toolBrush() override { calls.push_back("toolBrush"); }
    void toolText() override { calls.push_back("toolText"); }
    void addFocusOnCanvas(const cocos2d::CCPoint& point) override {
        removeFocusOnCanvas();
        auto* caret = cocos2d::CCSprite::create();
        caret->setPosition(point);
        addChild(caret, 2, kTextCaretTag);
    }
    void removeFocusOnCanvas() override { removeChildByTag(kTextCaretTag); }
    void setColor(int, int, int) override {}
    std::vector<std::string> calls;
};

class CanvasViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        BrushConfig::purgeSharedBrushConfig();
        root = new FakeRoot;
        root->init();
        view = new ProbeView;
        ASSERT_TRUE(view->init());
        // The first open waits for a running scene; the tests open at once.
        view->unschedule(schedule_selector(DrawView::openDataFile));
        view->openDataFile();
        ASSERT_EQ(view->getStartupError(), nullptr) << view->getStartupError();
        root->addChild(view);
        context = view->m_pContext;
    }
    void TearDown() override {
        root->removeChild(view, true);
        view->release();
        root->release();
        cocos2d::CCPoolManager::sharedPoolManager()->drain(); // what the services posted
        BrushConfig::purgeSharedBrushConfig();
    }

    int active() const { return VLD_Layer_GetActive(context); }
    int count() const { return VLD_Layer_GetCount(context); }
    int idAt(int position) const { return VLD_Layer_GetIDWithOrder(context, position); }
    CPaintCanvas* canvas() const { return CanvasOf(context); }
    cocos2d::CCSize visible() const { return cocos2d::CCDirector::sharedDirector()->getVisibleSize(); }

    // A touch at a node-space point (y up), as the dispatcher hands it to the view.
    std::unique_ptr<cocos2d::CCTouch> touchAt(const cocos2d::CCPoint& node) const {
        auto touch = std::make_unique<cocos2d::CCTouch>();
        touch->setTouchInfo(0, node.x, visible().height - node.y);
        return touch;
    }
    enum class Phase { Began, Moved, Ended };
    void touch(Phase phase, const cocos2d::CCPoint& node) {
        cocos2d::CCSet set;
        std::unique_ptr<cocos2d::CCTouch> t = touchAt(node);
        set.addObject(t.get());
        if (phase == Phase::Began) view->ccTouchesBegan(&set, nullptr);
        if (phase == Phase::Moved) view->ccTouchesMoved(&set, nullptr);
        if (phase == Phase::Ended) view->ccTouchesEnded(&set, nullptr);
        set.removeAllObjects();
    }
    // A drag from `from` to `to` (node space) in `steps` moves.
    void drag(const cocos2d::CCPoint& from, const cocos2d::CCPoint& to, int steps = 3) {
        touch(Phase::Began, from);
        for (int i = 1; i <= steps; ++i)
            touch(Phase::Moved, cocos2d::CCPoint(from.x + (to.x - from.x) * i / steps,
                                                 from.y + (to.y - from.y) * i / steps));
        touch(Phase::Ended, to);
    }
    // Where a canvas point shows on the screen, in node space.
    cocos2d::CCPoint onScreen(float x, float y) const {
        dwpoint p{x, y};
        VLD_ConvertLogicalToView(context, &p);
        return cocos2d::CCPoint(p.x, p.y);
    }

    // Fills cell (cx, cy) of the paint layer with one opaque colour (0xRRGGBBAA) as one logged stroke.
    void paintCell(int layer, int cx, int cy, uint32_t rgba) {
        ASSERT_EQ(VLD_LayerBeginOneStroke(context, layer), 0);
        unsigned char* cell = VLD_Layer_GetCellBuffer(context, layer, cx, cy, 0);
        ASSERT_NE(cell, nullptr);
        for (int i = 0; i < 64 * 64; ++i) {
            cell[i * 4] = rgba >> 24;
            cell[i * 4 + 1] = (rgba >> 16) & 0xFF;
            cell[i * 4 + 2] = (rgba >> 8) & 0xFF;
            cell[i * 4 + 3] = rgba & 0xFF;
        }
        VLD_Layer_SaveCellInfo(context, layer, cx, cy);
        VLD_LayerEndOneStroke(context, layer);
        VLD_WaitRefreshed2(context);
    }

    // Everything the services change, as text (read without VLD_Layer_GetAlpha, which would end an undo
    // state and so cut the redo history): the stack bottom up with each layer's kind, visibility,
    // opacity, offset, bounds, text, format, font and filters; the active layer; the background.
    std::string document() const {
        VLD_WaitRefreshed2(context); // a step's cells come back through the refresh
        std::ostringstream out;
        for (int position = 0; position < count(); ++position) {
            const int id = idAt(position);
            int ox = 0, oy = 0, bx = 0, by = 0, bw = 0, bh = 0;
            VLD_Layer_GetOffset(context, id, &ox, &oy);
            VLD_GetBoundRect(context, id, &bx, &by, &bw, &bh);
            const int type = VLD_Layer_GetType(context, id);
            out << position << ": id " << id << " type " << type << " visible "
                << VLD_Layer_IsVisible(context, id) << " alpha " << canvas()->Layer_GetAlpha(id) << " at "
                << ox << "," << oy;
            // A paint layer's bounds keep every cell it ever had, and a text layer's follow its rendering:
            // only an image layer's say what it holds.
            if (type == IMAGE_LAYER) {
                out << " bounds " << bx << "," << by << " " << bw << "x" << bh << " content "
                    << contentSum(id, bx - ox, by - oy, bw, bh);
            } else if (type == PAINT_LAYER) {
                out << " content " << contentSum(id, -128, -128, 384, 384);
            } else {
                char text[256] = {};
                VLD_LayerText_GetText(context, id, text, 255);
                const DRAWING_TEXT_FORMAT f = VLD_LayerText_GetDrawingTextFormat(context, id);
                char font[VLD_TEXT_FONT_PATH_BUFFER] = {};
                int size = 0, map = 0;
                VLD_LayerText_GetFont(context, id, font, size, map);
                out << " text \"" << text << "\" path " << f.BPx0 << "," << f.BPy0 << " " << f.BPx3 << ","
                    << f.BPy3 << " colour " << f.FontColor << " font " << font << " " << size;
            }
            for (int f = 0; f < VLD_Layer_GetImageFiltersCount(context, id); ++f) {
                char name[512] = {};
                VLD_Layer_GetFilterName(context, id, f, name);
                out << " filter " << name << " " << VLD_Layer_GetFilterParam(context, id, f, 0).nValue;
            }
            out << "\n";
        }
        char background[512] = {};
        VLD_GetBackground(context, background);
        out << "active " << active() << " background " << background << " ratio "
            << VLD_GetBackgroundRatio(context);
        return out.str();
    }

    // A sum over the layer's pixels in the rectangle (layer pixels).
    unsigned long long contentSum(int id, int x, int y, int w, int h) const {
        if (w <= 0 || h <= 0) return 0;
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4, 0);
        VLD_PaintLayer_CopyToContinuousMemory(context, id, VL_RECT{x, y, w, h}, pixels.data());
        unsigned long long sum = 0;
        for (size_t i = 0; i < pixels.size(); ++i) sum += pixels[i] * (i % 7 + 1);
        return sum;
    }

    test_support::TempDir caches{"canvas_view"};
    test_support::EnvGuard cacheHome{"XDG_CACHE_HOME", caches.Path().c_str()};
    test_support::EnvGuard runtime{"XDG_RUNTIME_DIR", caches.Path().c_str()};
    FakeRoot* root = nullptr;
    ProbeView* view = nullptr;
    void* context = nullptr;
};

} // namespace canvas_test
