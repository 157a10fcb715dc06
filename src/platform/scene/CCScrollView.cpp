// Scroll views.
#include "CCScrollView.h"

#include "CCCallFunc.h"
#include "CCDirector.h"
#include "CCDrawingPrimitives.h"
#include "CCMoveTo.h"
#include "CCScheduler.h"
#include "CCSequence.h"
#include "CCTouch.h"
#include "CCTouchDispatcher.h"
#include "kazmath.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace cocos2d::extension {

namespace {
// Each glide tick keeps this share of the previous step. For example, a step of 10 points becomes
// 9.5.
constexpr float kDecelerationRate = 0.95f;
constexpr float kDecelerationStop = 1.0f;    // points a tick
constexpr float kBounceFactor = 0.5f;        // of the view, past each bound while gliding
constexpr float kAnimatedScrollTime = 0.15f; // seconds
} // namespace

CCScrollView::CCScrollView() = default;

CCScrollView::~CCScrollView() = default;

bool CCScrollView::initWithViewSize(const CCSize& size, CCNode* container) {
    CCLayer::init();
    // The anchor at zero puts the container's bottom-left corner at its position, so the offset
    // equals that position.
    m_pContainer = container ? container : CCLayer::create();
    m_pContainer->ignoreAnchorPointForPosition(false);
    m_pContainer->setAnchorPoint(CCPointZero);
    m_pContainer->setPosition(CCPointZero);
    setViewSize(size);
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    // The base addChild is called directly; the override routes its children into the container.
    CCLayer::addChild(m_pContainer, 0, m_pContainer->getTag());
    return true;
}

bool CCScrollView::init() { return initWithViewSize(CCSize(200.0f, 200.0f)); }

void CCScrollView::addChild(CCNode* child, int zOrder, int tag) {
    // Before a container exists, and for the container itself, children go to the layer.
    if (m_pContainer && child != m_pContainer)
        m_pContainer->addChild(child, zOrder, tag);
    else
        CCLayer::addChild(child, zOrder, tag);
}

void CCScrollView::setViewSize(const CCSize& size) {
    m_tViewSize = size;
    // The view size is also the layer's content size. The base call is needed because this class's
    // setContentSize resizes the container.
    CCLayer::setContentSize(size);
}

void CCScrollView::setContentSize(const CCSize& size) {
    if (m_pContainer) m_pContainer->setContentSize(size);
}

const CCSize& CCScrollView::getContentSize() const {
    return m_pContainer ? m_pContainer->getContentSize() : CCLayer::getContentSize();
}

void CCScrollView::setContentOffset(const CCPoint& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kAnimatedScrollTime);
        return;
    }
    CCPoint target = offset;
    // Without bounce, the offset is clamped into the bounds. For example, a 200 view onto 500 of
    // content allows -300 to 0, so -400 becomes -300.
    if (!m_bBounceable) {
        const CCPoint low = minContainerOffset(), high = maxContainerOffset();
        target.x = std::max(low.x, std::min(high.x, target.x));
        target.y = std::max(low.y, std::min(high.y, target.y));
    }
    m_pContainer->setPosition(target);
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

void CCScrollView::setContentOffsetInDuration(const CCPoint& offset, float duration) {
    // A new animated offset cancels any earlier move of the container before it starts.
    m_pContainer->stopAllActions();
    m_pContainer->runAction(CCSequence::create(
        CCMoveTo::create(duration, offset),
        CCCallFuncN::create(this, callfuncN_selector(CCScrollView::stoppedAnimatedScroll)), nullptr));
    // For the move's length, each tick reports the position to the delegate; stoppedAnimatedScroll
    // ends this at the move's end.
    schedule(schedule_selector(CCScrollView::performedAnimatedScroll));
}

void CCScrollView::performedAnimatedScroll(float dt) {
    (void)dt;
    // A drag ends the per-tick reports.
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
        return;
    }
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

void CCScrollView::stoppedAnimatedScroll(CCNode* node) {
    (void)node;
    unschedule(schedule_selector(CCScrollView::performedAnimatedScroll));
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

bool CCScrollView::isNodeVisible(CCNode* node) const {
    if (!node) return false;
    const CCPoint offset = getContentOffset();
    const float scaleX = m_pContainer->getScaleX(), scaleY = m_pContainer->getScaleY();
    // The offset and view size are converted into the container's unscaled space. For example,
    // offset -100 at scale 2 with a 200 view shows x from 50, 100 wide. That is the space of the
    // node's bounding box.
    const CCRect shown(-offset.x / scaleX, -offset.y / scaleY, m_tViewSize.width / scaleX,
                       m_tViewSize.height / scaleY);
    return shown.intersectsRect(node->boundingBox());
}

bool CCScrollView::isDecelerating() const {
    return isScheduled(schedule_selector(CCScrollView::deaccelerateScrolling));
}

// A glide stops at the bounds widened by half a view (the container's own bounds when not bounceable);
// reaching them, or slowing to a point a tick, ends it, and the container settles inside its bounds.
void CCScrollView::deaccelerateScrolling(float dt) {
    (void)dt;
    if (m_bDragging) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        return;
    }
    CCPoint low = minContainerOffset(), high = maxContainerOffset();
    if (m_bBounceable) {
        // While bounceable, the bounds widen by half the view on each side. For example, a 200
        // view onto 500 of content allows -400 to 100.
        low = low - CCPoint(m_tViewSize.width, m_tViewSize.height) * kBounceFactor;
        high = high + CCPoint(m_tViewSize.width, m_tViewSize.height) * kBounceFactor;
    }
    const CCPoint moved = getContentOffset() + m_tScrollDistance;
    const CCPoint next(std::clamp(moved.x, low.x, high.x), std::clamp(moved.y, low.y, high.y));
    // The step loses the part the clamp cut off, then shrinks to 95 %. A clamped axis therefore
    // glides no further.
    m_tScrollDistance = (m_tScrollDistance - (moved - next)) * kDecelerationRate;
    setContentOffset(next);
    const bool slow = std::fabs(m_tScrollDistance.x) <= kDecelerationStop &&
                      std::fabs(m_tScrollDistance.y) <= kDecelerationStop;
    // Exact comparison works because the clamp returns the bound itself.
    const bool atBound = next.x == low.x || next.x == high.x || next.y == low.y || next.y == high.y;
    if (slow || atBound) {
        unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
        // This runs whichever way the glide ends, so the container is always put back inside its
        // bounds, over 0.15 s.
        relocateContainer(true);
    }
}

