// Moves the target in a straight line from where it is when the action starts to a fixed position.
#pragma once

#include "CCAction.h"
#include "ccTypes.h"

namespace cocos2d {

class CCMoveTo : public CCActionInterval {
public:
    // Autoreleased.
    static CCMoveTo* create(float duration, const CCPoint& position);
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

private:
    CCPoint m_endPosition;
    CCPoint m_startPosition;
};

} // namespace cocos2d
