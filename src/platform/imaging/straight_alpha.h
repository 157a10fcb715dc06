// Premultiplied colour back to straight colour, for the encoders of formats that store alpha straight.
#pragma once

#include <cstdint>

namespace imaging::detail {

enum class ChannelOrder { Rgba, Bgra };

// One row of `width` premultiplied RGBA pixels as straight colour and alpha in `order` (BGRA pixels come
// out as BGRA with order Rgba). The division picks, for every premultiplied value, the straight value that
// the decoder's premultiplication (OpenCV's, rounding (v a + 128) / 255 down) turns back into that same
// value, so an image survives a lossless round trip through our own decoder unchanged; libtiff's (v a +
// 127) / 255 gives it back too. Transparent pixels come out as zero. `out` may be `in`.
void straightRow(const std::uint8_t* premultiplied, std::uint8_t* out, int width, ChannelOrder order);

} // namespace imaging::detail
