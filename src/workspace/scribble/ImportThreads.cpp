#include "scribble/ImportThreads.h"

#include "platform/ui/run_loop.h"

#include <algorithm>

namespace workspace {

ImportThreads::~ImportThreads() {
    m_alive.reset(); // deliveries still queued find nobody
    for (const auto& run : m_runs) run->cancelled = true;
    for (const auto& run : m_runs) run->thread.join();
}

void ImportThreads::joinFinished() {
    const auto finished = std::remove_if(m_runs.begin(), m_runs.end(), [](const std::unique_ptr<Run>& run) {
        if (!run->finished.load()) return false;
        run->thread.join(); // it has left the preparation; only its return is left
        return true;
    });
    m_runs.erase(finished, m_runs.end());
}

void ImportThreads::cancel() {
    for (const auto& run : m_runs) run->cancelled = true;
    ++m_generation;
    m_pending = false;
}

void ImportThreads::start(Prepare prepare, Deliver deliver) {
    joinFinished();
    cancel();
    const unsigned generation = m_generation;
    m_pending = true;
    auto run = std::make_unique<Run>();
    Run* self = run.get(); // joined before it is freed
    const std::weak_ptr<int> alive = m_alive;
    run->thread = std::thread(
        [this, self, alive, generation, prepare = std::move(prepare), deliver = std::move(deliver)] {
            // Shared: the hand-over is a copyable call, and a prepared photo owns its engines.
            auto photo = std::make_shared<PreparedPhoto>(prepare(self->cancelled));
            // A superseded photo goes here and now: the main thread may be too busy to drop it soon.
            if (self->cancelled) photo.reset();
            ui::performOnMainThread(
                [this, alive, generation, photo, deliver] {
                    if (alive.expired()) return;
                    joinFinished();
                    if (!photo || generation != m_generation) return;
                    m_pending = false;
                    deliver(std::move(*photo));
                },
                false);
            self->finished = true;
        });
    m_runs.push_back(std::move(run));
}

} // namespace workspace
