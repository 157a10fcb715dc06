// The shared state holds the recipe until the first call of pixels() runs it under a once flag; the
// recipe is dropped then, so the inputs it holds are freed as soon as they are no longer needed.
#include "filter_image.h"

#include "platform/base/fatal_assert.h"

#include <mutex>

namespace imaging {

struct FilterImage::State {
    cv::Size size;
    std::once_flag computed;
    std::function<cv::Mat()> render;
    cv::Mat pixels;
};

FilterImage::FilterImage(const cv::Mat& pixels) {
    if (pixels.empty()) return;
    FATAL_ASSERT_MSG(pixels.type() == CV_8UC4, "filter images are CV_8UC4");
    m_state = std::make_shared<State>();
    m_state->size = pixels.size();
    m_state->pixels = pixels;
}

FilterImage FilterImage::deferred(cv::Size size, std::function<cv::Mat()> render) {
    FilterImage image;
    if (size.width <= 0 || size.height <= 0) return image;
    image.m_state = std::make_shared<State>();
    image.m_state->size = size;
    image.m_state->render = std::move(render);
    return image;
}

cv::Size FilterImage::size() const { return m_state ? m_state->size : cv::Size(); }

const cv::Mat& FilterImage::pixels() const {
    static const cv::Mat none;
    if (!m_state) return none;
    State& state = *m_state;
    std::call_once(state.computed, [&state] {
        if (!state.render) return;
        state.pixels = state.render();
        state.render = nullptr;
        FATAL_ASSERT_MSG(state.pixels.type() == CV_8UC4 && state.pixels.size() == state.size,
                         "a filter's output has its input's size and type");
    });
    return state.pixels;
}

} // namespace imaging
