// Helpers of the GPU tests: read-back of render targets and small premultiplied pictures.
#pragma once

#include "gpu/CDisplayTexture.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace gpu_test {

// Frees the shared GL objects of every canvas, the objects made while no canvas was current included, and
// forgets the canvases: the registry as a fresh process has it.
void FreeEveryCanvas();

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

inline void PrintTo(const Rgba& c, std::ostream* out) {
    *out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// A picture of RGBA8 pixels, row 0 first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bytes;

    Picture(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4, 0) {}
    Rgba at(int x, int y) const {
        const unsigned char* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
        return Rgba{p[0], p[1], p[2], p[3]};
    }
    void set(int x, int y, Rgba c) {
        unsigned char* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
        p[0] = static_cast<unsigned char>(c.r);
        p[1] = static_cast<unsigned char>(c.g);
        p[2] = static_cast<unsigned char>(c.b);
        p[3] = static_cast<unsigned char>(c.a);
    }
    void fill(Rgba c) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) set(x, y, c);
    }
};

// The whole valid area of a target, row 0 = bottom row, as GetPixelData gives it.
inline Picture ReadBack(CDisplayTexture& target) {
    Picture p(target.GetValidWidth(), target.GetValidHeight());
    target.GetPixelData(p.bytes.data(), nullptr);
    return p;
}

// The screen stand-in's 64 x 64 pixels, bottom row first.
inline Picture ReadScreen() {
    Picture p(64, 64);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, p.bytes.data());
    return p;
}

} // namespace gpu_test
