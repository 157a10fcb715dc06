// Dab rasterisation, blending, colour sampling and dirty cells of the tiled surface, over a fake cell
// provider.
#include "tiled_surface.h"

#include "fake_cell_provider.h"
#include "support/death_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace brush {
namespace {

// The eleven arguments of draw_dab in the order it takes them; ratio 1 and angle 0 are the
// defaults, so a round dab can leave them out.
struct Dab {
    float x, y, radius;
    float r, g, b;
    float opaque, hardness, eraserAlpha;
    float ratio = 1.0f, angle = 0.0f;
};

// Each test draws on one CellCanvas and reads the result back through its FakeCellStore, which
// also records every cell the surface asks for.
class TiledSurfaceTest : public ::testing::Test {
protected:
    bool draw(const Dab& d) {
        return surface.draw_dab(d.x, d.y, d.radius, d.r, d.g, d.b, d.opaque, d.hardness, d.eraserAlpha,
                                d.ratio, d.angle);
    }

    // The four bytes of pixel (x, y) in the order the store keeps them, which the cases below read
    // as red, green, blue, alpha. Coordinates are absolute, so negative x and y reach cells with
    // negative indices.
    std::vector<unsigned char> px(int x, int y) {
        const unsigned char* p = store.pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }

    // Walks the dirty list by index and returns the cell coordinates in listing order. Each listed
    // index must give a cell's data, so a null here is a failure, not the end of the list.
    std::vector<std::pair<int, int>> dirty() {
        std::vector<std::pair<int, int>> cells;
        for (int i = 0; i < surface.GetDirtyCount(); i++) {
            int cx = 0, cy = 0;
            EXPECT_NE(surface.GetDirtyInfo(i, &cx, &cy), nullptr);
            cells.push_back({cx, cy});
        }
        return cells;
    }

