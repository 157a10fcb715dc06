// The canvas view as the program runs it, for tests: in a running scene under a root layer that records
// what the view asks of it, on the real paint document engine in the test process's headless GL context
// (64 x 64 points), with the caches folder in a fresh temporary folder. The engine-side notifications the
// view posts are recorded by name.
#pragma once

#include "shell/canvas/DrawView.h"

#include "editor/host/file_utils.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCPoolManager.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSet.h"
#include "platform/scene/CCString.h"
#include "platform/scene/CCTouch.h"

#include "support/env_guard.h"
#include "support/scene_harness.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace draw_view_test {

// The members the tests look at.
class OpenDrawView : public DrawView {
public:
    using DrawView::announceBackground;
    using DrawView::m_bAutoSelectLayer;
    using DrawView::m_bMovingLayer;
    using DrawView::m_bShowController;
    using DrawView::m_bTransformPending;
    using DrawView::m_fPressure;
    using DrawView::m_nActiveLayerID;
    using DrawView::m_nActiveLayerOrder;
    using DrawView::m_nCurrentFilterIndex;
    using DrawView::m_nInitViewHeight;
    using DrawView::m_nInitViewWidth;
    using DrawView::m_nLayerCount;
    using DrawView::m_nSelectedControlPoint;
    using DrawView::m_pBrush;
    using DrawView::m_pContext;
    using DrawView::m_ptController;
    using DrawView::m_rcView;
    using DrawView::m_sBackgroundName;
};

// A root layer that records the calls of the canvas view ("toolBrush", "setColor 1 2 3", ...). Its caret
// is a plain child tagged kTextCaretTag.
class RecordingRoot : public cocos2d::CCLayer, public DrawViewHost {
public:
    void toolBrush() override { calls.push_back("toolBrush"); }
    void toolText() override { calls.push_back("toolText"); }
    void addFocusOnCanvas(const cocos2d::CCPoint& point) override {
        calls.push_back("addFocusOnCanvas");
        focus = point;
        removeChildByTag(kTextCaretTag);
        addChild(cocos2d::CCNode::create(), 1, kTextCaretTag);
    }
    void removeFocusOnCanvas() override {
        calls.push_back("removeFocusOnCanvas");
        removeChildByTag(kTextCaretTag);
    }
    void setColor(int r, int g, int b) override {
        calls.push_back("setColor " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
    }

    std::vector<std::string> calls;
    cocos2d::CCPoint focus;
};

class DrawViewFixture : public ::testing::Test {
protected:
    void SetUp() override { startView(); }
    void TearDown() override { stopView(); }

    // A root layer and a canvas view in a running scene, ticked until the document is open.
    void startView() {
        root = new RecordingRoot;
        root->init();
        view = new OpenDrawView;
        view->init();
        root->addChild(view, 0);
        runScene();
        tick(3);
    }
    void runScene() {
        auto* scene = cocos2d::CCScene::create();
        scene->addChild(root);
        cocos2d::CCDirector::sharedDirector()->runWithScene(scene);
    }
    // The scene ends and the root layer with it, which releases the view (its document closes).
    void stopView() {
        if (!view) return;
        cocos2d::CCDirector::sharedDirector()->end();
        view->release();
        root->release();
        cocos2d::CCPoolManager::sharedPoolManager()->drain();
        view = nullptr;
        root = nullptr;
    }
    static void tick(int ticks, float seconds = 1.0f / 30) {
        for (int i = 0; i < ticks; ++i) cocos2d::CCDirector::sharedDirector()->mainLoop(seconds);
    }
    void* context() const { return view->m_pContext; }
    VL_RECT viewRect() const {
        VL_RECT r = {};
        VLD_GetPos(context(), &r.x, &r.y, &r.width, &r.height);
        return r;
    }
    // A touch set of one touch at a view point (y from the top of the 64 x 64 screen).
    static cocos2d::CCSet* touchAt(float x, float yFromTop, int id = 0) {
        auto* touch = new cocos2d::CCTouch;
        touch->setTouchInfo(id, x, yFromTop);
        auto* set = cocos2d::CCSet::create();
        set->addObject(touch);
        touch->release();
        return set;
    }
    // The same touch moved on.
    static cocos2d::CCSet* moved(cocos2d::CCSet* touches, float x, float yFromTop) {
        auto* touch = static_cast<cocos2d::CCTouch*>(touches->anyObject());
        touch->setTouchInfo(touch->getID(), x, yFromTop);
        return touches;
    }

    test_support::TempDir home{"canvas_host"};
    test_support::EnvGuard cacheGuard{"XDG_CACHE_HOME", home.File("cache").c_str()};
    RecordingRoot* root = nullptr;
    OpenDrawView* view = nullptr;
};

} // namespace draw_view_test
