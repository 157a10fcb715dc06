// The mouse wheel over a panel's list or grid: the content moves 3 points per step of the wheel.
// Thread: main only.
#pragma once

namespace cocos2d::extension {
class CCScrollView;
}

// The view's content offset y becomes y - 3 `dy`, held between the view's lowest and highest container
// offsets (a container shorter than the view rests at the lowest, its top at the view's top), at once.
void ScrollByWheel(cocos2d::extension::CCScrollView* view, float dy);
