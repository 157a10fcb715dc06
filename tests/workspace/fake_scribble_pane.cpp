#include "fake_scribble_pane.h"

#include <QMouseEvent>
#include <QWheelEvent>

bool FakeScribblePane::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        received.push_back({event->type(), mouse->position(), mouse->buttons()});
        return true;
    }
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        received.push_back({event->type(), wheel->position(), wheel->buttons()});
        return true;
    }
    default:
        return QWidget::event(event);
    }
}
