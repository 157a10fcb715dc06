// Dab rasterisation and colour sampling over borrowed cells.
//
// The coverage test of every pixel is a float expression whose exact rounding decides the dab's edge, so
// the edge is evaluated pixel by pixel as written. Hard dabs do not pay for it across their whole width:
// per row, the quadratic that the expression approximates gives, in double precision, the columns that
// are surely inside (real coverage distance below 1 - 1e-4) and surely outside (above 1 + 1e-4); float
// rounding errs by about 1e-6 there, far less than that margin. Only the columns between are tested
// exactly, and the inside run is blended in one go.
#include "tiled_surface.h"

#include "c_locale.h"
#include "color_conversions.h"
#include "dab_blend.h"
#include "platform/base/cpu_clones.h"
#include "platform/base/fatal_assert.h"
#include "vl.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace brush {
namespace {

// floor and ceil for values well within int range (all positions here are, see position_in_range);
// without SSE4.1 the library calls would cost more than the rows they bound.
int floor_int(float v) {
    const int i = static_cast<int>(v);
    return i - (static_cast<float>(i) > v);
}
int ceil_int(float v) {
    const int i = static_cast<int>(v);
    return i + (static_cast<float>(i) < v);
}

// The cell holding pixel row or column floor(v): floor(floor(v) / 64), the shift being a floor division.
int cell_index(float v) { return floor_int(v) >> 6; }

// Keeps every cell index and float-to-int conversion of a dab within int range.
bool position_in_range(float x, float y, float radius) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(radius) && std::fabs(x) < 1e9f &&
           std::fabs(y) < 1e9f && radius < 1e8f;
}

// The rows (or columns) of a cell within rf of a centre at `c` in the cell's own coordinates.
struct PixelRange {
    int first, last;
};
PixelRange pixels_near(float c, float rf) {
    return {std::max(0, floor_int(c - rf)), std::min(CELL_SIZE - 1, ceil_int(c + rf))};
}

// The pixel centre's offset from the dab centre, as both rasteriser and sampler compute it.
float centre_offset(int p, float centre) { return static_cast<float>(p + 0.5 - centre); }

struct DabShape {
    float ratio;  // >= 1
    float k;      // 1 / radius^2
    float sn, cs; // of the ellipse angle
    float opaque;
    float hardness;
    float hf; // hardness / (1 - hardness), for the outer fall-off
    float eraserAlpha;
    int color[3];  // 0..256
    int top, top2; // coverage and colour weight of a hard dab

    // Squared normalised distance of a pixel centre; above 1 is outside the dab.
    float rr(float xx, float yy) const {
        const float yr = (yy * cs - xx * sn) * ratio;
        const float xr = yy * sn + xx * cs;
        return (yr * yr + xr * xr) * k;
    }

    // 256 times the opacity at rr <= 1: opaque up to the hardness, then falling linearly to 0. Both
    // formulas are worked out and one chosen, so that a row of pixels pipelines.
    int coverage(float rr) const {
        const float inner = (rr + 1.0f - rr / hardness) * opaque;
        const float outer = (1.0f - rr) * hf * opaque;
        const float o = hardness < 1.0f ? (rr < hardness ? inner : outer) : opaque;
        return std::clamp(static_cast<int>(256.0f * o), 0, 256);
    }

    int colour_weight(int coverage) const {
        return static_cast<int>(static_cast<float>(coverage) * eraserAlpha);
    }
};

// floor and ceil of a column position, held to [lo - 1, hi + 1] first (NaN to lo - 1). Columns are below
// 2^20, so shifting by 2^20 makes truncation a floor without an int-to-double comparison; the shift rounds
// away differences below 1e-9 column, far inside the coverage margins.
constexpr double kColumnShift = 1048576.0;
double clamp_column(double v, int lo, int hi) {
    v = v > lo - 1.0 ? v : lo - 1.0;
    return v < hi + 1.0 ? v : hi + 1.0;
}
int floor_column(double v, int lo, int hi) {
    return static_cast<int>(clamp_column(v, lo, hi) + kColumnShift) - static_cast<int>(kColumnShift);
}
int ceil_column(double v, int lo, int hi) {
    return static_cast<int>(kColumnShift) - static_cast<int>(kColumnShift - clamp_column(v, lo, hi));
}

