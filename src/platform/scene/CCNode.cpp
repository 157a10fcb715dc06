// Scene graph nodes.
#include "CCNode.h"

#include "CCActionManager.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "CCTouch.h"
#include "kazmath.h"
#include "platform/base/fatal_assert.h"

#include <algorithm>
#include <cmath>

namespace cocos2d {

namespace {

// Ties of z order are drawn in the order the children arrived, across the whole process.
unsigned g_orderOfArrival = 1;

// The children with their own references, so a loop over them survives changes to the list.
std::vector<CCNode*> RetainedCopy(const std::vector<CCNode*>& children) {
    // Each copy holds a reference, so a child removed during the loop stays valid until
    // ReleaseAll.
    for (CCNode* child : children) child->retain();
    return children;
}

void ReleaseAll(const std::vector<CCNode*>& nodes) {
    for (CCNode* node : nodes) node->release();
}

} // namespace

CCNode::CCNode() = default;

CCNode::~CCNode() {
    // Children lose their parent pointer before being released, so none keeps pointing at this
    // node once it is freed.
    for (CCNode* child : m_children) {
        child->m_pParent = nullptr;
        child->release();
    }
}

CCNode* CCNode::create() {
    auto* node = new CCNode;
    node->init();
    node->autorelease();
    return node;
}

void CCNode::shownChanged() const {
    // Only a running node asks the director to redraw.
    if (m_bRunning) CCDirector::sharedDirector()->setNeedsDisplay();
}

void CCNode::setPosition(const CCPoint& position) {
    // An unchanged value asks for no redraw.
    if (position.equals(m_obPosition)) return;
    m_obPosition = position;
    shownChanged();
}

void CCNode::setPosition(float x, float y) { setPosition(CCPoint(x, y)); }

void CCNode::setPositionX(float x) { setPosition(CCPoint(x, m_obPosition.y)); }

void CCNode::setPositionY(float y) { setPosition(CCPoint(m_obPosition.x, y)); }

void CCNode::setAnchorPoint(const CCPoint& anchor) {
    if (anchor.equals(m_obAnchorPoint)) return;
    m_obAnchorPoint = anchor;
    shownChanged();
}

CCPoint CCNode::getAnchorPointInPoints() const {
    return CCPoint(m_obAnchorPoint.x * m_obContentSize.width, m_obAnchorPoint.y * m_obContentSize.height);
}

void CCNode::setContentSize(const CCSize& size) {
    if (size.equals(m_obContentSize)) return;
    m_obContentSize = size;
    shownChanged();
}

void CCNode::setScale(float scale) {
    if (m_fScaleX == scale && m_fScaleY == scale) return;
    m_fScaleX = m_fScaleY = scale;
    shownChanged();
}

void CCNode::setScaleX(float scaleX) { setShown(m_fScaleX, scaleX); }

void CCNode::setScaleY(float scaleY) { setShown(m_fScaleY, scaleY); }

void CCNode::setRotation(float degrees) { setShown(m_fRotation, degrees); }

void CCNode::setVisible(bool visible) { setShown(m_bVisible, visible); }

void CCNode::ignoreAnchorPointForPosition(bool ignore) { setShown(m_bIgnoreAnchorPointForPosition, ignore); }

void CCNode::setZOrder(int zOrder) {
    // With a parent, reorderChild re-sorts the child and stores the value. Without one, it is only
    // stored, and the one- and two-argument addChild read it later.
    if (m_pParent)
        m_pParent->reorderChild(this, zOrder);
    else
        m_nZOrder = zOrder;
}

void CCNode::addChild(CCNode* child) { addChild(child, child ? child->m_nZOrder : 0); }

void CCNode::addChild(CCNode* child, int zOrder) { addChild(child, zOrder, child ? child->m_nTag : 0); }

void CCNode::addChild(CCNode* child, int zOrder, int tag) {
    FATAL_ASSERT_MSG(child != nullptr, "a null child is added");
    FATAL_ASSERT_MSG(child->m_pParent == nullptr, "a child is added that already has a parent");
    // The parent's reference, released in detachChild or in the destructor.
    child->retain();
    child->m_nTag = tag;
    insertChild(child, zOrder);
    child->setParent(this);
    // A child added to a running parent enters at once, so its scheduled selectors and actions
    // resume.
    if (m_bRunning) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
    shownChanged();
}

void CCNode::insertChild(CCNode* child, int zOrder) {
    child->m_nZOrder = zOrder;
    // Stamps the child from the process-wide counter.
    child->m_uOrderOfArrival = g_orderOfArrival++;
    // upper_bound puts the child after every sibling of equal z: with siblings z [-1,0,0,2], a new
    // z 0 goes to index 3. The list stays sorted by z, with ties in arrival order.
    const auto after = std::upper_bound(m_children.begin(), m_children.end(), zOrder,
                                        [](int z, const CCNode* sibling) { return z < sibling->m_nZOrder; });
    m_children.insert(after, child);
}

CCNode* CCNode::getChildByTag(int tag) const {
    for (CCNode* child : m_children)
        if (child->m_nTag == tag) return child;
    return nullptr;
}

void CCNode::removeChild(CCNode* child) { removeChild(child, true); }

void CCNode::removeChild(CCNode* child, bool cleanup) {
    // Null, or a node that is not a child, is ignored.
    if (!child || std::find(m_children.begin(), m_children.end(), child) == m_children.end()) return;
    detachChild(child, cleanup);
}

void CCNode::detachChild(CCNode* child, bool cleanup) {
    if (m_bRunning) {
        child->onExit();
    }
    if (cleanup) child->cleanup();
    // onExit and cleanup may have changed the list.
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    // If onExit or cleanup already removed the child, stopping here avoids releasing it twice.
    if (it == m_children.end()) return;
    m_children.erase(it);
    child->setParent(nullptr);
    child->release();
    shownChanged();
}

void CCNode::removeChildByTag(int tag, bool cleanup) { removeChild(getChildByTag(tag), cleanup); }

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    // The loop runs over a retained copy because removeChild erases from m_children.
    const std::vector<CCNode*> children = RetainedCopy(m_children);
    for (CCNode* child : children) removeChild(child, cleanup);
    ReleaseAll(children);
}

