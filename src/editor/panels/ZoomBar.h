// The zoom bar: the canvas zoom as a ratio (1 = 100 %).
// Declared with the operations the root layer calls; the bar itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "platform/scene/CCLayer.h"

class ZoomBar : public cocos2d::CCLayer {
public:
    virtual float getZoomRatio() = 0;
    virtual void setZoomRatio(float ratio) = 0;
    // Observer: reads the canvas view's zoom again.
    virtual void setUIValue(cocos2d::CCObject* object) = 0;
};