// The columns of one row to visit: [first, last], of which [insideFirst, insideLast] are blended without a
// per-pixel test (empty when insideFirst > insideLast).
struct RowColumns {
    int first, last, insideFirst, insideLast;

    // Shifted by `offset` columns and held to [lo, hi].
    RowColumns within(int offset, int lo, int hi) const {
        return {std::max(lo, first - offset), std::min(hi, last - offset), std::max(lo, insideFirst - offset),
                std::min(hi, insideLast - offset)};
    }
};

// Where the rows cross the dab. For a row at offset yy from the centre, rr of a pixel centre at offset xx
// is, in real numbers, the quadratic a xx^2 + b xx + c (b and c depending on yy). Its roots at levels
// 1 + 1e-4 and 1 - 1e-4 bound the columns that may be in the dab (tested pixel by pixel) and the columns
// that surely are (blended as a run).
struct RowQuadratic {
    double a, bPerY, cPerY2;
    double half; // 1 / (2a)
    // false when the coefficients are too large to trust; every column is then tested
    bool trusted;

    explicit RowQuadratic(const DabShape& s) {
        const double ratio2 = static_cast<double>(s.ratio) * s.ratio;
        const double sn = s.sn, cs = s.cs, k = s.k;
        a = k * (ratio2 * sn * sn + cs * cs);
        bPerY = 2.0 * k * sn * cs * (1.0 - ratio2);
        cPerY2 = k * (ratio2 * cs * cs + sn * sn);
        // Bounded coefficients keep every discriminant below finite for the rows of a dab (|yy| < 1e9).
        const auto bounded = [](double v) { return std::fabs(v) < 1e100; };
        trusted = bounded(a) && bounded(bPerY) && bounded(cPerY2) && a > 0.0;
        half = trusted ? 0.5 / a : 0.0;
    }

    // The columns lo..hi of n rows, where column px has offset xx = px - shift. Straight-line code, so
    // that the rows vectorise, four at a time where the processor has AVX2 (chosen when the program loads).
    AVX2_CLONES void columns(const float* yy, int n, double shift, int lo, int hi, bool wantInside,
                             RowColumns* out) const {
        if (!trusted) {
            for (int i = 0; i < n; i++) out[i] = {lo, hi, lo, lo - 1};
            return;
        }
        for (int i = 0; i < n; i++) {
            const double b = bPerY * yy[i];
            const double c = cPerY2 * yy[i] * yy[i];
            const double discOut = b * b - 4.0 * a * (c - (1.0 + 1e-4));
            const double discIn = b * b - 4.0 * a * (c - (1.0 - 1e-4));
            const double rootOut = std::sqrt(std::max(discOut, 0.0));
            const double rootIn = std::sqrt(std::max(discIn, 0.0));
            const bool crosses = discOut >= 0.0;
            const bool inside = wantInside & (discIn >= 0.0);
            const int first = std::max(lo, ceil_column((-b - rootOut) * half + shift, lo, hi));
            const int last = std::min(hi, floor_column((-b + rootOut) * half + shift, lo, hi));
            const int insideFirst = std::max(lo, ceil_column((-b - rootIn) * half + shift, lo, hi));
            const int insideLast = std::min(hi, floor_column((-b + rootIn) * half + shift, lo, hi));
            out[i] = {crosses ? first : lo, crosses ? last : lo - 1, inside ? insideFirst : lo,
                      inside ? insideLast : lo - 1};
        }
    }
};

