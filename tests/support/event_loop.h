// Running the Qt event loop in tests of Qt code: until a condition holds, or for a while. Header only:
// used by test programs that link Qt.
// A test that waits for something to happen polls for it with spinUntil (see support/poll.h); spinFor is
// for showing that something does NOT happen within a while.
#pragma once

#include "support/poll.h"

#include <QElapsedTimer>
#include <QEventLoop>

namespace test_support {

// Runs the event loop until `done()` holds or `seconds` have passed; returns whether it held.
template <typename Done> bool spinUntil(Done done, double seconds = kDeadlineSeconds) {
    QElapsedTimer clock;
    clock.start();
    // Once `done()` has held the wait has succeeded: asking again could see a passing state go (a file
    // between two writes, say) and fail a wait that had ended.
    while (!done()) {
        if (clock.elapsed() >= seconds * 1000) return done();
        QEventLoop().processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Runs the event loop until `idle()` holds and still holds after a quiet while, three times over: for work
// that hands more work on through the loop (a job whose end queues the next). Returns `idle()`.
template <typename Idle> bool spinUntilSettled(Idle idle, double seconds = kDeadlineSeconds);

// Runs the event loop for `seconds`.
inline void spinFor(double seconds) {
    QElapsedTimer clock;
    clock.start();
    spinUntil([&] { return clock.elapsed() >= seconds * 1000; }, seconds + 1);
}

template <typename Idle> bool spinUntilSettled(Idle idle, double seconds) {
    for (int round = 0; round < 3; ++round) {
        if (!spinUntil(idle, seconds)) return false;
        spinFor(0.05);
    }
    return idle();
}

} // namespace test_support
