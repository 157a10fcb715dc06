// The canvas view's layer transform controller: the controller's points, handle hits and drags, rotation,
// and the affine transform from the shown rectangle to the reshaped one. The geometry itself is in
// TransformGeometry; this file keeps the state and talks to the engine, which draws the controller and
// the layer's preview.
//
// m_ptControllerOrigin holds the controller as it was shown and is the source of every transform until
// it is shown again; m_ptController is the current shape, which a pending rotation (m_fPendingAngle) has
// not yet been baked into. A step that cannot be computed (a folded shape, an empty layer) keeps the
// previous corners and previews nothing.
#include "DrawView.h"

#include "TransformGeometry.h"

#include "editor/host/editor_notifications.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCTouch.h"

#include <algorithm>
#include <cmath>

using cocos2d::CCPoint;

namespace {

// A rotation smaller than this, either way, is no rotation.
constexpr float kAngleEpsilon = 0.00001f;

bool isTurned(float degrees) { return std::fabs(degrees) > kAngleEpsilon; }

} // namespace

struct DrawView::TransformSteps {
    static int active(const DrawView& view) { return VLD_Layer_GetActive(view.m_pContext); }
    // Shows the controller on `corners` around `centre` with `handle` highlighted (-1 none).
    static void show(const DrawView& view, const CCPoint corners[4], const CCPoint& centre, int handle);
    // Previews on the active layer the transform from the origin corners to `corners`, when there is one.
    static void preview(const DrawView& view, const CCPoint corners[4]);
    // The corners for the current drag at node-space `touch`; false when the step cannot be computed.
    static bool dragged(const DrawView& view, const CCPoint& touch, CCPoint out[4]);
};

void DrawView::TransformSteps::show(const DrawView& view, const CCPoint corners[4], const CCPoint& centre,
                                    int handle) {
    dwpoint points[4];
    for (int i = 0; i < 4; ++i) points[i] = dwpoint{corners[i].x, corners[i].y};
    dwpoint middle{centre.x, centre.y};
    VLD_SetTransformContorllerPoints(view.m_pContext, 1, points, &middle, handle);
}

void DrawView::TransformSteps::preview(const DrawView& view, const CCPoint corners[4]) {
    const std::optional<DWAffineTransform> t = shell::GetTransformPoints3(view.m_ptControllerOrigin, corners);
    if (!t) return;
    VLD_Layer_PreviewMovingTransform(view.m_pContext, active(view), t->a, t->b, t->c, t->d, t->tx, t->ty);
}

bool DrawView::TransformSteps::dragged(const DrawView& view, const CCPoint& touch, CCPoint out[4]) {
    const CCPoint d = shell::ControllerDragDelta(view.m_ptTouchStart, touch, view.m_rcView.size.width,
                                                 view.m_rcView.size.height);
    return shell::ReshapeController(view.m_ptController, view.m_nSelectedControlPoint, d.x, d.y, out);
}

void DrawView::Transform_EnableShowController(bool show) {
    if (show) {
        int x = 0, y = 0, w = 0, h = 0;
        VLD_GetBoundRect(m_pContext, TransformSteps::active(*this), &x, &y, &w, &h);
        shell::ControllerPointsForBounds(x, y, w, h, m_ptController);
        std::copy(m_ptController, m_ptController + 5, m_ptControllerOrigin);
        TransformSteps::show(*this, m_ptController, m_ptController[4], -1);
        m_bShowController = true;
        m_fPendingAngle = 0;
    } else {
        VLD_SetTransformContorllerPoints(m_pContext, 0, nullptr, nullptr, -1);
        m_bShowController = false;
        m_fPendingAngle = 0;
        VLD_Layer_CancelPreviewTransform(m_pContext, TransformSteps::active(*this));
    }
    m_bTransformPending = false;
    cocos2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationSetTransformBar);
}

// Each call without commit replaces the previous preview: the angle is measured from the last baked shape.
void DrawView::Transform_Rotate(float degrees, bool commit) {
    if (!m_bShowController) return;
    const DWAffineTransform t = shell::RotationAbout(m_ptController[4], degrees);
    CCPoint turned[4];
    for (int i = 0; i < 4; ++i) {
        const dwpoint p = DWPointApplyAffineTransform(dwpoint{m_ptController[i].x, m_ptController[i].y}, t);
        turned[i] = CCPoint(p.x, p.y);
    }
    if (commit) {
        std::copy(turned, turned + 4, m_ptController);
        m_fPendingAngle = 0;
    } else {
        m_fPendingAngle = degrees;
    }
    TransformSteps::show(*this, turned, m_ptController[4], -1);
    TransformSteps::preview(*this, turned);
    if (isTurned(m_fPendingAngle)) m_bTransformPending = true;
}

