// The brush property bar: the current brush and the favourite brushes.
// Declared with the operations the root layer calls; the bar itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "platform/scene/CCLayer.h"

class BrushesBar : public cocos2d::CCLayer {
public:
    // Reloads the current brush into the canvas view, and the favourite list.
    virtual void setCurrentBrush() = 0;
    virtual void refreshBrushes() = 0;
};
