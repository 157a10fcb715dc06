// Small helpers of the widget tests: the event loop's helpers, synthetic mouse events at fractional
// positions, the names of captured notifications and the folder where rendered pictures are written for a
// look by eye.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

#include "support/event_loop.h"
#include "support/notification_capture.h"

#include <string>

namespace test_widgets {

using test_support::spinFor;
using test_support::spinUntil;

// Sends a left-button mouse event of `type` straight to `widget` at `local` (fractional positions,
// which QTest cannot make).
inline void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& local) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local), button,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The names of the notifications captured so far, in order.
inline QStringList namesOf(const test_support::NotificationCapture& capture) {
    QStringList names;
    for (const auto& n : capture.received()) names << n.name;
    return names;
}

inline int countOf(const test_support::NotificationCapture& capture, const QString& name) {
    return int(namesOf(capture).count(name));
}

// Writes `image` as RENDER_DIR/name.png for a look by eye.
inline void writeRender(const QImage& image, const std::string& name) {
    QDir().mkpath(RENDER_DIR);
    image.save(QString::fromStdString(std::string(RENDER_DIR) + "/" + name + ".png"));
}

} // namespace test_widgets
