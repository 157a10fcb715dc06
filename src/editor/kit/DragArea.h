// The grip of a table row: a picture that fills the grip's size, plain or highlighted.
#pragma once

#include "platform/scene/CCNode.h"

namespace cocos2d {
class CCSprite;
class CCTouch;
} // namespace cocos2d

class DragArea : public cocos2d::CCNode {
public:
    // Makes the plain picture fitted to `size` (each call adds one).
    void setContentSize(const cocos2d::CCSize& size) override;
    // Replaces the picture by the highlighted or the plain one.
    void setHighlight(bool on);
    cocos2d::CCRect rect() const;
    // Edges included.
    bool containsTouchLocation(cocos2d::CCTouch* touch) const;

private:
    void showPicture(const char* file);

    cocos2d::CCSprite* m_pSprite = nullptr; // a child
};
