// Running the Qt event loop in tests of Qt code: until a condition holds, or for a while. Header only:
// used by test programs that link Qt.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>

namespace test_support {

// Runs the event loop until `done()` holds or `seconds` have passed; returns `done()`.
template <typename Done> bool spinUntil(Done done, double seconds = 5.0) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < seconds * 1000)
        QEventLoop().processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// Runs the event loop for `seconds`.
inline void spinFor(double seconds) {
    QElapsedTimer clock;
    clock.start();
    spinUntil([&] { return clock.elapsed() >= seconds * 1000; }, seconds + 1);
}

} // namespace test_support
