// Dab rasterisation and colour sampling over borrowed cells.
//
// The coverage test of every pixel is a float expression whose exact rounding decides the dab's edge, so
// the edge is evaluated pixel by pixel as written. Hard dabs do not pay for it across their whole width:
// per row, the quadratic that the expression approximates gives, in double precision, the columns that
// are surely inside (real coverage distance below 1 - 1e-4) and surely outside (above 1 + 1e-4); float
// rounding errs by about 1e-6 there, far less than that margin. Only the columns between are tested
// exactly, and the inside run is blended in one go.
#include "brush/tiled_surface.h"

#include "brush/c_locale.h"
#include "brush/color_conversions.h"
#include "brush/dab_blend.h"
#include "brush/vl.h"
#include "platform/base/fatal_assert.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brush {
namespace {

// The cell holding pixel row or column floor(v).
int cell_index(float v) {
    return static_cast<int>(std::floor(std::floor(v) / 64.0f));
}

// Keeps every cell index and float-to-int conversion of a dab within int range.
bool position_in_range(float x, float y, float radius) {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(radius) && std::fabs(x) < 1e9f &&
           std::fabs(y) < 1e9f && radius < 1e8f;
}

// The pixel centre's offset from the dab centre, as both rasteriser and sampler compute it.
float centre_offset(int p, float centre) {
    return static_cast<float>(p + 0.5 - centre);
}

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

    int coverage(float rr) const {
        float o = opaque;
        if (hardness < 1.0f) {
            if (rr < hardness)
                o = (rr + 1.0f - rr / hardness) * opaque;
            else
                o = (1.0f - rr) * hf * opaque;
        }
        return std::clamp(static_cast<int>(256.0f * o), 0, 256);
    }

    int colour_weight(int coverage) const {
        return static_cast<int>(static_cast<float>(coverage) * eraserAlpha);
    }
};

// Columns [first, last] of a row; empty when first > last.
struct ColumnRange {
    int first, last;
};

// The columns of row offset yy whose pixel centres xx = px + 0.5 - xc satisfy real rr <= level, held to
// [col0, col1]. `ok` is false when the quadratic cannot be trusted (non-finite coefficients).
ColumnRange columns_within(const DabShape& s, float yy, float xc, double level, int col0, int col1,
                           bool& ok) {
    const double ratio2 = static_cast<double>(s.ratio) * s.ratio;
    const double sn = s.sn, cs = s.cs, k = s.k, y = yy;
    const double a = k * (ratio2 * sn * sn + cs * cs);
    const double b = 2.0 * k * y * sn * cs * (1.0 - ratio2);
    const double c = k * y * y * (ratio2 * cs * cs + sn * sn);
    const double disc = b * b - 4.0 * a * (c - level);
    ok = std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && a > 0.0;
    if (!ok || disc < 0.0) return {col0, col0 - 1};
    const double root = std::sqrt(disc);
    const double lo = (-b - root) / (2.0 * a) + xc - 0.5;
    const double hi = (-b + root) / (2.0 * a) + xc - 0.5;
    const double first = std::ceil(std::max(lo, col0 - 1.0));
    const double last = std::floor(std::min(hi, col1 + 1.0));
    return {std::max(col0, static_cast<int>(first)), std::min(col1, static_cast<int>(last))};
}

void rasterize_row(unsigned char* row, float yy, float xc, int col0, int col1, const DabShape& s) {
    bool ok;
    ColumnRange candidates = columns_within(s, yy, xc, 1.0 + 1e-4, col0, col1, ok);
    if (!ok) candidates = {col0, col1};
    if (candidates.first > candidates.last) return;

    const bool hard = s.hardness >= 1.0f;
    // Hard dabs only: the run of columns blended without a per-pixel test; none when it cannot be trusted.
    ColumnRange inside = {candidates.last + 1, candidates.last};
    if (hard && ok) {
        const ColumnRange sure = columns_within(s, yy, xc, 1.0 - 1e-4, candidates.first, candidates.last, ok);
        if (ok && sure.first <= sure.last) inside = sure;
    }

    for (int px = candidates.first; px <= candidates.last; px++) {
        if (px == inside.first) {
            blend_span_uniform(row + 4 * px, inside.last - inside.first + 1, s.top, s.top2, s.color);
            px = inside.last;
            continue;
        }
        const float rr = s.rr(centre_offset(px, xc), yy);
        if (!(rr <= 1.0f)) continue;
        if (hard) {
            blend_pixel(row + 4 * px, s.top, s.top2, s.color);
        } else {
            const int top = s.coverage(rr);
            blend_pixel(row + 4 * px, top, s.colour_weight(top), s.color);
        }
    }
}

} // namespace

void TiledSurface::begin_atomic() {
    atomic++;
}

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
    s.sn = static_cast<float>(std::sin(static_cast<double>(angle)));
    s.cs = static_cast<float>(std::cos(static_cast<double>(angle)));
    s.top = s.coverage(0.0f);
    s.top2 = s.colour_weight(s.top);

    const float rf = radius + 1.0f;
    const int cy0 = cell_index(y - rf), cy1 = cell_index(y + rf);
    const int cx0 = cell_index(x - rf), cx1 = cell_index(x + rf);
    for (int cy = cy0; cy <= cy1; cy++) {
        for (int cx = cx0; cx <= cx1; cx++) {
            unsigned char* cell = get_tile_memory(cx, cy, false);
            if (cell == nullptr) {
                print_c_locale("draw_dab: the cell provider gave no cell (%d, %d)\n", cx, cy);
                return true;
            }
            const float xc = x - static_cast<float>(CELL_SIZE * cx);
            const float yc = y - static_cast<float>(CELL_SIZE * cy);
            const int row0 = std::max(0, static_cast<int>(std::floor(yc - rf)));
            const int row1 = std::min(CELL_SIZE - 1, static_cast<int>(std::ceil(yc + rf)));
            const int col0 = std::max(0, static_cast<int>(std::floor(xc - rf)));
            const int col1 = std::min(CELL_SIZE - 1, static_cast<int>(std::ceil(xc + rf)));
            for (int py = row0; py <= row1; py++)
                rasterize_row(cell + py * CELL_SIZE * 4, centre_offset(py, yc), xc, col0, col1, s);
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
            const int row0 = std::max(0, static_cast<int>(std::floor(yc - rf)));
            const int row1 = std::min(CELL_SIZE - 1, static_cast<int>(std::ceil(yc + rf)));
            const int col0 = std::max(0, static_cast<int>(std::floor(xc - rf)));
            const int col1 = std::min(CELL_SIZE - 1, static_cast<int>(std::ceil(xc + rf)));
            for (int py = row0; py <= row1; py++) {
                const float yy = centre_offset(py, yc);
                const unsigned char* row = cell + py * CELL_SIZE * 4;
                for (int px = col0; px <= col1; px++) {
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
