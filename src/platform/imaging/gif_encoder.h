// GIF encoding (OpenCV's codecs have no GIF writer). Private to platform_imaging.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace imaging::detail {

// Encodes `rgba` (8-bit straight-alpha R, G, B, A, rows top first) as a single-image GIF: a palette of
// at most 255 colours quantised from the visible pixels, and one transparent entry for the pixels whose
// alpha is below half. False when giflib fails.
bool encodeGif(const cv::Mat& rgba, std::vector<unsigned char>& out);

} // namespace imaging::detail