// Blends the pixels of one cell row that lie in the dab. xc is the dab centre in the cell's columns, yy
// the row's offset from the centre. Hard dabs blend their inside run in one go and test only the edge
// pixels; soft dabs work out every pixel's coverage first and blend the row at once.
void rasterize_row(unsigned char* row, float yy, float xc, const RowColumns& c, const DabShape& s,
                   const SpanBlend& span, RowBlend* soft) {
    if (c.first > c.last) return;
    if (s.hardness < 1.0f) {
        // Simple loops over the row, so that the compiler can vectorise them; per-pixel conversions in one
        // chain would serialise the row.
        const int n = c.last - c.first + 1;
        float xx[CELL_SIZE];
        int tops[CELL_SIZE];
        for (int i = 0; i < n; i++) xx[i] = centre_offset(c.first + i, xc);
        for (int i = 0; i < n; i++) {
            const float rr = s.rr(xx[i], yy);
            const int top = s.coverage(rr);
            tops[i] = rr <= 1.0f ? top : 0;
        }
        for (int i = 0; i < n; i++) soft->set(i, tops[i], s.colour_weight(tops[i]));
        soft->apply(row + 4 * c.first, n);
        return;
    }
    const int insideFirst = c.insideFirst <= c.insideLast ? c.insideFirst : c.last + 1;
    for (int px = c.first; px <= c.last; px++) {
        if (px == insideFirst) {
            span.apply(row + 4 * px, c.insideLast - c.insideFirst + 1);
            px = c.insideLast;
            continue;
        }
        if (s.rr(centre_offset(px, xc), yy) <= 1.0f) blend_pixel(row + 4 * px, s.top, s.top2, s.color);
    }
}

} // namespace

void TiledSurface::begin_atomic() { atomic++; }

void TiledSurface::end_atomic() {
    FATAL_ASSERT(atomic > 0);
    atomic--;
}

unsigned char* TiledSurface::get_tile_memory(int cx, int cy, bool readOnly) {
    unsigned char* cell = VLD_GetTileMemory(tile_context, cx, cy, readOnly ? 1 : 0);
    if (readOnly || cell == nullptr) return cell;
    dirty_cells.insert(cx, cy, cell);
    stroke_dirty_cells.insert(cx, cy, cell);
    return cell;
}

bool TiledSurface::draw_dab(float x, float y, float radius, float r, float g, float b, float opaque,
                            float hardness, float eraserAlpha, float ellipseRatio, float ellipseAngle) {
    DabShape s;
    s.eraserAlpha = clamp01(eraserAlpha);
    s.color[0] = static_cast<int>(clamp01(r) * 256.0f);
    s.color[1] = static_cast<int>(clamp01(g) * 256.0f);
    s.color[2] = static_cast<int>(clamp01(b) * 256.0f);
    s.opaque = clamp01(opaque);
    s.hardness = clamp01(hardness);
    if (s.opaque == 0.0f || !(radius >= 0.1f) || s.hardness == 0.0f) return false;
    if (!position_in_range(x, y, radius)) return false;
    FATAL_ASSERT(atomic > 0);

    s.ratio = std::max(1.0f, ellipseRatio);
    s.k = 1.0f / (radius * radius);
    s.hf = s.hardness < 1.0f ? s.hardness / (1.0f - s.hardness) : 0.0f;
    const float angle = std::isfinite(ellipseAngle)
                            ? static_cast<float>(((ellipseAngle / 360.0f) * 2.0f) * std::numbers::pi)
                            : 0.0f;
    // sin 0 and cos 0 are exact; most dabs are round and unrotated.
    s.sn = angle == 0.0f ? 0.0f : static_cast<float>(std::sin(static_cast<double>(angle)));
    s.cs = angle == 0.0f ? 1.0f : static_cast<float>(std::cos(static_cast<double>(angle)));
    s.top = s.coverage(0.0f);
    s.top2 = s.colour_weight(s.top);

    const RowQuadratic quadratic(s);
    const SpanBlend span(s.top, s.top2, s.color);
    const bool hard = s.hardness >= 1.0f;
    std::optional<RowBlend> soft;
    if (!hard) soft.emplace(s.color);
    const float rf = radius + 1.0f;
    const int cy0 = cell_index(y - rf), cy1 = cell_index(y + rf);
    const int cx0 = cell_index(x - rf), cx1 = cell_index(x + rf);
    // Columns are worked out once per row in the frame of the first cell; a cell further right sees them
    // 64 columns per cell to the left, as long as its own centre xc is exactly that much smaller (always,
    // but for positions beyond float's integer range).
    const float xc0 = x - static_cast<float>(CELL_SIZE * cx0);
    const int frameLast = CELL_SIZE * (cx1 - cx0 + 1) - 1;
    RowColumns frame[CELL_SIZE], own[CELL_SIZE];
    for (int cy = cy0; cy <= cy1; cy++) {
        const float yc = y - static_cast<float>(CELL_SIZE * cy);
        const PixelRange rows = pixels_near(yc, rf);
        float yy[CELL_SIZE];
        for (int py = rows.first; py <= rows.last; py++) yy[py] = centre_offset(py, yc);
        quadratic.columns(yy + rows.first, rows.last - rows.first + 1, xc0 - 0.5, 0, frameLast, hard,
                          frame + rows.first);
        for (int cx = cx0; cx <= cx1; cx++) {
            unsigned char* cell = get_tile_memory(cx, cy, false);
            if (cell == nullptr) {
                print_c_locale("draw_dab: the cell provider gave no cell (%d, %d)\n", cx, cy);
                return true;
            }
            const float xc = x - static_cast<float>(CELL_SIZE * cx);
            const int offset = CELL_SIZE * (cx - cx0);
            const PixelRange columns = pixels_near(xc, rf);
            const RowColumns* rowColumns = frame;
            if (xc != xc0 - static_cast<float>(offset)) {
                quadratic.columns(yy + rows.first, rows.last - rows.first + 1, xc - 0.5, columns.first,
                                  columns.last, hard, own + rows.first);
                rowColumns = own;
            }
            for (int py = rows.first; py <= rows.last; py++) {
                const RowColumns c =
                    rowColumns == frame ? frame[py].within(offset, columns.first, columns.last) : own[py];
                rasterize_row(cell + py * CELL_SIZE * 4, yy[py], xc, c, s, span, soft ? &*soft : nullptr);
            }
        }
    }
    return true;
}

