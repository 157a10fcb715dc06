// Time keeping of the action bases.
#include "CCAction.h"

#include <algorithm>

namespace cocos2d {

// A negative duration is clamped to 0, and elapsed time restarts here as well as in
// startWithTarget, so a reused action begins again from the start.
bool CCActionInterval::initWithDuration(float duration) {
    m_fDuration = std::max(duration, 0.0f);
    m_elapsed = 0.0f;
    return true;
}

void CCActionInterval::startWithTarget(CCNode* target) {
    CCFiniteTimeAction::startWithTarget(target);
    m_elapsed = 0.0f;
}

void CCActionInterval::step(float dt) {
    m_elapsed += dt;
    // Only a shortfall within kCCActionTimeSlack snaps to the duration; an overshoot is left for
    // the clamp below.
    if (m_elapsed < m_fDuration && m_fDuration - m_elapsed <= kCCActionTimeSlack) m_elapsed = m_fDuration;
    // A zero duration gives progress 1 on the first step rather than 0/0, so the action finishes
    // at once.
    const float progress = m_fDuration > 0.0f ? m_elapsed / m_fDuration : 1.0f;
    update(std::clamp(progress, 0.0f, 1.0f));
}

void CCActionInstant::startWithTarget(CCNode* target) {
    CCFiniteTimeAction::startWithTarget(target);
    m_done = false;
}

void CCActionInstant::step(float dt) {
    (void)dt;
    // Done after exactly one step, with update(1.0f) as the whole work, whatever `dt` is.
    m_done = true;
    update(1.0f);
}

} // namespace cocos2d
