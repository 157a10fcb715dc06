// The pixel arithmetic of a dab: 8-bit premultiplied R, G, B, A blended in fixed point with unit 256.
//
// For coverage `top` (0..256) and colour weight `top2` (0..top), each byte becomes
//   min(255, (top2 * C + (256 - top) * old) / 256)       (integer division)
// with C = 256 * colour (0..256) for R, G and B, and C = 256 for A, which is the same as
//   A = min(255, top2 + (256 - top) * A / 256).
// top 0 leaves a pixel unchanged; top2 0 only removes coverage (the eraser).
#pragma once

namespace brush {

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

// The lanes of one pixel: top2 * C for R, G, B and A held to 16 bits, and four copies of 256 - top (see
// dab_blend.cpp).
inline void fill_lanes(short* weighted, short* rest, int top, int top2, const int color[3]) {
    const int c[4] = {color[0], color[1], color[2], 256};
    for (int lane = 0; lane < 4; lane++) {
        const int w = top2 * c[lane];
        weighted[lane] = static_cast<short>(w < 65535 ? w : 65535);
        rest[lane] = static_cast<short>(256 - top);
    }
}

// One coverage and colour for a whole dab (hard dabs), applied to runs of pixels.
class SpanBlend {
public:
    // `color` holds Cr, Cg, Cb, each 0..256.
    SpanBlend(int top, int top2, const int color[3]);
    // Blends `count` consecutive pixels. Called once per row and cell, so it stays inline.
    void apply(unsigned char* pixels, int count) const {
        if (count > 0 && !none) kernel(pixels, count, weighted, rest, 0);
    }

    // Blends a run of pixels from their lanes; pixel i's lanes start at 4 * step * i (see dab_blend.cpp).
    using RunKernel = int (*)(unsigned char* pixels, int count, const short* weighted, const short* rest,
                              int step);

private:
    // Four pixels' worth of lanes, for one vector load.
    alignas(32) short weighted[16];
    alignas(32) short rest[16];
    bool none;
    RunKernel kernel;
};

// Coverages that change from pixel to pixel along one cell row (soft dabs): set, then applied at once.
class RowBlend {
public:
    static constexpr int kPixels = 64;

    explicit RowBlend(const int color[3]);
    // The coverage of pixel i of the run, 0 <= i < kPixels.
    void set(int i, int top, int top2) { fill_lanes(weighted + 4 * i, rest + 4 * i, top, top2, color); }
    // Blends pixels[0..count) with the coverages set for 0..count-1.
    void apply(unsigned char* pixels, int count) const;

private:
    alignas(32) short weighted[kPixels * 4] = {};
    alignas(32) short rest[kPixels * 4] = {};
    int color[3];
};

} // namespace brush