void TiledSurface::get_color(float x, float y, float radius, float* r, float* g, float* b, float* a) {
    radius = std::max(1.0f, radius);
    const float rf = radius + 1.0f;
    const float k = 1.0f / (radius * radius);
    // Alpha is preset too: a caller that stores the result must never read an unset value.
    *r = 0.0f;
    *g = 1.0f;
    *b = 0.0f;
    *a = 0.0f;
    if (!position_in_range(x, y, radius)) return;

    float sum_weight = 0.0f, sum_r = 0.0f, sum_g = 0.0f, sum_b = 0.0f, sum_a = 0.0f;
    const int cy0 = cell_index(y - rf), cy1 = cell_index(y + rf);
    const int cx0 = cell_index(x - rf), cx1 = cell_index(x + rf);
    for (int cy = cy0; cy <= cy1; cy++) {
        for (int cx = cx0; cx <= cx1; cx++) {
            const unsigned char* cell = get_tile_memory(cx, cy, true);
            if (cell == nullptr) {
                print_c_locale("get_color: the cell provider gave no cell (%d, %d)\n", cx, cy);
                return;
            }
            const float xc = x - static_cast<float>(CELL_SIZE * cx);
            const float yc = y - static_cast<float>(CELL_SIZE * cy);
            const PixelRange rows = pixels_near(yc, rf), columns = pixels_near(xc, rf);
            for (int py = rows.first; py <= rows.last; py++) {
                const float yy = centre_offset(py, yc);
                const unsigned char* row = cell + py * CELL_SIZE * 4;
                for (int px = columns.first; px <= columns.last; px++) {
                    const float xx = centre_offset(px, xc);
                    const float rr = (xx * xx + yy * yy) * k;
                    if (rr > 1.0f) continue;
                    const float w = 1.0f - rr;
                    const unsigned char* p = row + 4 * px;
                    sum_weight += w;
                    sum_r += p[0] * w / 256.0f;
                    sum_g += p[1] * w / 256.0f;
                    sum_b += p[2] * w / 256.0f;
                    sum_a += p[3] * w / 256.0f;
                }
            }
        }
    }
    FATAL_ASSERT_MSG(sum_weight > 0.0f, "sum_weight > 0.0");

    *a = sum_a / sum_weight;
    if (*a > 0.0f) {
        *r = sum_r / sum_weight / *a;
        *g = sum_g / sum_weight / *a;
        *b = sum_b / sum_weight / *a;
    } else {
        *r = 0.0f;
        *g = 1.0f;
        *b = 0.0f;
    }
    *r = clamp01(*r);
    *g = clamp01(*g);
    *b = clamp01(*b);
    *a = clamp01(*a);
}

} // namespace brush
