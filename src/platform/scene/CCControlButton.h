// A push button over a nine-slice background: touch-down on it, touch-up inside or outside, drags in
// and out are reported as control events. Its size is its preferred size (the background's own size
// until one is set); the background fills it. A button may have a second background for its highlighted
// state, shown in place of the normal one while it is highlighted.
//
// While highlighted, an enabled button that is not selected grows to 1.1 times its size (a scale action
// of 0.05 s, or at once while the button is off the scene; back to 1 when the highlight goes), unless
// zooming on touch-down is off. A selected button
// ignores drags: a move only takes its highlight away. Its opacity and tint go to its backgrounds (the
// opacity to every child that has one). The adjust-background flag says whether the background is sized
// to the button's title rather than to the preferred size; these buttons have no title, so it only
// records the owner's choice: a non-zero preferred size clears it and a zero one sets it.
//
// Ownership: the backgrounds are children of the button. Thread: main only.
#pragma once

#include "CCControl.h"

namespace cocos2d::extension {

class CCScale9Sprite;

class CCControlButton : public CCControl {
public:
    // nullptr for a null background. Autoreleased.
    static CCControlButton* create(CCScale9Sprite* backgroundSprite);

    void setPreferredSize(const CCSize& size);
    const CCSize& getPreferredSize() const { return m_preferredSize; }
    CCScale9Sprite* getBackgroundSprite() const { return m_backgroundSprite; }
    // Replaces the background of the normal or the highlighted state (null: the highlighted state shows
    // the normal background again; a null normal background is ignored).
    void setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state);
    CCScale9Sprite* getBackgroundSpriteForState(CCControlState state) const;
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void setColor(const ccColor3B& color) override;
    void setOpacity(unsigned char opacity) override;
    void setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }
    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() const { return m_doesAdjustBackgroundImage; }
    void needsLayout();

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

private:
    void showStateBackground();

    CCScale9Sprite* m_backgroundSprite = nullptr;
    CCScale9Sprite* m_highlightedBackgroundSprite = nullptr;
    CCSize m_preferredSize;
    bool m_isPushed = false;
    bool m_zoomOnTouchDown = true;
    bool m_doesAdjustBackgroundImage = true;
};

// The tag of the scale action of a button's zoom.
inline constexpr int kCCControlButtonZoomActionTag = 0xCCCB0001;

} // namespace cocos2d::extension
