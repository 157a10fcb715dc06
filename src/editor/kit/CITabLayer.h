// A page of a tab view (CITabView): a layer the owner fills with its own nodes. Touches are off until
// the owner switches them on; then the page claims, and swallows, touches that begin on it (edges
// included), one at a time.
//
// Thread: main only.
#pragma once

#include "platform/scene/CCLayer.h"

class CITabLayer : public cocos2d::CCLayer {
public:
    CITabLayer();
    ~CITabLayer() override;

    void setContentSize(const cocos2d::CCSize& size) override;
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

    // (0, 0, width, height).
    cocos2d::CCRect rect() const;
    // Whether the touch, in the page's node space, lies on rect().
    bool containsTouchLocation(cocos2d::CCTouch* touch) const;
};
