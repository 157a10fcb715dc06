// Drawing a part of an image, scaled, into a canvas: how filtered images reach the screen's and the
// exports' bitmaps.
#pragma once

#include "filter_image.h"

#include <opencv2/core.hpp>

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

} // namespace imaging
