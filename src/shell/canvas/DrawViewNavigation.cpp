// The canvas view on the screen: the per-frame composite, the view geometry, zoom, arrow steps and pan,
// the tool states and the touch handlers of each state (layer move, text, pan, colour pick).
//
// Truncation: every value the view turns into an int is cut towards zero (static_cast), never rounded,
// so a pan or zoom lands on the same canvas pixel as the rest of the system computes.
#include "DrawView.h"

#include "editor/host/bridge.h"
#include "editor/host/editor_notifications.h"
#include "platform/gl/context_host.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCMessageBox.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCSet.h"
#include "platform/scene/CCTouch.h"

#include <epoxy/gl.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

using cocos2d::CCPoint;
using cocos2d::CCRect;
using cocos2d::CCSize;
using cocos2d::CCTouch;

namespace {

// One texel of the composite per point of the visible area, so this is also the number of screen
// points the view rectangle's width and height are spread over.
constexpr float kTexture = DrawView::kCanvasTextureSize;
constexpr int kArrowStep = 10;
// A burst of zoom changes refreshes the layers once, this long after the last.
constexpr float kZoomRefreshDelay = 0.5f;

CCSize visibleSize() { return cocos2d::CCDirector::sharedDirector()->getVisibleSize(); }

// Every touch handler reads a single touch from the set, so with several fingers down an arbitrary
// one drives the tool; anything that is not a CCSet, or an empty one, gives nullptr and the caller
// does nothing.
CCTouch* anyTouch(cocos2d::CCObject* touches) {
    auto* set = dynamic_cast<cocos2d::CCSet*>(touches);
    return set ? dynamic_cast<CCTouch*>(set->anyObject()) : nullptr;
}

// Edges are excluded: a point exactly on x or x + w misses, so two layers that only touch at a
// border are never both hit by it.
bool strictlyInside(float px, float py, int x, int y, int w, int h) {
    return x < px && px < x + w && y < py && py < y + h;
}

} // namespace

struct DrawView::NavigationSteps {
    static unsigned long long shownStamp(const DrawView& view);
    static CCRect readView(const DrawView& view);
    static void moveViewBy(DrawView& view, int dx, int dy);
    static CCPoint fromTop(const DrawView& view, CCTouch* touch);
    static void panBegan(DrawView& view, CCTouch* touch);
    static void panTo(DrawView& view, CCTouch* touch);
    static void panEnded(DrawView& view, CCTouch* touch);
    static void activateTopPaintLayer(DrawView& view);
    static void layerMoveBegan(DrawView& view, CCTouch* touch);
    static void autoSelectLayer(DrawView& view, const dwpoint& point);
    static void layerMoveMoved(DrawView& view, CCTouch* touch);
    static void layerMoveEnded(DrawView& view, CCTouch* touch);
    static void textBegan(DrawView& view, CCTouch* touch);
    static void textMoved(DrawView& view, CCTouch* touch);
    static void textEnded(DrawView& view);
    static void pickColor(DrawView& view, CCTouch* touch);
    enum class Phase { Began, Moved, Ended };
    static void dispatch(DrawView& view, Phase phase, cocos2d::CCSet* touches);
};

// ---- drawing and geometry ----

// What draw() shows: the engine's picture and the rectangles it is drawn in.
unsigned long long DrawView::NavigationSteps::shownStamp(const DrawView& view) {
    // Without a handle the stamp is 0, the same as the initial m_uShownStamp, so the pump never
    // asks for a frame before the first open.
    if (!view.m_pContext) return 0;
    // Each of the five values is folded into the engine's stamp by its bit pattern (xor, then
    // multiply by the 64-bit FNV prime), so a change of the visible size, the content size or the
    // controller flag almost surely gives a new stamp even when the engine's picture did not
    // change.
    unsigned long long stamp = VLD_CanvasDisplayStamp(view.m_pContext);
    const CCSize v = visibleSize(), c = view.getContentSize();
    for (float value : {v.width, v.height, c.width, c.height, view.m_bShowController ? 1.0f : 0.0f})
        stamp = (stamp ^ std::bit_cast<std::uint32_t>(value)) * 0x100000001b3ULL;
    return stamp;
}

