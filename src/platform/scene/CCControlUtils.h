// Helpers of the controls: colour conversions between RGB and HSV, and the union of rectangles.
//
// Hue is in degrees (0 <= h < 360), saturation, value and the channels are 0 to 1. A colour without hue
// has one that is not a number (a grey) or -1 (black, which has no saturation either). The conversion
// back gives the grey of the value for every colour of zero saturation, whatever its hue: the centre of
// a colour disc is grey at any brightness, never black.
#pragma once

#include "ccTypes.h"

namespace cocos2d::extension {

struct RGBA {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

struct HSV {
    double h = 0.0;
    double s = 0.0;
    double v = 0.0;
};

class CCControlUtils {
public:
    static HSV HSVfromRGB(RGBA value);
    // Alpha 1.
    static RGBA RGBfromHSV(HSV value);
    static CCRect CCRectUnion(const CCRect& first, const CCRect& second) {
        return first.unionWithRect(second);
    }
};

} // namespace cocos2d::extension
