// Labels in crowded bars. A label's text is a name the user reads whole: where the bar leaves it too
// little room, its font shrinks until it keeps to a place of its own, clear of the controls beside it.
#pragma once

#include "platform/scene/ccTypes.h"

#include <vector>

namespace cocos2d {
class CCLabelTTF;
}

// The smallest font size a label is shrunk to.
inline constexpr float kSmallestLabelSize = 6;
// The room a label keeps along x from the controls beside it and from its place's right end.
inline constexpr float kLabelClearance = 2;

// Shrinks `label`'s font a point at a time, from the size it has, until its box (in its parent's space,
// where it stands) lies within `place` and clears every box of `controls` by kLabelClearance along x;
// never below kSmallestLabelSize. A label that fits keeps its size; its text and position never change.
void FitLabel(cocos2d::CCLabelTTF* label, const cocos2d::CCRect& place,
              const std::vector<cocos2d::CCRect>& controls = {});