void DrawView::pumpRefresh(float) {
    // Prepare runs before the stamp is taken, so cells the engine moved in during this tick
    // already count as a change and are drawn in the same frame.
    if (m_pContext) VLD_CanvasDisplayPrepare(m_pContext);
    if (NavigationSteps::shownStamp(*this) != m_uShownStamp)
        cocos2d::CCDirector::sharedDirector()->setNeedsDisplay();
}

void DrawView::draw() {
    // Recorded before the early return and before drawing, so the pump compares against exactly
    // what this call decided to show.
    m_uShownStamp = NavigationSteps::shownStamp(*this);
    if (!m_pContext) return;
    const CCSize v = visibleSize();
    const CCSize c = getContentSize();
    dwpoint t1, t2, s1, s2;
    if (m_bShowController) {
        // The whole texture, centred, so the controller's handles stay visible beyond the view.
        t1 = {0, 0};
        t2 = {kTexture, kTexture};
        // The whole 2048 texels at the same one-texel-per-point scale: for 1024 x 768, s1 = (-512,
        // -640), so the middle texels land on the same screen points as without the controller.
        s1 = {(v.width - kTexture) / 2, (v.height - kTexture) / 2};
        s2 = {s1.x + kTexture, s1.y + kTexture};
    } else {
        // The middle v x v texels: with a 1024 x 768 visible area, t1 = (512, 640) and t2 = (1536,
        // 1408), drawn onto a rectangle of the node's content size whose top edge is the top of
        // the visible area.
        t1 = {(kTexture - v.width) / 2, (kTexture - v.height) / 2};
        t2 = {(kTexture + v.width) / 2, (kTexture + v.height) / 2};
        s1 = {0, v.height - c.height};
        s2 = {c.width, v.height};
    }
    VLD_CanvasDisplay2(m_pContext, t1, t2, s1, s2);
}

CCPoint DrawView::screenDeltaToCanvas(const CCPoint& delta) const {
    // Scale is view size over 2048: with a view 1024 canvas px wide, a 100-point drag is 50 canvas
    // px; x and y scale separately.
    return CCPoint(delta.x * m_rcView.size.width / kTexture, delta.y * m_rcView.size.height / kTexture);
}

CCPoint DrawView::screenToCanvas(const CCPoint& point) const {
    const CCSize v = visibleSize();
    const CCPoint d = screenDeltaToCanvas(CCPoint(point.x - v.width / 2, point.y - v.height / 2));
    // The view centre is truncated before the offset is added, to match the engine's integer view.
    // Example: visible 1024 x 768, view (-1024, -1024, 2048, 2048), point (612, 384) gives delta
    // (100, 0) and canvas (100, 0).
    return CCPoint(static_cast<int>(m_rcView.getMidX()) + d.x, static_cast<int>(m_rcView.getMidY()) + d.y);
}

CCPoint DrawView::canvasToScreen(const CCPoint& point) const {
    const CCSize v = visibleSize();
    return CCPoint(
        (point.x - static_cast<int>(m_rcView.getMidX())) * kTexture / m_rcView.size.width + v.width / 2,
        (point.y - static_cast<int>(m_rcView.getMidY())) * kTexture / m_rcView.size.height + v.height / 2);
}

CCRect DrawView::NavigationSteps::readView(const DrawView& view) {
    int x = 0, y = 0, w = 0, h = 0;
    // The engine's own integer view rectangle, which may differ from m_rcView after a zoom stored
    // fractional sizes there.
    VLD_GetPos(view.m_pContext, &x, &y, &w, &h);
    return CCRect(x, y, w, h);
}

// ---- zoom and arrow steps ----

void DrawView::zoom(cocos2d::CCObject* percent) {
    auto* value = dynamic_cast<cocos2d::CCInteger*>(percent);
    // 0 % would make the view infinite.
    if (!value || value->getValue() <= 0) return;
    // The percentage is taken against the size at open, not the current view, so repeated
    // notifications with the same value give the same view. Example: initial width 2048 at 200 %
    // gives w = 1024; a view at x = -1024, 2048 wide becomes x = -1024 + (2048 - 1024) / 2 = -512,
    // keeping the centre.
    const float r = value->getValue() / 100.0f;
    const CCRect view = NavigationSteps::readView(*this);
    const float w = m_nInitViewWidth / r;
    const float h = m_nInitViewHeight / r;
    const int x = static_cast<int>(view.origin.x + (view.size.width - w) * 0.5f);
    const int y = static_cast<int>(view.origin.y + (view.size.height - h) * 0.5f);
    // m_rcView keeps the fractional w and h while the engine gets them truncated.
    m_rcView = CCRect(x, y, w, h);
    VLD_MoivingToPos(m_pContext, x, y, static_cast<int>(w), static_cast<int>(h));
    // Cancelling the pending refresh first makes a burst of notifications refresh once, half a
    // second after the last one.
    unschedule(schedule_selector(DrawView::startRefreshing));
    scheduleOnce(schedule_selector(DrawView::startRefreshing), kZoomRefreshDelay);
}

