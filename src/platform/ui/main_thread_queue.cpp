// The queue is ours, under our own lock, and an eventfd wakes the main loop through a socket notifier;
// a waiting caller sleeps on a condition variable of its own. Qt's queued invocations would do the same,
// but their locking is invisible to ThreadSanitizer, which then reports every hand-over as a race.
#include "main_thread_queue.h"

#include "platform/base/fatal_assert.h"

#include <QCoreApplication>

#include <condition_variable>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace ui {

struct MainThreadQueue::Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
};

MainThreadQueue::MainThreadQueue() : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    FATAL_ASSERT_MSG(m_wakeFd >= 0, "no eventfd for the main thread's queue");
}

MainThreadQueue& MainThreadQueue::instance() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::push(std::function<void()> fn) { enqueue({std::move(fn), nullptr}); }

void MainThreadQueue::pushAndWait(std::function<void()> fn) {
    FATAL_ASSERT_MSG(QCoreApplication::instance() != nullptr, "a call handed to a main thread that is gone");
    const auto done = std::make_shared<Completion>();
    enqueue({std::move(fn), done});
    std::unique_lock lock(done->mutex);
    done->changed.wait(lock, [&] { return done->finished; });
}

void MainThreadQueue::enqueue(Call call) {
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

void MainThreadQueue::attach() {
    if (!m_notifier.isNull()) return;
    m_notifier = new QSocketNotifier(m_wakeFd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(m_notifier.data(), &QSocketNotifier::activated, m_notifier.data(), [this] { drain(); });
    drain(); // calls queued before the application object existed
}

// A call may run a nested event loop (a dialog); the calls queued meanwhile run inside it.
void MainThreadQueue::drain() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
    for (;;) {
        Call call;
        {
            std::lock_guard lock(m_mutex);
            if (m_calls.empty()) return;
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call.fn();
        if (call.done) {
            std::lock_guard lock(call.done->mutex);
            call.done->finished = true;
            call.done->changed.notify_all();
        }
    }
}

namespace {

// Every application object (made on the main thread) starts listening at once, so workers can hand
// calls over before the main thread has used the run loop.
void attachToApplication() { MainThreadQueue::instance().attach(); }
Q_COREAPP_STARTUP_FUNCTION(attachToApplication)

} // namespace

} // namespace ui
