// Lock order: State::mutex only, never held while rendering or while a Done callback runs. A preview
// reaches the main thread by a queued call that holds the shared State, so the call is harmless after
// the renderer is gone (State::alive is false then, read and written on the main thread only).
#include "result/PreviewRenderer.h"

#include "platform/ui/rgba_image.h"
#include "platform/ui/run_loop.h"

#include <condition_variable>
#include <mutex>
#include <optional>

struct PreviewRenderer::State {
    struct Job {
        std::uint64_t generation = 0;
        imaging::FilterImage image;
        imaging::RectF from;
        QSize size;
    };
    struct Slot {
        std::uint64_t latest = 0;     // generation of the newest request; 0 none
        std::uint64_t handedOver = 0; // generation of the last preview given to `done`
        std::optional<Job> waiting;   // not started yet
        std::uint64_t finished = 0;   // generation of `preview`
        QImage preview;
        Done done; // of the newest request; main thread only
    };

    std::mutex mutex;
    std::condition_variable changed;
    Slot sides[kSlots];
    bool busy = false; // the thread is rendering a job taken from a slot
    bool stop = false;
    bool alive = true; // main thread only
};

PreviewRenderer::PreviewRenderer() : m_state(std::make_shared<State>()) {
    m_worker = std::thread([this] { workerLoop(); });
}

PreviewRenderer::~PreviewRenderer() {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->changed.notify_all();
    m_worker.join();
    m_state->alive = false;
}

void PreviewRenderer::request(int slot, const imaging::FilterImage& image, const imaging::RectF& from,
                              QSize size, Done done) {
    {
        std::lock_guard lock(m_state->mutex);
        State::Slot& s = m_state->sides[slot];
        s.waiting = State::Job{++s.latest, image, from, size};
        s.done = std::move(done);
    }
    m_state->changed.notify_all();
}

void PreviewRenderer::cancel(int slot) {
    std::lock_guard lock(m_state->mutex);
    State::Slot& s = m_state->sides[slot];
    s.waiting.reset();
    s.handedOver = ++s.latest; // nothing older is handed over any more
    s.done = nullptr;
}

bool PreviewRenderer::pending(int slot) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->sides[slot].handedOver != m_state->sides[slot].latest;
}

void PreviewRenderer::finish() {
    {
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, [&] {
            if (m_state->busy) return false;
            for (const State::Slot& s : m_state->sides)
                if (s.waiting) return false;
            return true;
        });
    }
    for (int slot = 0; slot < kSlots; ++slot) deliver(m_state, slot, m_state->sides[slot].latest);
}

QImage PreviewRenderer::render(const imaging::FilterImage& image, const imaging::RectF& from, QSize size) {
    ui::RgbaImage canvas(size.width(), size.height());
    if (canvas.isNull()) return {};
    imaging::drawImage(canvas.pixels(), image, {0, 0, double(size.width()), double(size.height())}, from);
    // The pane paints it on every redraw: kept in the format the painter blends fastest.
    return canvas.toQImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void PreviewRenderer::workerLoop() {
    std::unique_lock lock(m_state->mutex);
    for (;;) {
        int slot = -1;
        m_state->changed.wait(lock, [&] {
            for (int i = 0; i < kSlots && slot < 0; ++i)
                if (m_state->sides[i].waiting) slot = i;
            return m_state->stop || slot >= 0;
        });
        if (m_state->stop) return;
        State::Job job = std::move(*m_state->sides[slot].waiting);
        m_state->sides[slot].waiting.reset();
        m_state->busy = true;
        lock.unlock();
        QImage preview = render(job.image, job.from, job.size);
        lock.lock();
        m_state->busy = false;
        State::Slot& s = m_state->sides[slot];
        if (job.generation > s.finished) {
            s.finished = job.generation;
            s.preview = std::move(preview);
        }
        m_state->changed.notify_all();
        ui::performOnMainThread([state = m_state, slot, g = job.generation] { deliver(state, slot, g); },
                                false);
    }
}

void PreviewRenderer::deliver(const std::shared_ptr<State>& state, int slot, std::uint64_t generation) {
    if (!state->alive) return;
    Done done;
    QImage preview;
    {
        std::lock_guard lock(state->mutex);
        State::Slot& s = state->sides[slot];
        if (generation != s.latest || s.finished != generation || s.handedOver == generation) return;
        s.handedOver = generation;
        preview = std::move(s.preview);
        s.preview = QImage();
        done = s.done;
    }
    if (done) done(preview);
}
