// Runs an action again and again, never done; the time an action overshoots its end carries into the
// next round. The action holds one reference to the repeated action.
#pragma once

#include "CCAction.h"

namespace cocos2d {

class CCRepeatForever : public CCAction {
public:
    ~CCRepeatForever() override;
    // Autoreleased; nullptr for a null action.
    static CCRepeatForever* create(CCActionInterval* action);

    void startWithTarget(CCNode* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    void stop() override;

private:
    CCActionInterval* m_pInnerAction = nullptr;
};

} // namespace cocos2d
