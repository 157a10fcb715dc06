// The transform bar: the pending transform's angle, apply and cancel.
// Declared with the operations the root layer calls; the bar itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "platform/scene/CCLayer.h"

class TransformBar : public cocos2d::CCLayer {
public:
    // Observer: reads the controller's values again.
    virtual void setUIValue(cocos2d::CCObject* object) = 0;
};
