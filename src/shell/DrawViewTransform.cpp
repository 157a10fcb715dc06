// The canvas view's layer transform controller: the controller's points, handle hits and drags, rotation,
// and the affine transform from the shown rectangle to the reshaped one.
#include "DrawView.h"

void DrawView::Transform_EnableShowController(bool) {}
void DrawView::Transform_Rotate(float, bool) {}
void DrawView::Transform_Translate(float, float, bool) {}
void DrawView::Transform_Apply() {}
void DrawView::applyTransform(bool) {}
int DrawView::WhichControlPointSelected(const cocos2d::CCPoint&) { return -1; }
bool DrawView::GetNewPoint(const cocos2d::CCPoint[4], int, float, float, cocos2d::CCPoint*,
                           cocos2d::CCPoint*) {
    return false;
}
bool DrawView::GetNewPoint2(const cocos2d::CCPoint[4], int, float, float, cocos2d::CCPoint*,
                            cocos2d::CCPoint*) {
    return false;
}
std::optional<DWAffineTransform> DrawView::GetTransformPoints3(const cocos2d::CCPoint[4],
                                                               const cocos2d::CCPoint[4]) {
    return std::nullopt;
}
void DrawView::controllerTouchBegan(cocos2d::CCTouch*) {}
void DrawView::controllerTouchMoved(cocos2d::CCTouch*) {}
void DrawView::controllerTouchEnded(cocos2d::CCTouch*) {}
