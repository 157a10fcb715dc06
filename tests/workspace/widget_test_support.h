// Small helpers of the widget tests: running the event loop, synthetic mouse events at fractional
// positions, pixel reads and the folder where rendered pictures are written for a look by eye.
#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

#include "support/notification_capture.h"

#include <string>

namespace test_widgets {

// Runs the event loop until `done()` holds or `seconds` have passed; returns `done()`.
template <typename Done> bool spinUntil(Done done, double seconds = 5.0) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < seconds * 1000)
        QEventLoop().processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

inline void spinFor(double seconds) {
    QElapsedTimer clock;
    clock.start();
    spinUntil([&] { return clock.elapsed() >= seconds * 1000; }, seconds + 1);
}

// Sends a left-button mouse event of `type` straight to `widget` at `local` (fractional positions,
// which QTest cannot make).
inline void sendMouse(QWidget* widget, QEvent::Type type, const QPointF& local) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, widget->mapTo(widget->window(), local), widget->mapToGlobal(local), button,
                      buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

inline QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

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
