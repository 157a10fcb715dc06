// The text bar: the text layer's text, font and colours.
// Declared with the operations the root layer calls; the bar itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "platform/scene/CCLayer.h"

class TextBar : public cocos2d::CCLayer {
public:
    // Shows or hides the bar and, apart from it, its edit box (child 201).
    virtual void setTextBarVisible(bool visible) = 0;
    // Gives the edit box the keyboard, as a touch on it would.
    virtual void touchEditBox() = 0;
    // Observers: edge and font colours ({"red", "green", "blue", "alpha"}), the text (a CCString), the
    // general drawing format (a dictionary).
    virtual void setEdgeColor(cocos2d::CCObject* object) = 0;
    virtual void setFontColor(cocos2d::CCObject* object) = 0;
    virtual void setText(cocos2d::CCObject* object) = 0;
    virtual void setDrawingFormat(cocos2d::CCObject* object) = 0;
};