    CellCanvas canvas;
    // These references bind to members of canvas, so canvas must stay declared above them.
    FakeCellStore& store = canvas.store;
    TiledSurface& surface = canvas.surface;
};

using Rgba = std::vector<unsigned char>;

// A dab centred on pixel (10, 10) over one background pixel: the blend on its own.
TEST_F(TiledSurfaceTest, BlendsOnePixelInFixedPoint) {
    // One background pixel, one dab colour with its opacity and eraser alpha, and the bytes
    // expected after a single blend.
    struct Case {
        const char* what;
        Rgba background;
        float r, g, b, opaque, eraserAlpha;
        Rgba expected;
    };
    // Traced through reference_blend below with top = 256 * opaque and top2 = top * eraserAlpha:
    // half erase gives alpha 0 + 128 * 255 / 256 = 127; half red over blue gives blue 128 * 255 /
    // 256 = 127 and alpha 128 + 127 = 255; red 0.003 * 256 truncates to 0.
    const Case cases[] = {
        {"opaque white on clear", {0, 0, 0, 0}, 1, 1, 1, 1, 1, {255, 255, 255, 255}},
        {"half white on clear", {0, 0, 0, 0}, 1, 1, 1, 0.5f, 1, {128, 128, 128, 128}},
        {"half erase of opaque white", {255, 255, 255, 255}, 1, 1, 1, 0.5f, 0, {127, 127, 127, 127}},
        {"full erase", {200, 100, 50, 255}, 1, 1, 1, 1, 0, {0, 0, 0, 0}},
        {"half red over opaque blue", {0, 0, 255, 255}, 1, 0, 0, 0.5f, 1, {128, 0, 127, 255}},
        {"half-and-half eraser alpha", {0, 0, 0, 0}, 1, 1, 1, 1, 0.5f, {128, 128, 128, 128}},
        {"colour below 1/256 is 0", {0, 0, 0, 0}, 0.003f, 1, 0.5f, 1, 1, {0, 255, 128, 255}},
    };
    // Every case first overwrites the same pixel with its own background. A radius of 0.6 around
    // the centre 10.5 reaches no neighbouring centre (they lie 1 away), so only this pixel blends.
    for (const auto& c : cases) {
        std::copy(c.background.begin(), c.background.end(), store.pixel(10, 10));
        EXPECT_TRUE(draw({10.5f, 10.5f, 0.6f, c.r, c.g, c.b, c.opaque, 1.0f, c.eraserAlpha}));
        EXPECT_EQ(px(10, 10), c.expected) << c.what;
    }
}

TEST_F(TiledSurfaceTest, HardDabCoversExactlyThePixelCentresInsideIt) {
    // Radius 1.5 at (2, 2): centres at distance sqrt(0.5) are inside, those at sqrt(2.5) are not.
    ASSERT_TRUE(draw({2.0f, 2.0f, 1.5f, 1, 1, 1, 1, 1, 1}));
    // The 5 x 5 window covers the whole clamped bounding square of the dab, 2 +- 2.5.
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(store.pixel(x, y)[3], (x == 1 || x == 2) && (y == 1 || y == 2) ? 255 : 0)
                << x << "," << y;
}

TEST_F(TiledSurfaceTest, SoftDabFallsOffWithHardness) {
    ASSERT_TRUE(draw({32.0f, 32.0f, 10.0f, 1, 1, 1, 1, 0.5f, 1}));
    // Centre pixel: rr = 0.5 / 100, inner fall-off (rr + 1 - rr / 0.5) = 0.995, top 254.
    EXPECT_EQ(px(32, 32), (Rgba{254, 254, 254, 254}));
    // rr = (8.5^2 + 0.5^2) / 100 = 0.725, outer fall-off (1 - rr) * 1 = 0.275, top 70.
    EXPECT_EQ(px(40, 32), (Rgba{70, 70, 70, 70}));
    // Alpha falls steadily from the centre to the edge and is 0 beyond the radius.
    for (int x = 32; x < 42; x++) EXPECT_GT(store.pixel(x, 32)[3], store.pixel(x + 1, 32)[3]) << x;
    // The centre of pixel 42 lies at 42.5, 10.5 from the dab centre, so rr > 1 and the pixel is
    // skipped.
    EXPECT_EQ(store.pixel(42, 32)[3], 0);
}

TEST_F(TiledSurfaceTest, EraserDabClearsTheDiscToTransparent) {
    // Fills every pixel of cell (0, 0) with this colour, the dab's disc included.
    store.fill(0, 0, 40, 80, 120, 160);
    // Eraser alpha 0 makes top2 0, so colour and alpha are both scaled by rest = 256 - 256 = 0.
    ASSERT_TRUE(draw({20.0f, 20.0f, 8.0f, 0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(px(20, 20), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(px(27, 20), (Rgba{0, 0, 0, 0}));
    // Pixel 29's centre is 9.5 from the dab centre, beyond the radius of 8; pixel 27's centre, at
    // 7.5, lies inside it.
    EXPECT_EQ(px(29, 20), (Rgba{40, 80, 120, 160}));
    EXPECT_EQ(px(20, 29), (Rgba{40, 80, 120, 160}));
}

// The ratio is raised to at least 1, so a ratio of 0.25 draws a circle and the angle of 33 has no
// effect. The second canvas draws the same dab at ratio 1 as the reference.
TEST_F(TiledSurfaceTest, EllipseRatioBelowOneIsACircle) {
    CellCanvas circle;
    ASSERT_TRUE(circle.surface.draw_dab(30.3f, 20.7f, 6.0f, 1, 0, 0, 1, 0.7f, 1, 1.0f, 0.0f));
    ASSERT_TRUE(draw({30.3f, 20.7f, 6.0f, 1, 0, 0, 1, 0.7f, 1, 0.25f, 33.0f}));
    for (int y = 10; y < 32; y++)
        for (int x = 20; x < 42; x++)
            ASSERT_EQ(px(x, y), Rgba(circle.store.pixel(x, y), circle.store.pixel(x, y) + 4))
                << x << "," << y;
}

// Each case returns false before any cell is fetched, so neither the store's request log nor the
// dirty list changes. 3e9 / 64 lies beyond the range of int.
TEST_F(TiledSurfaceTest, DabsThatWouldDrawNothingFetchNoCell) {
    const Dab cases[] = {
        {10, 10, 0.05f, 1, 1, 1, 1, 1, 1},                                          // radius below 0.1
        {10, 10, 5.0f, 1, 1, 1, 0, 1, 1},                                           // opaque 0
        {10, 10, 5.0f, 1, 1, 1, 1, 0, 1},                                           // hardness 0
        {10, 10, NAN, 1, 1, 1, 1, 1, 1},                                            // radius not a number
        {NAN, 10, 5.0f, 1, 1, 1, 1, 1, 1},                                          // position not a number
        {10, INFINITY, 5.0f, 1, 1, 1, 1, 1, 1}, {3e9f, 10, 5.0f, 1, 1, 1, 1, 1, 1}, // cell index beyond int
    };
    for (const auto& d : cases) EXPECT_FALSE(draw(d)) << d.x << " " << d.y << " " << d.radius;
    EXPECT_TRUE(store.requests.empty());
    EXPECT_EQ(surface.GetDirtyCount(), 0);
}

TEST_F(TiledSurfaceTest, DirtyCellsFollowTheCellRangeAcrossBordersAndNegativeIndices) {
    // Fetch entries are {cell x, cell y, third field}; the draws here all ask with 0.
    struct Case {
        const char* what;
        float x, y, radius;
        std::vector<CellRequest> fetches;       // provider order: rows of cells, then columns
        std::vector<std::pair<int, int>> dirty; // listing order: cell x, then cell y
    };
    // With rf = radius + 1, a dab at x 60 spans 56 to 64, and floor(64) / 64 = 1 reaches cell 1
    // although the disc ends before it. At y -70 the span is -74 to -66, which is cell -2 by
    // floor; truncation toward zero would give -1.
    const Case cases[] = {
        {"across a vertical border", 63.5f, 10, 3, {{0, 0, 0}, {1, 0, 0}}, {{0, 0}, {1, 0}}},
        {"bounding square reaches the next cell", 60, 10, 3, {{0, 0, 0}, {1, 0, 0}}, {{0, 0}, {1, 0}}},
        {"inside one cell", 32, 32, 3, {{0, 0, 0}}, {{0, 0}}},
        {"around the origin",
         0.0f,
         0.0f,
         3,
         {{-1, -1, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 0}},
         {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}}},
        {"negative cells, not truncated toward zero", -10, -70, 3, {{-1, -2, 0}}, {{-1, -2}}},
    };
    for (const auto& c : cases) {
        // Both logs are cleared so each case sees only its own fetches and dirty cells.
        store.requests.clear();
        surface.ClearDirty();
        ASSERT_TRUE(draw({c.x, c.y, c.radius, 1, 1, 1, 1, 1, 1})) << c.what;
        EXPECT_EQ(store.requests, c.fetches) << c.what;
        EXPECT_EQ(dirty(), c.dirty) << c.what;
    }
    // Pixel (-1, -1) is the last pixel of cell (-1, -1).
    EXPECT_EQ(px(-1, -1)[3], 255);
    // The dab at (-10, -70) was drawn into the cell the request log named.
    EXPECT_EQ(px(-10, -70)[3], 255);
}

TEST_F(TiledSurfaceTest, DirtyAndStrokeDirtySetsAreListedAndClearedApart) {
    ASSERT_TRUE(draw({10, 10, 3, 1, 1, 1, 1, 1, 1}));  // cell (0, 0)
    ASSERT_TRUE(draw({70, -10, 3, 1, 1, 1, 1, 1, 1})); // cell (1, -1)
    ASSERT_TRUE(draw({12, 12, 3, 1, 1, 1, 1, 1, 1}));  // (0, 0) again
    // Cell (0, 0), drawn twice, is listed once.
    EXPECT_EQ(dirty(), (std::vector<std::pair<int, int>>{{0, 0}, {1, -1}}));
    // Sentinel values: an index out of range returns null and leaves both outputs as they were.
    int cx = 42, cy = 43;
    EXPECT_EQ(surface.GetDirtyInfo(-1, &cx, &cy), nullptr);
    EXPECT_EQ(surface.GetDirtyInfo(2, &cx, &cy), nullptr);
    EXPECT_EQ(cx, 42);
    EXPECT_EQ(cy, 43);
    // An entry gives the same cell data the store hands out, and entries can be read in any order.
    EXPECT_EQ(surface.GetDirtyInfo(1, &cx, &cy), store.get(1, -1, 0));
    EXPECT_EQ(surface.GetDirtyInfo(0, &cx, &cy), store.get(0, 0, 0)); // back to the start
    // A cell recorded between reads takes its place in the order.
    ASSERT_TRUE(draw({-10, 10, 3, 1, 1, 1, 1, 1, 1})); // cell (-1, 0)
    EXPECT_EQ(dirty(), (std::vector<std::pair<int, int>>{{-1, 0}, {0, 0}, {1, -1}}));

    // ClearDirty empties only the dirty list; the stroke-dirty list keeps all three cells until
    // ClearStrokeDirty.
    surface.ClearDirty();
    EXPECT_EQ(surface.GetDirtyCount(), 0);
    ASSERT_EQ(surface.GetStrokeDirtyCount(), 3);
    // The stroke-dirty list is in the same order, so index 2 is cell (1, -1).
    EXPECT_NE(surface.GetStrokeDirtyInfo(2, &cx, &cy), nullptr);
    EXPECT_EQ(cx, 1);
    EXPECT_EQ(cy, -1);
    surface.ClearStrokeDirty();
    EXPECT_EQ(surface.GetStrokeDirtyCount(), 0);

    // Reading a cell for sampling does not make it dirty.
    float r, g, b, a;
    // Pixel 200 lies in cell 3 (200 / 64 = 3.1); this read is logged with a 1 as its third field,
    // not the 0 of a draw.
    surface.get_color(200, 200, 4, &r, &g, &b, &a);
    EXPECT_EQ(surface.GetDirtyCount(), 0);
    EXPECT_EQ(store.requests.back(), (CellRequest{3, 3, 1}));
}

TEST_F(TiledSurfaceTest, MissingCellStopsTheDabButKeepsWhatWasDrawn) {
    // The store refuses cell (1, 0), the right half of a dab that crosses the border at x 64.
    store.refused.insert({1, 0});
    testing::internal::CaptureStdout();
    // The dab still reports success; the refusal only prints a message naming draw_dab, and pixel
    // 63 of cell 0 keeps its paint.
    EXPECT_TRUE(draw({63.5f, 10, 3, 1, 1, 1, 1, 1, 1}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("draw_dab"), std::string::npos);
    EXPECT_EQ(store.pixel(63, 10)[3], 255);
    EXPECT_EQ(dirty(), (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(TiledSurfaceTest, GetColorAveragesUnpremultipliedColour) {
    float r, g, b, a;
    // An empty area yields the preset (0, 1, 0, 0).
    surface.get_color(32, 32, 5, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<float>{r, g, b, a}), (std::vector<float>{0, 1, 0, 0})) << "transparent";

    store.fill(0, 0, 255, 0, 0, 255);
    surface.get_color(32, 32, 5, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<float>{r, g, b}), (std::vector<float>{1, 0, 0})) << "opaque red";
    // A full pixel counts as 255 / 256 covered.
    EXPECT_FLOAT_EQ(a, 255.0f / 256.0f);

    // Premultiplied 64 over alpha 128 unpremultiplies to 0.5 green; alpha is 128 / 256 = 0.5.
    store.fill(0, 0, 0, 64, 0, 128); // half-transparent green, premultiplied
    surface.get_color(32, 32, 5, &r, &g, &b, &a);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(g, 0.5f);
    EXPECT_EQ(r, 0.0f);

    // Half red (left) and half blue (right) of the sampled disc: equal weights.
    store.fill(1, 0, 0, 0, 255, 255);
    store.fill(0, 0, 255, 0, 0, 255);
    // Centred on the border between cells 0 and 1; the tolerance allows for the pixel grid not
    // splitting the disc exactly in half.
    surface.get_color(64, 32, 10, &r, &g, &b, &a);
    EXPECT_NEAR(r, 0.5f, 0.03f);
    EXPECT_NEAR(b, 0.5f, 0.03f);
}

TEST_F(TiledSurfaceTest, GetColorWithoutACellReturnsTheTransparentPreset) {
    store.fill(0, 0, 255, 0, 0, 255);
    store.refused.insert({0, 0});
    // The values 9 show that a refused cell overwrites all four outputs with the preset.
    float r = 9, g = 9, b = 9, a = 9;
    testing::internal::CaptureStdout();
    surface.get_color(32, 32, 5, &r, &g, &b, &a);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("get_color"), std::string::npos);
    EXPECT_EQ((std::vector<float>{r, g, b, a}), (std::vector<float>{0, 1, 0, 0}));
}

// draw_dab and end_atomic both need an open section. Sections nest as a count: two begins and one
// end leave depth 1, so the last draw works.
TEST(TiledSurfaceDeathTest, DrawingOutsideASectionIsAProgrammingError) {
    FakeCellStore store;
    TiledSurface surface;
    surface.set_context(&store);
    EXPECT_DEATH(surface.draw_dab(5, 5, 2, 1, 1, 1, 1, 1, 1, 1, 0), assertion_pattern("atomic > 0"));
    EXPECT_DEATH(surface.end_atomic(), assertion_pattern("atomic > 0"));
    surface.begin_atomic();
    surface.begin_atomic();
    surface.end_atomic();
    EXPECT_TRUE(surface.draw_dab(5, 5, 2, 1, 1, 1, 1, 1, 1, 1, 0));
}

// ---- the rasteriser against a plain evaluation of every pixel of the bounding square ----------------

void reference_blend(unsigned char* p, int top, int top2, const int c[3]) {
    // top is the pixel's coverage times 256 and top2 the part of it that lays colour; rest keeps
    // what is left of the old pixel. For top 128 and top2 0 over alpha 255: 0 + 128 * 255 / 256 =
    // 127.
    const int rest = 256 - top;
    const int alpha = top2 + rest * p[3] / 256;
    for (int ch = 0; ch < 3; ch++)
        p[ch] = static_cast<unsigned char>(std::min(255, (top2 * c[ch] + rest * p[ch]) / 256));
    p[3] = static_cast<unsigned char>(std::min(255, alpha));
}

// The same dab computed pixel by pixel over every cell its bounding square touches, with no
// run-length split, in the arithmetic draw_dab is expected to match byte for byte.
void reference_dab(FakeCellStore& store, const Dab& d) {
    const float eraser = std::clamp(d.eraserAlpha, 0.0f, 1.0f);
    const int c[3] = {static_cast<int>(d.r * 256), static_cast<int>(d.g * 256), static_cast<int>(d.b * 256)};
    const float opaque = std::clamp(d.opaque, 0.0f, 1.0f), hardness = std::clamp(d.hardness, 0.0f, 1.0f);
    // A margin of one pixel beyond the radius.
    const float rf = d.radius + 1;
    const float ratio = std::max(1.0f, d.ratio);
    const float k = 1.0f / (d.radius * d.radius);
    // The outer slope makes the two pieces meet at rr = hardness: inner (h + 1 - 1) * o = h * o,
    // outer (1 - h) * h / (1 - h) * o = h * o. At hardness 1 it is unused.
    const float hf = hardness < 1 ? hardness / (1 - hardness) : 0;
    // Degrees to radians.
    const float angle = static_cast<float>(((d.angle / 360.0f) * 2.0f) * std::numbers::pi);
    const float sn = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float cs = static_cast<float>(std::cos(static_cast<double>(angle)));
    // Floors the pixel coordinate, then the cell, so -0.5 becomes pixel -1 and cell -1.
    const auto cell = [](float v) { return static_cast<int>(std::floor(std::floor(v) / 64.0f)); };
    for (int cy = cell(d.y - rf); cy <= cell(d.y + rf); cy++) {
        for (int cx = cell(d.x - rf); cx <= cell(d.x + rf); cx++) {
            unsigned char* data = store.get(cx, cy, 0);
            // The dab centre in the cell's own pixel coordinates.
            const float xc = d.x - 64 * cx, yc = d.y - 64 * cy;
            // The bounding square, clamped to the 64 x 64 cell.
            const int y0 = std::max(0, static_cast<int>(std::floor(yc - rf)));
            const int y1 = std::min(63, static_cast<int>(std::ceil(yc + rf)));
            const int x0 = std::max(0, static_cast<int>(std::floor(xc - rf)));
            const int x1 = std::min(63, static_cast<int>(std::ceil(xc + rf)));
            for (int py = y0; py <= y1; py++) {
                for (int px = x0; px <= x1; px++) {
                    const float yy = static_cast<float>(py + 0.5 - yc),
                                xx = static_cast<float>(px + 0.5 - xc);
                    // The offset from the centre is turned by the angle and one axis stretched by
                    // the ratio, then normalised by k, so rr is 1 on the ellipse's edge.
                    const float yr = (yy * cs - xx * sn) * ratio;
                    const float xr = yy * sn + xx * cs;
                    const float rr = (yr * yr + xr * xr) * k;
                    if (rr > 1) continue;
                    float o = opaque;
                    if (hardness < 1)
                        o = rr < hardness ? (rr + 1 - rr / hardness) * opaque : (1 - rr) * hf * opaque;
                    // Truncated, not rounded, as in the blend cases above.
                    const int top = static_cast<int>(256 * o);
                    reference_blend(data + (py * 64 + px) * 4, top, static_cast<int>(top * eraser), c);
                }
            }
        }
    }
}

TEST(TiledSurfaceRasteriser, MatchesAPlainPerPixelEvaluation) {
    const Dab dabs[] = {
        {100.0f, 100.0f, 20.0f, 1, 0, 0, 1, 1, 1},
        {100.37f, 99.81f, 33.3f, 0.2f, 0.6f, 0.9f, 0.7f, 1, 1},
        {63.5f, 64.5f, 5.5f, 0, 1, 0, 1, 1, 0.3f},
        {-20.25f, 140.75f, 47.0f, 1, 1, 1, 0.9f, 1, 0},
        {150.0f, 40.0f, 12.0f, 0.5f, 0.5f, 0.5f, 1, 1, 1, 3.0f, 30.0f},
        {80.6f, 120.2f, 25.0f, 1, 0.5f, 0, 1, 1, 1, 2.0f, 90.0f},
        {40.0f, 40.0f, 0.4f, 1, 1, 1, 1, 1, 1},
        {70.0f, 70.0f, 18.0f, 0.1f, 0.2f, 0.3f, 1, 0.8f, 1},
        {130.5f, 90.5f, 30.0f, 1, 1, 0, 0.6f, 0.3f, 0.5f},
        {110.0f, 60.0f, 15.0f, 0, 0, 1, 1, 0.5f, 1, 4.0f, 135.0f},
        {-60.0f, -60.0f, 100.0f, 0.3f, 0.3f, 0.9f, 1, 1, 1},
    };
    // actual is drawn by the surface, expected by the reference; both start from the same bytes.
    FakeCellStore actual, expected;
    // A varied background, the same in both stores.
    unsigned seed = 1;
    for (int cy = -3; cy <= 3; cy++) {
        for (int cx = -3; cx <= 4; cx++) {
            unsigned char* a = actual.get(cx, cy, 0);
            unsigned char* e = expected.get(cx, cy, 0);
            // 16384 bytes are one cell: 64 x 64 pixels of 4 bytes.
            for (int i = 0; i < 16384; i++) {
                seed = seed * 1103515245u + 12345u;
                a[i] = e[i] = static_cast<unsigned char>(seed >> 16);
            }
        }
    }
    TiledSurface surface;
    surface.set_context(&actual);
    // draw_dab needs an open section, as the death test shows.
    surface.begin_atomic();
    std::vector<Dab> all(std::begin(dabs), std::end(dabs));
    // And a seeded spread of shapes, to reach the edge cases of the run-length split.
    const auto uniform = [&seed](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    // Even dabs are hard and every third is an ellipse; opacity and eraser alpha reach past 0 to 1
    // so the clamping is exercised too.
    for (int i = 0; i < 300; i++) {
        const bool hard = i % 2 == 0;
        all.push_back({uniform(-100, 200), uniform(-100, 200), uniform(0.1f, 60), uniform(0, 1),
                       uniform(0, 1), uniform(0, 1), uniform(0, 1.2f), hard ? 1.0f : uniform(0.05f, 1),
                       uniform(-0.2f, 1.2f), i % 3 == 0 ? uniform(0.5f, 6) : 1.0f, uniform(-180, 360)});
    }
    for (const auto& d : all) {
        ASSERT_TRUE(surface.draw_dab(d.x, d.y, d.radius, d.r, d.g, d.b, d.opaque, d.hardness, d.eraserAlpha,
                                     d.ratio, d.angle));
        // Each reference dab follows its surface dab, so overlapping dabs compound in the same
        // order on both sides.
        reference_dab(expected, d);
    }
    // The filled and drawn cells lie within -3..4 in x and y; the ring one cell wider catches a
    // cell created on one side only.
    for (int cy = -4; cy <= 4; cy++) {
        for (int cx = -4; cx <= 5; cx++) {
            ASSERT_EQ(actual.has_cell(cx, cy), expected.has_cell(cx, cy)) << cx << "," << cy;
            if (!actual.has_cell(cx, cy)) continue;
            const unsigned char* a = actual.get(cx, cy, 1);
            const unsigned char* e = expected.get(cx, cy, 1);
            // Byte i is channel i % 4 of pixel ((i / 4) % 64, i / 256).
            for (int i = 0; i < 16384; i++)
                ASSERT_EQ(a[i], e[i]) << "cell " << cx << "," << cy << " pixel " << (i / 4) % 64 << ","
                                      << i / 256 << " channel " << i % 4;
        }
    }
}

} // namespace
} // namespace brush
