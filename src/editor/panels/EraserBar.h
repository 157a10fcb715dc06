// The eraser property bar.
// Declared with the operations the root layer calls; the bar itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "platform/scene/CCLayer.h"

class EraserBar : public cocos2d::CCLayer {
public:
    // Reloads the current eraser into the canvas view.
    virtual void setCurrentEraser() = 0;
};
