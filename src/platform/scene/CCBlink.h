// Blinks the target: over the duration it is hidden and shown `blinks` times (hidden in the first half of
// each period, shown in the second); at the end it has the visibility it had at the start.
#pragma once

#include "CCAction.h"

namespace cocos2d {

class CCBlink : public CCActionInterval {
public:
    // Autoreleased.
    static CCBlink* create(float duration, unsigned blinks);
    void startWithTarget(CCNode* target) override;
    void update(float time) override;
    void stop() override;

private:
    unsigned m_nTimes = 1;
    bool m_bOriginalVisible = true;
};

} // namespace cocos2d