void DrawView::startRefreshing(float) { VLD_StartRefreshing(m_pContext); }

void DrawView::onZoomIn() {
    const CCRect v = NavigationSteps::readView(*this);
    // Takes 5 % off each side, keeping the centre: a 2048 px wide view moves its origin by 102
    // (102.4 cut) and becomes 1843 wide. Unlike zoom(), it refreshes at once and leaves m_rcView
    // as it was.
    VLD_MoivingToPos(m_pContext, static_cast<int>(v.origin.x + 0.05f * v.size.width),
                     static_cast<int>(v.origin.y + 0.05f * v.size.height),
                     static_cast<int>(0.9f * v.size.width), static_cast<int>(0.9f * v.size.height));
    VLD_StartRefreshing(m_pContext);
}

void DrawView::onZoomOut() {
    const CCRect v = NavigationSteps::readView(*this);
    // Adds 5 % on each side, the same truncation as onZoomIn, so zooming in then out need not
    // return to the same rectangle.
    VLD_MoivingToPos(m_pContext, static_cast<int>(v.origin.x - 0.05f * v.size.width),
                     static_cast<int>(v.origin.y - 0.05f * v.size.height),
                     static_cast<int>(1.1f * v.size.width), static_cast<int>(1.1f * v.size.height));
    VLD_StartRefreshing(m_pContext);
}

void DrawView::NavigationSteps::moveViewBy(DrawView& view, int dx, int dy) {
    int x = 0, y = 0, w = 0, h = 0;
    // Reads the engine's rectangle rather than m_rcView, so steps add up even after a zoom left
    // m_rcView fractional.
    VLD_GetPos(view.m_pContext, &x, &y, &w, &h);
    VLD_MoivingToPos(view.m_pContext, x + dx, y + dy, w, h);
}

// Left and up add 10 to the origin, right and down subtract 10.
void DrawView::canvasZoomLeft() { NavigationSteps::moveViewBy(*this, kArrowStep, 0); }
void DrawView::canvasZoomRight() { NavigationSteps::moveViewBy(*this, -kArrowStep, 0); }
void DrawView::canvasZoomUp() { NavigationSteps::moveViewBy(*this, 0, kArrowStep); }
void DrawView::canvasZoomDown() { NavigationSteps::moveViewBy(*this, 0, -kArrowStep); }

// ---- pan ----

// The touch in node space with y counted from the top of the visible area. Right-button touches come
// already counted from the top and are flipped here once more, as every touch is.
CCPoint DrawView::NavigationSteps::fromTop(const DrawView& view, CCTouch* touch) {
    const CCPoint p = view.convertTouchToNodeSpace(touch);
    // Flips node y (up) into y counted from the top of the visible area, the convention
    // screenToCanvas and screenDeltaToCanvas expect.
    return CCPoint(p.x, visibleSize().height - p.y);
}

void DrawView::NavigationSteps::panBegan(DrawView& view, CCTouch* touch) {
    view.m_ptDragTouch = view.m_ptDragStart = fromTop(view, touch);
    // The snapshot of the view that every panTo of this drag measures against.
    view.m_rcView = readView(view);
}

// Absolute from the start of the drag, over the view as it was then: a drag back to its start puts the
// view back exactly.
void DrawView::NavigationSteps::panTo(DrawView& view, CCTouch* touch) {
    view.m_ptDragTouch = fromTop(view, touch);
    const CCPoint d = view.screenDeltaToCanvas(view.m_ptDragTouch - view.m_ptDragStart);
    const CCRect& r = view.m_rcView;
    // Subtracted because the picture follows the pointer: dragging 100 points right at a scale of
    // 0.5 puts the origin 50 px further left than at the start.
    VLD_MoivingToPos(view.m_pContext, static_cast<int>(r.origin.x - d.x), static_cast<int>(r.origin.y - d.y),
                     static_cast<int>(r.size.width), static_cast<int>(r.size.height));
}

