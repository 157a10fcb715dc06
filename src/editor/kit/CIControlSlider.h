// The kit's vertical slider: a background picture, a progress picture standing on the slider's bottom
// edge, and a thumb that moves up and down over the background's height; the value grows upward.
//
// - setValue clamps to minimum .. maximum, lays out and sends value changed on every call, changed or
//   not (owners restore sliders by setting them and rely on hearing it). setMinimumValue and
//   setMaximumValue also set the allowed range on their side; a minimum at or above the maximum moves
//   the maximum to minimum + 1, a maximum at or below the minimum moves the minimum to maximum - 1; then
//   the value is set again. Call order matters, as each may move the other bound.
// - Touches reach the values of the allowed range only, which is 0 .. 1 when the slider is made and
//   follows the two setters afterwards. A touch is the slider's when it lies on the bounding box
//   stretched by half a thumb's height above and below; the press and each move set the value at the
//   touch's height (clamped to the background), the release sets it once more at the thumb's place. No
//   touch-up events are sent: value changed arrives on the press, on every move and on the release.
//   While pressed the slider is selected and its thumb grey; a cancelled touch ends the press without
//   setting the value.
// - Layout: the content size is the union of the background's and the thumb's bounding boxes as the
//   sprites stand when the slider is made; the background is centred, the progress anchored at its
//   bottom middle at (width / 2, 0), the thumb's centre at x = width / 2 and at y = (value - minimum) /
//   (maximum - minimum) times the background's height. The progress picture never changes.
//
// Events go through the control's target-action pairs (value changed, 256). Touches: targeted,
// swallowing, at the control's priority (1 unless the owner sets another).
//
// Ownership: the slider holds one reference to each of its sprites; initWithSprites also makes them its
// children (the sprite setters only swap the references). Thread: main only.
#pragma once

#include "platform/scene/CCControl.h"

namespace cocos2d {
class CCSprite;
}

class CIControlSlider : public cocos2d::extension::CCControl {
public:
    ~CIControlSlider() override;
    // Sprites of the three pictures; nullptr when one cannot be loaded. Autoreleased.
    static CIControlSlider* create(const char* backgroundFile, const char* progressFile,
                                   const char* thumbFile);
    // nullptr when a sprite is null. Autoreleased.
    static CIControlSlider* create(cocos2d::CCSprite* background, cocos2d::CCSprite* progress,
                                   cocos2d::CCSprite* thumb);

    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchMoved(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchEnded(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchCancelled(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    // The thumb shows half transparent while the slider is disabled.
    void setEnabled(bool enabled) override;
    // Places the thumb at the value (with all three sprites present).
    virtual void needsLayout();
    // The touch, in the parent's space, on the bounding box with half a thumb's height of slack above
    // and below.
    bool isTouchInside(cocos2d::CCTouch* touch) const override;

    virtual float getValue() const { return m_fValue; }
    virtual void setValue(float value);
    virtual float getMinimumValue() const { return m_fMinimumValue; }
    virtual void setMinimumValue(float value);
    virtual float getMaximumValue() const { return m_fMaximumValue; }
    virtual void setMaximumValue(float value);
    virtual float getMinimumAllowedValue() const { return m_fMinimumAllowedValue; }
    // Stored only.
    virtual void setMinimumAllowedValue(float value) { m_fMinimumAllowedValue = value; }
    virtual float getMaximumAllowedValue() const { return m_fMaximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value) { m_fMaximumAllowedValue = value; }
    virtual cocos2d::CCSprite* getThumbSprite() const { return m_pThumbSprite; }
    // Each holds the new sprite and lets the old one go; the children stay as they are.
    virtual void setThumbSprite(cocos2d::CCSprite* sprite);
    virtual cocos2d::CCSprite* getProgressSprite() const { return m_pProgressSprite; }
    virtual void setProgressSprite(cocos2d::CCSprite* sprite);
    virtual cocos2d::CCSprite* getBackgroundSprite() const { return m_pBackgroundSprite; }
    virtual void setBackgroundSprite(cocos2d::CCSprite* sprite);
    // False when the control cannot initialise or a sprite is null.
    virtual bool initWithSprites(cocos2d::CCSprite* background, cocos2d::CCSprite* progress,
                                 cocos2d::CCSprite* thumb);

protected:
    // The touch in the slider's space, y clamped to 0 .. the background's height.
    cocos2d::CCPoint locationFromTouch(cocos2d::CCTouch* touch) const;
    // The value at the location's height, clamped to the allowed range.
    float valueForLocation(const cocos2d::CCPoint& location) const;
    void sliderBegan(const cocos2d::CCPoint& location);
    void sliderMoved(const cocos2d::CCPoint& location);
    void sliderEnded();

private:
    float backgroundHeight() const;
    // The thumb white again and the slider no longer selected.
    void endPress();

    float m_fValue = 0.0f;
    float m_fMinimumValue = 0.0f;
    float m_fMaximumValue = 0.0f;
    float m_fMinimumAllowedValue = 0.0f;
    float m_fMaximumAllowedValue = 0.0f;
    cocos2d::CCSprite* m_pThumbSprite = nullptr;
    cocos2d::CCSprite* m_pProgressSprite = nullptr;
    cocos2d::CCSprite* m_pBackgroundSprite = nullptr;
};
