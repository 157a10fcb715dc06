// Sequences of actions.
#include "CCSequence.h"

#include <algorithm>
#include <cstdarg>

namespace cocos2d {

CCSequence::~CCSequence() {
    // Releases the references taken in createFromList.
    for (CCFiniteTimeAction* action : m_actions) action->release();
}

CCSequence* CCSequence::create(CCFiniteTimeAction* first, ...) {
    std::vector<CCFiniteTimeAction*> actions;
    va_list args;
    va_start(args, first);
    // The list ends at the first null argument; anything after it is ignored.
    for (CCFiniteTimeAction* action = first; action; action = va_arg(args, CCFiniteTimeAction*))
        actions.push_back(action);
    va_end(args);
    return createFromList(actions);
}

CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* first, CCFiniteTimeAction* second) {
    std::vector<CCFiniteTimeAction*> actions;
    // Null actions are skipped; two nulls give nullptr.
    if (first) actions.push_back(first);
    if (second) actions.push_back(second);
    return createFromList(actions);
}

CCSequence* CCSequence::createFromList(const std::vector<CCFiniteTimeAction*>& actions) {
    // An empty list yields nullptr.
    if (actions.empty()) return nullptr;
    auto* sequence = new CCSequence;
    float duration = 0.0f;
    for (CCFiniteTimeAction* action : actions) {
        action->retain();
        // The duration is the sum of the parts. For example, 0.5 s and 0.25 s make 0.75 s.
        duration += action->getDuration();
    }
    sequence->m_actions = actions;
    sequence->initWithDuration(duration);
    sequence->autorelease();
    return sequence;
}

void CCSequence::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // Starting again goes back to the first action. advanceTo starts each action only when it is
    // reached.
    m_current = 0;
    m_currentStarted = false;
    m_currentStart = 0.0f;
}

void CCSequence::step(float dt) {
    m_elapsed += dt;
    // Time within the slack of the end snaps to it, so float sums that fall just short still
    // finish the last action.
    if (m_elapsed < m_fDuration && m_fDuration - m_elapsed <= kCCActionTimeSlack) m_elapsed = m_fDuration;
    advanceTo(std::min(m_elapsed, m_fDuration));
}

// The fraction becomes seconds, and 1 or more is exactly the end.
void CCSequence::update(float time) { advanceTo(time >= 1.0f ? m_fDuration : time * m_fDuration); }

// Finishes every action that ends by `now` (seconds from the start) and brings the one that holds `now`
// up to date.
void CCSequence::advanceTo(float now) {
    // For example, with 0.5 s and 0.25 s actions and now = 0.6, the first is updated to 1 and
    // stopped, and the second gets update(0.4). A zero-length action finishes at once with
    // update(1).
    while (m_current < m_actions.size() && m_pTarget) {
        CCFiniteTimeAction* action = m_actions[m_current];
        if (!m_currentStarted) {
            action->startWithTarget(m_pTarget);
            m_currentStarted = true;
        }
        const float duration = action->getDuration();
        const float end = m_currentStart + duration;
        if (now + kCCActionTimeSlack < end) {
            action->update(duration > 0.0f ? (now - m_currentStart) / duration : 1.0f);
            return;
        }
        action->update(1.0f);
        action->stop();
        m_currentStart = end;
        ++m_current;
        m_currentStarted = false;
    }
}

void CCSequence::stop() {
    // Only an action that has started and not yet finished is stopped.
    if (m_currentStarted && m_current < m_actions.size()) m_actions[m_current]->stop();
    m_currentStarted = false;
    CCActionInterval::stop();
}

} // namespace cocos2d
