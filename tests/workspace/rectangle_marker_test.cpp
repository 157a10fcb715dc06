// The target rectangle: resizing by each handle, the refusal of small rectangles, the move mode and the
// photo's edges that stop it, the notifications that stop and restart the cut, handle placement and the
// events passed to the pane.
#include "widgets/MyCustomButton.h"
#include "widgets/RectangleMarkerView.h"
#include "workspace_notifications.h"

#include "fake_scribble_pane.h"
#include "support/notification_capture.h"
#include "widget_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using test_widgets::sendMouse;
using test_widgets::spinUntil;
using workspace::ViewPoint;
using workspace::ViewRect;
namespace names = workspace;

namespace {

const ViewRect kStart{100, 100, 200, 150};

class RectangleMarkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 400);
        pane = new FakeScribblePane(&window);
        pane->setGeometry(0, 0, 600, 400);
        marker = new RectangleMarkerView(&window);
        marker->setGeometry(0, 0, 600, 400);
        marker->setScribbleView(pane);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, test_support::kDeadlineMilliseconds));
        place(kStart);
    }

    void place(const ViewRect& rect) {
        marker->setRectangleRect(rect);
        // The handles follow 0.05 s later.
        ASSERT_TRUE(spinUntil([&] { return bottomLeftHandle() == bottomLeftHandleOf(rect); }));
    }

    QRect bottomLeftHandle() const { return marker->handle(RectangleMarkerView::kLeftBottom)->geometry(); }
    // Where the bottom-left handle of `rect` lies: straddling the corner, in Qt coordinates.
    QRect bottomLeftHandleOf(const ViewRect& rect) const {
        return QRect(int(rect.x) - 10, marker->height() - (int(rect.y) - 10) - 30, 30, 30);
    }

    // Drags the handle through `moves` (totals since the press, points, y up) and releases it.
    void dragHandle(int tag, std::initializer_list<QPointF> moves) {
        MyCustomButton* handle = marker->handle(tag);
        const QPoint press(15, 15);
        QTest::mousePress(handle, Qt::LeftButton, {}, press);
        QPoint at = press;
        for (const QPointF& m : moves) {
            at = press + QPoint(int(m.x()), -int(m.y()));
            QTest::mouseMove(handle, at);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
    }

    QWidget window;
    FakeScribblePane* pane = nullptr;
    RectangleMarkerView* marker = nullptr;
};

TEST_F(RectangleMarkerTest, EachHandleResizesFromTheOppositeCornerAndSmallSidesAreRefused) {
    struct Case {
        const char* what;
        int tag;
        std::initializer_list<QPointF> moves;
        ViewRect expected;
    };
    const Case cases[] = {
        {"left-top", RectangleMarkerView::kLeftTop, {{50, -30}}, {150, 100, 150, 120}},
        {"width 20 refused", RectangleMarkerView::kLeftTop, {{180, 0}}, kStart},
        {"width 25 refused", RectangleMarkerView::kLeftTop, {{175, 0}}, kStart},
        {"width 26 accepted", RectangleMarkerView::kLeftTop, {{174, 0}}, {274, 100, 26, 150}},
        {"right-bottom", RectangleMarkerView::kRightBottom, {{20, 40}}, {100, 140, 220, 110}},
        {"left-bottom", RectangleMarkerView::kLeftBottom, {{10, 20}}, {110, 120, 190, 130}},
        {"right-top", RectangleMarkerView::kRightTop, {{-30, 10}}, {100, 100, 170, 160}},
        {"height 25 refused", RectangleMarkerView::kRightBottom, {{0, 125}}, kStart},
        // A refused step keeps the last accepted rectangle; the drag goes on from the press.
        {"back after a refusal",
         RectangleMarkerView::kLeftTop,
         {{30, 0}, {180, 0}, {50, 0}},
         {150, 100, 150, 150}},
        {"refusal keeps the last", RectangleMarkerView::kLeftTop, {{30, 0}, {180, 0}}, {130, 100, 170, 150}},
    };
    for (const Case& c : cases) {
        place(kStart);
        dragHandle(c.tag, c.moves);
        EXPECT_EQ(marker->getRectangleRect(), c.expected) << c.what;
        EXPECT_EQ(marker->getResponserViewTag(), -1) << c.what;
    }
}

