// The layer panel: the document's layers as a reorderable list.
// Declared with the operations the root layer calls; the panel itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "editor/kit/CIPanel.h"

class LayerPanel : public CIPanel {
public:
    // Scrolls the list by the wheel's deltas (points).
    virtual void scrollWheel(float dx, float dy) = 0;
    // Observers: the background row's picture (a CCString name), a row to redraw (a CCInteger).
    virtual void setBackgroundCell(cocos2d::CCObject* object) = 0;
    virtual void updateCell(cocos2d::CCObject* object) = 0;
};
