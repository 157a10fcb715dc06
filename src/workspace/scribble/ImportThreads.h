// The threads that prepare photos for the scribble view, so that the window stays responsive while a photo
// is checked, decoded and loaded. Each preparation runs on a thread of its own and hands its result to the
// main thread; only the newest preparation is heard: starting another one asks the older ones to stop
// (between their steps) and drops what they hand over.
//
// Threads: start, the delivery and the destructor run on the main thread; `prepare` runs on its own
// thread and must reach nothing the main thread changes meanwhile. The destructor asks every preparation
// to stop and joins its thread, so what `prepare` reads must outlive this object.
#pragma once

#include "scribble/ScribbleViewImport.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace workspace {

class ImportThreads {
public:
    using Prepare = std::function<PreparedPhoto(const std::atomic<bool>& cancelled)>;
    using Deliver = std::function<void(PreparedPhoto photo)>;

    ImportThreads() = default;
    ~ImportThreads();
    ImportThreads(const ImportThreads&) = delete;
    ImportThreads& operator=(const ImportThreads&) = delete;

    // Runs `prepare` on a thread of its own; `deliver` gets its result on the main thread, unless another
    // start came first or this object went.
    void start(Prepare prepare, Deliver deliver);
    // Asks every preparation to stop and drops what they hand over.
    void cancel();
    // True from a start until its result was delivered (or dropped for a newer start).
    bool busy() const { return m_pending; }

private:
    struct Run {
        std::thread thread;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> finished{false};
    };

    void joinFinished();

    std::vector<std::unique_ptr<Run>> m_runs;
    unsigned m_generation = 0;
    bool m_pending = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // the deliveries test it
};

} // namespace workspace
