// Straight moves.
#include "CCMoveTo.h"

#include "CCNode.h"

namespace cocos2d {

CCMoveTo* CCMoveTo::create(float duration, const CCPoint& position) {
    auto* action = new CCMoveTo;
    action->initWithDuration(duration);
    action->m_endPosition = position;
    action->autorelease();
    return action;
}

void CCMoveTo::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // The start point is taken when the action starts, not at create, so the move begins wherever
    // the target is at that moment.
    m_startPosition = target->getPosition();
}

void CCMoveTo::update(float time) {
    if (!m_pTarget) return;
    // Linear interpolation: start (0,0), end (100,50) and time 0.5 give (50,25).
    m_pTarget->setPosition(m_startPosition + (m_endPosition - m_startPosition) * time);
}

} // namespace cocos2d
