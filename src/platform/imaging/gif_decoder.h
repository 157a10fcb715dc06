// The first frame of a GIF (OpenCV's codecs have no GIF reader). Private to platform_imaging.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace imaging::detail {

// The first frame drawn over `area` of the logical screen (as the header reader chose it: the whole
// screen, or the frame's own part of it; already checked against the size limits), 8-bit blue, green,
// red, alpha, rows top first. What the frame does not cover and the frame's transparent colour are
// transparent black. `hasTransparency` tells whether any pixel came out transparent. Empty for a file
// that is cut short or damaged anywhere, also after the first frame, or whose first frame is not where
// the header reader found it.
cv::Mat decodeGifFirstFrame(const std::vector<unsigned char>& encoded, const cv::Rect& area,
                            bool& hasTransparency);

} // namespace imaging::detail
