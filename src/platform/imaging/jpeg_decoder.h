// JPEG decoding over libjpeg, so that the decoder hears libjpeg's warnings: a stream that ends early or
// whose entropy data had to be skipped is reported as damaged instead of coming back with grey rows.
// Private to platform_imaging.
#pragma once

#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>

namespace imaging::detail {

enum class JpegResult { Decoded, Damaged, OutOfMemory };

enum class JpegLayout {
    Stored, // 8-bit grey, or 8-bit blue, green, red for colour, CMYK and YCCK streams
    Rgba,   // colour streams as red, green, blue and opaque alpha (a large image); others as Stored
};

// The image of a JPEG stream as stored (no orientation applied), in `layout`, reduced by libjpeg's scaled
// decoding to 1 / `reduction` of its size (1, 2, 4 or 8; each side rounded up). Empty unless `result` is
// Decoded.
cv::Mat decodeJpeg(const unsigned char* data, std::size_t size, JpegResult& result,
                   JpegLayout layout = JpegLayout::Stored, int reduction = 1);

// A side of `stored` pixels as decodeJpeg reduces it.
constexpr std::int64_t reducedJpegSide(std::int64_t stored, int reduction) {
    return (stored + reduction - 1) / reduction;
}

} // namespace imaging::detail
