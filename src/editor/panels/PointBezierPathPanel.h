// The text path panel: the four points of a text layer's path.
// Declared with the operations the root layer calls; the panel itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "editor/kit/CIPanel.h"

class PointBezierPathPanel : public CIPanel {
public:
    // Observer: the path's points ({"pointBezierPath_i_x/y"}).
    virtual void setPathType(cocos2d::CCObject* object) = 0;
};
