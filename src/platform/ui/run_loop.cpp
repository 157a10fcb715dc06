// One object of the main thread keeps the pending delayed calls (each with its own single-shot QTimer, so
// it can be cancelled), the calls held back by a modal run and the host's tick timer; it is used on the
// main thread only. What other threads touch is the modal depth (an atomic) and the queue of calls handed
// to the main thread (under its own lock).
//
// The timers are children of an anchor object that is a child of the application object: they die with
// the application, and a later application (in tests) starts with a fresh anchor and no pending calls.
#include "run_loop.h"

#include "main_thread_queue.h"

#include "platform/base/fatal_assert.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <list>

namespace ui {
namespace {

struct DelayedCall {
    std::uint64_t id = 0;
    const void* target = nullptr;
    std::function<void()> fn;
    QPointer<QTimer> timer;
};

std::atomic<int> modalDepth{0};

int toMilliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return static_cast<int>(std::lround(std::min(seconds, 1e6) * 1000.0));
}

class MainRunLoop {
public:
    static MainRunLoop& instance() {
        FATAL_ASSERT_MSG(isMainThread(), "run loop used off the main thread");
        static MainRunLoop loop;
        return loop;
    }

    void schedule(const void* target, double seconds, std::function<void()> fn);
    void cancel(const void* target);
    void modalEnded();
    void setTick(double intervalSeconds, std::function<void()> tick);

private:
    QObject* anchor();
    void fire(std::uint64_t id);
    void runHeld();

    QPointer<QObject> m_anchor;
    std::uint64_t m_nextId = 1;
    std::list<DelayedCall> m_pending;
    std::deque<DelayedCall> m_held;
    bool m_heldRunQueued = false;
    std::function<void()> m_tick;
    QPointer<QTimer> m_tickTimer;
};

QObject* MainRunLoop::anchor() {
    if (m_anchor.isNull()) {
        m_pending.clear();
        m_held.clear();
        m_heldRunQueued = false;
        m_anchor = new QObject(QCoreApplication::instance());
    }
    return m_anchor.data();
}

void MainRunLoop::schedule(const void* target, double seconds, std::function<void()> fn) {
    auto* timer = new QTimer(anchor());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const std::uint64_t id = m_nextId++;
    QObject::connect(timer, &QTimer::timeout, timer, [this, id] { fire(id); });
    m_pending.push_back(DelayedCall{id, target, std::move(fn), timer});
    timer->start(toMilliseconds(seconds));
}

void MainRunLoop::cancel(const void* target) {
    anchor();
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->target != target) {
            ++it;
            continue;
        }
        if (it->timer) {
            it->timer->stop();
            it->timer->deleteLater();
        }
        it = m_pending.erase(it);
    }
    std::erase_if(m_held, [target](const DelayedCall& call) { return call.target == target; });
}

void MainRunLoop::fire(std::uint64_t id) {
    const auto it = std::find_if(m_pending.begin(), m_pending.end(),
                                 [id](const DelayedCall& call) { return call.id == id; });
    if (it == m_pending.end()) return;
    DelayedCall call = std::move(*it);
    m_pending.erase(it);
    if (call.timer) call.timer->deleteLater();
    // Calls already held keep their turn: a call falling due after a modal run ended waits behind them.
    if (modalDepth.load() > 0 || !m_held.empty()) {
        m_held.push_back(std::move(call));
        if (modalDepth.load() == 0) modalEnded();
        return;
    }
    call.fn();
}

void MainRunLoop::modalEnded() {
    if (m_heldRunQueued || m_held.empty()) return;
    m_heldRunQueued = true;
    QTimer::singleShot(0, anchor(), [this] { runHeld(); });
}

void MainRunLoop::runHeld() {
    m_heldRunQueued = false;
    // A held call may itself start a modal run; the calls after it then wait for that run to end.
    while (!m_held.empty() && modalDepth.load() == 0) {
        DelayedCall call = std::move(m_held.front());
        m_held.pop_front();
        call.fn();
    }
}

void MainRunLoop::setTick(double intervalSeconds, std::function<void()> tick) {
    if (m_tickTimer) m_tickTimer->deleteLater();
    m_tickTimer = nullptr;
    m_tick = std::move(tick);
    if (!m_tick) return;
    auto* timer = new QTimer(anchor());
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this] {
        if (modalDepth.load() == 0 && m_tick) m_tick();
    });
    timer->start(toMilliseconds(intervalSeconds));
    m_tickTimer = timer;
}

} // namespace

bool isMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void performAfterDelay(const void* target, double seconds, std::function<void()> fn) {
    MainRunLoop::instance().schedule(target, seconds, std::move(fn));
}

void cancelPreviousPerformRequests(const void* target) { MainRunLoop::instance().cancel(target); }

void performOnMainThread(std::function<void()> fn, bool wait) {
    if (wait && isMainThread())
        fn();
    else if (wait)
        MainThreadQueue::instance().pushAndWait(std::move(fn));
    else
        MainThreadQueue::instance().push(std::move(fn));
}

ModalSession::ModalSession() {
    FATAL_ASSERT_MSG(isMainThread(), "modal run off the main thread");
    modalDepth.fetch_add(1);
}

ModalSession::~ModalSession() {
    if (modalDepth.fetch_sub(1) == 1) MainRunLoop::instance().modalEnded();
}

int runModal(QDialog& dialog) {
    const ModalSession session;
    return dialog.exec();
}

bool inModalRun() { return modalDepth.load() > 0; }

void setHostTick(double intervalSeconds, std::function<void()> tick) {
    MainRunLoop::instance().setTick(intervalSeconds, std::move(tick));
}

} // namespace ui
