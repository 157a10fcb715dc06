// A push button over a nine-slice background: touch-down on it, touch-up inside or outside, drags in
// and out are reported as control events. Its size is its preferred size (the background's own size
// until one is set); the background fills it.
//
// Ownership: the background is a child of the button. Thread: main only.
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
    void setColor(const ccColor3B& color) override;
    void needsLayout();

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

private:
    CCScale9Sprite* m_backgroundSprite = nullptr;
    CCSize m_preferredSize;
    bool m_isPushed = false;
    bool m_wasInside = false;
};

} // namespace cocos2d::extension
