// Deferred calls on the main thread's Qt event loop, in the two ways the windows need them: calls after a
// delay, made for a target and cancelled by target, and calls handed to the main thread from any thread.
//
// A modal run (a dialog run with runModal, or any code inside a ModalSession) holds back the delayed calls
// and the host's tick: a delayed call that falls due during a modal run waits until the outermost modal
// run ends and then runs, in the order the calls fell due; the tick does not fire. Calls handed over by
// performOnMainThread are not held back: they run inside modal runs too, so a worker that waits for the
// main thread never waits for a dialog to close.
#pragma once

#include <functional>

class QDialog;

namespace ui {

// True on the thread of the application object (which must exist).
bool isMainThread();

// Runs `fn` on the main thread's event loop `seconds` after now (0 or less: on a following turn of the
// loop), unless cancelled first. `target` names the call for cancelPreviousPerformRequests. Main thread
// only.
void performAfterDelay(const void* target, double seconds, std::function<void()> fn);

// Cancels every delayed call made for `target` that has not run yet. Main thread only.
void cancelPreviousPerformRequests(const void* target);

// Runs `fn` on the main thread. With `wait`, returns after it has run (on the main thread itself: runs it
// now); without, returns at once and `fn` runs on a following turn of the main loop. From a worker thread
// with `wait`, the main thread must not be waiting for that worker.
void performOnMainThread(std::function<void()> fn, bool wait);

// A modal run for as long as the object lives. Main thread only; sessions nest.
class ModalSession {
public:
    ModalSession();
    ~ModalSession();
    ModalSession(const ModalSession&) = delete;
    ModalSession& operator=(const ModalSession&) = delete;
};

// Runs `dialog` modally (QDialog::exec) inside a ModalSession; returns the dialog's result.
int runModal(QDialog& dialog);

// True while a modal run is in progress.
bool inModalRun();

// Installs the host's tick: `tick` is called every `intervalSeconds` on the main thread, except during
// modal runs. An empty `tick` removes it. Main thread only.
void setHostTick(double intervalSeconds, std::function<void()> tick);

} // namespace ui
