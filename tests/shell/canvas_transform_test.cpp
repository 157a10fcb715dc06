// The transform controller on a real document: handles dragged with touches give the controller the
// shape the geometry says, the layer's preview follows at the end of a drag, rotations are previewed from
// the last baked shape, apply bakes the transform as one undoable change and shows the controller again,
// cancel leaves the layer as it was, and what cannot be computed is neither previewed nor applied.
#include "support/canvas_view_fixture.h"

#include "TransformGeometry.h"

#include "editor/host/editor_notifications.h"
#include "shell_notifications.h"
#include "support/notification_capture.h"

#include <algorithm>
#include <optional>

using cocos2d::CCPoint;

namespace canvas_test {
namespace {

class Transform : public CanvasViewTest {
protected:
    void SetUp() override {
        CanvasViewTest::SetUp();
        layer = active();
        paintCell(layer, 0, 0, 0xFF0000FF); // the layer's bounds: (0, 0, 64, 64)
        view->setDaubworkState(kDaubworkStateTransform);
        ASSERT_TRUE(view->m_bShowController);
    }
    // The layer's preview transform, if it has one.
    std::optional<DWAffineTransform> preview() const {
        DWAffineTransform t{};
        if (canvas()->Layer_GetPreviewMovingTransform(layer, t) != 0) return std::nullopt;
        return t;
    }
    void expectCorners(const CCPoint* actual, const CCPoint* expected, float tolerance = 1e-3f) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "corner " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "corner " << i;
        }
    }
    // The preview takes the shown rectangle's corners onto `corners`.
    void expectPreviewOnto(const CCPoint* corners) {
        const std::optional<DWAffineTransform> t = preview();
        ASSERT_TRUE(t.has_value());
        for (int i = 0; i < 4; ++i) {
            const dwpoint p = DWPointApplyAffineTransform(
                dwpoint{view->m_ptControllerOrigin[i].x, view->m_ptControllerOrigin[i].y}, *t);
            EXPECT_NEAR(p.x, corners[i].x, 2e-3) << "corner " << i;
            EXPECT_NEAR(p.y, corners[i].y, 2e-3) << "corner " << i;
        }
    }
    // The corners turned by `degrees` about the controller's centre.
    void turned(float degrees, CCPoint out[4]) const {
        const DWAffineTransform t = shell::RotationAbout(view->m_ptController[4], degrees);
        for (int i = 0; i < 4; ++i) {
            const dwpoint p =
                DWPointApplyAffineTransform(dwpoint{view->m_ptController[i].x, view->m_ptController[i].y}, t);
            out[i] = CCPoint(p.x, p.y);
        }
    }
    void showAgain() {
        view->Transform_EnableShowController(false);
        view->Transform_EnableShowController(true);
    }
    CCPoint handleOnScreen(int handle) const {
        const CCPoint* c = view->m_ptController;
        const int k = handle / 2;
        const CCPoint p = handle % 2 == 0
                              ? c[k]
                              : CCPoint((c[k].x + c[(k + 1) % 4].x) / 2, (c[k].y + c[(k + 1) % 4].y) / 2);
        return onScreen(p.x, p.y);
    }
    // The layer's pixel (x, y) is opaque red.
    bool redAt(int x, int y) const {
        unsigned char pixel[4] = {};
        VLD_PaintLayer_CopyToContinuousMemory(context, layer, VL_RECT{x, y, 1, 1}, pixel);
        return pixel[0] > 200 && pixel[1] < 50 && pixel[3] > 200;
    }
    std::string layerOnly() const {
        const std::string all = document();
        return all.substr(0, all.find('\n'));
    }

    int layer = -1;
};

TEST_F(Transform, TheControllerIsShownOnTheLayerBounds) {
    const CCPoint bounds[4] = {{0, 0}, {0, 64}, {64, 64}, {64, 0}};
    expectCorners(view->m_ptController, bounds, 0);
    expectCorners(view->m_ptControllerOrigin, bounds, 0);
    EXPECT_EQ(view->m_ptController[4].x, 32);
    EXPECT_EQ(view->m_ptController[4].y, 32);
    EXPECT_FALSE(view->m_bTransformPending);
    test_support::NotificationRecorder capture({kNotificationSetTransformBar});
    showAgain();
    EXPECT_EQ(capture.count(kNotificationSetTransformBar), 2u);
}

