// The root of what the director draws: a node the size of the screen, placed by its bottom-left corner.
#pragma once

#include "CCNode.h"

namespace cocos2d {

class CCScene : public CCNode {
public:
    CCScene();
    // Autoreleased.
    static CCScene* create();
    // Sets the content size to the director's design size.
    bool init() override;
};

} // namespace cocos2d
