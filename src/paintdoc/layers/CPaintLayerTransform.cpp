// The paint layer's transform bake: an affine transform of the whole layer written into its cells as one
// stroke, resampled nearest neighbour from the cells the layer shows when the bake starts.
//
// Sampling. New pixel (X, Y) reads the old layer at I(X, Y), I the inverse of "offset, then the
// transform", the point truncated toward zero (a point in (-1, 0) reads column 0) and its cell found by
// rounding toward minus infinity. Stored pictures depend on exactly this mix, so it is kept as it is.
//
// Which new cells are computed. A cell is computed when the box of its four corners mapped back by I
// meets an old cell, or when a corner of that box lies in the column or row band of an old cell (that
// coarse rule selects cells that come out transparent; they are stored all the same, as documents made
// so far hold them). The box bounds every sample point of the cell exactly, rounding included: each
// mapped coordinate is a rounded sum of exact products and therefore monotonic in X and in Y, so it is
// extreme at the corners. No content is lost, whatever the transform.
//
// The old cells are read through the cache as they are when the bake starts; nothing is written into the
// cache or queued to the store until every new cell is computed (new cells are kept aside), so no new
// cell feeds back into a later read. The cells are then queued and the cache takes them at the bake's
// stroke.
//
// This file is compiled without fused multiply-adds: sample points must equal
// DWPointApplyAffineTransform's bit for bit.
#include "layers/CPaintLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr int kCell = 64;
constexpr int kCellShift = 6;
// Mapped coordinates beyond this are refused (destination) or read nothing (sources): every conversion
// to int below stays in range.
constexpr double kMaxCoordinate = 1 << 30;
// A window of source cells up to this many positions is looked up through a table.
constexpr long long kMaxTableCells = 1 << 16;

// A range of cell indices, both ends included; empty when first > last on either axis.
struct CellRange {
    long long x0, y0, x1, y1;
    bool Empty() const { return x0 > x1 || y0 > y1; }
};

// The box that `inverse` maps the new cell (cx, cy) into: its four corners mapped, smallest and largest.
struct Box {
    float minX, minY, maxX, maxY;
};

