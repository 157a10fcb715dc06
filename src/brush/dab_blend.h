// The pixel arithmetic of a dab: 8-bit premultiplied R, G, B, A blended in fixed point with unit 256.
//
// For coverage `top` (0..256) and colour weight `top2` (0..top), each byte becomes
//   min(255, (top2 * C + (256 - top) * old) / 256)       (integer division)
// with C = 256 * colour (0..256) for R, G and B, and C = 256 for A, which is the same as
//   A = min(255, top2 + (256 - top) * A / 256).
// top 0 leaves a pixel unchanged; top2 0 only removes coverage (the eraser).
#pragma once

namespace brush {

// Blends `count` consecutive pixels with one coverage. `color` holds Cr, Cg, Cb, each 0..256.
void blend_span_uniform(unsigned char* pixels, int count, int top, int top2, const int color[3]);

// Blends one pixel.
inline void blend_pixel(unsigned char* pixel, int top, int top2, const int color[3]) {
    const int rest = 256 - top;
    for (int channel = 0; channel < 3; channel++) {
        const int value = (top2 * color[channel] + rest * pixel[channel]) / 256;
        pixel[channel] = static_cast<unsigned char>(value < 255 ? value : 255);
    }
    const int alpha = top2 + rest * pixel[3] / 256;
    pixel[3] = static_cast<unsigned char>(alpha < 255 ? alpha : 255);
}

} // namespace brush
