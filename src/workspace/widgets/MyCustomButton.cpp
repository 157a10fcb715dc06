// The handle reads the mouse in window coordinates turned y-up, so its deltas have the sign the
// rectangle's resize rules expect whatever the handle's own position.
#include "widgets/MyCustomButton.h"

#include "YUpFrame.h"
#include "library_resources.h"
#include "workspace_notifications.h"

#include "platform/ui/notification_center.h"

#include <QMouseEvent>
#include <QPainter>

// The handle treats "mouseRangeOut" as a release. mouseUp ignores it unless a drag is under way,
// so every handle can listen at once.
MyCustomButton::MyCustomButton(int tag, QWidget* parent) : QWidget(parent), m_tag(tag) {
    resize(kSide, kSide);
    m_picture = myLibraryImageNamed(QStringLiteral("mat-button.png"));
    ui::NotificationCenter::defaultCenter().addObserver(this, workspace::kMouseRangeOutNotification,
                                                        [this](const ui::Notification&) { mouseUp(); });
}

// The observer's lambda captures this, so it is removed before the handle goes away.
MyCustomButton::~MyCustomButton() { ui::NotificationCenter::defaultCenter().removeObserver(this); }

void MyCustomButton::mouseDown(const QMouseEvent& event) {
    auto& center = ui::NotificationCenter::defaultCenter();
    // The running cut is stopped first. Then the tag goes out, and the rectangle view records this
    // handle and the current rectangle, the base for every later delta.
    center.postNotification(workspace::kStopCutOutThreadNotification);
    center.postNotification(workspace::kCustomBtnMouseDownNotification, this, m_tag);
    // A stored press point marks a drag as under way. Only a left press, or the rectangle view
    // calling mouseDown, sets it.
    m_prePoint = workspace::windowPointUp(*this, event.position());
}

void MyCustomButton::mouseDragged(const QMouseEvent& event) {
    // Moves with no press before them, such as hovering or moves after a release, post nothing.
    if (!m_prePoint) return;
    const workspace::ViewPoint at = workspace::windowPointUp(*this, event.position());
    // The deltas are totals from the press, not steps from the last move. A press at (100, 50)
    // with the mouse now at (112, 44) sends deltaX 12 and deltaY -6, with y up, so dragging down
    // gives a negative deltaY.
    ui::NotificationCenter::defaultCenter().postNotification(
        workspace::kMoveCustomButtonNotification, this, {},
        {{workspace::kDeltaXKey, float(at.x - m_prePoint->x)},
         {workspace::kDeltaYKey, float(at.y - m_prePoint->y)},
         {workspace::kTagKey, m_tag}});
}

void MyCustomButton::mouseUp() {
    if (!m_prePoint) return;
    // The point is cleared before posting, so a release followed by "mouseRangeOut" posts -1 and
    // "changeTrimap" only once.
    m_prePoint.reset();
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kCustomBtnMouseDownNotification, this,
                                                             -1);
    postChangeTrimp();
}

void MyCustomButton::postChangeTrimp() {
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kChangeTrimapNotification);
}

void MyCustomButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_picture.isNull()) {
        painter.drawImage(QRectF(rect()), m_picture); // stretched on both axes
        return;
    }
    // Without its picture the handle is still visible and grabbable: a white knob with a blue ring.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(0.23f, 0.604f, 0.992f), 3));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(rect()).adjusted(6, 6, -6, -6));
}

void MyCustomButton::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a drag. The move handler checks no button and relies on the
    // stored press point instead.
    if (event->button() == Qt::LeftButton) mouseDown(*event);
}

void MyCustomButton::mouseMoveEvent(QMouseEvent* event) { mouseDragged(*event); }

void MyCustomButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) mouseUp();
}
