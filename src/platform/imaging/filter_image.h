// The images that the named filters take and give: 8-bit red, green, blue, alpha with the colour
// premultiplied by alpha (CV_8UC4), rows top first, shared read-only by every holder.
//
// A filter's output is a recipe until its pixels are first asked for: then it is computed once, on the
// asking thread, and kept. So a filter can be created, given its parameters and asked for its output
// without paying for the intermediate results nobody draws.
#pragma once

#include <opencv2/core.hpp>

#include <functional>
#include <memory>

namespace imaging {

class FilterImage {
public:
    FilterImage() = default; // the null image

    // An image of these pixels (CV_8UC4 premultiplied RGBA), shared: nobody may write into them afterwards.
    // Empty pixels give the null image.
    explicit FilterImage(const cv::Mat& pixels);

    // An image of `size` whose pixels `render` computes when first asked for; `render` must return a
    // CV_8UC4 matrix of that size.
    static FilterImage deferred(cv::Size size, std::function<cv::Mat()> render);

    bool isNull() const { return m_state == nullptr; }
    cv::Size size() const; // known without computing the pixels; 0 x 0 for the null image
    int width() const { return size().width; }
    int height() const { return size().height; }

    // The pixels, computed on the first call (from any thread; concurrent first calls compute once).
    // An empty matrix for the null image. Read only.
    const cv::Mat& pixels() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace imaging
