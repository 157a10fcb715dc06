// Scaling over time.
#include "CCScaleTo.h"

#include "CCNode.h"

namespace cocos2d {

// Uniform scaling uses the same end scale on both axes.
CCScaleTo* CCScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

CCScaleTo* CCScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* action = new CCScaleTo;
    action->initWithDuration(duration);
    action->m_fEndScaleX = scaleX;
    action->m_fEndScaleY = scaleY;
    action->autorelease();
    return action;
}

void CCScaleTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The start scale is read when the action starts, so a reused action scales from wherever the
    // target is then.
    m_fStartScaleX = target->getScaleX();
    m_fStartScaleY = target->getScaleY();
}

void CCScaleTo::update(float time) {
    if (!m_pTarget) return;
    // Linear in `time`: a start of 1, an end of 3 and time 0.5 give 2.
    m_pTarget->setScaleX(m_fStartScaleX + (m_fEndScaleX - m_fStartScaleX) * time);
    m_pTarget->setScaleY(m_fStartScaleY + (m_fEndScaleY - m_fStartScaleY) * time);
}

} // namespace cocos2d
