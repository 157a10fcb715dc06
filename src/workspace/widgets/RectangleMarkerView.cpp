// The handles and the view talk through notifications, so a handle's drag resizes the rectangle from the
// rectangle as it was at the press: the deltas are totals, and a refused step (a side of 25 points or
// less) leaves the last accepted rectangle until the mouse comes back. A move goes the same way and stops
// at the photo's edges, so no handle goes where it cannot be reached: the movement is limited, never the
// size.
#include "widgets/RectangleMarkerView.h"

#include "scribble/ScribblePane.h"
#include "widgets/MouseForwarding.h"
#include "widgets/MyCustomButton.h"
#include "workspace_notifications.h"

#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

using workspace::ViewPoint;
using workspace::ViewRect;
using workspace::YUpFrame;

namespace {

// The rectangle resized by a handle's total movement (dx, dy) from `p`, the rectangle at the press; the
// corner opposite the handle stays.
ViewRect resizedByHandle(const ViewRect& p, int tag, double dx, double dy) {
    switch (tag) {
    case RectangleMarkerView::kLeftTop:
        return {p.x + dx, p.y, p.width - dx, p.height + dy};
    case RectangleMarkerView::kLeftBottom:
        return {p.x + dx, p.y + dy, p.width - dx, p.height - dy};
    case RectangleMarkerView::kRightTop:
        return {p.x, p.y, p.width + dx, p.height + dy};
    case RectangleMarkerView::kRightBottom:
        return {p.x, p.y + dy, p.width + dx, p.height - dy};
    default:
        return p;
    }
}

// The origin along one axis of a side `length` long, moved to `origin`, kept on the photo's span
// [start, start + span]: inside it when the side fits, else covering it.
double keptOnSpan(double origin, double length, double start, double span) {
    const double a = start, b = start + span - length;
    return std::clamp(origin, std::min(a, b), std::max(a, b));
}

} // namespace

RectangleMarkerView::RectangleMarkerView(QWidget* parent) : QWidget(parent) {
    m_btnLeftTop = new MyCustomButton(kLeftTop, this);
    m_btnLeftBottom = new MyCustomButton(kLeftBottom, this);
    m_btnRightTop = new MyCustomButton(kRightTop, this);
    m_btnRightBottom = new MyCustomButton(kRightBottom, this);
    auto& center = ui::NotificationCenter::defaultCenter();
    center.addObserver(this, workspace::kCustomBtnMouseDownNotification,
                       [this](const ui::Notification& n) { customBtnMouseDown(n); });
    center.addObserver(this, workspace::kMoveCustomButtonNotification,
                       [this](const ui::Notification& n) { changeRectangleRect(n); });
}

RectangleMarkerView::~RectangleMarkerView() {
    ui::NotificationCenter::defaultCenter().removeObserver(this);
    ui::cancelPreviousPerformRequests(this);
}

void RectangleMarkerView::setRectangleRect(const ViewRect& rect) {
    m_rectangleRect = rect;
    ui::performAfterDelay(this, 0.05, [this] { setViewsFrame(); });
}

void RectangleMarkerView::setViewsFrame() {
    update();
    updateButtonViewsFrame();
}

void RectangleMarkerView::updateButtonViewsFrame() {
    const ViewRect& r = m_rectangleRect;
    const YUpFrame frame(height());
    const double side = MyCustomButton::kSide;
    // Each handle straddles its corner: 10 points outside the rectangle, 20 inside.
    const auto place = [&](MyCustomButton* button, double x, double y) {
        button->move(frame.toQt(ViewRect{x, y, side, side}).topLeft().toPoint());
    };
    place(m_btnLeftTop, r.x - 10, r.y + r.height - 20);
    place(m_btnLeftBottom, r.x - 10, r.y - 10);
    place(m_btnRightTop, r.x + r.width - 20, r.y + r.height - 20);
    place(m_btnRightBottom, r.x + r.width - 20, r.y - 10);
}

void RectangleMarkerView::customBtnMouseDown(const ui::Notification& notification) {
    m_nResponserViewTag = notification.value.toInt();
    m_prevRectangleRect = m_rectangleRect;
}

void RectangleMarkerView::changeRectangleRect(const ui::Notification& notification) {
    const QVariantMap& info = notification.userInfo;
    const ViewRect rect = resizedByHandle(m_prevRectangleRect, info.value(workspace::kTagKey).toInt(),
                                          info.value(workspace::kDeltaXKey).toDouble(),
                                          info.value(workspace::kDeltaYKey).toDouble());
    if (rect.width <= kMinSide || rect.height <= kMinSide) return;
    setRectangleRect(rect);
}

MyCustomButton* RectangleMarkerView::handle(int tag) const {
    for (MyCustomButton* button : {m_btnLeftTop, m_btnLeftBottom, m_btnRightTop, m_btnRightBottom})
        if (button->tag() == tag) return button;
    return nullptr;
}

void RectangleMarkerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF edge = YUpFrame(height()).toQt(m_rectangleRect);
    // A blue band with a white line in its middle, both centred on the edge.
    painter.setPen(
        QPen(QColor::fromRgbF(0.23f, 0.604f, 0.992f), 8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(edge);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(edge);
}

void RectangleMarkerView::resizeEvent(QResizeEvent*) {
    // The handles keep their distance from the bottom-left corner, as the rectangle does.
    updateButtonViewsFrame();
}

void RectangleMarkerView::passToScribblePane(const QMouseEvent& event) {
    if (!m_scribbleView) return;
    QWidget* pane = m_scribbleView->scribbleWidget();
    if (pane) workspace::sendMouseEvent(pane, event, pane->mapFromGlobal(event.globalPosition()));
}

void RectangleMarkerView::mousePressEvent(QMouseEvent* event) {
    if (!m_bCanMove) return passToScribblePane(*event);
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kStopCutOutThreadNotification);
    m_prevPoint = workspace::windowPointUp(*this, event->position());
    m_prevRectangleRect = m_rectangleRect;
}

void RectangleMarkerView::mouseMoveEvent(QMouseEvent* event) {
    if (m_nResponserViewTag != -1) {
        if (MyCustomButton* held = handle(m_nResponserViewTag))
            return workspace::sendMouseEvent(held, *event, held->mapFrom(this, event->position()));
    }
    if (!m_bCanMove) return passToScribblePane(*event);
    // The view tracks the mouse for the cursor, so a move without the button is no drag: after a handle's
    // release the start rectangle is set, and a hover would otherwise move it by the distance from a
    // press that never happened.
    if (m_prevRectangleRect.isZero() || !(event->buttons() & Qt::LeftButton)) return;
    // Whole points of movement: the rectangle moves by the truncated mouse movement since the press.
    const ViewPoint at = workspace::windowPointUp(*this, event->position());
    ViewRect moved = m_prevRectangleRect;
    moved.x += std::trunc(at.x - m_prevPoint.x);
    moved.y += std::trunc(at.y - m_prevPoint.y);
    setRectangleRect(keptOnPhoto(moved));
}

ViewRect RectangleMarkerView::keptOnPhoto(ViewRect rect) const {
    const ViewRect photo = m_scribbleView ? m_scribbleView->getImageRectInView() : ViewRect();
    if (!(photo.width > 0 && photo.height > 0)) return rect;
    rect.x = keptOnSpan(rect.x, rect.width, photo.x, photo.width);
    rect.y = keptOnSpan(rect.y, rect.height, photo.y, photo.height);
    return rect;
}

void RectangleMarkerView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_bCanMove) return passToScribblePane(*event);
    m_prevRectangleRect = ViewRect{};
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kChangeTrimapNotification);
}
