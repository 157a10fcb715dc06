// Scales the target from its scale when the action starts to a fixed scale, along each axis.
#pragma once

#include "CCAction.h"

namespace cocos2d {

class CCScaleTo : public CCActionInterval {
public:
    // Autoreleased.
    static CCScaleTo* create(float duration, float scale);
    static CCScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(CCNode* target) override;
    void update(float time) override;

private:
    float m_fStartScaleX = 1.0f;
    float m_fStartScaleY = 1.0f;
    float m_fEndScaleX = 1.0f;
    float m_fEndScaleY = 1.0f;
};

} // namespace cocos2d
