// Renders the result pane's filter previews on a thread of its own, so a slider moved over a large
// background never waits for the filters: the main thread builds the filtered image (a recipe, cheap) and
// hands it here; the pixels are computed and scaled into a preview bitmap on the renderer's thread.
//
// Each slot (one per filtered side) keeps only its newest request: a request replaces the one not yet
// started, and a finished preview that a newer request has overtaken is dropped. Finished previews are
// handed to their callback on the main thread. Every member is called on the main thread.
#pragma once

#include "platform/imaging/filter_image.h"
#include "platform/imaging/image_render.h"

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>
#include <thread>

class PreviewRenderer {
public:
    static constexpr int kSlots = 2;
    using Done = std::function<void(const QImage& preview)>;

    PreviewRenderer();
    // Stops the thread after the preview it is rendering; previews not yet handed over are dropped.
    ~PreviewRenderer();
    PreviewRenderer(const PreviewRenderer&) = delete;
    PreviewRenderer& operator=(const PreviewRenderer&) = delete;

    // Asks for the part `from` of `image` (its points, y up) scaled into a transparent bitmap of `size`
    // (Format_ARGB32_Premultiplied); `done` receives it on the main thread unless a newer request or a
    // cancel for the slot comes first. A null image or an empty size gives an empty bitmap of that size.
    void request(int slot, const imaging::FilterImage& image, const imaging::RectF& from, QSize size,
                 Done done);

    // Forgets the slot's request and any preview of it not yet handed over.
    void cancel(int slot);

    // True while a request of the slot has not been handed over yet.
    bool pending(int slot) const;

    // Waits until every request made so far has been rendered and hands the newest previews over now.
    void finish();

    // The bitmap a request asks for, made on the calling thread.
    static QImage render(const imaging::FilterImage& image, const imaging::RectF& from, QSize size);

private:
    struct State;
    void workerLoop();
    static void deliver(const std::shared_ptr<State>& state, int slot, std::uint64_t generation);

    std::shared_ptr<State> m_state; // shared with the calls queued to the main thread
    std::thread m_worker;
};
