// The mouse wheel over a panel's list or grid.
#include "WheelScroll.h"

#include "platform/scene/CCScrollView.h"

#include <algorithm>

void ScrollByWheel(cocos2d::extension::CCScrollView* view, float dy) {
    if (!view) return;
    cocos2d::CCPoint offset = view->getContentOffset();
    const float low = view->minContainerOffset().y, high = view->maxContainerOffset().y;
    offset.y = std::max(low, std::min(high, offset.y - 3 * dy));
    view->setContentOffset(offset, false);
}
