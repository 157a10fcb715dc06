// RGB and HSV.
#include "CCControlUtils.h"

#include <algorithm>
#include <cmath>

namespace cocos2d::extension {

HSV CCControlUtils::HSVfromRGB(RGBA value) {
    HSV out;
    const double low = std::min({value.r, value.g, value.b});
    const double high = std::max({value.r, value.g, value.b});
    out.v = high;
    const double delta = high - low;
    if (high <= 0.0) {
        out.s = 0.0;
        out.h = -1.0; // black: no saturation and no hue
        return out;
    }
    out.s = delta / high;
    if (delta <= 0.0) {
        out.h = std::nan(""); // a grey has no hue
        return out;
    }
    if (value.r >= high)
        out.h = (value.g - value.b) / delta; // between yellow and magenta
    else if (value.g >= high)
        out.h = 2.0 + (value.b - value.r) / delta; // between cyan and yellow
    else
        out.h = 4.0 + (value.r - value.g) / delta; // between magenta and cyan
    out.h *= 60.0;
    if (out.h < 0.0) out.h += 360.0;
    return out;
}

RGBA CCControlUtils::RGBfromHSV(HSV value) {
    RGBA out;
    out.a = 1.0;
    if (value.s <= 0.0) {
        out.r = out.g = out.b = value.v;
        return out;
    }
    // A hue outside 0 .. 360 (none, or a full turn) counts as red, the start of the circle.
    double hh = std::isnan(value.h) || value.h < 0.0 || value.h >= 360.0 ? 0.0 : value.h;
    hh /= 60.0;
    const long sector = static_cast<long>(hh);
    const double fraction = hh - static_cast<double>(sector);
    const double p = value.v * (1.0 - value.s);
    const double q = value.v * (1.0 - value.s * fraction);
    const double t = value.v * (1.0 - value.s * (1.0 - fraction));
    switch (sector) {
    case 0:
        out.r = value.v, out.g = t, out.b = p;
        break;
    case 1:
        out.r = q, out.g = value.v, out.b = p;
        break;
    case 2:
        out.r = p, out.g = value.v, out.b = t;
        break;
    case 3:
        out.r = p, out.g = q, out.b = value.v;
        break;
    case 4:
        out.r = t, out.g = p, out.b = value.v;
        break;
    default:
        out.r = value.v, out.g = p, out.b = q;
        break;
    }
    return out;
}

} // namespace cocos2d::extension
