// The horizontal slider: a background picture, a progress picture that grows from the left edge to the
// thumb, and a thumb that moves along the background; the value grows from left to right.
//
// - setValue clamps to minimum .. maximum, lays out and sends value changed on every call, changed or
//   not. setMinimumValue and setMaximumValue also set the allowed range on their side; a minimum at or
//   above the maximum moves the maximum to minimum + 1, a maximum at or below the minimum moves the
//   minimum to maximum - 1; then the value is set again.
// - Touches may reach the values of the allowed range only (0 .. 0 until the setters ran). A touch is
//   the slider's when it lies on the bounding box widened by half a thumb on each side; the press and
//   each move set the value at the touch's x (clamped to the background), the release sets it once more
//   at the thumb's place. While pressed the control is selected and the thumb tinted grey.
// - Layout: the content size is the union of the background's and the thumb's bounding boxes as they
//   stand when the slider is made; the background is centred, the progress anchored at its left middle
//   at x = 0, the thumb's centre on the middle line at x = (value - minimum) / (maximum - minimum) times
//   the background's content width, and the progress is drawn up to there (its texture rectangle, in the
//   picture's pixels, is that width divided by the progress sprite's horizontal scale).
//
// Ownership: the slider holds one reference to each of its three sprites, which are also its children.
// Thread: main only.
#pragma once

#include "CCControl.h"

namespace cocos2d {
class CCSprite;
}

namespace cocos2d::extension {

class CCControlSlider : public CCControl {
public:
    ~CCControlSlider() override;
    // Sprites of the three pictures; nullptr when one cannot be loaded. Autoreleased.
    static CCControlSlider* create(const char* backgroundFile, const char* progressFile,
                                   const char* thumbFile);
    // nullptr when a sprite is null. Autoreleased.
    static CCControlSlider* create(CCSprite* background, CCSprite* progress, CCSprite* thumb);
    virtual bool initWithSprites(CCSprite* background, CCSprite* progress, CCSprite* thumb);

    float getValue() const { return m_value; }
    virtual void setValue(float value);
    float getMinimumValue() const { return m_minimumValue; }
    virtual void setMinimumValue(float value);
    float getMaximumValue() const { return m_maximumValue; }
    virtual void setMaximumValue(float value);
    float getMinimumAllowedValue() const { return m_minimumAllowedValue; }
    void setMinimumAllowedValue(float value) { m_minimumAllowedValue = value; }
    float getMaximumAllowedValue() const { return m_maximumAllowedValue; }
    void setMaximumAllowedValue(float value) { m_maximumAllowedValue = value; }
    CCSprite* getBackgroundSprite() const { return m_backgroundSprite; }
    CCSprite* getProgressSprite() const { return m_progressSprite; }
    CCSprite* getThumbSprite() const { return m_thumbSprite; }

    // The thumb shows half transparent while the slider is disabled.
    void setEnabled(bool enabled) override;
    bool isTouchInside(CCTouch* touch) const override;
    virtual void needsLayout();

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    // Ends the press like a release, without setting the value.
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

protected:
    // The touch in the slider's space, x clamped to 0 .. the background's content width.
    CCPoint locationFromTouch(CCTouch* touch) const;
    // The value at x, clamped to the allowed range.
    float valueForLocation(const CCPoint& location) const;
    void sliderBegan(const CCPoint& location);
    void sliderMoved(const CCPoint& location);
    void sliderEnded();

private:
    float m_value = 0.0f;
    float m_minimumValue = 0.0f;
    float m_maximumValue = 0.0f;
    float m_minimumAllowedValue = 0.0f;
    float m_maximumAllowedValue = 0.0f;
    CCSprite* m_backgroundSprite = nullptr;
    CCSprite* m_progressSprite = nullptr;
    CCSprite* m_thumbSprite = nullptr;
};

} // namespace cocos2d::extension
