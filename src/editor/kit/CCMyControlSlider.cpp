// Horizontal sliders that report the end of a drag.
#include "CCMyControlSlider.h"

#include "platform/scene/CCSprite.h"

using namespace cocos2d;
using namespace cocos2d::extension;

CCMyControlSlider::~CCMyControlSlider() = default;

CCMyControlSlider* CCMyControlSlider::create(const char* backgroundFile, const char* progressFile,
                                             const char* thumbFile) {
    // A picture that fails to load gives a null sprite, which is handed on unchanged to the other
    // overload.
    return create(CCSprite::create(backgroundFile), CCSprite::create(progressFile),
                  CCSprite::create(thumbFile));
}

CCMyControlSlider* CCMyControlSlider::create(CCSprite* background, CCSprite* progress, CCSprite* thumb) {
    // On a failed init the new object is released rather than autoreleased, dropping its only
    // reference, and nullptr is returned.
    auto* slider = new CCMyControlSlider;
    if (!slider->initWithSprites(background, progress, thumb)) {
        slider->release();
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

void CCMyControlSlider::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    // The base handling runs first, so the final value and its value-changed event go out before
    // the touch-up event, and an owner reading the value on touch-up sees the settled one.
    CCControlSlider::ccTouchEnded(touch, event);
    sendActionsForControlEvents(isTouchInside(touch) ? CCControlEventTouchUpInside
                                                     : CCControlEventTouchUpOutside);
}
