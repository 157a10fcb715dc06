// Labels in crowded bars.
#include "panel_labels.h"

#include "platform/scene/CCLabelTTF.h"

#include <cmath>

using namespace cocos2d;

namespace {

// Whether two boxes share any area (touching edges do not).
bool Overlap(const CCRect& a, const CCRect& b) {
    // The comparisons are strict, so boxes that only share an edge, such as x 0 to 10 and 10 to
    // 20, do not overlap.
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

bool Fits(const CCLabelTTF* label, const CCRect& place, const std::vector<CCRect>& controls) {
    // The label's box is in its parent's coordinates, so the place and the controls must be given
    // in that same space.
    const CCRect box = label->boundingBox();
    if (box.getMinX() < place.getMinX() || box.getMaxX() > place.getMaxX() ||
        box.getMinY() < place.getMinY() || box.getMaxY() > place.getMaxY())
        return false;
    for (const CCRect& control : controls) {
        // Widens each control by the clearance on both sides along x only; vertically, the
        // control's own extent is used.
        const CCRect kept(control.getMinX() - kLabelClearance, control.getMinY(),
                          control.size.width + 2 * kLabelClearance, control.size.height);
        if (Overlap(box, kept)) return false;
    }
    return true;
}

} // namespace

void FitLabel(CCLabelTTF* label, const CCRect& place, const std::vector<CCRect>& controls) {
    if (!label) return;
    // Text is drawn at whole pixel sizes.
    float size = std::floor(label->getFontSize());
    // The current font is tested first, so a label that fits is untouched. From 9 it tries 8, 7
    // and 6, then stops even if it still does not fit.
    while (!Fits(label, place, controls) && size > kSmallestLabelSize) {
        size -= 1;
        label->setFontSize(size);
    }
}
