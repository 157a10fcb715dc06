// Frame and design geometry; touches from the platform view.
#include "CCEGLView.h"

#include "CCDirector.h"
#include "CCSet.h"
#include "CCTouch.h"
#include "CCTouchDispatcher.h"

#include <algorithm>
#include <set>

namespace cocos2d {

namespace {
// This is the view most recently constructed; a destructor clears it only if it still points to
// that view.
CCEGLView* g_sharedView = nullptr;
}

CCEGLView::CCEGLView() { g_sharedView = this; }

CCEGLView::~CCEGLView() {
    // Each map entry holds the single reference made by new in handleTouchesBegin.
    for (auto& [id, touch] : m_touches) touch->release();
    if (g_sharedView == this) g_sharedView = nullptr;
}

CCEGLView* CCEGLView::sharedOpenGLView() { return g_sharedView; }

void CCEGLView::requestDraw() { CCDirector::sharedDirector()->drawScene(); }

void CCEGLView::setFrameSize(float width, float height) {
    m_obScreenSize = CCSize(width, height);
    // A zero design width means no design size has been set yet, so the design size follows the
    // frame.
    if (m_obDesignResolutionSize.width == 0.0f) m_obDesignResolutionSize = m_obScreenSize;
}

void CCEGLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // Non-positive sizes are ignored whole, keeping the earlier design size, policy and scale.
    if (width <= 0.0f || height <= 0.0f) return;
    m_obDesignResolutionSize = CCSize(width, height);
    m_eResolutionPolicy = policy;
    // The scale runs from frame to design, per axis, or 1 while the frame is unknown. Frame
    // 1024x768 with design 480x320 gives 2.133 and 2.4.
    m_fScaleX = m_obScreenSize.width > 0.0f ? m_obScreenSize.width / width : 1.0f;
    m_fScaleY = m_obScreenSize.height > 0.0f ? m_obScreenSize.height / height : 1.0f;
    // NoBorder takes the larger scale (2.4 on both axes; the screen is filled and the excess
    // cropped), ShowAll the smaller (2.133; letterboxed). ExactFit keeps the two scales apart.
    if (policy == kResolutionNoBorder) m_fScaleX = m_fScaleY = std::max(m_fScaleX, m_fScaleY);
    if (policy == kResolutionShowAll) m_fScaleX = m_fScaleY = std::min(m_fScaleX, m_fScaleY);
    const float viewWidth = width * m_fScaleX, viewHeight = height * m_fScaleY;
    // The scaled design is centred on the frame. With ShowAll above it is 1024x682.67 at (0,
    // 42.67).
    m_obViewPortRect = CCRect((m_obScreenSize.width - viewWidth) / 2,
                              (m_obScreenSize.height - viewHeight) / 2, viewWidth, viewHeight);
    CCDirector::sharedDirector()->setDesignResolutionSize(width, height);
}

CCSize CCEGLView::getVisibleSize() const {
    if (m_eResolutionPolicy != kResolutionNoBorder) return m_obDesignResolutionSize;
    // Only NoBorder crops. In the example, 1024/2.4 = 426.67 by 768/2.4 = 320 design points are
    // visible, so the origin x is (480 - 426.67)/2 = 26.67.
    return CCSize(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
}

CCPoint CCEGLView::getVisibleOrigin() const {
    if (m_eResolutionPolicy != kResolutionNoBorder) return CCPointZero;
    const CCSize visible = getVisibleSize();
    return CCPoint((m_obDesignResolutionSize.width - visible.width) / 2,
                   (m_obDesignResolutionSize.height - visible.height) / 2);
}

CCPoint CCEGLView::toDesign(float x, float y) const {
    // The viewport offset is removed first, then each axis is divided by its scale.
    return CCPoint((x - m_obViewPortRect.origin.x) / m_fScaleX, (y - m_obViewPortRect.origin.y) / m_fScaleY);
}

// Returns the lowest non-negative id not held by a live touch: live ids 0 and 2 give 1.
int CCEGLView::freeTouchIndex() const {
    std::set<int> used;
    for (const auto& [id, touch] : m_touches) used.insert(touch->getID());
    int index = 0;
    while (used.count(index)) ++index;
    return index;
}

void CCEGLView::handleTouchesBegin(int num, int ids[], float xs[], float ys[]) {
    CCSet* touches = new CCSet;
    for (int i = 0; i < num; ++i) {
        // A second beginning of a live platform id is skipped, so its touch object is not
        // replaced.
        if (m_touches.count(ids[i])) continue;
        auto* touch = new CCTouch;
        const CCPoint p = toDesign(xs[i], ys[i]);
        // The id is chosen before the touch enters the map, and the next touch of the same batch
        // then sees it as used.
        touch->setTouchInfo(freeTouchIndex(), p.x, p.y);
        m_touches[ids[i]] = touch;
        touches->addObject(touch);
    }
    CCEvent event;
    // The dispatcher is called even when every id was skipped and the set is empty.
    CCDirector::sharedDirector()->getTouchDispatcher()->touchesBegan(touches, &event);
    touches->release();
}

void CCEGLView::handleTouchesMove(int num, int ids[], float xs[], float ys[]) {
    CCSet* touches = new CCSet;
    for (int i = 0; i < num; ++i) {
        const auto it = m_touches.find(ids[i]);
        if (it == m_touches.end()) continue;
        const CCPoint p = toDesign(xs[i], ys[i]);
        // The touch keeps its id; only its point changes.
        it->second->setTouchInfo(it->second->getID(), p.x, p.y);
        touches->addObject(it->second);
    }
    CCEvent event;
    CCDirector::sharedDirector()->getTouchDispatcher()->touchesMoved(touches, &event);
    touches->release();
}

void CCEGLView::handleTouchesEnd(int num, int ids[], float xs[], float ys[]) {
    endTouches(num, ids, xs, ys, false);
}

void CCEGLView::handleTouchesCancel(int num, int ids[], float xs[], float ys[]) {
    endTouches(num, ids, xs, ys, true);
}

void CCEGLView::endTouches(int num, int ids[], float xs[], float ys[], bool cancelled) {
    CCSet* touches = new CCSet;
    for (int i = 0; i < num; ++i) {
        const auto it = m_touches.find(ids[i]);
        if (it == m_touches.end()) continue;
        CCTouch* touch = it->second;
        const CCPoint p = toDesign(xs[i], ys[i]);
        touch->setTouchInfo(touch->getID(), p.x, p.y);
        touches->addObject(touch); // the set keeps the touch alive through the dispatch
        // The map's reference is dropped only after the set has taken its own.
        m_touches.erase(it);
        touch->release();
    }
    CCEvent event;
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (cancelled)
        dispatcher->touchesCancelled(touches, &event);
    else
        dispatcher->touchesEnded(touches, &event);
    // Once the dispatch is over, the set goes, and with it the last engine reference to each ended
    // touch.
    touches->release();
}

} // namespace cocos2d
