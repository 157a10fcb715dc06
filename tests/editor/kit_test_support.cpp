// The widget kit's test fixture.
#include "kit_test_support.h"

#include "editor/kit/BrushConfig.h"
#include "support/gl_environment.h"

#include <cstdio>

using namespace cocos2d;

namespace kit_test {

namespace {

// The call runs once, during static initialisation before any test; the result is kept only so
// that the call happens.
const bool g_gl = test_support::RegisterHeadlessGL();

// Formats a rectangle as "x,y wxh"; %g drops trailing zeros, so (180, 12, 30, 20) gives "180,12
// 30x20".
std::string Rect(float x, float y, float w, float h) {
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g %gx%g", x, y, w, h);
    return text;
}

} // namespace

void KitTest::SetUp() {
    view.setFrameSize(400, 300);
    CCDirector::sharedDirector()->setOpenGLView(&view);
    view.setDesignResolutionSize(400, 300, kResolutionNoBorder);
    scene = CCScene::create();
    root = CCLayer::create();
    scene->addChild(root);
    CCDirector::sharedDirector()->runWithScene(scene);
    // Each bridge call becomes one log line; calls to other functions are not logged.
    bridge.onCall = [this](const test_support::BridgeCall& call) {
        const std::string rect = Rect(call.x, call.y, call.width, call.height);
        if (call.function == "refreshToolTipArea")
            log.push_back("tip " + std::to_string(call.number) + (call.enable ? " on " : " off ") + rect);
        else if (call.function == "addMouseTrackingArea")
            log.push_back("area " + call.text + " " + rect);
        else if (call.function == "removeMouseTrackingArea")
            log.push_back("area " + call.text + " removed");
    };
}

void KitTest::TearDown() {
    // Cleared first because the callback captures this fixture, and calls made while the scene is
    // torn down must not reach its log.
    bridge.onCall = nullptr;
    CCDirector::sharedDirector()->runWithScene(nullptr);
    CCDirector::sharedDirector()->setOpenGLView(nullptr);
    // Releases the nodes that create() left in the autorelease pool, so none outlive the test.
    CCPoolManager::sharedPoolManager()->drain();
    BrushConfig::purgeSharedBrushConfig();
}

void KitTest::Send(void (CCEGLView::*phase)(int, int[], float[], float[]), int id, float x, float y) {
    // The view is 300 high, so a design y of 20 reaches the view as 280.
    float viewY = 300 - y; // the view counts from its top
    (view.*phase)(1, &id, &x, &viewY);
}

void KitTest::Press(int id, float x, float y) { Send(&CCEGLView::handleTouchesBegin, id, x, y); }
void KitTest::Drag(int id, float x, float y) { Send(&CCEGLView::handleTouchesMove, id, x, y); }
void KitTest::Release(int id, float x, float y) { Send(&CCEGLView::handleTouchesEnd, id, x, y); }
void KitTest::Cancel(int id, float x, float y) { Send(&CCEGLView::handleTouchesCancel, id, x, y); }

std::vector<std::string> KitTest::Entries(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& entry : log)
        if (entry.rfind(prefix, 0) == 0) found.push_back(entry);
    return found;
}

} // namespace kit_test
