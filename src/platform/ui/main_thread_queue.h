// Calls handed to the main thread from any thread, run in the order they were handed over, also inside
// nested event loops (dialogs). Private to platform_ui: the public door is performOnMainThread.
#pragma once

#include <QPointer>
#include <QSocketNotifier>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace ui {

class MainThreadQueue {
public:
    static MainThreadQueue& instance();

    // Any thread: queues `fn` and returns at once.
    void push(std::function<void()> fn);

    // Any thread but the main one: queues `fn` and returns after it has run.
    void pushAndWait(std::function<void()> fn);

    // Main thread: starts listening for the calls through the current application object (done as each
    // application object is made).
    void attach();

private:
    struct Completion;
    struct Call {
        std::function<void()> fn;
        std::shared_ptr<Completion> done;
    };

    MainThreadQueue();
    void enqueue(Call call);
    void drain();

    const int m_wakeFd; // an eventfd: its counter rises with every call queued
    std::mutex m_mutex; // guards m_calls
    std::deque<Call> m_calls;
    QPointer<QSocketNotifier> m_notifier; // main thread only
};

} // namespace ui
