// Scroll views.
#include "CCScrollView.h"

#include "CCDirector.h"
#include "CCTouch.h"
#include "CCTouchDispatcher.h"
#include "kazmath.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

namespace cocos2d::extension {

CCScrollView::CCScrollView() = default;

CCScrollView::~CCScrollView() = default;

bool CCScrollView::initWithViewSize(const CCSize& size, CCNode* container) {
    CCLayer::init();
    m_pContainer = container ? container : CCLayer::create();
    m_pContainer->ignoreAnchorPointForPosition(false);
    m_pContainer->setAnchorPoint(CCPointZero);
    m_pContainer->setPosition(CCPointZero);
    setViewSize(size);
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    CCLayer::addChild(m_pContainer);
    return true;
}

void CCScrollView::setViewSize(const CCSize& size) {
    m_tViewSize = size;
    CCLayer::setContentSize(size);
}

void CCScrollView::setContentSize(const CCSize& size) {
    if (m_pContainer) m_pContainer->setContentSize(size);
}

const CCSize& CCScrollView::getContentSize() const {
    return m_pContainer ? m_pContainer->getContentSize() : CCLayer::getContentSize();
}

void CCScrollView::setContentOffset(const CCPoint& offset) {
    CCPoint target = offset;
    if (!m_bBounceable) {
        const CCPoint low = minContainerOffset(), high = maxContainerOffset();
        target.x = std::max(low.x, std::min(high.x, target.x));
        target.y = std::max(low.y, std::min(high.y, target.y));
    }
    m_pContainer->setPosition(target);
    if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

CCPoint CCScrollView::getContentOffset() const { return m_pContainer->getPosition(); }

CCPoint CCScrollView::minContainerOffset() const {
    const CCSize content = getContentSize();
    return CCPoint(m_tViewSize.width - content.width * m_pContainer->getScaleX(),
                   m_tViewSize.height - content.height * m_pContainer->getScaleY());
}

// A container smaller than the view takes the lowest offset, which puts its top at the view's top.
void CCScrollView::relocateContainer() {
    const CCPoint low = minContainerOffset(), high = maxContainerOffset(), old = getContentOffset();
    CCPoint next = old;
    if (m_eDirection != kCCScrollViewDirectionVertical) next.x = std::max(std::min(next.x, high.x), low.x);
    if (m_eDirection != kCCScrollViewDirectionHorizontal) next.y = std::max(std::min(next.y, high.y), low.y);
    if (!next.equals(old)) setContentOffset(next);
}

CCRect CCScrollView::getViewRect() const {
    return CCRectApplyAffineTransform(CCRect(0.0f, 0.0f, m_tViewSize.width, m_tViewSize.height),
                                      nodeToWorldTransform());
}

void CCScrollView::registerWithTouchDispatcher() {
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), false);
}

bool CCScrollView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (!isVisible() || m_pTouch || !getViewRect().containsPoint(touch->getLocation())) return false;
    m_pTouch = touch;
    m_tTouchPoint = convertTouchToNodeSpace(touch);
    m_bTouchMoved = false;
    m_bDragging = true;
    return true;
}

void CCScrollView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (!isVisible() || touch != m_pTouch || !m_bDragging) return;
    m_bTouchMoved = true;
    const CCPoint point = convertTouchToNodeSpace(touch);
    CCPoint distance = point - m_tTouchPoint;
    m_tTouchPoint = point;
    if (!getViewRect().containsPoint(touch->getLocation())) return;
    if (m_eDirection == kCCScrollViewDirectionVertical) distance.x = 0.0f;
    if (m_eDirection == kCCScrollViewDirectionHorizontal) distance.y = 0.0f;
    if (m_eDirection == kCCScrollViewDirectionNone) return;
    setContentOffset(getContentOffset() + distance);
}

void CCScrollView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (touch != m_pTouch) return;
    if (m_bTouchMoved) relocateContainer();
    m_pTouch = nullptr;
    m_bDragging = false;
    m_bTouchMoved = false;
}

void CCScrollView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (touch != m_pTouch) return;
    relocateContainer();
    m_pTouch = nullptr;
    m_bDragging = false;
    m_bTouchMoved = false;
}

// Clips to the view: its corners go through the current matrices and viewport to window pixels.
void CCScrollView::visit() {
    if (!isVisible()) return;
    kmGLPushMatrix();
    transform();
    kmMat4 projection, modelview, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    kmMat4Multiply(&mvp, &projection, &modelview);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    float xs[2], ys[2];
    for (int i = 0; i < 2; ++i) {
        const float x = i ? m_tViewSize.width : 0.0f, y = i ? m_tViewSize.height : 0.0f;
        const float* m = mvp.mat;
        const float w = m[3] * x + m[7] * y + m[15];
        xs[i] = viewport[0] + (((m[0] * x + m[4] * y + m[12]) / w) * 0.5f + 0.5f) * viewport[2];
        ys[i] = viewport[1] + (((m[1] * x + m[5] * y + m[13]) / w) * 0.5f + 0.5f) * viewport[3];
    }
    const GLboolean wasClipping = glIsEnabled(GL_SCISSOR_TEST);
    GLint oldBox[4];
    glGetIntegerv(GL_SCISSOR_BOX, oldBox);
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(std::floor(std::min(xs[0], xs[1]))),
              static_cast<GLint>(std::floor(std::min(ys[0], ys[1]))),
              static_cast<GLsizei>(std::ceil(std::fabs(xs[1] - xs[0]))),
              static_cast<GLsizei>(std::ceil(std::fabs(ys[1] - ys[0]))));
    for (CCNode* child : m_children) child->visit();
    if (wasClipping)
        glScissor(oldBox[0], oldBox[1], oldBox[2], oldBox[3]);
    else
        glDisable(GL_SCISSOR_TEST);
    kmGLPopMatrix();
}

} // namespace cocos2d::extension