void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_pParent) m_pParent->removeChild(this, cleanup);
}

void CCNode::reorderChild(CCNode* child, int zOrder) {
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    // A node that is not a child is ignored. Insertion gives it a new arrival number, so it goes
    // last among siblings of equal z.
    if (it == m_children.end()) return;
    m_children.erase(it);
    insertChild(child, zOrder);
    shownChanged();
}

// Calls `step` on each child that is still a child when its turn comes; the children stay alive meanwhile.
void CCNode::forEachChild(void (CCNode::*step)()) {
    const std::vector<CCNode*> children = RetainedCopy(m_children);
    for (CCNode* child : children)
        if (child->m_pParent == this) (child->*step)();
    ReleaseAll(children);
}

void CCNode::onEnter() {
    // Children enter first; this node then resumes its work and is marked running.
    forEachChild(&CCNode::onEnter);
    resumeSchedulerAndActions();
    m_bRunning = true;
}

void CCNode::onEnterTransitionDidFinish() { forEachChild(&CCNode::onEnterTransitionDidFinish); }

void CCNode::onExit() {
    // On exit the order is reversed: this node pauses and stops running before its children exit.
    pauseSchedulerAndActions();
    m_bRunning = false;
    forEachChild(&CCNode::onExit);
}

void CCNode::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    forEachChild(&CCNode::cleanup);
}

void CCNode::visit() {
    // An invisible node hides its whole subtree.
    if (!m_bVisible) return;
    kmGLPushMatrix();
    transform();
    size_t i = 0;
    // Since the list is sorted by z, children with negative z are drawn before the node's own
    // draw, and the rest after it.
    for (; i < m_children.size() && m_children[i]->m_nZOrder < 0; ++i) m_children[i]->visit();
    draw();
    for (; i < m_children.size(); ++i) m_children[i]->visit();
    kmGLPopMatrix();
}