Box InverseBoxOfCell(long long cx, long long cy, const DWAffineTransform& inverse) {
    const float x0 = static_cast<float>(cx * kCell), y0 = static_cast<float>(cy * kCell);
    const float x1 = static_cast<float>(cx * kCell + kCell), y1 = static_cast<float>(cy * kCell + kCell);
    const dwpoint corners[4] = {DWPointApplyAffineTransform(dwpoint{x0, y0}, inverse),
                                DWPointApplyAffineTransform(dwpoint{x1, y0}, inverse),
                                DWPointApplyAffineTransform(dwpoint{x1, y1}, inverse),
                                DWPointApplyAffineTransform(dwpoint{x0, y1}, inverse)};
    Box box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const dwpoint& p : corners) {
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

// The cell index of the pixel a coordinate reads: truncated toward zero, then divided rounding toward
// minus infinity. Clamped far outside any cell, so a huge or infinite coordinate still gives an index.
long long CellOfCoordinate(float v) {
    const double clamped = std::clamp(static_cast<double>(v), -kMaxCoordinate, kMaxCoordinate);
    return static_cast<long long>(std::floor(std::trunc(clamped) / kCell));
}

// The old cells with the columns and rows they occupy, for the two tests of a new cell.
class OldCells {
public:
    explicit OldCells(const NewestSnapshotMap& cells) : m_cells(cells) {
        for (const auto& [pos, stroke] : cells) {
            m_columns.push_back(pos.posX);
            m_rows.push_back(pos.posY);
        }
        for (std::vector<int>* band : {&m_columns, &m_rows}) {
            std::sort(band->begin(), band->end());
            band->erase(std::unique(band->begin(), band->end()), band->end());
        }
    }

    // The coarse rule: a corner of the box lies in the column band or the row band of some old cell.
    bool CornerInBand(const Box& box) const {
        for (const float x : {box.minX, box.maxX})
            if (Has(m_columns, CellOfCoordinate(x))) return true;
        for (const float y : {box.minY, box.maxY})
            if (Has(m_rows, CellOfCoordinate(y))) return true;
        return false;
    }

    // The cells every sample point in the box may read, clipped to the occupied columns and rows.
    CellRange RangeOf(const Box& box) const {
        if (m_columns.empty()) return CellRange{0, 0, -1, -1};
        return CellRange{std::max<long long>(CellOfCoordinate(box.minX), m_columns.front()),
                         std::max<long long>(CellOfCoordinate(box.minY), m_rows.front()),
                         std::min<long long>(CellOfCoordinate(box.maxX), m_columns.back()),
                         std::min<long long>(CellOfCoordinate(box.maxY), m_rows.back())};
    }

    // The old cells inside `range`, row by row (the map's order).
    void Within(const CellRange& range, std::vector<STROKE_POSXY>& out) const {
        out.clear();
        if (range.Empty()) return;
        auto row = std::lower_bound(m_rows.begin(), m_rows.end(), range.y0);
        for (; row != m_rows.end() && *row <= range.y1; ++row) {
            auto it = m_cells.lower_bound(STROKE_POSXY{static_cast<int32_t>(range.x0), *row});
            for (; it != m_cells.end() && it->first.posY == *row && it->first.posX <= range.x1; ++it)
                out.push_back(it->first);
        }
    }

    bool Empty() const { return m_cells.empty(); }

private:
    static bool Has(const std::vector<int>& band, long long index) {
        return std::binary_search(band.begin(), band.end(), index);
    }

    const NewestSnapshotMap& m_cells;
    std::vector<int> m_columns; // sorted, unique
    std::vector<int> m_rows;
};

bool IsComputed(const Box& box, const OldCells& old, std::vector<STROKE_POSXY>& sources) {
    old.Within(old.RangeOf(box), sources);
    return !sources.empty() || old.CornerInBand(box);
}

// The old pixel that the sample point (px, py) reads, truncated toward zero; false beyond
// kMaxCoordinate (no cell lies there) and for a point that is not a number.
inline bool SourcePixel(float px, float py, int& sx, int& sy) {
    if (!(std::fabs(px) < static_cast<float>(kMaxCoordinate) &&
          std::fabs(py) < static_cast<float>(kMaxCoordinate)))
        return false;
    sx = static_cast<int>(px);
    sy = static_cast<int>(py);
    return true;
}

// The old cells a new cell reads, found by position: a table over the window when it is small, else a
// search in the sorted positions.
class SourceLookup {
public:
    SourceLookup(const std::vector<STROKE_POSXY>& positions, const unsigned char* const* cells) {
        m_window = CellRange{positions.front().posX, positions.front().posY, positions.front().posX,
                             positions.back().posY};
        for (const STROKE_POSXY& pos : positions) {
            m_window.x0 = std::min<long long>(m_window.x0, pos.posX);
            m_window.x1 = std::max<long long>(m_window.x1, pos.posX);
        }
        m_width = m_window.x1 - m_window.x0 + 1;
        const long long height = m_window.y1 - m_window.y0 + 1;
        m_positions = &positions;
        m_cells = cells;
        if (m_width * height > kMaxTableCells) return;
        m_table.assign(static_cast<size_t>(m_width * height), nullptr);
        for (size_t i = 0; i < positions.size(); ++i)
            m_table[static_cast<size_t>((positions[i].posY - m_window.y0) * m_width + positions[i].posX -
                                        m_window.x0)] = cells[i];
    }

    // The bytes of old cell (cx, cy), nullptr when it is not one of the positions.
    const unsigned char* Find(int cx, int cy) const {
        if (cx < m_window.x0 || cx > m_window.x1 || cy < m_window.y0 || cy > m_window.y1) return nullptr;
        if (!m_table.empty())
            return m_table[static_cast<size_t>((cy - m_window.y0) * m_width + cx - m_window.x0)];
        const auto it = std::lower_bound(m_positions->begin(), m_positions->end(), STROKE_POSXY{cx, cy},
                                         stroke_posxy_cmp());
        if (it == m_positions->end() || it->posX != cx || it->posY != cy) return nullptr;
        return m_cells[it - m_positions->begin()];
    }

private:
    CellRange m_window{};
    long long m_width = 0;
    std::vector<const unsigned char*> m_table;
    const std::vector<STROKE_POSXY>* m_positions = nullptr;
    const unsigned char* const* m_cells = nullptr;
};

// New cell (cx, cy) into `out` (zeroed by the caller): each pixel's sample point mapped by `inverse` as
// DWPointApplyAffineTransform maps it (the products are exact in double; the two sums round the same).
void ResampleCell(long long cx, long long cy, const DWAffineTransform& inverse, const SourceLookup& sources,
                  unsigned char* out) {
    const double a = inverse.a, b = inverse.b, c = inverse.c, d = inverse.d, tx = inverse.tx, ty = inverse.ty;
    for (int k = 0; k < kCell; ++k) {
        const double y = static_cast<float>(cy * kCell + k);
        const double cy_ = c * y, dy = d * y;
        unsigned char* row = out + k * kCell * 4;
        for (int j = 0; j < kCell; ++j) {
            const double x = static_cast<float>(cx * kCell + j);
            const float px = static_cast<float>(tx + (cy_ + a * x));
            const float py = static_cast<float>(ty + (dy + b * x));
            int sx, sy;
            if (!SourcePixel(px, py, sx, sy)) continue;
            const unsigned char* cell = sources.Find(sx >> kCellShift, sy >> kCellShift);
            if (cell == nullptr) continue;
            std::memcpy(row + j * 4, cell + ((sy & (kCell - 1)) * kCell + (sx & (kCell - 1))) * 4, 4);
        }
    }
}

// The translation by the offset followed by `t`: layer pixels to canvas pixels after the transform.
DWAffineTransform MovedBy(const DWAffineTransform& t, int offsetX, int offsetY) {
    const DWAffineTransform offset = DWAffineTransformTranslate(
        DWAffineTransformMakeIdentity(), static_cast<float>(offsetX), static_cast<float>(offsetY));
    return DWAffineTransformConcat(offset, t);
}

// Whether `m` and its inverse can be used: finite entries and a determinant clear of zero.
bool IsBakeable(const DWAffineTransform& m, const DWAffineTransform& inverse) {
    const float det = m.a * m.d - m.b * m.c;
    if (!(std::fabs(det) >= CPaintLayer::kMinTransformDeterminant)) return false; // NaN too
    for (const DWAffineTransform* t : {&m, &inverse})
        for (const float v : {t->a, t->b, t->c, t->d, t->tx, t->ty})
            if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

int CPaintLayer::GetTransformedRect(VL_RECT& rect, VL_RECT& out, DWAffineTransform& t) {
    const float x0 = static_cast<float>(rect.x), y0 = static_cast<float>(rect.y);
    const float x1 = static_cast<float>(static_cast<long long>(rect.x) + rect.width);
    const float y1 = static_cast<float>(static_cast<long long>(rect.y) + rect.height);
    const dwpoint corners[4] = {
        DWPointApplyAffineTransform(dwpoint{x0, y0}, t), DWPointApplyAffineTransform(dwpoint{x1, y0}, t),
        DWPointApplyAffineTransform(dwpoint{x1, y1}, t), DWPointApplyAffineTransform(dwpoint{x0, y1}, t)};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const dwpoint& p : corners) {
        minX = std::min<double>(minX, p.x);
        maxX = std::max<double>(maxX, p.x);
        minY = std::min<double>(minY, p.y);
        maxY = std::max<double>(maxY, p.y);
    }
    for (const double v : {minX, maxX, minY, maxY})
        if (!(std::fabs(v) <= kMaxCoordinate)) return -1;
    const double x = std::trunc(minX - 0.5), y = std::trunc(minY - 0.5);
    out = VL_RECT{static_cast<int32_t>(x), static_cast<int32_t>(y),
                  static_cast<int32_t>(std::trunc(maxX - x + 0.5)),
                  static_cast<int32_t>(std::trunc(maxY - y + 0.5))};
    return 0;
}

bool CPaintLayer::CellHasData(int cx, int cy, DWAffineTransform& inverse, NewestSnapshotMap& cells) {
    std::vector<STROKE_POSXY> sources;
    return IsComputed(InverseBoxOfCell(cx, cy, inverse), OldCells(cells), sources);
}

bool CPaintLayer::GetData(int x, int y, NewestSnapshotMap& cells, const DWAffineTransform& inverse, int,
                          unsigned int& pixel) {
    const dwpoint p =
        DWPointApplyAffineTransform(dwpoint{static_cast<float>(x), static_cast<float>(y)}, inverse);
    int sx, sy;
    if (!SourcePixel(p.x, p.y, sx, sy)) return false;
    const auto it = cells.find(STROKE_POSXY{sx >> kCellShift, sy >> kCellShift});
    if (it == cells.end()) return false;
    return m_pCellCache->GetPixelValue(sx, sy, it->second, pixel) == 0;
}

bool CPaintLayer::CanApplyTransform(DWAffineTransform& transform) {
    int offsetX = 0, offsetY = 0;
    GetOffsetPos(offsetX, offsetY);
    const DWAffineTransform moved = MovedBy(transform, offsetX, offsetY);
    VL_RECT bounds = GetBoundRect(), area{};
    return IsBakeable(moved, DWAffineTransformInvert(moved)) &&
           GetTransformedRect(bounds, area, transform) == 0;
}

int CPaintLayer::ApplyTransform(CDisplayTexture* target, DWAffineTransform& transform, int stroke) {
    if (!CanApplyTransform(transform)) return -1;
    int offsetX = 0, offsetY = 0;
    GetOffsetPos(offsetX, offsetY);
    const DWAffineTransform inverse = DWAffineTransformInvert(MovedBy(transform, offsetX, offsetY));
    VL_RECT bounds = GetBoundRect(), area{};
    GetTransformedRect(bounds, area, transform);

    NewestSnapshotMap shown; // the old cells; read as they are now, whatever is stored meanwhile
    m_pCellCache->GetMaxStrokesInfo(shown);
    const OldCells old(shown);
    SetOffsetUnsaved(0, 0);
    const VL_RECT range = CellRectOfView(area, 0, 0);

    // The stored cells, in the order they are queued, each keeping its bytes for the cache.
    std::vector<CCellBufferCache::QueuedCell> queued;
    std::set<STROKE_POSXY, stroke_posxy_cmp> written;
    std::vector<STROKE_POSXY> sources;
    for (long long cy = range.y; cy < static_cast<long long>(range.y) + range.height; ++cy) {
        for (long long cx = range.x; cx < static_cast<long long>(range.x) + range.width; ++cx) {
            if (!IsComputed(InverseBoxOfCell(cx, cy, inverse), old, sources)) continue;
            auto cell = std::make_unique<unsigned char[]>(CELL_DATA_SIZE); // zeroed
            if (!sources.empty()) {
                m_pCellCache->ReadCells(sources, [&](const unsigned char* const* bytes) {
                    ResampleCell(cx, cy, inverse, SourceLookup(sources, bytes), cell.get());
                });
            }
            const int x = static_cast<int>(cx), y = static_cast<int>(cy);
            if (target != nullptr) UpdateCell(target, x, y, cell.get(), true);
            if (!m_bRecord) continue;
            written.insert(STROKE_POSXY{x, y});
            queued.push_back({STROKE_POSXY{x, y}, std::move(cell)});
        }
    }
    m_bPreviewTransform = false;
    m_nStroke = stroke;
    if (!m_bRecord) {
        m_pCellCache->RemoveCache(true, stroke);
        SetOffsetUnsaved(offsetX, offsetY); // nothing was stored: the stored cells still need the offset
        return 0;
    }
    // The old picture disappears at this stroke; undo shows the snapshots below it again.
    const std::vector<unsigned char> transparent(CELL_DATA_SIZE, 0);
    for (const auto& [pos, shownStroke] : shown) {
        if (written.count(pos) == 0) queued.push_back({pos, nullptr}); // read from the store when wanted
    }
    // The row is written before the cells are queued: a direct write waits for the save thread's batch,
    // which would otherwise be this bake's own cells.
    SaveLayerInfo();
    // Queued in one call once every cell is computed: one wake of the save thread instead of one per cell,
    // and no save thread competing with the resampling for the lock and memory.
    std::vector<CDatabase::CELL_TO_SAVE> toSave;
    toSave.reserve(queued.size());
    for (const CCellBufferCache::QueuedCell& cell : queued)
        toSave.push_back({cell.pos.posX, cell.pos.posY, cell.bytes ? cell.bytes.get() : transparent.data()});
    m_pDatabase->SaveCellInfos(toSave.data(), toSave.size(), stroke, m_nLayerID);
    // The cache takes the new cells as they were queued instead of reading them back, which would wait
    // until the save thread has written them all. Its map held every position the layer has stored, and
    // each of them is among the queued ones, so its map becomes the store's at `stroke`.
    if (m_pCellCache->SetQueuedCells(stroke, queued) != 0) m_pCellCache->RemoveCache(true, stroke);
    return 0;
}
