// The first frame of a GIF (OpenCV's codecs have no GIF reader). Private to platform_imaging.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

namespace imaging::detail {

// The first frame drawn at its place on the logical screen (`screenWidth` x `screenHeight`, which the
// caller has read from the header and checked against the size limits), 8-bit blue, green, red, alpha,
// rows top first. The screen outside the frame and the frame's transparent colour are transparent black.
// `hasTransparency` tells whether any pixel came out transparent. Empty for a damaged or truncated file.
cv::Mat decodeGifFirstFrame(const std::vector<unsigned char>& encoded, int screenWidth, int screenHeight,
                            bool& hasTransparency);

} // namespace imaging::detail
