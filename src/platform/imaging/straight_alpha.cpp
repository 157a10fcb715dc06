#include "straight_alpha.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace imaging::detail {
namespace {

// straight[a][c]: the straight value v with (v a + 128) / 255 == c, nearest to 255 c / a. That v also meets
// libtiff's rounding, (v a + 127) / 255 == c (its RGBA reader premultiplies TIFFs of straight alpha): the
// two differ only where v a - 255 c is 127 or -128; the nearest v keeps within a / 2 of 255 c, and where
// it is 127 off (alpha 254) it fails ours and the one below, 127 short, is taken.
const std::uint8_t* straightForDecoder(int alpha) {
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> t(256 * 256, 255);
        for (int a = 1; a < 256; ++a)
            for (int c = 0; c <= a; ++c) {
                const int guess = std::min(255, static_cast<int>(std::lround(255.0 * c / a)));
                int best = guess;
                for (int v : {guess, guess - 1, guess + 1})
                    if (v >= 0 && v <= 255 && (v * a + 128) / 255 == c) {
                        best = v;
                        break;
                    }
                t[a * 256 + c] = static_cast<std::uint8_t>(best);
            }
        return t;
    }();
    return table.data() + alpha * 256;
}

} // namespace

void straightRow(const std::uint8_t* in, std::uint8_t* out, int width, ChannelOrder order) {
    const int end = width * 4;
    const int red = order == ChannelOrder::Rgba ? 0 : 2, blue = 2 - red;
    // Opaque rows, the most common, need no division and are only reordered.
    bool opaque = true;
    for (int i = 3; i < end; i += 4) opaque &= in[i] == 255;
    if (opaque) {
        if (order == ChannelOrder::Rgba) {
            if (out != in) std::memcpy(out, in, static_cast<std::size_t>(end));
        } else {
            for (int i = 0; i < end; i += 4)
                out[i] = in[i + 2], out[i + 1] = in[i + 1], out[i + 2] = in[i], out[i + 3] = 255;
        }
        return;
    }
    for (int i = 0; i < end; i += 4) {
        const int a = in[i + 3];
        std::uint8_t r = in[i], g = in[i + 1], b = in[i + 2];
        if (a == 0) {
            r = g = b = 0;
        } else if (a != 255) {
            const std::uint8_t* straight = straightForDecoder(a);
            r = straight[std::min<int>(r, a)], g = straight[std::min<int>(g, a)],
            b = straight[std::min<int>(b, a)];
        }
        out[i + red] = r, out[i + 1] = g, out[i + blue] = b, out[i + 3] = static_cast<std::uint8_t>(a);
    }
}

} // namespace imaging::detail