TEST_F(Transform, EachHandleDraggedGivesTheShapeOfTheGeometryAndAPreviewAtTheEnd) {
    // Screen points; at the view's 100 % one point is one canvas pixel, canvas y downwards.
    const struct {
        int handle;
        float dx, dy;
    } cases[] = {{0, -2, 3}, {2, 5, 4}, {4, 7, -6}, {6, -9, -8}, {1, 4, 1}, {3, 5, -7}, {5, 6, 9}, {7, 3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "handle " << c.handle);
        showAgain();
        CCPoint expected[4];
        ASSERT_TRUE(shell::ReshapeController(view->m_ptController, c.handle, c.dx, -c.dy, expected));
        const CCPoint start = handleOnScreen(c.handle);
        const CCPoint end(start.x + c.dx, start.y + c.dy);

        touch(Phase::Began, start);
        EXPECT_EQ(view->m_nSelectedControlPoint, c.handle);
        touch(Phase::Moved, end);
        EXPECT_TRUE(view->m_bTransformPending);
        EXPECT_FALSE(preview().has_value()) << "the preview waits for the end of the drag";
        EXPECT_EQ(view->m_ptController[0].x, 0); // nothing stored while the handle moves
        touch(Phase::Ended, end);

        expectCorners(view->m_ptController, expected);
        EXPECT_FLOAT_EQ(view->m_ptController[4].x, (expected[0].x + expected[2].x) / 2);
        EXPECT_FLOAT_EQ(view->m_ptController[4].y, (expected[0].y + expected[2].y) / 2);
        EXPECT_EQ(view->m_nSelectedControlPoint, -1);
        expectPreviewOnto(expected);
    }
}

TEST_F(Transform, ARotationIsPreviewedFromTheLastBakedShape) {
    CCPoint by30[4], by60[4];
    turned(30, by30);
    view->Transform_Rotate(90, false);
    view->Transform_Rotate(30, false); // replaces the 90
    EXPECT_EQ(view->m_fPendingAngle, 30);
    EXPECT_EQ(view->m_ptController[1].y, 64); // only shown
    expectPreviewOnto(by30);
    EXPECT_TRUE(view->m_bTransformPending);

    // A touch on the controller (here on no handle) bakes the rotation first.
    touch(Phase::Began, CCPoint(-500, -500));
    touch(Phase::Ended, CCPoint(-500, -500));
    EXPECT_EQ(view->m_fPendingAngle, 0);
    expectCorners(view->m_ptController, by30);

    turned(30, by60);
    view->Transform_Rotate(30, false);
    expectPreviewOnto(by60);
}

TEST_F(Transform, ApplyBakesOnceAndShowsTheControllerOnTheNewBounds) {
    const std::string before = layerOnly();
    const CCPoint start = handleOnScreen(4); // corner 2, (64, 64)
    drag(start, CCPoint(start.x + 32, start.y - 32));
    view->applyTransform(true);
    VLD_WaitRefreshed2(context);
    EXPECT_TRUE(redAt(1, 1));
    EXPECT_TRUE(redAt(94, 94)); // the square scaled to 96 x 96
    EXPECT_FALSE(redAt(98, 98));
    EXPECT_TRUE(view->m_bShowController);
    EXPECT_FALSE(view->m_bTransformPending);
    int x = 0, y = 0, w = 0, h = 0;
    VLD_GetBoundRect(context, layer, &x, &y, &w, &h);
    const CCPoint shown[4] = {{float(x), float(y)},
                              {float(x), float(y + h)},
                              {float(x + w), float(y + h)},
                              {float(x + w), float(y)}};
    expectCorners(view->m_ptController, shown, 0);
    expectCorners(view->m_ptControllerOrigin, shown, 0);
    const std::string applied = layerOnly();
    EXPECT_NE(applied, before);

    view->onUndo(); // one undo restores the layer
    EXPECT_EQ(layerOnly(), before);
    EXPECT_FALSE(redAt(94, 94));
    view->onRedo();
    EXPECT_EQ(layerOnly(), applied);
}