void DrawView::NavigationSteps::panEnded(DrawView& view, CCTouch* touch) {
    panTo(view, touch);
    VLD_StartRefreshing(view.m_pContext);
    // Re-read so m_rcView holds the integer rectangle the engine kept, not the float one the drag
    // started from.
    view.m_rcView = readView(view);
    const int active = VLD_Layer_GetActive(view.m_pContext);
    // A text layer's path handles are drawn in screen positions, which the pan has just moved.
    if (VLD_Layer_GetType(view.m_pContext, active) == TEXT_LAYER) view.getAndSetTextBPathUI(active);
}

void DrawView::rightMouseDown(cocos2d::CCObject* touches) {
    if (CCTouch* touch = anyTouch(touches)) NavigationSteps::panBegan(*this, touch);
}

void DrawView::rightMouseMove(cocos2d::CCObject* touches) {
    if (CCTouch* touch = anyTouch(touches)) NavigationSteps::panTo(*this, touch);
}

void DrawView::rightMouseUp(cocos2d::CCObject* touches) {
    if (CCTouch* touch = anyTouch(touches)) NavigationSteps::panEnded(*this, touch);
}

// ---- tool states ----

// The state changes before the pending-transform question: answering it (applyTransform) re-enters the
// state that was asked for.
void DrawView::setDaubworkState(tagDaubworkState state) {
    // Stops the selection plug-in on leaving Selection; asking for Selection again stops and then
    // reruns it below.
    if (m_nState == kDaubworkStateSelection) VLD_StopPlugin(m_pContext, kSelectionPluginID);
    m_nState = state;
    if (state == kDaubworkStateTransform) {
        // Transform skips both the pending question and hiding the controller; cbLayerswitched in
        // this state hides and reshows it for the active layer.
        cbLayerswitched();
        return;
    }
    if (m_bTransformPending) {
        // The requested state is already stored, but its own setup below does not run on this
        // call.
        alertApplyTransform();
        return;
    }
    Transform_EnableShowController(false);
    switch (state) {
    case kDaubworkStateSelection:
        VLD_RunPlugin(m_pContext, kSelectionPluginID);
        break;
    case kDaubworkStateLayerPos:
        cbLayerswitched();
        break;
    case kDaubworkStateDraw:
    case kDaubworkStateEraser:
        NavigationSteps::activateTopPaintLayer(*this);
        break;
    case kDaubworkStateText:
        // The text bar shows the active text layer's format, or the starting format for a new text
        // when the active layer is not text.
        m_nActiveLayerID = VLD_Layer_GetActive(m_pContext);
        if (VLD_Layer_GetType(m_pContext, m_nActiveLayerID) == TEXT_LAYER)
            getAndSetTextUIInfo(m_nActiveLayerID);
        else
            setTextBarInitialDrawingFormat();
        break;
    case kDaubworkStateImage:
        refreshImageFiltersBar();
        break;
    default:
        break;
    }
}

// Brushes paint on paint layers only: leaving a text layer for the topmost paint layer.
void DrawView::NavigationSteps::activateTopPaintLayer(DrawView& view) {
    void* context = view.m_pContext;
    view.m_nActiveLayerID = VLD_Layer_GetActive(context);
    // Only a text layer is left; any other active layer, including an image layer, stays, and then
    // only the active ID cache is refreshed.
    if (VLD_Layer_GetType(context, view.m_nActiveLayerID) != TEXT_LAYER) return;
    view.m_nActiveLayerOrder = VLD_Layer_GetOrder(context, view.m_nActiveLayerID);
    view.m_nLayerCount = VLD_Layer_GetCount(context);
    // From the top of the stack down, so the topmost paint layer wins; with no paint layer the
    // text layer stays active while the order and count caches have still been refreshed.
    for (int position = view.m_nLayerCount - 1; position >= 0; --position) {
        const int id = VLD_Layer_GetIDWithOrder(context, position);
        if (VLD_Layer_GetType(context, id) != PAINT_LAYER) continue;
        VLD_Layer_SetActive(context, id);
        view.m_nActiveLayerID = id;
        view.m_nActiveLayerOrder = position;
        return;
    }
}

