// The layer position bar: the active layer's opacity.
// Declared with the operations the root layer calls; the bar itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "platform/scene/CCLayer.h"

class LayerPosBar : public cocos2d::CCLayer {
public:
    // Observer: {"Alpha"}.
    virtual void refreshLayerAlpha(cocos2d::CCObject* object) = 0;
};
