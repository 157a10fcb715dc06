// The base of the painting editor's property bars: the horizontal strip that shows the current tool's
// settings. It draws the strip's background and one vertical separator, fixes that separator's x for the
// bars' own layouts, and claims (and so swallows) every touch that begins on the strip, edges included,
// so the canvas under it never sees it (priority -1: after buttons, colour items and panel title bars,
// before panels).
//
// Layout: derived bars call setContentSize first and then place their items, each centred at
// y = height / 2 + 1 (getItemCentreY): the tool's icon at x = 30, controls from the separator at x = 60.
// Every setContentSize adds the background and the separator again: owners size a bar once.
//
// Ownership: the pictures are children. Thread: main only.
#pragma once

#include "platform/scene/CCLayer.h"

class CIBar : public cocos2d::CCLayer {
public:
    CIBar();
    ~CIBar() override;

    // The content size, then the background (stretched over the bar, 1.5 points past its top and bottom
    // edges) and the separator (10 points shorter than the bar, its centre 3 points above the bar's).
    void setContentSize(const cocos2d::CCSize& size) override;
    // Claims the touch when it begins on the bar (containsTouchLocation). Bars that track touches
    // themselves call this first.
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

    // 60: the separator's x, from the bar's left edge; controls are measured from it.
    float getFirstSeparatorPositionX() const { return kFirstSeparatorX; }
    // 30: the centre of the tool's icon, half way to the separator.
    float getToolIconPositionX() const { return kFirstSeparatorX / 2; }
    // height / 2 + 1: the y of every item's centre.
    float getItemCentreY() const { return getContentSize().height / 2 + 1; }
    // (0, 0, width, height).
    cocos2d::CCRect rect() const;
    // Whether the touch, in the bar's node space, lies on rect() (edges included).
    bool containsTouchLocation(cocos2d::CCTouch* touch) const;

private:
    static constexpr float kFirstSeparatorX = 60.0f;
};
