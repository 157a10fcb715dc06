// TIFF writing with libtiff, part of the codecs module (codecs_module.h): OpenCV's TIFF encoder stores
// four samples without saying that the fourth is alpha, which other programs may then drop or misread.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace imaging::detail {

enum class TiffResult { Done, Failed, OutOfMemory };

// `rgba` (CV_8UC4, straight RGBA, rows top first) as a little-endian TIFF into `out`: 8-bit RGB with one
// extra sample declared unassociated alpha (ExtraSamples = 2), LZW with horizontal differencing. `out`
// is left as it was unless Done. libtiff's messages are kept off the standard error.
TiffResult encodeTiff(const cv::Mat& rgba, std::vector<unsigned char>& out);

} // namespace imaging::detail
