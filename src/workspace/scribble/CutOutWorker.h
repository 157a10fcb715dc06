// The cut-out worker: one thread per scribble view that runs the view's cut and matting jobs one at a
// time, newest first, and the queue, stop and idle signals the main thread drives it with.
//
// Design note.
//  1. The queue holds at most the jobs queued since the worker last looked; the worker takes the newest,
//     drops the others and runs it outside the lock. Queueing never blocks on a running job.
//  2. Taking a job, marking the worker busy and clearing the stop flags (the worker's and, through
//     `setEngineStops(false)`, the engines') happen together under the queue lock. So a caller that sees
//     the worker idle under the lock knows no job is between its dequeue and its start, and a stop made
//     after a dequeue is never wiped out by that job's start.
//  3. stop() empties the queue and raises the stop flags (`setEngineStops(true)`) under the same lock. It
//     does not wait. The stop flag stays raised until the next job is taken.
//  4. cancel() is stop() plus a bounded wait for the running job to end. When the bound passes first it
//     answers false and the caller must not go on with what needed the worker idle (replace the engines,
//     free what a job reads): it refuses and may try again later.
//  5. withIdleWorker(fn) runs fn under the queue lock only when no job runs; that is where the engines are
//     replaced, so a job never sees an engine change under it.
//  6. The destructor stops, asks the thread to end and joins it before anything the jobs use goes away;
//     the owner destroys the worker before the engines and buffers its jobs read.
//  7. `runJob` runs on the worker; whatever it posts to views it hands to the main thread. It reports the
//     failures it can name itself; an exception that escapes it ends the job all the same, and
//     `reportFailure` hears of it with kUnknownFailure as the reason, so that no failure goes untold.
// Lock order: the queue lock is the innermost lock of the scribble view; `setEngineStops` runs under it
// and only calls the engines' stopThread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace workspace {

// A target rectangle in working-size image pixels, y down from the top row.
struct ImageRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool operator==(const ImageRect&) const = default;
};

// One queued job: its code and the target rectangle captured on the main thread when it was queued.
struct CutOutJob {
    int code = 0;
    ImageRect rect;
    unsigned generation = 0; // set when taken: cancelGeneration() at that moment
};

class CutOutWorker {
public:
    using RunJob = std::function<void(const CutOutJob& job)>;
    using SetEngineStops = std::function<void(bool stop)>;
    using ReportFailure = std::function<void(const CutOutJob& job, const std::string& reason)>;

    // The reason given for an exception that escaped a job.
    static constexpr const char* kUnknownFailure = "an unknown error";

    // Starts the thread, idle. The functions must outlive the worker; `reportFailure` runs on the worker.
    CutOutWorker(RunJob runJob, SetEngineStops setEngineStops, ReportFailure reportFailure = {});
    ~CutOutWorker();
    CutOutWorker(const CutOutWorker&) = delete;
    CutOutWorker& operator=(const CutOutWorker&) = delete;

    // Any thread: appends a job.
    void queue(const CutOutJob& job);
    // Any thread: empties the queue and raises the stop flags; does not wait.
    void stop();
    // Main thread: empties the queue; when a job runs, stops it (`onStopping` runs first, for telling other
    // parts to cancel) and waits up to `bound` for it to end. True when the worker is idle on return.
    bool cancel(std::chrono::milliseconds bound, const std::function<void()>& onStopping = {});
    // Runs `fn` under the queue lock when no job runs; false (fn not run) while a job runs.
    bool withIdleWorker(const std::function<void()>& fn);

    // True while no job runs.
    bool isIdle() const { return !m_busy.load(std::memory_order_acquire); }
    // True from a stop until the next job is taken.
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire); }
    // The same flag, for loops that poll it.
    const std::atomic<bool>* stopFlag() const { return &m_stop; }
    // Counts the calls of cancel(). A job taken before a cancel carries an older value, so whatever it
    // hands to the main thread can be told apart from the results of jobs after it.
    unsigned cancelGeneration() const { return m_cancelCount.load(std::memory_order_acquire); }
    // True when no job runs and none waits, both seen at one moment (tests).
    bool hasNoWork() const;

private:
    void loop();
    bool takeJob(CutOutJob& job);

    RunJob m_runJob;
    SetEngineStops m_setEngineStops;
    ReportFailure m_reportFailure;
    mutable std::mutex m_mutex; // guards m_queue and m_end; see the lock order above
    std::condition_variable m_wake;
    std::vector<CutOutJob> m_queue;
    bool m_end = false;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned> m_cancelCount{0}; // written under m_mutex, read anywhere
    std::thread m_thread;                   // last: started when everything above exists
};

} // namespace workspace
