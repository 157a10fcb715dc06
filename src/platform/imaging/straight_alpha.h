// Premultiplied colour back to straight colour, for the encoders of formats that store alpha straight.
#pragma once

#include <cstdint>

namespace imaging::detail {

enum class ChannelOrder { Rgba, Bgra };

// One row of `width` premultiplied RGBA pixels as straight colour and alpha in `order`. The division
// picks, for every premultiplied value, the straight value that the decoder's premultiplication (OpenCV's,
// rounding (v a + 128) / 255 down) turns back into that same value, so an image survives a lossless round
// trip through our own decoder unchanged. Transparent pixels come out as zero.
void straightRow(const std::uint8_t* premultiplied, std::uint8_t* out, int width, ChannelOrder order);

} // namespace imaging::detail
