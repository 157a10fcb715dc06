// The playback bar: play, pause, speed, edit and exit.
// Declared with the operations the root layer calls; the bar itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "platform/scene/CCLayer.h"

class PlayBar : public cocos2d::CCLayer {
public:
    // Back to the start of a playback.
    virtual void reset() = 0;
};