void DrawView::cbLayerswitched() {
    const int layer = VLD_Layer_GetActive(m_pContext);
    const int type = VLD_Layer_GetType(m_pContext, layer);
    DrawViewHost* root = host();
    // In the Text state a non-text layer presses the brush tool on the root layer, which may
    // change m_nState before the checks below.
    if (m_nState == kDaubworkStateText) {
        if (type == TEXT_LAYER)
            getAndSetTextUIInfo(layer);
        else if (root)
            root->toolBrush();
    }
    if (m_nState == kDaubworkStateTransform) {
        // Hiding before showing rebuilds the controller around the newly active layer instead of
        // leaving it on the old one.
        Transform_EnableShowController(false);
        Transform_EnableShowController(true);
    }
    if (m_nState == kDaubworkStateLayerPos) LayerPos_refreshBarInfo(layer);
    // The steps above may have switched the tool.
    if (m_nState == kDaubworkStateImage)
        refreshImageFiltersBar();
    else if ((m_nState == kDaubworkStateDraw || m_nState == kDaubworkStateEraser) && type == TEXT_LAYER &&
             root)
        root->toolText();
}

DrawViewHost* DrawView::host() const { return dynamic_cast<DrawViewHost*>(getParent()); }

bool DrawView::isCaretShown() const { return getParent() && getParent()->getChildByTag(kTextCaretTag); }

// ---- touches ----

void DrawView::NavigationSteps::dispatch(DrawView& view, Phase phase, cocos2d::CCSet* touches) {
    // Sent even when the set holds no usable touch, so any touch on the canvas closes pop-up
    // panels.
    if (phase == Phase::Began)
        cocos2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(
            kNotificationPopUpPanelDisappear);
    CCTouch* touch = anyTouch(touches);
    if (!touch) return;
    // Selection, Draw, Eraser, LayerZoom and Image touches are not handled here.
    switch (view.m_nState) {
    case kDaubworkStateLayerPos:
    case kDaubworkStateTransform:
        if (phase == Phase::Began)
            layerMoveBegan(view, touch);
        else if (phase == Phase::Moved)
            layerMoveMoved(view, touch);
        else
            layerMoveEnded(view, touch);
        break;
    case kDaubworkStateText:
        if (phase == Phase::Began)
            textBegan(view, touch);
        else if (phase == Phase::Moved)
            textMoved(view, touch);
        else
            textEnded(view);
        break;
    case kDaubworkStateCanvasZoom:
        if (phase == Phase::Began)
            panBegan(view, touch);
        else if (phase == Phase::Moved)
            panTo(view, touch);
        else
            panEnded(view, touch);
        break;
    case kDaubworkStatePickColor:
        pickColor(view, touch);
        break;
    default:
        break;
    }
}

void DrawView::ccTouchesBegan(cocos2d::CCSet* touches, cocos2d::CCEvent*) {
    NavigationSteps::dispatch(*this, NavigationSteps::Phase::Began, touches);
}

void DrawView::ccTouchesMoved(cocos2d::CCSet* touches, cocos2d::CCEvent*) {
    NavigationSteps::dispatch(*this, NavigationSteps::Phase::Moved, touches);
}

void DrawView::ccTouchesEnded(cocos2d::CCSet* touches, cocos2d::CCEvent*) {
    NavigationSteps::dispatch(*this, NavigationSteps::Phase::Ended, touches);
}

void DrawView::ccTouchesCancelled(cocos2d::CCSet* touches, cocos2d::CCEvent* event) {
    ccTouchesEnded(touches, event);
}

// ---- layer move (LayerPos and Transform states) ----

void DrawView::NavigationSteps::layerMoveBegan(DrawView& view, CCTouch* touch) {
    void* context = view.m_pContext;
    // With the active layer hidden, m_bMovingLayer is not set, so the rest of a plain drag does
    // nothing; the controller branch comes after this check.
    if (!VLD_Layer_IsVisible(context, VLD_Layer_GetActive(context))) {
        cocos2d::CCMessageBox("The curent Layer is hidden", "Please set the layer visible!");
        return;
    }
    if (view.m_bShowController) {
        view.controllerTouchBegan(touch);
        return;
    }
    view.m_bMovingLayer = true;
    // Node space, y up; moved and ended compute their delta against this point, which is why they
    // flip dy.
    view.m_ptTouchStart = view.convertTouchToNodeSpace(touch);
    view.m_rcView = readView(view);
    dwpoint point = {view.m_ptTouchStart.x, view.m_ptTouchStart.y};
    // The engine's logical coordinates are what VLD_GetBoundRect reports in, so the hit test below
    // compares like with like.
    VLD_ConvertViewToLogical(context, &point);
    if (view.m_bAutoSelectLayer) autoSelectLayer(view, point);
}

