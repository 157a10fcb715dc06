// An on/off switch: a strip that holds the "on" picture, the thumb and the "off" picture side by side
// slides behind a window the size of the mask picture; on shows the "on" picture with the thumb at the
// window's right edge, off the "off" picture with the thumb at its left.
//
// setOn sends value changed on every call. A tap toggles the switch; a drag moves the strip with the
// touch and the release decides by where the thumb lies (right half: on). The thumb is tinted grey while
// pressed. Drawing is clipped to the mask picture's rectangle (its shape is not used), the thumb drawn
// over it unclipped; the switch's content size is the mask's size and its anchor the centre.
//
// Ownership: the switch holds one reference to each sprite; the "on", "off" and thumb sprites are its
// children. Thread: main only.
#pragma once

#include "CCControl.h"

namespace cocos2d {
class CCSprite;
}

namespace cocos2d::extension {

class CCControlSwitch : public CCControl {
public:
    ~CCControlSwitch() override;
    // nullptr when a sprite is null. Starts on. Autoreleased.
    static CCControlSwitch* create(CCSprite* mask, CCSprite* on, CCSprite* off, CCSprite* thumb);
    bool initWithMaskSprite(CCSprite* mask, CCSprite* on, CCSprite* off, CCSprite* thumb);

    void setOn(bool on) { setOn(on, false); }
    // Animated: the strip slides over 0.2 s; the value is set (and sent) at once either way.
    void setOn(bool on, bool animated);
    bool isOn() const { return m_bOn; }
    // Whether the current or last press dragged the strip.
    bool hasMoved() const { return m_bMoved; }
    // The parts show half transparent while the switch is disabled.
    void setEnabled(bool enabled) override;

    // The strip's offset: 0 when on, down to the off position (the "on" picture's width less half the
    // thumb's, negated) when off; clamped between the two.
    void setSliderXPosition(float x);
    float getSliderXPosition() const { return m_fSliderXPosition; }
    float getOnPosition() const { return m_fOnPosition; }
    float getOffPosition() const { return m_fOffPosition; }
    CCSprite* getThumbSprite() const { return m_pThumbSprite; }

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    void visit() override;

private:
    void layoutParts();
    void endPress(CCTouch* touch);

    CCSprite* m_pMaskSprite = nullptr;
    CCSprite* m_pOnSprite = nullptr;
    CCSprite* m_pOffSprite = nullptr;
    CCSprite* m_pThumbSprite = nullptr;
    float m_fSliderXPosition = 0.0f;
    float m_fOnPosition = 0.0f;
    float m_fOffPosition = 0.0f;
    float m_fInitialTouchXPosition = 0.0f;
    bool m_bOn = true;
    bool m_bMoved = false;
};

} // namespace cocos2d::extension
