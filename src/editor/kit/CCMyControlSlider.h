// The scene layer's horizontal slider that also tells the end of a drag: after its own release handling
// (which sets the final value and sends value changed, 256) it sends touch up inside (32) when the touch
// ends on the slider, with its half thumb of slack, and touch up outside (64) when not. An owner that
// listens to all three treats a value that arrives with a touch-up event as final.
//
// Ranges, allowed ranges, layout and touches are the scene slider's; owners set the range through
// setMinimumValue and setMaximumValue, or touches reach nothing but 0. Thread: main only.
#pragma once

#include "platform/scene/CCControlSlider.h"

class CCMyControlSlider : public cocos2d::extension::CCControlSlider {
public:
    ~CCMyControlSlider() override;
    // Sprites of the three pictures; nullptr when one cannot be loaded. Autoreleased.
    static CCMyControlSlider* create(const char* backgroundFile, const char* progressFile,
                                     const char* thumbFile);
    // nullptr when a sprite is null. Autoreleased.
    static CCMyControlSlider* create(cocos2d::CCSprite* background, cocos2d::CCSprite* progress,
                                     cocos2d::CCSprite* thumb);

    void ccTouchEnded(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
};