void DrawView::Transform_Translate(float dx, float dy, bool commit) {
    if (!m_bShowController) return;
    int x = 0, y = 0, w = 0, h = 0;
    VLD_GetPos(m_pContext, &x, &y, &w, &h);
    // In float: zoomed out, the view is wider than at open and an integer ratio would be 0.
    const float s = static_cast<float>(m_nInitViewWidth) / static_cast<float>(w);
    if (!std::isfinite(s) || s <= 0) return;
    CCPoint moved[5];
    for (int i = 0; i < 5; ++i)
        moved[i] = CCPoint(m_ptController[i].x + dx / s, m_ptController[i].y + dy / s);
    if (commit) std::copy(moved, moved + 5, m_ptController);
    TransformSteps::show(*this, moved, moved[4], -1);
    TransformSteps::preview(*this, moved);
    m_bTransformPending = true;
}

void DrawView::Transform_Apply() {
    if (!m_bTransformPending) return;
    if (isTurned(m_fPendingAngle)) Transform_Rotate(m_fPendingAngle, true);
    const std::optional<DWAffineTransform> t = GetTransformPoints3(m_ptControllerOrigin, m_ptController);
    if (!t) return;
    VLD_Layer_ApplyTransform(m_pContext, TransformSteps::active(*this), t->a, t->b, t->c, t->d, t->tx, t->ty);
}

void DrawView::applyTransform(bool apply) {
    if (apply) {
        Transform_Apply();
        Transform_EnableShowController(true);
    } else {
        Transform_EnableShowController(false);
    }
    setDaubworkState(m_nState);
}

int DrawView::WhichControlPointSelected(const CCPoint& point) {
    CCPoint shown[4];
    for (int i = 0; i < 4; ++i) {
        dwpoint p{m_ptController[i].x, m_ptController[i].y};
        VLD_ConvertLogicalToView(m_pContext, &p);
        shown[i] = CCPoint(p.x, p.y);
    }
    return shell::HitControllerHandle(shown, point);
}

bool DrawView::GetNewPoint(const CCPoint corners[4], int k, float dx, float dy, CCPoint* next,
                           CCPoint* previous) {
    return next && previous && shell::GetNewPoint(corners, k, dx, dy, *next, *previous);
}

bool DrawView::GetNewPoint2(const CCPoint corners[4], int k, float dx, float dy, CCPoint* first,
                            CCPoint* second) {
    return first && second && shell::GetNewPoint2(corners, k, dx, dy, *first, *second);
}

std::optional<DWAffineTransform> DrawView::GetTransformPoints3(const CCPoint from[4], const CCPoint to[4]) {
    return shell::GetTransformPoints3(from, to);
}

void DrawView::controllerTouchBegan(cocos2d::CCTouch* touch) {
    if (!touch) return;
    // A rotation still only shown is baked first, so the drag starts from the shape on the screen.
    if (isTurned(m_fPendingAngle)) Transform_Rotate(m_fPendingAngle, true);
    const CCPoint p = convertTouchToNodeSpace(touch);
    m_nSelectedControlPoint = WhichControlPointSelected(p);
    TransformSteps::show(*this, m_ptController, m_ptController[4], m_nSelectedControlPoint);
    if (m_nSelectedControlPoint < 0) return;
    m_ptTouchStart = p;
    int x = 0, y = 0, w = 0, h = 0;
    VLD_GetPos(m_pContext, &x, &y, &w, &h);
    m_rcView = cocos2d::CCRect(x, y, w, h);
}

// While a handle moves only the controller follows; the layer's preview waits for the end of the drag.
void DrawView::controllerTouchMoved(cocos2d::CCTouch* touch) {
    if (!touch || m_nSelectedControlPoint < 0) return;
    CCPoint corners[4];
    if (!TransformSteps::dragged(*this, convertTouchToNodeSpace(touch), corners)) return;
    TransformSteps::show(*this, corners, shell::ControllerCentre(corners), -1);
    m_bTransformPending = true;
}

void DrawView::controllerTouchEnded(cocos2d::CCTouch* touch) {
    if (!touch || m_nSelectedControlPoint < 0) return;
    CCPoint corners[4];
    const bool reshaped = TransformSteps::dragged(*this, convertTouchToNodeSpace(touch), corners);
    if (reshaped) {
        std::copy(corners, corners + 4, m_ptController);
        m_ptController[4] = shell::ControllerCentre(corners);
    }
    TransformSteps::show(*this, m_ptController, m_ptController[4], -1);
    m_nSelectedControlPoint = -1;
    if (!reshaped) return; // the corners stay as they were, and so does the preview
    TransformSteps::preview(*this, m_ptController);
    m_bTransformPending = true;
}