TEST_F(Transform, ANegativeRotationIsPendingAndApplied) {
    const std::string before = layerOnly();
    view->Transform_Rotate(-45, false);
    EXPECT_TRUE(view->m_bTransformPending);
    view->applyTransform(true);
    VLD_WaitRefreshed2(context);
    EXPECT_TRUE(redAt(32, -8)); // the square turned on its corner reaches 45 points above its centre
    EXPECT_FALSE(redAt(1, 1));
    view->onUndo();
    EXPECT_EQ(layerOnly(), before);
}

TEST_F(Transform, ApplyWithNothingPendingChangesNothing) {
    const std::string before = document();
    view->Transform_Apply();
    view->Transform_Rotate(0, false); // no rotation is nothing to apply either
    view->Transform_Apply();
    EXPECT_EQ(document(), before);
    view->onUndo(); // the newest logged step is still the painting
    VLD_WaitRefreshed2(context);
    EXPECT_FALSE(redAt(1, 1));
}

TEST_F(Transform, CancelDropsThePreviewAndLeavesTheLayer) {
    const std::string before = document();
    view->Transform_Rotate(30, false);
    ASSERT_TRUE(preview().has_value());
    view->applyTransform(false);
    EXPECT_FALSE(preview().has_value());
    EXPECT_FALSE(view->m_bTransformPending);
    EXPECT_EQ(view->m_fPendingAngle, 0);
    // Still in the Transform state: the controller is shown afresh on the untouched layer.
    EXPECT_TRUE(view->m_bShowController);
    EXPECT_EQ(view->m_ptController[1].y, 64);
    EXPECT_EQ(document(), before);
}

TEST_F(Transform, WhatCannotBeComputedIsNeitherPreviewedNorApplied) {
    // A drag that would fold the square flat, edge 0-1 onto edge 2-3: the corners stay.
    const CCPoint start = handleOnScreen(1);
    drag(start, CCPoint(start.x + 64, start.y));
    EXPECT_EQ(view->m_ptController[0].x, 0);
    EXPECT_FALSE(preview().has_value());

    // A controller shown on empty bounds has no transform to preview or apply.
    shell::ControllerPointsForBounds(5, 5, 0, 0, view->m_ptController);
    std::copy(view->m_ptController, view->m_ptController + 5, view->m_ptControllerOrigin);
    view->Transform_Rotate(30, false);
    EXPECT_TRUE(view->m_bTransformPending);
    EXPECT_FALSE(preview().has_value());
    const std::string before = document();
    view->applyTransform(true);
    EXPECT_EQ(document(), before);
    view->onUndo(); // the newest logged step is still the painting
    VLD_WaitRefreshed2(context);
    EXPECT_FALSE(redAt(1, 1));
}

TEST_F(Transform, AShiftWhenZoomedOutMovesByTheViewScale) {
    VLD_MoivingToPos(context, -2048, -2048, 4096, 4096); // 50 %: two canvas pixels per point
    view->Transform_Translate(10, -5, true);
    EXPECT_FLOAT_EQ(view->m_ptController[0].x, 20);
    EXPECT_FLOAT_EQ(view->m_ptController[0].y, -10);
    EXPECT_FLOAT_EQ(view->m_ptController[4].x, 52);
    EXPECT_TRUE(view->m_bTransformPending);
    const CCPoint moved[4] = {{20, -10}, {20, 54}, {84, 54}, {84, -10}};
    expectPreviewOnto(moved);
}

TEST_F(Transform, APendingTransformIsAskedAboutBeforeOtherWork) {
    test_support::NotificationCapture asked({shell::kAlertApplyTransform});
    view->Transform_Rotate(15, false);
    const int layers = count();
    view->addLayer();
    view->tableCellTouched(nullptr, view->tableCellAtIndex(nullptr, 0));
    view->setDaubworkState(kDaubworkStateDraw);
    EXPECT_EQ(asked.received().size(), 3u);
    EXPECT_EQ(count(), layers);
    EXPECT_TRUE(view->m_bTransformPending);
    // Back in the Transform state the controller is shown afresh on the layer.
    view->setDaubworkState(kDaubworkStateTransform);
    EXPECT_FALSE(view->m_bTransformPending);
    EXPECT_FALSE(preview().has_value());
}

} // namespace
} // namespace canvas_test
