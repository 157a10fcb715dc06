#include "scribble/CutOutWorker.h"

namespace workspace {

CutOutWorker::CutOutWorker(RunJob runJob, SetEngineStops setEngineStops, ReportFailure reportFailure)
    : m_runJob(std::move(runJob)), m_setEngineStops(std::move(setEngineStops)),
      m_reportFailure(std::move(reportFailure)), m_thread([this] { loop(); }) {}

CutOutWorker::~CutOutWorker() {
    stop();
    {
        std::lock_guard lock(m_mutex);
        m_end = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CutOutWorker::queue(const CutOutJob& job) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(job);
    }
    m_wake.notify_all();
}

void CutOutWorker::stop() {
    std::lock_guard lock(m_mutex);
    m_queue.clear();
    m_stop.store(true, std::memory_order_release);
    m_setEngineStops(true);
}

bool CutOutWorker::cancel(std::chrono::milliseconds bound, const std::function<void()>& onStopping) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.clear();
        m_cancelCount.fetch_add(1, std::memory_order_acq_rel);
        if (!m_busy.load(std::memory_order_acquire)) return true;
    }
    if (onStopping) onStopping();
    stop();
    // The job ends at its engine's next stop poll; a GrabCut run cannot be interrupted and may take
    // longer than the bound, which the caller then reports.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (m_busy.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool CutOutWorker::withIdleWorker(const std::function<void()>& fn) {
    std::lock_guard lock(m_mutex);
    if (m_busy.load(std::memory_order_acquire)) return false;
    fn();
    return true;
}

bool CutOutWorker::hasNoWork() const {
    std::lock_guard lock(m_mutex);
    return m_queue.empty() && !m_busy.load(std::memory_order_acquire);
}

bool CutOutWorker::takeJob(CutOutJob& job) {
    std::unique_lock lock(m_mutex);
    // Idle, the thread sleeps until it has work: queue() and the destructor notify after every change
    // that ends the wait (a wake-up every few milliseconds would cost a program at rest its processor).
    m_wake.wait(lock, [this] { return m_end || !m_queue.empty(); });
    if (m_end || m_queue.empty()) return false;
    job = m_queue.back();
    job.generation = m_cancelCount;
    m_queue.clear();
    m_busy.store(true, std::memory_order_release);
    m_stop.store(false, std::memory_order_release);
    m_setEngineStops(false);
    return true;
}

void CutOutWorker::loop() {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_end) return;
        }
        CutOutJob job;
        if (!takeJob(job)) continue;
        try {
            m_runJob(job);
        } catch (...) {
            // An escaped exception must not end the thread; its job still failed, and the owner tells so.
            try {
                if (m_reportFailure) m_reportFailure(job, kUnknownFailure);
            } catch (...) {
            }
        }
        m_busy.store(false, std::memory_order_release);
    }
}

} // namespace workspace
