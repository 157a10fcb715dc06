// Drawing a part of an image, scaled, into a canvas: how filtered images reach the screen's and the
// exports' bitmaps.
#pragma once

#include "filter_image.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

namespace imaging {

// A rectangle in points of an image or canvas whose origin is its bottom-left corner, y growing upward.
struct RectF {
    double x = 0, y = 0, width = 0, height = 0;
};

// Draws the part `fromRect` of `image` (in the image's own coordinates) into `inRect` of `canvas`
// (CV_8UC4 premultiplied RGBA, rows top first, one point per pixel), scaled to fit, over what the canvas
// holds (source over). A canvas pixel is drawn when its centre lies in inRect; it is sampled bilinearly
// (area-averaged first when shrinking), and samples beyond the image's edge repeat the edge. Nothing is
// drawn for a null image or an empty rectangle.
void drawImage(cv::Mat& canvas, const FilterImage& image, const RectF& inRect, const RectF& fromRect);

// cv::resize's area averaging (INTER_AREA) of a CV_8UC4 image to a smaller size, made a band of rows at a
// time: the same tables and the same float sums in the same order, so each band holds exactly those rows
// of the whole result. For shrinks by a factor that is not whole on both axes (cv::resize averages whole
// factors another way); `applies` tells.
class AreaShrink {
public:
    AreaShrink(const cv::Mat& source, cv::Size size);
    static bool applies(const cv::Mat& source, cv::Size size) {
        const double fx = double(source.cols) / size.width, fy = double(source.rows) / size.height;
        return source.type() == CV_8UC4 && size.width <= source.cols && size.height <= source.rows &&
               (fx != std::floor(fx) || fy != std::floor(fy));
    }
    cv::Size size() const { return m_size; }
    // Rows [first, last) of the result; the second form writes them into `out` when it already has their
    // size and type (a view into a scratch image, say), else into a new matrix.
    cv::Mat rows(int first, int last) const;
    void rows(int first, int last, cv::Mat& out) const;

private:
    struct Weight {
        int from = 0; // source index (times the channels along a row)
        int to = 0;   // result index (likewise)
        float weight = 0;
    };
    static std::vector<Weight> table(int sourceLength, int length, int channels, double scale);
    void averageAlongRow(const std::uint8_t* source, float* out) const;

    cv::Mat m_source;
    cv::Size m_size;
    std::vector<Weight> m_columns, m_rows;
    std::vector<int> m_firstOfRow; // per result row, its first entry in m_rows; then the entry count
};

} // namespace imaging
