// The canvas view on the screen, on the real engine: the composite's corners, zoom about the centre with
// its truncation and its debounced refresh, arrow steps, pans, the tool states, the touch handlers of each
// state and the colour pick from the framebuffer.
#include "support/draw_view_fixture.h"
#include "support/engine_call_recorder.h"

#include "platform/gl/context_host.h"
#include "platform/scene/CCMessageBox.h"

#include "support/notification_capture.h"

#include <epoxy/gl.h>

#include <functional>

using namespace draw_view_test;

namespace {

class DrawViewNavigation : public DrawViewFixture {
protected:
    void SetUp() override {
        DrawViewFixture::SetUp();
        engine_calls::clear();
    }
    void moveView(int x, int y, int w, int h) { VLD_MoivingToPos(context(), x, y, w, h); }
    void zoomTo(int percent) { view->zoom(cocos2d::CCInteger::create(percent)); }
    void touch(void (DrawView::*phase)(cocos2d::CCSet*, cocos2d::CCEvent*), cocos2d::CCSet* touches) {
        // Through std::invoke: a direct call through the member pointer trips a false "may be used
        // uninitialized" warning in sanitizer builds.
        std::invoke(phase, view, touches, nullptr);
    }
    // A full press, drag and release through the view's touch handlers.
    void drag(float x0, float y0, float x1, float y1) {
        cocos2d::CCSet* touches = touchAt(x0, y0);
        touch(&DrawView::ccTouchesBegan, touches);
        // moved changes the touch in place and returns the same set, so the release below is
        // reported at (x1, y1), where the move ended.
        touch(&DrawView::ccTouchesMoved, moved(touches, x1, y1));
        touch(&DrawView::ccTouchesEnded, touches);
    }
    // An image layer of w x h at (x, y) on top of the stack; its id.
    int addImageLayer(int x, int y, int w, int h) {
        // Four bytes per pixel, each set to 200; the size_t cast keeps w * h * 4 from being
        // computed in int.
        std::vector<unsigned char> pixels(size_t(w) * h * 4, 200);
        // The current count is one past the top order, so the new layer goes on top of the stack
        // and its id is read back from that same order.
        const int position = VLD_Layer_GetCount(context());
        EXPECT_EQ(VLD_Layer_Add_ImageData(context(), IMAGE_LAYER, position, pixels.data(), w, h, x, y), 0);
        return VLD_Layer_GetIDWithOrder(context(), position);
    }
};

} // namespace

