// A forwarded event is built anew rather than re-sent, so the target sees positions in its own
// coordinates and the original event stays untouched for its own widget.
#include "widgets/MouseForwarding.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace workspace {

void sendMouseEvent(QWidget* target, const QMouseEvent& event, const QPointF& targetLocal) {
    if (!target) return;
    const QPointF scene = target->mapTo(target->window(), targetLocal);
    const QPointF global = target->mapToGlobal(targetLocal);
    QMouseEvent copy(event.type(), targetLocal, scene, global, event.button(), event.buttons(),
                     event.modifiers(), event.pointingDevice());
    copy.setTimestamp(event.timestamp());
    QCoreApplication::sendEvent(target, &copy);
}

void sendWheelEvent(QWidget* target, const QWheelEvent& event, const QPointF& targetLocal) {
    if (!target) return;
    QWheelEvent copy(targetLocal, target->mapToGlobal(targetLocal), event.pixelDelta(), event.angleDelta(),
                     event.buttons(), event.modifiers(), event.phase(), event.inverted(), event.source(),
                     event.pointingDevice());
    copy.setTimestamp(event.timestamp());
    QCoreApplication::sendEvent(target, &copy);
}

} // namespace workspace
