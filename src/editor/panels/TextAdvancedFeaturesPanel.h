// The text advanced features panel: a text layer's edge and line settings.
// Declared with the operations the root layer calls; the panel itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "editor/kit/CIPanel.h"

class TextAdvancedFeaturesPanel : public CIPanel {
public:
    // Observer: the advanced drawing format (a dictionary).
    virtual void setAdvancedDrawingFormat(cocos2d::CCObject* object) = 0;
};
