// PNG encoding of the workspace's images, on several threads.
#pragma once

#include <opencv2/core.hpp>

#include <vector>

namespace imaging::detail {

// Rows per band: each band is filtered and deflated on its own, so the file does not depend on the number
// of threads.
inline constexpr int kPngBandRows = 256;

// `rgba` (CV_8UC4 premultiplied RGBA) as an 8-bit RGBA PNG with straight alpha: every row with the Sub
// filter, deflated at zlib's fastest level with run-length matching (the settings of common PNG writers'
// defaults). Bands of rows are compressed at once, each as a run of deflate blocks ending on a byte
// boundary, and joined into one stream. False when zlib fails or memory runs out.
bool encodePng(const cv::Mat& rgba, std::vector<unsigned char>& out);

} // namespace imaging::detail
