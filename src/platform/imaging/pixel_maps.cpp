// The table of straight values is built once (64 KiB) and read by every colour effect.
#include "pixel_maps.h"

#include <vector>

namespace imaging::detail {

// Built on first call; C++ runs this initialisation once even when several threads call it, as
// mapPixels does. Row 0 stays zero. Example: a = 128, c = 64 gives (32640 + 128) / 256 = 128.
const std::uint8_t* straightTable(int alpha) {
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> t(256 * 256, 0);
        for (int a = 1; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                t[a * 256 + c] = static_cast<std::uint8_t>(std::min(255, (2 * 255 * c + a) / (2 * a)));
        return t;
    }();
    return table.data() + alpha * 256;
}

void applyCurves(const cv::Mat& src, cv::Mat& dst, const ChannelCurves& curves) {
    mapPixels(src, dst, [&curves](const std::uint8_t* in, std::uint8_t* o, int, int) {
        const int a = in[3];
        // Opaque pixels are already straight, so the curve is read directly; fully transparent
        // ones keep zero colour even where a curve lifts black.
        if (a == 255) {
            for (int k = 0; k < 3; ++k) o[k] = curves[k][in[k]];
        } else if (a == 0) {
            o[0] = o[1] = o[2] = 0;
        } else {
            const std::uint8_t* straight = straightTable(a);
            for (int k = 0; k < 3; ++k) o[k] = premultiply(curves[k][straight[in[k]]], a);
        }
        o[3] = static_cast<std::uint8_t>(a);
    });
}

} // namespace imaging::detail