void CCNode::transform() {
    const CCAffineTransform t = nodeToParentTransform();
    kmMat4 m;
    kmMat4Identity(&m);
    // The 2D affine is placed in a column-major 4x4: (a,b) is the first column, (c,d) the second,
    // and (tx,ty) sit at 12 and 13.
    m.mat[0] = t.a;
    m.mat[1] = t.b;
    m.mat[4] = t.c;
    m.mat[5] = t.d;
    m.mat[12] = t.tx;
    m.mat[13] = t.ty;
    kmGLMultMatrix(&m);
}

CCAffineTransform CCNode::nodeToParentTransform() const {
    const CCPoint anchor = getAnchorPointInPoints();
    float x = m_obPosition.x, y = m_obPosition.y;
    // When the anchor is ignored for position, the anchor in points is added, so the position
    // names the bottom-left corner.
    if (m_bIgnoreAnchorPointForPosition) {
        x += anchor.x;
        y += anchor.y;
    }
    // The angle is negated, so positive degrees turn clockwise.
    const float radians = -m_fRotation * static_cast<float>(M_PI) / 180.0f;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    const float a = cosine * m_fScaleX, b = sine * m_fScaleX, c = -sine * m_fScaleY, d = cosine * m_fScaleY;
    // The translation makes the anchor land on (x,y). For example, with no rotation, scale 2,
    // anchor (50,50) and position (100,100), tx = 100 - 100 = 0, and the anchor maps to 2*50 + 0 =
    // 100.
    return CCAffineTransformMake(a, b, c, d, x - (a * anchor.x + c * anchor.y),
                                 y - (b * anchor.x + d * anchor.y));
}

CCAffineTransform CCNode::nodeToWorldTransform() const {
    CCAffineTransform t = nodeToParentTransform();
    for (const CCNode* p = m_pParent; p; p = p->m_pParent)
        t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    return t;
}

CCAffineTransform CCNode::worldToNodeTransform() const {
    return CCAffineTransformInvert(nodeToWorldTransform());
}

CCRect CCNode::boundingBox() const {
    const CCRect rect(0.0f, 0.0f, m_obContentSize.width, m_obContentSize.height);
    // The content rectangle is mapped into the parent's space; the result is the rectangle that
    // holds the transformed corners.
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint) const {
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint) const {
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

CCAction* CCNode::runAction(CCAction* action) {
    FATAL_ASSERT_MSG(action != nullptr, "a null action is run");
    // An action started on a node that is not running starts paused, and onEnter resumes it.
    getActionManager()->addAction(action, this, !m_bRunning);
    return action;
}

void CCNode::stopAllActions() { getActionManager()->removeAllActionsFromTarget(this); }

void CCNode::stopActionByTag(int tag) { getActionManager()->removeActionByTag(tag, this); }

CCAction* CCNode::getActionByTag(int tag) const {
    return getActionManager()->getActionByTag(tag, const_cast<CCNode*>(this));
}

unsigned CCNode::numberOfRunningActions() const {
    return getActionManager()->numberOfRunningActionsInTarget(const_cast<CCNode*>(this));
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, kCCRepeatForever, 0.0f);
}

void CCNode::schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay) {
    // As with actions, a selector scheduled on a node that is not running waits paused until
    // onEnter.
    getScheduler()->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}

// Zero repeats with a delay: the selector runs once after `delay`.
void CCNode::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void CCNode::unschedule(SEL_SCHEDULE selector) { getScheduler()->unscheduleSelector(selector, this); }

void CCNode::unscheduleAllSelectors() { getScheduler()->unscheduleAllForTarget(this); }

bool CCNode::isScheduled(SEL_SCHEDULE selector) const {
    return getScheduler()->isScheduled(selector, const_cast<CCNode*>(this));
}

void CCNode::resumeSchedulerAndActions() {
    getScheduler()->resumeTarget(this);
    getActionManager()->resumeTarget(this);
}

void CCNode::pauseSchedulerAndActions() {
    getScheduler()->pauseTarget(this);
    getActionManager()->pauseTarget(this);
}

// All nodes share the director's scheduler and action manager.
CCScheduler* CCNode::getScheduler() const { return CCDirector::sharedDirector()->getScheduler(); }

CCActionManager* CCNode::getActionManager() const { return CCDirector::sharedDirector()->getActionManager(); }

} // namespace cocos2d
