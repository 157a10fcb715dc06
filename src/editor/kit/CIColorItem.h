// A custom colour slot of the kit: a swatch ("coloritem.png", tinted with the item's colour) inside a
// one-point frame that is black while the item is the active one and grey otherwise. The item's colour
// changes only while it is active. Touching the item posts "notificationColorItemActive" with the item;
// its owner decides what becomes active.
//
// Layout (setContentSize): the frame fills the item; the swatch is centred, scaled to the item's width
// less 2 points. Children are made by the first layout and placed by every one. Touches: one at a time,
// priority -10, claimed (and swallowed) inside the item, edges included.
//
// Thread: main only.
#pragma once

#include "platform/scene/CCLayer.h"

namespace cocos2d {
class CCLayerColor;
class CCSprite;
} // namespace cocos2d

class CIColorItem : public cocos2d::CCLayer {
public:
    CIColorItem();
    // Autoreleased.
    static CIColorItem* create();

    void setContentSize(const cocos2d::CCSize& size) override;
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

    void setColorItemActive(bool active);
    bool isColorItemActive() const { return m_bActive; }
    // Only while active: the swatch shows (r, g, b) (each value's low byte) and the item keeps them.
    void setColorItemRGB(int r, int g, int b);
    void getColorItemRGB(int& r, int& g, int& b) const;
    cocos2d::CCRect rect() const;
    bool containsTouchLocation(cocos2d::CCTouch* touch) const;

    cocos2d::CCLayerColor* getFrame() const { return m_pFrame; }
    cocos2d::CCSprite* getSwatch() const { return m_pSwatch; }

private:
    void showFrame();
    void showSwatch();

    bool m_bMade = false; // the first layout made the children
    cocos2d::CCLayerColor* m_pFrame = nullptr;
    cocos2d::CCSprite* m_pSwatch = nullptr;
    bool m_bActive = false;
    int m_nRed = 255;
    int m_nGreen = 255;
    int m_nBlue = 255;
};
