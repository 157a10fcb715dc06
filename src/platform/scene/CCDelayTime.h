// Does nothing for its duration; a pause inside a sequence.
#pragma once

#include "CCAction.h"

namespace cocos2d {

class CCDelayTime : public CCActionInterval {
public:
    // Autoreleased.
    static CCDelayTime* create(float duration) {
        auto* action = new CCDelayTime;
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
};

} // namespace cocos2d
