// Endless repetition.
#include "CCRepeatForever.h"

namespace cocos2d {

CCRepeatForever::~CCRepeatForever() { CC_SAFE_RELEASE(m_pInnerAction); }

CCRepeatForever* CCRepeatForever::create(CCActionInterval* action) {
    if (!action) return nullptr;
    auto* repeat = new CCRepeatForever;
    action->retain();
    repeat->m_pInnerAction = action;
    repeat->autorelease();
    return repeat;
}

void CCRepeatForever::startWithTarget(CCNode* target) {
    CCAction::startWithTarget(target);
    m_pInnerAction->startWithTarget(target);
}

void CCRepeatForever::step(float dt) {
    m_pInnerAction->step(dt);
    // A round shorter than a tick would loop without end: at most one restart per tick.
    if (m_pInnerAction->isDone() && m_pTarget) {
        const float overshoot = m_pInnerAction->getElapsed() - m_pInnerAction->getDuration();
        m_pInnerAction->stop();
        m_pInnerAction->startWithTarget(m_pTarget);
        m_pInnerAction->step(overshoot);
    }
}

void CCRepeatForever::stop() {
    m_pInnerAction->stop();
    CCAction::stop();
}

} // namespace cocos2d