// Found by argument lookup: VL_RECT lives in the global namespace.
static bool operator==(const VL_RECT& a, const VL_RECT& b) {
    // EXPECT_EQ on VL_RECT needs this; all four fields must match.
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Lets gtest print both rectangles when an EXPECT_EQ on VL_RECT fails.
[[maybe_unused]] static std::ostream& operator<<(std::ostream& out, const VL_RECT& r) {
    return out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

// In the plain case the recorded call's first corner pair is 1024 ± 32. With content 50 high, the
// third pair's y becomes 14 = 64 - 50. With the controller, the first pair spans 0..2048 and the
// second spans -992..1056, that is 32 ± 1024.
TEST_F(DrawViewNavigation, TheCompositeFillsTheViewOrShowsTheWholeTextureAroundTheController) {
    struct Case {
        const char* name;
        bool controller;
        float contentHeight;
        const char* call;
    };
    const Case cases[] = {
        {"view", false, 64, "VLD_CanvasDisplay2 992,992 1056,1056 0,0 64,64"},
        {"shorter content", false, 50, "VLD_CanvasDisplay2 992,992 1056,1056 0,14 64,64"},
        {"controller", true, 64, "VLD_CanvasDisplay2 0,0 2048,2048 -992,-992 1056,1056"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->m_bShowController = c.controller;
        view->setContentSize(cocos2d::CCSize(64, c.contentHeight));
        // Emptied for each case, so the count below sees only the one frame this tick draws.
        engine_calls::clear();
        // The first case changes nothing that is shown: a frame is asked for, as the window asks for one.
        cocos2d::CCDirector::sharedDirector()->setNeedsDisplay();
        tick(1);
        // ASSERT rather than EXPECT: back() below needs at least one recorded call.
        ASSERT_EQ(engine_calls::count("VLD_CanvasDisplay2"), 1);
        EXPECT_EQ(engine_calls::recorded().back(), c.call);
    }
    // Cleared again so the view leaves the test without the controller shown.
    view->m_bShowController = false;
}

// At 100 % the width is 2048, whatever the current width, and the rectangle is kept about its
// current centre. For 300 %, 2048 / 3 = 682.67 is cut to 682 and x = 0 - 341. After the pan, the
// centre is -1001 + 512 = -489, so x = -489 - 1024 = -1513. For width 1843 the centre is -922 +
// 921.5 = -0.5, which gives -1024.5, kept as -1024.
TEST_F(DrawViewNavigation, ZoomScalesTheViewAboutItsCentreTruncatingTowardsZero) {
    struct Case {
        VL_RECT before;
        int percent;
        VL_RECT after;
    };
    const Case cases[] = {
        {{-1024, -1024, 2048, 2048}, 100, {-1024, -1024, 2048, 2048}},
        {{-1024, -1024, 2048, 2048}, 200, {-512, -512, 1024, 1024}},
        {{-1024, -1024, 2048, 2048}, 50, {-2048, -2048, 4096, 4096}},
        {{-1024, -1024, 2048, 2048}, 300, {-341, -341, 682, 682}},
        {{-1001, -1003, 1024, 1024}, 100, {-1513, -1515, 2048, 2048}}, // after a pan
        {{-922, -922, 1843, 1843}, 100, {-1024, -1024, 2048, 2048}},   // -1024.5 cut towards zero
        {{100, 50, 1843, 1843}, 100, {-2, -52, 2048, 2048}},           // -2.5 and -52.5 likewise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // Each case starts from its own rectangle, so no case depends on the one before.
        moveView(c.before.x, c.before.y, c.before.width, c.before.height);
        zoomTo(c.percent);
        EXPECT_EQ(viewRect(), c.after);
        // The zoom only schedules the refresh; it runs later, as the burst test below times.
        EXPECT_TRUE(view->isScheduled(schedule_selector(DrawView::startRefreshing)));
    }
}

// Each step changes the width by a tenth of the current width, half on each side. Zooming in gives
// 2048 - 204.8 = 1843.2 with x = -1024 + 102.4. Zooming out then gives 1843 + 184.3 = 2027.3 with
// x = -921 - 92.15. Truncation and the changed base mean out after in does not return to 2048.
TEST_F(DrawViewNavigation, ZoomStepsScaleByATenthAndRefreshAtOnce) {
    view->onZoomIn(); // 102.4 and 1843.2 cut
    EXPECT_EQ(viewRect(), (VL_RECT{-921, -921, 1843, 1843}));
    view->onZoomOut(); // 92.15 and 2027.3 cut
    EXPECT_EQ(viewRect(), (VL_RECT{-1013, -1013, 2027, 2027}));
    // Unlike zoom, the steps refresh at once, one call each, with no schedule.
    EXPECT_EQ(engine_calls::count("VLD_StartRefreshing"), 2);
}

TEST_F(DrawViewNavigation, ANonPositivePercentageIsIgnored) {
    const VL_RECT before = viewRect();
    for (int percent : {0, -50}) {
        zoomTo(percent);
        EXPECT_EQ(viewRect(), before);
        // Nothing is scheduled either, so a rejected percentage causes no later refresh.
        EXPECT_FALSE(view->isScheduled(schedule_selector(DrawView::startRefreshing)));
    }
    view->zoom(cocos2d::CCString::create("100")); // not a number object
    // The log was emptied in SetUp, so zero here also covers the two rejected percentages above.
    EXPECT_EQ(engine_calls::count("VLD_MoivingToPos"), 0);
}

// The refresh is due half a second after the last post, not the first. The loop ends 0.1 s after
// the 200 % post; 0.3 s and then 0.05 s more reach 0.45 s with no refresh, and a further 0.1 s
// crosses 0.5 s.
TEST_F(DrawViewNavigation, ABurstOfZoomsRefreshesOnceHalfASecondAfterTheLast) {
    auto* centre = cocos2d::CCNotificationCenter::sharedNotificationCenter();
    centre->addObserver(view, callfuncO_selector(DrawView::zoom), "notificationZoomValue", nullptr);
    for (int percent : {100, 150, 200}) {
        centre->postNotification("notificationZoomValue", cocos2d::CCInteger::create(percent));
        tick(1, 0.1f);
    }
    // 0.1 s have passed since the last post.
    tick(3, 0.1f);
    tick(1, 0.05f); // 0.45 s
    EXPECT_EQ(engine_calls::count("VLD_StartRefreshing"), 0);
    tick(1, 0.1f); // 0.55 s
    EXPECT_EQ(engine_calls::count("VLD_StartRefreshing"), 1);
    // A further 1.5 s brings no second refresh: the scheduled refresh runs once.
    tick(3, 0.5f);
    EXPECT_EQ(engine_calls::count("VLD_StartRefreshing"), 1);
    // 150 % first: -682.67 is cut to -682, then -511.5 to -511.
    EXPECT_EQ(viewRect(), (VL_RECT{-511, -511, 1024, 1024}));
    // Removed so the shared notification centre keeps no observer pointing at this view after the
    // test.
    centre->removeAllObservers(view);
}

// The step stays ten canvas pixels at 200 % too, where the width is 1024: left raises the origin x
// by 10 and right takes it back, and up and down do the same for y.
TEST_F(DrawViewNavigation, ArrowStepsMoveTheOriginByTenCanvasPixelsAtAnyZoom) {
    for (int percent : {100, 200}) {
        zoomTo(percent);
        const VL_RECT r = viewRect();
        engine_calls::clear();
        view->canvasZoomLeft();
        EXPECT_EQ(viewRect(), (VL_RECT{r.x + 10, r.y, r.width, r.height}));
        view->canvasZoomRight();
        view->canvasZoomUp();
        EXPECT_EQ(viewRect(), (VL_RECT{r.x, r.y + 10, r.width, r.height}));
        view->canvasZoomDown();
        EXPECT_EQ(viewRect(), r);
        // The arrow steps themselves ask the engine for no refresh.
        EXPECT_EQ(engine_calls::count("VLD_StartRefreshing"), 0);
    }
}

// The right button pans in every state, the pan tool's left button in its own; both absolute from the
// start of the drag.
TEST_F(DrawViewNavigation, APanFollowsThePointerAndADragBackLeavesTheViewWhereItWas) {
    struct Case {
        const char* name;
        bool rightButton;
        int percent;
        VL_RECT during;
        bool cancelled = false;
    };
    // At 100 % the pointer moves by (20, 15) points and the origin by (-20, -15). At 200 % that
    // travel is halved to (10, 7.5) canvas pixels, so x = -512 - 10 = -522 and y = -512 - 7.5 =
    // -519.5, kept as -519.
    const Case cases[] = {
        {"right button", true, 100, {-1044, -1039, 2048, 2048}},
        {"pan tool", false, 100, {-1044, -1039, 2048, 2048}},
        {"pan tool, cancelled", false, 100, {-1044, -1039, 2048, 2048}, true}, // ends like a release
        {"right button at 200 %", true, 200, {-522, -519, 1024, 1024}},        // -519.5 cut towards zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        moveView(-1024, -1024, 2048, 2048);
        zoomTo(c.percent);
        // The draw tool shows that the right button pans outside the pan tool; the left button
        // pans only in the canvas-zoom state.
        view->setDaubworkState(c.rightButton ? kDaubworkStateDraw : kDaubworkStateCanvasZoom);
        const VL_RECT start = viewRect();
        cocos2d::CCSet* touches = touchAt(10, 10);
        if (c.rightButton)
            view->rightMouseDown(touches);
        else
            touch(&DrawView::ccTouchesBegan, touches);
        // The result is not needed: the touch in the set itself now reports (30, 25).
        moved(touches, 30, 25);
        c.rightButton ? view->rightMouseMove(touches) : touch(&DrawView::ccTouchesMoved, touches);
        EXPECT_EQ(viewRect(), c.during);
        // Back at the press point, the view must return exactly to its start, because each move is
        // measured from the press, not from the previous move.
        moved(touches, 10, 10);
        // Emptied so the single refresh counted below is the release's.
        engine_calls::clear();
        if (c.rightButton)
            view->rightMouseUp(touches);
        else
            touch(c.cancelled ? &DrawView::ccTouchesCancelled : &DrawView::ccTouchesEnded, touches);
        EXPECT_EQ(viewRect(), start);
        EXPECT_EQ(engine_calls::count("VLD_StartRefreshing"), 1);
        // The view's own copy of the rectangle must agree with the engine's after the pan.
        EXPECT_EQ(view->m_rcView.origin.x, start.x);
    }
}

// In each of these states a drag has one effect: the pop-up panels are told to close. The engine
// log, the root's calls and the view rectangle stay as they were.
TEST_F(DrawViewNavigation, ToolsWithoutTouchHandlersOnlyCloseThePopUpPanels) {
    for (tagDaubworkState state : {kDaubworkStateSelection, kDaubworkStateDraw, kDaubworkStateEraser,
                                   kDaubworkStateLayerZoom, kDaubworkStateImage}) {
        SCOPED_TRACE(state);
        view->setDaubworkState(state);
        const VL_RECT before = viewRect();
        // Emptied after the state change, so the selection plugin's start is not counted as a
        // touch effect.
        engine_calls::clear();
        root->calls.clear();
        test_support::NotificationRecorder notes(
            {"notificationPopUpPanelDisappear", "notificationSetBackgroundCell"});
        drag(10, 10, 40, 30);
        EXPECT_EQ(notes.texts(), std::vector<std::string>{"notificationPopUpPanelDisappear"});
        // The streamed front() is evaluated only when the expectation fails, that is, only when
        // the log is not empty.
        EXPECT_TRUE(engine_calls::recorded().empty()) << engine_calls::recorded().front();
        EXPECT_TRUE(root->calls.empty());
        EXPECT_EQ(viewRect(), before);
    }
}

TEST_F(DrawViewNavigation, TheSelectionToolRunsItsPluginAndStopsItOnLeaving) {
    view->setDaubworkState(kDaubworkStateSelection);
    // Entering the selection tool makes exactly this one engine call.
    EXPECT_EQ(engine_calls::recorded(), std::vector<std::string>{"VLD_RunPlugin 2"});
    engine_calls::clear();
    view->setDaubworkState(kDaubworkStateDraw);
    ASSERT_FALSE(engine_calls::recorded().empty());
    // Leaving stops the same plugin first, and no plugin is started for the draw tool.
    EXPECT_EQ(engine_calls::recorded().front(), "VLD_StopPlugin 2");
    EXPECT_EQ(engine_calls::count("VLD_RunPlugin"), 0);
}

// The stack is the bottom layer at order 0, a paint layer at 1 and a text layer at 2. Each brush
// tool moves activation from the text layer to order 1, and the view's cached id, order and count
// follow.
TEST_F(DrawViewNavigation, BrushToolsLeaveATextLayerForTheTopmostPaintLayer) {
    const int bottom = VLD_Layer_GetIDWithOrder(context(), 0);
    const int paint = VLD_Layer_Add(context(), 1);
    VLD_Layer_Add2(context(), 2, TEXT_LAYER);
    for (tagDaubworkState state : {kDaubworkStateDraw, kDaubworkStateEraser}) {
        // Re-activated for each state, so the eraser case also starts from the text layer.
        VLD_Layer_SetActive(context(), VLD_Layer_GetIDWithOrder(context(), 2));
        view->setDaubworkState(state);
        EXPECT_EQ(VLD_Layer_GetActive(context()), paint);
        EXPECT_EQ(view->m_nActiveLayerID, paint);
        EXPECT_EQ(view->m_nActiveLayerOrder, 1);
        EXPECT_EQ(view->m_nLayerCount, 3);
    }

    // Without any paint layer the text layer stays active.
    VLD_Layer_Delete(context(), paint, false);
    VLD_Layer_Delete(context(), bottom, false);
    // ASSERT: the rest needs the text layer to be the only layer left.
    ASSERT_EQ(VLD_Layer_GetCount(context()), 1);
    const int text = VLD_Layer_GetActive(context());
    ASSERT_EQ(VLD_Layer_GetType(context(), text), TEXT_LAYER);
    engine_calls::clear();
    view->setDaubworkState(kDaubworkStateDraw);
    // With no layer to switch to, not even a set-active call is made.
    EXPECT_EQ(engine_calls::count("VLD_Layer_SetActive"), 0);
    EXPECT_EQ(VLD_Layer_GetActive(context()), text);
}

// With a transform pending, the state change posts exactly one alert asking whether to apply it.
// The controller stays shown and the pending flag stays set.
TEST_F(DrawViewNavigation, APendingTransformOnlyAsksWhetherToApplyIt) {
    test_support::NotificationCapture alerts({"alertApplyTransform"});
    view->m_bTransformPending = true;
    view->m_bShowController = true;
    view->setDaubworkState(kDaubworkStateEraser);
    EXPECT_EQ(alerts.received().size(), 1u);
    EXPECT_EQ(view->getDaubworkState(), kDaubworkStateEraser) << "the state changes before the question";
    EXPECT_TRUE(view->m_bShowController);
    EXPECT_TRUE(view->m_bTransformPending);
    // Both flags are cleared so the view leaves the test without a pending transform.
    view->m_bTransformPending = false;
    view->m_bShowController = false;
}

// The switch callback asks the root for the tool matching the active layer's kind: the brush for a
// paint layer while the text tool is on, the text tool for a text layer while the draw tool is on.
TEST_F(DrawViewNavigation, ALayerSwitchMovesTheToolToTheLayersKind) {
    view->setDaubworkState(kDaubworkStateText);
    root->calls.clear();
    view->cbLayerswitched(); // a paint layer is active
    EXPECT_EQ(root->calls, std::vector<std::string>{"toolBrush"});

    view->setDaubworkState(kDaubworkStateDraw);
    VLD_Layer_Add2(context(), 1, TEXT_LAYER);
    root->calls.clear();
    view->cbLayerswitched();
    EXPECT_EQ(root->calls, std::vector<std::string>{"toolText"});
}

TEST_F(DrawViewNavigation, AutoSelectEndsOnTheTopmostLayerUnderThePointUnlessTheLowestIsActive) {
    // The middle of the 64 x 64 view, in logical canvas coordinates; all three layers are centred
    // there and the touch lands there.
    dwpoint centre = {32, 32};
    VLD_ConvertViewToLogical(context(), &centre);
    const int x = int(centre.x) - 50, y = int(centre.y) - 50;
    const int low = addImageLayer(x, y, 100, 100);
    const int middle = addImageLayer(x, y, 100, 100);
    const int top = addImageLayer(x, y, 100, 100);
    struct Case {
        int active;
        int expected;
    };
    // Starting from the middle layer, the topmost under the point is chosen. Starting from the
    // lowest of the three, activation stays there. Starting from the top, nothing changes.
    for (const Case c : {Case{middle, top}, Case{low, low}, Case{top, top}}) {
        SCOPED_TRACE(c.active);
        view->setDaubworkState(kDaubworkStateLayerPos);
        view->m_bAutoSelectLayer = true;
        VLD_Layer_SetActive(context(), c.active);
        cocos2d::CCSet* touches = touchAt(32, 32);
        touch(&DrawView::ccTouchesBegan, touches);
        EXPECT_EQ(VLD_Layer_GetActive(context()), c.expected);
        touch(&DrawView::ccTouchesEnded, touches);
        // The release ends the layer move that the press began.
        EXPECT_FALSE(view->m_bMovingLayer);
    }
}

// A drag of (10, 5) points moves the layer's offset by (10, 5) at 100 % and by (5, 2) at 200 %.
// One undo puts it back, so the whole drag is a single undoable change.
TEST_F(DrawViewNavigation, ALayerDragMovesTheActiveLayerInOneLoggedChange) {
    struct Case {
        int percent;
        int dx;
        int dy;
    };
    // A drag of (10, 5) points to the right and down, with node y up: (5, 2.5) at 200 % is cut to (5, 2).
    for (const Case c : {Case{100, 10, 5}, Case{200, 5, 2}}) {
        SCOPED_TRACE(c.percent);
        moveView(-1024, -1024, 2048, 2048);
        zoomTo(c.percent);
        const int layer = addImageLayer(-40, -30, 80, 60);
        view->setDaubworkState(kDaubworkStateLayerPos);
        int ox = 0, oy = 0;
        VLD_Layer_GetOffset(context(), layer, &ox, &oy);
        drag(20, 20, 30, 25);
        int nx = 0, ny = 0;
        VLD_Layer_GetOffset(context(), layer, &nx, &ny);
        EXPECT_EQ(nx, ox + c.dx);
        EXPECT_EQ(ny, oy + c.dy);
        view->onUndo();
        VLD_Layer_GetOffset(context(), layer, &nx, &ny);
        EXPECT_EQ(nx, ox);
        EXPECT_EQ(ny, oy);
    }
}

namespace {

// Collects each message box shown while the handler below is installed, as "title | message".
std::vector<std::string> g_messages;

// Matches the message-box handler's signature: the text comes first, then the title.
void recordMessage(const char* message, const char* title) {
    g_messages.push_back(std::string(title) + " | " + message);
}

} // namespace

TEST_F(DrawViewNavigation, AHiddenLayerIsNotMovedAndTheUserIsTold) {
    const int layer = addImageLayer(-40, -30, 80, 60);
    VLD_Layer_SetVisible(context(), layer, false);
    g_messages.clear();
    // The previous handler is kept and restored after the loop; the loop uses no ASSERT, so the
    // restore is always reached.
    const cocos2d::MessageBoxHandler previous = cocos2d::CCSetMessageBoxHandler(recordMessage);
    // Neither tool moves a hidden layer, and each drag shows one message, two in all.
    for (tagDaubworkState state : {kDaubworkStateLayerPos, kDaubworkStateTransform}) {
        view->setDaubworkState(state);
        int ox = 0, oy = 0;
        VLD_Layer_GetOffset(context(), layer, &ox, &oy);
        drag(20, 20, 30, 25);
        int nx = 0, ny = 0;
        VLD_Layer_GetOffset(context(), layer, &nx, &ny);
        EXPECT_EQ(nx, ox);
        EXPECT_EQ(ny, oy);
    }
    cocos2d::CCSetMessageBoxHandler(previous);
    EXPECT_EQ(g_messages,
              std::vector<std::string>(2, "Please set the layer visible! | The curent Layer is hidden"));
}

// On the text tool, a press where no text layer is hit asks the root to place the caret. The focus
// y is 64 - 24 = 40, counted from the other edge of the 64-point-high view.
TEST_F(DrawViewNavigation, TheTextToolPlacesTheCaretWhereNoTextLayerIsHit) {
    view->setDaubworkState(kDaubworkStateText);
    root->calls.clear();
    cocos2d::CCSet* touches = touchAt(20, 24);
    touch(&DrawView::ccTouchesBegan, touches);
    EXPECT_EQ(root->calls, std::vector<std::string>{"addFocusOnCanvas"});
    EXPECT_EQ(root->focus.x, 20);
    EXPECT_EQ(root->focus.y, 40);
    ASSERT_NE(root->getChildByTag(kTextCaretTag), nullptr);
    // While the caret waits for text, drags do nothing.
    touch(&DrawView::ccTouchesMoved, moved(touches, 40, 30));
    touch(&DrawView::ccTouchesEnded, touches);
    // Still only the placing call: the move and the release asked nothing more of the root.
    EXPECT_EQ(root->calls.size(), 1u);
    // The caret is removed so it does not stay on the root after the test.
    root->removeFocusOnCanvas();
}

// The colour is read from a framebuffer cleared just here, so every on-screen pixel is 51, 102,
// 153.
TEST_F(DrawViewNavigation, ThePickedColourIsTheMeanOfNinePixelsWithBlackOutsideTheScreen) {
    platform::gl::ContextHost* host = platform::gl::GetContextHost();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(host->MakeCurrent());
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f); // 51, 102, 153
    glClear(GL_COLOR_BUFFER_BIT);
    view->setDaubworkState(kDaubworkStatePickColor);
    root->calls.clear();
    touch(&DrawView::ccTouchesBegan, touchAt(20, 20));
    // The corner: four of the nine pixels lie on the screen.
    touch(&DrawView::ccTouchesBegan, touchAt(0, 64));
    // In the corner, four of the nine pixels carry the colour and five count as black. So 51 * 4 /
    // 9 = 22.67, 102 * 4 / 9 = 45.33 and 153 * 4 / 9 = 68 are truncated to 22, 45 and 68.
    EXPECT_EQ(root->calls, (std::vector<std::string>{"setColor 51 102 153", "setColor 22 45 68"}));
    // Set back to transparent black so later clears give what they gave before.
    glClearColor(0, 0, 0, 0);
}

TEST_F(DrawViewNavigation, TheTextToolActivatesTheTopmostTextLayerUnderThePoint) {
    const int paint = VLD_Layer_GetActive(context());
    const int text = VLD_Layer_Add2(context(), 1, TEXT_LAYER);
    ASSERT_EQ(VLD_LayerText_SetText(context(), text, "Hello"), 0);
    int x = 0, y = 0, w = 0, h = 0;
    VLD_GetBoundRect(context(), text, &x, &y, &w, &h);
    // The text must have some size, so that its centre and the point beside it are distinct.
    ASSERT_GT(w, 2);
    ASSERT_GT(h, 2);
    // The paint layer is made active again, so the touch itself must move activation to the text
    // layer.
    VLD_Layer_SetActive(context(), paint);
    view->setDaubworkState(kDaubworkStateText);
    root->calls.clear();
    // At 100 % a canvas pixel is a point, and canvas (0, 0) is the middle of the 64 x 64 screen.
    touch(&DrawView::ccTouchesBegan, touchAt(x + w / 2 + 32, y + h / 2 + 32));
    // On text, the caret is added and at once removed again, and the text layer becomes active.
    EXPECT_EQ(root->calls, (std::vector<std::string>{"addFocusOnCanvas", "removeFocusOnCanvas"}));
    EXPECT_EQ(root->getChildByTag(kTextCaretTag), nullptr);
    EXPECT_EQ(VLD_Layer_GetActive(context()), text);

    // Beside the text the caret is placed instead.
    root->calls.clear();
    // Forty points right of the text's right edge, at mid height: outside its bounds.
    touch(&DrawView::ccTouchesBegan, touchAt(x + w + 40, y + h / 2 + 32));
    EXPECT_EQ(root->calls, std::vector<std::string>{"addFocusOnCanvas"});
    root->removeFocusOnCanvas();
}

// Entering the transform tool clears a pending transform without the alert and shows the
// controller. It puts the controller's four corners on the new image layer's bounds, (-40, -30) to
// (40, 30), in the order listed.
TEST_F(DrawViewNavigation, EnteringTheTransformToolDropsAPendingTransformAndShowsTheLayersBounds) {
    addImageLayer(-40, -30, 80, 60);
    test_support::NotificationCapture alerts({"alertApplyTransform"});
    view->m_bTransformPending = true;
    view->setDaubworkState(kDaubworkStateTransform);
    EXPECT_TRUE(alerts.received().empty());
    EXPECT_TRUE(view->m_bShowController);
    EXPECT_FALSE(view->m_bTransformPending);
    const cocos2d::CCPoint corners[4] = {{-40, -30}, {-40, 30}, {40, 30}, {40, -30}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view->m_ptController[i].x, corners[i].x) << i;
        EXPECT_EQ(view->m_ptController[i].y, corners[i].y) << i;
    }
    view->setDaubworkState(kDaubworkStateDraw);
    // Leaving for the draw tool hides the controller again.
    EXPECT_FALSE(view->m_bShowController);
}

// The press far from the text places the caret. Once focus is removed, two moves of (4, 3) and (6,
// 2) shift all four Bezier points of the text's path by (10, 5) in total, with one panel
// notification.
TEST_F(DrawViewNavigation, ATextDragMovesThePathStepByStepAndLogsItOnce) {
    const int text = VLD_Layer_Add2(context(), 1, TEXT_LAYER);
    ASSERT_EQ(VLD_LayerText_SetText(context(), text, "Hello"), 0);
    const DRAWING_TEXT_FORMAT before = VLD_LayerText_GetDrawingTextFormat(context(), text);
    view->setDaubworkState(kDaubworkStateText);
    test_support::NotificationRecorder notes({"notificationSetPointBezierPathPanel"});
    cocos2d::CCSet* touches = touchAt(100, 100); // far from the text: the caret is placed
    touch(&DrawView::ccTouchesBegan, touches);
    root->removeFocusOnCanvas(); // as typing would
    touch(&DrawView::ccTouchesMoved, moved(touches, 104, 103));
    touch(&DrawView::ccTouchesMoved, moved(touches, 110, 105));
    touch(&DrawView::ccTouchesEnded, touches);
    const DRAWING_TEXT_FORMAT after = VLD_LayerText_GetDrawingTextFormat(context(), text);
    const float xs[4][2] = {{before.BPx0, after.BPx0},
                            {before.BPx1, after.BPx1},
                            {before.BPx2, after.BPx2},
                            {before.BPx3, after.BPx3}};
    const float ys[4][2] = {{before.BPy0, after.BPy0},
                            {before.BPy1, after.BPy1},
                            {before.BPy2, after.BPy2},
                            {before.BPy3, after.BPy3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(xs[i][1], xs[i][0] + 10) << i;
        EXPECT_FLOAT_EQ(ys[i][1], ys[i][0] + 5) << i;
    }
    EXPECT_EQ(notes.texts(), std::vector<std::string>{"notificationSetPointBezierPathPanel"});
    // A single undo restores the path, so both moves were logged as one change.
    view->onUndo();
    EXPECT_FLOAT_EQ(VLD_LayerText_GetDrawingTextFormat(context(), text).BPx0, before.BPx0);
}
