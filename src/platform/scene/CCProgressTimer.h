// A progress bar over a sprite: it shows the part of the sprite that its percentage (0 to 100) uncovers.
//
// Only the bar kind exists. The bar grows out of its midpoint (a fraction of the sprite, (0, 0) its
// bottom-left corner) along the axes that its change rate names (1 on an axis: the bar grows along it;
// 0: that axis is always shown whole): with midpoint (0, 0) and rate (1, 0) it fills from the left. The
// content size is the sprite's; the anchor is the centre. The sprite's texture rectangle, tint and
// opacity are drawn; the sprite itself is never added to the scene.
//
// Ownership: the timer holds one reference to its sprite. Thread: main (GL) only.
#pragma once

#include "CCNodeRGBA.h"

namespace cocos2d {

class CCSprite;

enum CCProgressTimerType {
    kCCProgressTimerTypeBar,
};

class CCProgressTimer : public CCNodeRGBA {
public:
    CCProgressTimer();
    ~CCProgressTimer() override;
    // nullptr for a null sprite. Autoreleased.
    static CCProgressTimer* create(CCSprite* sprite);

    void setType(CCProgressTimerType type) { setShown(m_eType, type); }
    // Clamped to 0 .. 100.
    void setPercentage(float percentage);
    float getPercentage() const { return m_fPercentage; }
    void setMidpoint(const CCPoint& midpoint);
    void setBarChangeRate(const CCPoint& rate);

    // The shown part as fractions of the sprite: bottom-left and top-right corners.
    void shownFractions(CCPoint* low, CCPoint* high) const;
    void draw() override;

private:
    CCSprite* m_pSprite = nullptr;
    CCProgressTimerType m_eType = kCCProgressTimerTypeBar;
    float m_fPercentage = 0.0f;
    CCPoint m_tMidpoint;
    CCPoint m_tBarChangeRate;
};

} // namespace cocos2d
