// The image filter bar: the active layer's last filter and its parameters.
// Declared with the operations the root layer calls; the bar itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "platform/scene/CCLayer.h"

class ImageFiltersBar : public cocos2d::CCLayer {
public:
    // Observers: the filter's values (a dictionary), a colour parameter's colour (a dictionary).
    virtual void setImageFiltersBar(cocos2d::CCObject* object) = 0;
    virtual void setImageFiltersBarColorBtn(cocos2d::CCObject* object) = 0;
};