TEST_F(RectangleMarkerTest, PressStopsTheCutAndReleaseAsksForOneNewCut) {
    test_support::NotificationCapture recorder(
        {names::kStopCutOutThreadNotification, names::kCustomBtnMouseDownNotification,
         names::kChangeTrimapNotification, names::kMoveCustomButtonNotification});
    MyCustomButton* handle = marker->handle(RectangleMarkerView::kRightTop);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(test_widgets::namesOf(recorder),
              (QStringList{names::kStopCutOutThreadNotification, names::kCustomBtnMouseDownNotification}));
    EXPECT_EQ(recorder.received()[1].value.toInt(), RectangleMarkerView::kRightTop);
    EXPECT_EQ(marker->getResponserViewTag(), RectangleMarkerView::kRightTop);

    QTest::mouseMove(handle, QPoint(25, 10));
    ASSERT_EQ(test_widgets::countOf(recorder, names::kMoveCustomButtonNotification), 1);
    const QVariantMap info = recorder.received().back().userInfo;
    EXPECT_EQ(info.value(names::kDeltaXKey).toFloat(), 10.f);
    EXPECT_EQ(info.value(names::kDeltaYKey).toFloat(), 5.f); // upward on screen
    EXPECT_EQ(info.value(names::kTagKey).toInt(), RectangleMarkerView::kRightTop);

    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(25, 10));
    EXPECT_EQ(test_widgets::namesOf(recorder).mid(3),
              (QStringList{names::kCustomBtnMouseDownNotification, names::kChangeTrimapNotification}));
    EXPECT_EQ(recorder.received()[3].value.toInt(), -1);
    EXPECT_EQ(marker->getRectangleRect(), (ViewRect{100, 100, 210, 155}));
}

TEST_F(RectangleMarkerTest, MouseLeavingTheHandleEndsItsDragWithOneNewCut) {
    test_support::NotificationCapture recorder(
        {names::kChangeTrimapNotification, names::kCustomBtnMouseDownNotification});
    MyCustomButton* handle = marker->handle(RectangleMarkerView::kLeftTop);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(15, 15));
    QTest::mouseMove(handle, QPoint(65, 45));
    ui::NotificationCenter::defaultCenter().postNotification(names::kMouseRangeOutNotification);
    EXPECT_EQ(test_widgets::countOf(recorder, names::kChangeTrimapNotification), 1);
    EXPECT_EQ(marker->getResponserViewTag(), -1);

    // The drag is over: later movement of the same press changes nothing, the release asks nothing.
    QTest::mouseMove(handle, QPoint(95, 45));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(95, 45));
    EXPECT_EQ(marker->getRectangleRect(), (ViewRect{150, 100, 150, 120}));
    EXPECT_EQ(test_widgets::countOf(recorder, names::kChangeTrimapNotification), 1);
}

TEST_F(RectangleMarkerTest, DragReachingTheViewGoesToTheHeldHandle) {
    MyCustomButton* handle = marker->handle(RectangleMarkerView::kRightBottom);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(15, 15));
    const QPointF pressInMarker = handle->mapTo(marker, QPointF(15, 15));
    sendMouse(marker, QEvent::MouseMove, pressInMarker + QPointF(20, -40));
    EXPECT_EQ(marker->getRectangleRect(), (ViewRect{100, 140, 220, 110}));
    EXPECT_TRUE(pane->received.empty());
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(15, 15));
}

