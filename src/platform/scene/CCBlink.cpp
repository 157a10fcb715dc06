// Blinking.
#include "CCBlink.h"

#include "CCNode.h"

#include <algorithm>
#include <cmath>

namespace cocos2d {

CCBlink* CCBlink::create(float duration, unsigned blinks) {
    auto* action = new CCBlink;
    action->initWithDuration(duration);
    // Zero blinks becomes 1, which keeps the slice width at 484 finite.
    action->m_nTimes = std::max(blinks, 1u);
    action->autorelease();
    return action;
}

void CCBlink::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    m_bOriginalVisible = target->isVisible();
}

void CCBlink::update(float time) {
    if (!m_pTarget) return;
    // At the end, the visibility from the start is restored rather than whatever the last slice
    // left.
    if (time >= 1.0f) {
        m_pTarget->setVisible(m_bOriginalVisible);
        return;
    }
    const float slice = 1.0f / static_cast<float>(m_nTimes);
    // Example: 3 blinks give slice 1/3; at time 0.1 the offset 0.1 is under 1/6, so the target is
    // hidden; at time 0.2 it is shown.
    m_pTarget->setVisible(std::fmod(time, slice) >= slice / 2.0f);
}

void CCBlink::stop() {
    // The visibility is restored before the base class clears m_pTarget.
    if (m_pTarget) m_pTarget->setVisible(m_bOriginalVisible);
    CCActionInterval::stop();
}

} // namespace cocos2d
