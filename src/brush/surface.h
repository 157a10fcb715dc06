// The dynamics' view of whatever receives dabs: a tiled layer in the engine, a recorder in tests.
#pragma once

namespace brush {

class Surface {
public:
    // Draws one dab centred at (x, y) canvas pixels. r, g, b are 0..1, not premultiplied; opaque and
    // hardness 0..1; eraserAlpha 0..1 (0 only removes coverage); ellipseAngle in degrees. Returns true
    // when the dab was drawn, or abandoned after it started.
    virtual bool draw_dab(float x, float y, float radius, float r, float g, float b, float opaque,
                          float hardness, float eraserAlpha, float ellipseRatio, float ellipseAngle) = 0;
    // The weighted average colour (not premultiplied, 0..1) and alpha of the pixels within `radius` of
    // (x, y).
    virtual void get_color(float x, float y, float radius, float* r, float* g, float* b, float* a) = 0;

    virtual ~Surface() = default;
};

} // namespace brush