TEST_F(RectangleMarkerTest, MoveModeMovesByWholePointsAndAsksForACutOnRelease) {
    test_support::NotificationCapture recorder(
        {names::kStopCutOutThreadNotification, names::kChangeTrimapNotification});
    marker->setCanMove(true);
    const QPointF press(300, 200);
    sendMouse(marker, QEvent::MouseButtonPress, press);
    EXPECT_EQ(test_widgets::namesOf(recorder), QStringList{names::kStopCutOutThreadNotification});
    // (10.7, -3.9) in y-up points: right and down on screen.
    sendMouse(marker, QEvent::MouseMove, press + QPointF(10.7, 3.9));
    EXPECT_EQ(marker->getRectangleRect(), (ViewRect{110, 97, 200, 150}));
    sendMouse(marker, QEvent::MouseMove, press + QPointF(-5.5, -20.2));
    EXPECT_EQ(marker->getRectangleRect(), (ViewRect{95, 120, 200, 150}));
    sendMouse(marker, QEvent::MouseButtonRelease, press + QPointF(-5.5, -20.2));
    EXPECT_EQ(test_widgets::namesOf(recorder),
              (QStringList{names::kStopCutOutThreadNotification, names::kChangeTrimapNotification}));
    // After the release a stray drag moves nothing.
    sendMouse(marker, QEvent::MouseMove, press + QPointF(50, 50));
    EXPECT_EQ(marker->getRectangleRect(), (ViewRect{95, 120, 200, 150}));
    EXPECT_TRUE(pane->received.empty());
}

// In the move mode the rectangle stays on the photo the pane shows: a move stops at the photo's edges and
// goes on from there when the mouse comes back, and along a side longer than the photo's the rectangle
// keeps covering the photo. With no photo shown it goes where the mouse takes it.
TEST_F(RectangleMarkerTest, AMoveKeepsTheRectangleOnThePhoto) {
    const ViewRect photo{50, 40, 400, 300}; // right edge 450, top 340
    struct Case {
        const char* what;
        ViewRect photo;
        ViewRect start;
        std::initializer_list<QPointF> moves; // totals since the press, points, y up
        ViewRect expected;
    };
    const Case cases[] = {
        {"inside", photo, kStart, {{20, 30}}, {120, 130, 200, 150}},
        {"past the right and top edges", photo, kStart, {{300, 200}}, {250, 190, 200, 150}},
        {"past the left and bottom edges", photo, kStart, {{-300, -200}}, {50, 40, 200, 150}},
        {"back from past an edge", photo, kStart, {{300, 0}, {10, 0}}, {110, 100, 200, 150}},
        {"wider than the photo", photo, {0, 100, 500, 150}, {{30, 0}}, {30, 100, 500, 150}},
        {"wider, uncovering it", photo, {0, 100, 500, 150}, {{80, 0}}, {50, 100, 500, 150}},
        {"no photo", ViewRect{}, kStart, {{300, 200}}, {400, 300, 200, 150}},
    };
    marker->setCanMove(true);
    for (const Case& c : cases) {
        pane->imageRectInView = c.photo;
        place(c.start);
        const QPointF press =
            workspace::YUpFrame(marker->height())
                .toQt(ViewPoint{c.start.x + c.start.width / 2, c.start.y + c.start.height / 2});
        sendMouse(marker, QEvent::MouseButtonPress, press);
        QPointF at = press;
        for (const QPointF& m : c.moves) {
            at = press + QPointF(m.x(), -m.y());
            sendMouse(marker, QEvent::MouseMove, at);
        }
        sendMouse(marker, QEvent::MouseButtonRelease, at);
        EXPECT_EQ(marker->getRectangleRect(), c.expected) << c.what;
    }
    EXPECT_TRUE(pane->received.empty());
}

