// brush_pictures: draws the picture "<name>_prev.png" of every brush named on its command line, the small
// tile that the brush panels and bars show for a brush. Each picture is a real stroke of the brush, taken
// from the built brush package and painted by the brush engine, so the build draws them again whenever a
// brush setting file changes and a picture can never show a brush as it used to be.
//
//   brush_pictures PACKAGE FOLDER NAME...
//
// The stroke is a wave across the tile at the pressure and pace the brush preview uses. Erasers (brushes
// whose eraser setting is on) erase through a tile filled with the ink colour; brushes whose name holds
// "Blur_" work on an opaque green and blue backdrop, as the preview shows them, since they only move
// colour that is already there. Exits 1, naming the brush or file, when a brush is missing from the
// package or a picture cannot be written.
#include "brush/vl.h"
#include "platform/imaging/image_encoder.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr int kSize = 64;  // the picture is canvas cell (0, 0), one pixel per canvas pixel
constexpr int kCorner = 8; // radius of the tile's rounded corners
constexpr int kCellBytes = 64 * 64 * 4;
constexpr unsigned char kFrameGrey = 150;
// The ink, 0x00BBGGRR: a saturated blue, so that brushes which shift the hue show it.
constexpr unsigned kInk = 0x00C85A1E;
constexpr float kPressure = 0.5f; // the brush preview's pressure
constexpr float kPace = 400.0f;   // canvas pixels per second, the brush preview's pace

// The cells lent to the brush engine: transparent when first asked for.
class CellStore {
public:
    unsigned char* cell(int cx, int cy) {
        auto& cell = m_cells[{cx, cy}];
        if (!cell) cell = std::make_unique<std::array<unsigned char, kCellBytes>>();
        return cell->data();
    }
    unsigned char* pixel(int x, int y) {
        const int cx = int(std::floor(x / 64.0)), cy = int(std::floor(y / 64.0));
        return cell(cx, cy) + ((y - cy * 64) * 64 + (x - cx * 64)) * 4;
    }
    // Pixels x0..x1-1, y0..y1-1 set to the opaque colour (r, g, b).
    void fill(int x0, int y0, int x1, int y1, unsigned char r, unsigned char g, unsigned char b) {
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                unsigned char* p = pixel(x, y);
                p[0] = r;
                p[1] = g;
                p[2] = b;
                p[3] = 255;
            }
        }
    }

private:
    std::map<std::pair<int, int>, std::unique_ptr<std::array<unsigned char, kCellBytes>>> m_cells;
};

} // namespace

unsigned char* VLD_GetTileMemory(void* context, int cx, int cy, int) {
    return static_cast<CellStore*>(context)->cell(cx, cy);
}

namespace {

enum class Kind { Paint, Eraser, Blur };

// One stroke of `brush` along a wave across the tile: samples 4 pixels apart, the first starting the
// stroke, then the end that draws a held-back sample.
void strokeWave(void* canvas, void* brush, unsigned colour) {
    constexpr int kStart = 10, kEnd = 54, kStep = 4;
    constexpr double kAmplitude = 13.0;
    VL_BeginOneStroke(canvas);
    for (int x = kStart; x <= kEnd; x += kStep) {
        const double phase = 2.0 * M_PI * (x - kStart) / (kEnd - kStart);
        const int y = int(std::lround(kSize / 2 - kAmplitude * std::sin(phase)));
        VL_StrokeTo(canvas, brush, colour, x, y, kPressure, x == kStart ? 5.1f : kStep / kPace);
        VL_ClearDirty(canvas);
    }
    VL_StrokeTo(canvas, brush, colour, 0, 0, kPressure, -1.0f);
    VL_ClearDirty(canvas);
    VL_EndOneStroke(canvas);
}

// The tile: the layer over white inside a one-pixel grey frame with rounded corners, premultiplied RGBA.
cv::Mat compose(CellStore& store) {
    cv::Mat picture(kSize, kSize, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    for (int y = 0; y < kSize; y++) {
        for (int x = 0; x < kSize; x++) {
            // Distance outside the rounded rectangle's inner corner square, for the corners only.
            const double dx = std::max({0.0, kCorner - (x + 0.5), (x + 0.5) - (kSize - kCorner)});
            const double dy = std::max({0.0, kCorner - (y + 0.5), (y + 0.5) - (kSize - kCorner)});
            const double edge = kCorner - std::hypot(dx, dy); // inside the tile when positive
            if (edge <= 0.0) continue;
            unsigned char* out = picture.ptr<unsigned char>(y) + x * 4;
            const bool frame = edge < 1.5 || x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
            if (frame) {
                out[0] = out[1] = out[2] = kFrameGrey;
            } else {
                const unsigned char* layer = store.pixel(x, y);
                const int under = 255 - layer[3];
                for (int c = 0; c < 3; c++) out[c] = static_cast<unsigned char>(layer[c] + under);
            }
            out[3] = 255;
            if (edge < 1.0) { // anti-aliased corner
                for (int c = 0; c < 4; c++) out[c] = static_cast<unsigned char>(std::lround(out[c] * edge));
            }
        }
    }
    return picture;
}

cv::Mat drawPicture(void* brush, Kind kind) {
    CellStore store;
    void* canvas = VL_CreateCanvas();
    VL_SetContext(canvas, &store);
    unsigned colour = kInk;
    switch (kind) {
    case Kind::Paint:
        break;
    case Kind::Eraser: // a margin around the tile, so that the eraser's edge is its own, not the fill's
        store.fill(-32, -32, kSize + 32, kSize + 32, kInk & 0xFF, (kInk >> 8) & 0xFF, (kInk >> 16) & 0xFF);
        break;
    case Kind::Blur:
        store.fill(-32, -32, kSize / 2, kSize + 32, 0, 255, 0);
        store.fill(kSize / 2, -32, kSize + 32, kSize + 32, 0, 0, 255);
        colour = 0; // the preview's colour; a blur brush adds none of it
        break;
    }
    strokeWave(canvas, brush, colour);
    VL_DestroyCanvas(canvas);
    return compose(store);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: brush_pictures PACKAGE FOLDER NAME...\n");
        return 2;
    }
    cv::setNumThreads(1); // the pictures are small; the encoder needs no thread pool
    // The engine's diagnostics (canvas lines, smudge samples) would flood the build's output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    if (VL_Init(argv[1]) == nullptr) {
        std::fprintf(stderr, "brush_pictures: cannot open the brush package %s\n", argv[1]);
        return 1;
    }
    const std::string folder = argv[2];
    int result = 0;
    for (int i = 3; i < argc && result == 0; i++) {
        const std::string name = argv[i];
        void* brush = VL_CreateBrushFromPackage(nullptr, (name + ".bru").c_str());
        if (brush == nullptr) {
            std::fprintf(stderr, "brush_pictures: the package has no brush %s.bru\n", name.c_str());
            result = 1;
            break;
        }
        const Kind kind = name.find("Blur_") != std::string::npos        ? Kind::Blur
                          : VL_GetBrushParam(nullptr, brush, 29) >= 0.5f ? Kind::Eraser
                                                                         : Kind::Paint;
        const cv::Mat picture = drawPicture(brush, kind);
        VL_DestroyBursh(nullptr, brush);
        const std::string path = folder + "/" + name + "_prev.png";
        std::string error;
        if (!imaging::writeImageFile(path, picture, &error)) {
            std::fprintf(stderr, "brush_pictures: %s: %s\n", path.c_str(), error.c_str());
            result = 1;
        }
    }
    VL_Exit();
    return result;
}