// Bottom up over the layers under the point: the walk stops at the active layer, so an active layer that
// is the lowest under the point stays; otherwise the topmost under the point ends up active.
void DrawView::NavigationSteps::autoSelectLayer(DrawView& view, const dwpoint& point) {
    void* context = view.m_pContext;
    const int count = VLD_Layer_GetCount(context);
    for (int position = 0; position < count; ++position) {
        const int id = VLD_Layer_GetIDWithOrder(context, position);
        int x = 0, y = 0, w = 0, h = 0;
        VLD_GetBoundRect(context, id, &x, &y, &w, &h);
        if (!strictlyInside(point.x, point.y, x, y, w, h)) continue;
        if (id == VLD_Layer_GetActive(context)) break;
        VLD_Layer_SetActive(context, id);
        // cbLayerswitched runs for each layer passed, so three layers under the point above a
        // lower active layer mean three switches and three bar updates.
        view.cbLayerswitched();
    }
}

namespace {

// The drag from the layer move's start in canvas px, node y up.
struct LayerDelta {
    int dx;
    int dy;
};

} // namespace

void DrawView::NavigationSteps::layerMoveMoved(DrawView& view, CCTouch* touch) {
    if (view.m_bShowController) {
        view.controllerTouchMoved(touch);
        return;
    }
    if (!view.m_bMovingLayer) return;
    // The delta is always from the start of the drag, not the last step, so each preview replaces
    // the previous one.
    const CCPoint d = view.screenDeltaToCanvas(view.convertTouchToNodeSpace(touch) - view.m_ptTouchStart);
    const LayerDelta delta = {static_cast<int>(d.x), static_cast<int>(d.y)};
    // Canvas y runs downwards while node y runs up, hence -dy: a 30-point drag upwards at scale 1
    // previews an offset of -30.
    VLD_Layer_PreviewMovingOffset(view.m_pContext, VLD_Layer_GetActive(view.m_pContext), delta.dx, -delta.dy);
}

void DrawView::NavigationSteps::layerMoveEnded(DrawView& view, CCTouch* touch) {
    if (view.m_bShowController) {
        view.controllerTouchEnded(touch);
        return;
    }
    if (!view.m_bMovingLayer) return;
    void* context = view.m_pContext;
    const CCPoint d = view.screenDeltaToCanvas(view.convertTouchToNodeSpace(touch) - view.m_ptTouchStart);
    const LayerDelta delta = {static_cast<int>(d.x), static_cast<int>(d.y)};
    const int active = VLD_Layer_GetActive(context);
    VLD_Layer_PreviewMovingOffset(context, active, delta.dx, -delta.dy);
    int ox = 0, oy = 0;
    VLD_Layer_GetOffset(context, active, &ox, &oy);
    // The committed offset uses the same truncated delta as the last preview, so the layer stays
    // where it was last shown; a drag under one canvas px commits nothing.
    VLD_Layer_SetOffset(context, active, ox + delta.dx, oy - delta.dy);
    view.m_bMovingLayer = false;
    VLD_StartRefreshingActiveLayer(context);
    // Waits for the active layer's refresh so the next frame does not show the layer between its
    // preview and its committed offset.
    VLD_WaitRefreshed2(context);
}

// ---- text tool ----