TEST_F(RectangleMarkerTest, InMoveModeOnlyADragMovesTheRectangleEvenAfterAHandlesRelease) {
    // A handle's release leaves the release's rectangle as the start of the next change.
    dragHandle(RectangleMarkerView::kLeftTop, {{50, -30}});
    const ViewRect resized{150, 100, 150, 120};
    ASSERT_EQ(marker->getRectangleRect(), resized);
    marker->setCanMove(true);
    // The workspace view tracks the mouse over all its children for the cursor: the mouse comes to the
    // rectangle with no button held, and nothing moves.
    marker->setMouseTracking(true);
    QMouseEvent hover(QEvent::MouseMove, QPointF(221, 250),
                      marker->mapTo(marker->window(), QPointF(221, 250)),
                      marker->mapToGlobal(QPointF(221, 250)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(marker, &hover);
    EXPECT_EQ(marker->getRectangleRect(), resized);
    // Then a drag moves it by the mouse's movement since its press.
    sendMouse(marker, QEvent::MouseButtonPress, QPointF(220, 250));
    sendMouse(marker, QEvent::MouseMove, QPointF(240, 250));
    EXPECT_EQ(marker->getRectangleRect(), (ViewRect{170, 100, 150, 120}));
    sendMouse(marker, QEvent::MouseButtonRelease, QPointF(240, 250));
}

TEST_F(RectangleMarkerTest, StrokeStartedOnTheLineReachesTheScribblePane) {
    // The left edge at mid-height: (100, 175) y up is (100, 225) on screen, away from the handles.
    QTest::mousePress(marker, Qt::LeftButton, {}, QPoint(100, 225));
    QTest::mouseMove(marker, QPoint(140, 240));
    QTest::mouseRelease(marker, Qt::LeftButton, {}, QPoint(150, 250));
    ASSERT_EQ(pane->received.size(), 3u);
    EXPECT_EQ(pane->received[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(pane->received[0].local, QPointF(100, 225));
    EXPECT_EQ(pane->received[1].type, QEvent::MouseMove);
    EXPECT_EQ(pane->received[1].local, QPointF(140, 240));
    EXPECT_EQ(pane->received[1].buttons, Qt::LeftButton);
    EXPECT_EQ(pane->received[2].type, QEvent::MouseButtonRelease);
    EXPECT_EQ(marker->getRectangleRect(), kStart);
}

TEST_F(RectangleMarkerTest, HandlesStraddleTheCornersAndFollowTheBottomLeftCorner) {
    place(ViewRect{0, 0, 120, 80}); // at the view's bottom-left corner: handles partly outside
    struct Case {
        int tag;
        QPoint upOrigin;
    };
    const Case cases[] = {{RectangleMarkerView::kLeftTop, {-10, 60}},
                          {RectangleMarkerView::kLeftBottom, {-10, -10}},
                          {RectangleMarkerView::kRightTop, {100, 60}},
                          {RectangleMarkerView::kRightBottom, {100, -10}}};
    for (int grow : {0, 50}) {
        window.resize(600, 400 + grow);
        marker->resize(600, 400 + grow);
        const auto expected = [&](const Case& c) {
            return QRect(c.upOrigin.x(), marker->height() - c.upOrigin.y() - 30, 30, 30);
        };
        spinUntil([&] {
            return std::all_of(std::begin(cases), std::end(cases), [&](const Case& c) {
                return marker->handle(c.tag)->geometry() == expected(c);
            });
        });
        for (const Case& c : cases)
            EXPECT_EQ(marker->handle(c.tag)->geometry(), expected(c)) << c.tag << " grow " << grow;
    }
}

TEST_F(RectangleMarkerTest, HandlesFollowTheRectangleOnlyAfterTheDeferredUpdate) {
    const QRect before = bottomLeftHandle();
    marker->setRectangleRect(ViewRect{200, 150, 100, 100});
    EXPECT_EQ(bottomLeftHandle(), before);
    EXPECT_TRUE(spinUntil([&] { return bottomLeftHandle() == QRect(190, 400 - 140 - 30, 30, 30); }));
}

TEST_F(RectangleMarkerTest, DrawsABlueBandWithAWhiteLineCentredOnTheEdge) {
    QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    marker->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    test_widgets::writeRender(image, "target_rectangle");
    const QColor blue = QColor::fromRgbF(0.23f, 0.604f, 0.992f);
    const int midY = 400 - 175; // the left edge x = 100 at mid-height, on screen
    struct Case {
        int x;
        QColor expected;
    };
    const Case cases[] = {{94, Qt::transparent}, {97, blue},  {99, Qt::white},
                          {100, Qt::white},      {103, blue}, {110, Qt::transparent}};
    for (const Case& c : cases) {
        const QColor got = image.pixelColor(c.x, midY);
        EXPECT_NEAR(got.red(), c.expected.red(), 2) << c.x;
        EXPECT_NEAR(got.green(), c.expected.green(), 2) << c.x;
        EXPECT_NEAR(got.blue(), c.expected.blue(), 2) << c.x;
        EXPECT_NEAR(got.alpha(), c.expected.alpha(), 2) << c.x;
    }
}

} // namespace