CCPoint CCScrollView::getContentOffset() const { return m_pContainer->getPosition(); }

CCPoint CCScrollView::minContainerOffset() const {
    const CCSize content = getContentSize();
    // The view size minus the scaled content. For example, a 200 view onto 500 gives -300. Content
    // of 100 gives 100, above the highest offset of 0.
    return CCPoint(m_tViewSize.width - content.width * m_pContainer->getScaleX(),
                   m_tViewSize.height - content.height * m_pContainer->getScaleY());
}

// A container smaller than the view takes the lowest offset, which puts its top at the view's top.
void CCScrollView::relocateContainer(bool animated) {
    const CCPoint low = minContainerOffset(), high = maxContainerOffset(), old = getContentOffset();
    CCPoint next = old;
    // Only the axes the direction allows are moved. min then max means that when low exceeds high,
    // the result is low. For example, with low 100 and high 0, x becomes 100, putting a 100-high
    // container's top at the view's top.
    if (m_eDirection != kCCScrollViewDirectionVertical) next.x = std::max(std::min(next.x, high.x), low.x);
    if (m_eDirection != kCCScrollViewDirectionHorizontal) next.y = std::max(std::min(next.y, high.y), low.y);
    // The delegate hears only of a real change.
    if (!next.equals(old)) setContentOffset(next, animated);
}

CCRect CCScrollView::getViewRect() const {
    return CCRectApplyAffineTransform(CCRect(0.0f, 0.0f, m_tViewSize.width, m_tViewSize.height),
                                      nodeToWorldTransform());
}

void CCScrollView::registerWithTouchDispatcher() {
    // Passing false leaves the touch unswallowed, so nodes under the view also receive it.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), false);
}

bool CCScrollView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    (void)event;
    // Only one touch is followed at a time, and it must start inside the view.
    if (!isVisible() || m_pTouch || !getViewRect().containsPoint(touch->getLocation())) return false;
    m_pTouch = touch;
    m_tTouchPoint = convertTouchToNodeSpace(touch);
    m_tScrollDistance = CCPointZero;
    m_bTouchMoved = false;
    m_bDragging = true;
    // A new touch stops any glide that is still running.
    unschedule(schedule_selector(CCScrollView::deaccelerateScrolling));
    return true;
}

void CCScrollView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (!isVisible() || touch != m_pTouch || !m_bDragging) return;
    m_bTouchMoved = true;
    const CCPoint point = convertTouchToNodeSpace(touch);
    CCPoint distance = point - m_tTouchPoint;
    // The reference point advances even outside the view, so a finger coming back in does not
    // jump.
    m_tTouchPoint = point;
    if (!getViewRect().containsPoint(touch->getLocation())) return;
    if (m_eDirection == kCCScrollViewDirectionVertical) distance.x = 0.0f;
    if (m_eDirection == kCCScrollViewDirectionHorizontal) distance.y = 0.0f;
    // With direction None the container never moves, and the recorded distance stays zero.
    if (m_eDirection == kCCScrollViewDirectionNone) return;
    m_tScrollDistance = distance;
    setContentOffset(getContentOffset() + distance);
}

void CCScrollView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (touch != m_pTouch) return;
    // The glide starts only if the touch moved, and it begins from the last move's distance.
    if (m_bTouchMoved) schedule(schedule_selector(CCScrollView::deaccelerateScrolling));
    m_pTouch = nullptr;
    m_bDragging = false;
    m_bTouchMoved = false;
}

void CCScrollView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (touch != m_pTouch) return;
    // A cancelled touch does not glide; the container is put back inside its bounds at once.
    relocateContainer();
    m_pTouch = nullptr;
    m_bDragging = false;
    m_bTouchMoved = false;
}

void CCScrollView::visit() {
    if (!isVisible()) return;
    kmGLPushMatrix();
    transform();
    {
        // The clip lasts for this block's scope, which covers every child's visit.
        ccClipToRect clip(m_tViewSize.width, m_tViewSize.height);
        for (CCNode* child : m_children) child->visit();
    }
    kmGLPopMatrix();
}

} // namespace cocos2d::extension