void DrawView::NavigationSteps::textBegan(DrawView& view, CCTouch* touch) {
    void* context = view.m_pContext;
    const CCPoint p = view.convertTouchToNodeSpace(touch);
    // The same flip as fromTop; p itself stays in node space because the caret is placed with it.
    view.m_ptDragTouch = view.m_ptDragStart = CCPoint(p.x, visibleSize().height - p.y);
    view.m_rcView = readView(view);
    const CCPoint c = view.screenToCanvas(view.m_ptDragTouch);
    const int cx = static_cast<int>(c.x), cy = static_cast<int>(c.y);
    DrawViewHost* root = view.host();
    // Topmost text layer first, so of overlapping text layers the one drawn above is chosen.
    for (int position = VLD_Layer_GetCount(context) - 1; position >= 0; --position) {
        const int id = VLD_Layer_GetIDWithOrder(context, position);
        if (VLD_Layer_GetType(context, id) != TEXT_LAYER) continue;
        int x = 0, y = 0, w = 0, h = 0;
        VLD_GetBoundRect(context, id, &x, &y, &w, &h);
        if (!strictlyInside(cx, cy, x, y, w, h)) continue;
        // A caret shown and taken away at once gives the text bar's edit box the focus.
        if (root) {
            root->addFocusOnCanvas(p);
            root->removeFocusOnCanvas();
        }
        if (id != VLD_Layer_GetActive(context)) {
            VLD_Layer_SetActive(context, id);
            view.cbLayerswitched();
        }
        return;
    }
    // A touch on no text layer starts a new text: the caret stays and the bar goes back to its
    // starting format.
    if (root) root->addFocusOnCanvas(p);
    view.setTextBarInitialDrawingFormat();
}

// The text follows the pointer step by step, as an unlogged preview; the end logs it once.
void DrawView::NavigationSteps::textMoved(DrawView& view, CCTouch* touch) {
    // While the caret is shown, a drag is the start of a new text and moves nothing.
    if (view.isCaretShown()) return;
    void* context = view.m_pContext;
    view.m_ptDragTouch = fromTop(view, touch);
    // The start is moved up to this point after every step, so each step adds only the new motion;
    // d stays a float here and is not truncated.
    const CCPoint d = view.screenDeltaToCanvas(view.m_ptDragTouch - view.m_ptDragStart);
    view.m_rcView = readView(view);
    DRAWING_TEXT_FORMAT format = view.getLayerTextDrawingFormat(-1);
    for (float* x : {&format.BPx0, &format.BPx1, &format.BPx2, &format.BPx3}) *x += d.x;
    for (float* y : {&format.BPy0, &format.BPy1, &format.BPy2, &format.BPy3}) *y += d.y;
    // Sent unlogged (commit false) and refreshed only when the engine accepted the format.
    if (VLD_LayerText_SetDrawingTextFormat(context, VLD_Layer_GetActive(context), &format, false) == 0)
        VLD_StartRefreshingActiveLayer(context);
    view.m_ptDragStart = view.m_ptDragTouch;
}

void DrawView::NavigationSteps::textEnded(DrawView& view) {
    if (view.isCaretShown()) return;
    void* context = view.m_pContext;
    const int active = VLD_Layer_GetActive(context);
    if (VLD_Layer_GetType(context, active) != TEXT_LAYER) return;
    DRAWING_TEXT_FORMAT format = view.getLayerTextDrawingFormat(-1);
    // Writes the format as it stands after the previews with commit true, so the whole drag
    // becomes one history entry.
    VLD_LayerText_SetDrawingTextFormat(context, active, &format, true);
    view.getAndSetTextBPathUI(active);
}

// ---- colour pick ----

// The mean of the 3 x 3 pixels around the touch on the screen. Pixels outside the framebuffer are not
// read and count as black: the buffer is cleared first and the mean is always over nine.
void DrawView::NavigationSteps::pickColor(DrawView& view, CCTouch* touch) {
    // The touch handler may run without the GL context current; glReadPixels reads from whatever
    // context is current.
    if (platform::gl::ContextHost* context = platform::gl::GetContextHost()) context->MakeCurrent();
    // getLocation is in GL coordinates, y up from the bottom, which is the origin glReadPixels
    // uses, so no flip is needed.
    const CCPoint p = touch->getLocation();
    unsigned char pixels[3 * 3 * 4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(static_cast<int>(p.x - 1), static_cast<int>(p.y - 1), 3, 3, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels);
    int sum[3] = {0, 0, 0};
    for (int i = 0; i < 9; ++i)
        for (int c = 0; c < 3; ++c) sum[c] += pixels[i * 4 + c];
    // Integer means are truncated: nine pixels of 255 sum to 2295 and give 255, nine summing to
    // 2294 give 254.
    if (DrawViewHost* root = view.host()) root->setColor(sum[0] / 9, sum[1] / 9, sum[2] / 9);
}

void DrawView::onPickColor() { std::printf("pick color\n"); }
