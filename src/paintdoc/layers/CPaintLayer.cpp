// The paint layer: strokes through the brush engine, cells drawn into render targets and queued to the
// store, clearing, filling and colouring, the image import and the copy-out, bounds and the moves between
// strokes.
#include "layers/CPaintLayer.h"

#include <algorithm>
#include <cstring>

#include "brush/vl.h"

namespace {

constexpr int kCell = 64;            // pixels per cell side
constexpr int kRowBytes = kCell * 4; // bytes per cell row
constexpr int kCacheCapacity = 256;  // kept by the cache, limits nothing

// Cell index of a pixel coordinate (rounding toward minus infinity), and the first cell index at or past
// an exclusive end coordinate (rounding toward plus infinity).
long long FloorCell(long long v) { return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell); }
long long CeilCell(long long v) { return -FloorCell(-v); }

// The cells covering pixels [begin, begin + size) along one axis, both ends included.
struct CellSpan {
    long long first, last;
};
CellSpan CellsOf(long long begin, long long size) { return {FloorCell(begin), CeilCell(begin + size) - 1}; }

// The part of cell `index` that lies in pixels [begin, end): columns (or rows) [from, to) of the cell.
struct CellPart {
    int from, to;
};
CellPart PartOf(long long index, long long begin, long long end) {
    const long long origin = index * kCell;
    return {static_cast<int>(std::max(begin - origin, 0LL)),
            static_cast<int>(std::min(end - origin, 1LL * kCell))};
}

void FillPixels(unsigned char* cell, CellPart columns, CellPart rows, unsigned int colour) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(colour >> 24), static_cast<unsigned char>(colour >> 16),
        static_cast<unsigned char>(colour >> 8), static_cast<unsigned char>(colour)};
    for (int k = rows.from; k < rows.to; ++k)
        for (int j = columns.from; j < columns.to; ++j) std::memcpy(cell + k * kRowBytes + j * 4, bytes, 4);
}

// `source` (premultiplied) over the cell pixel; a transparent source pixel keeps the cell's.
void BlendOver(unsigned char* cell, const unsigned char* source) {
    const int sourceAlpha = source[3];
    if (sourceAlpha == 0) return;
    const int uncovered = 255 - sourceAlpha;
    for (int c = 0; c < 3; ++c)
        cell[c] = static_cast<unsigned char>(std::min(255, source[c] + cell[c] * uncovered / 256));
    cell[3] = static_cast<unsigned char>(255 - uncovered * (255 - cell[3]) / 256);
}

} // namespace

CPaintLayer::CPaintLayer(const dw_layer_info* row, VL_RECT view, CDatabase* database,
                         LAYER_REFRESH_CB callback, void* param, int stroke)
    : CVirtualLayer(row, view, database, callback, param, stroke) {
    m_pBrushCanvas = VL_CreateCanvas();
    if (stroke == -1) stroke = m_pDatabase->GetMaxStroke(m_nLayerID);
    m_nStroke = stroke;
    m_pCellCache = std::make_unique<CCellBufferCache>(database, m_nLayerID, stroke, kCacheCapacity, 0, 0);
    VL_SetContext(m_pBrushCanvas, m_pCellCache.get());
    m_pCellTexture = std::make_unique<CTexture2D>(kCell, kCell);
}

CPaintLayer::~CPaintLayer() {
    // The refresh thread reads the cache: it ends before the cache goes.
    CancelRefreshing();
    VL_DestroyCanvas(m_pBrushCanvas);
}

// ---- replaced slots ----

VL_RECT CPaintLayer::GetBoundRect() {
    const VL_RECT limit = GetLayerLimited();
    int offsetX = 0, offsetY = 0;
    GetOffsetPos(offsetX, offsetY);
    if (limit.width != 0 && limit.height != 0)
        return VL_RECT{limit.x + offsetX, limit.y + offsetY, limit.width, limit.height};
    // Every stored snapshot counts, undone and cleared ones too; a layer without any gives one cell.
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (m_pDatabase->GetBoundRect(minX, minY, maxX, maxY, m_nLayerID, -1) != 0) minX = minY = maxX = maxY = 0;
    return VL_RECT{kCell * minX + offsetX, kCell * minY + offsetY, kCell * (maxX - minX) + kCell,
                   kCell * (maxY - minY) + kCell};
}

int CPaintLayer::Clear(CDisplayTexture* target, int stroke) {
    NewestSnapshotMap cells;
    m_pCellCache->GetMaxStrokesInfo(cells);
    if (cells.empty()) return -1;
    MoveToStroke(stroke);
    for (const auto& [pos, shown] : cells) {
        unsigned char* cell;
        {
            CellWriteBatch batch(*m_pCellCache);
            cell = CellForWriting(pos.posX, pos.posY);
            std::memset(cell, 0, CELL_DATA_SIZE);
        }
        DrawAndStore(target, pos.posX, pos.posY, cell, false);
    }
    return 0;
}

int CPaintLayer::SetViewPos(VL_RECT view) {
    SetViewToDraw(view);
    SetNeedRefresh();
    const long long centreX = (static_cast<long long>(view.x) + view.width / 2) / kCell;
    const long long centreY = (static_cast<long long>(view.y) + view.height / 2) / kCell;
    m_pCellCache->SetCacheCenter(static_cast<int>(centreX), static_cast<int>(centreY));
    return 0;
}

int CPaintLayer::SetActive(bool active) {
    if (bActived() && !active) m_pCellCache->RemoveCache(false, -1);
    return CVirtualLayer::SetActive(active);
}

int CPaintLayer::DrawingTempSignToTexture(CDisplayTexture*) { return 0; }

// ---- painting ----

int CPaintLayer::BeginOneStroke(int stroke) {
    m_pCellCache->SetCacheForPainting(stroke);
    VL_BeginOneStroke(m_pBrushCanvas);
    m_nStroke = stroke;
    m_tail = StrokeTail{};
    return 0;
}

int CPaintLayer::StrokeTo(CDisplayTexture* target, void* brush, unsigned int colour, int x, int y,
                          float pressure, float dtime, STROKE_CELL_MAP& cells) {
    m_tail = StrokeTail{true, brush, colour, x, y, pressure};
    int offsetX = 0, offsetY = 0;
    GetOffsetPos(offsetX, offsetY);
    {
        // The brush writes the lent cells without the cache lock; the batch keeps other threads' copies
        // out until the point is complete.
        CellWriteBatch batch(*m_pCellCache);
        VL_StrokeTo(m_pBrushCanvas, brush, colour, x - offsetX, y - offsetY, pressure, dtime);
    }
    const int count = VL_GetDirtyCellCount(m_pBrushCanvas);
    if (count == 0 && dtime < 5) return 0;
    // The point's cells are queued to the store together: one wake-up of the save thread per point.
    m_vectorPointCells.clear();
    for (int i = 0; i < count; ++i) {
        int cx = 0, cy = 0;
        unsigned char* cell = VL_GetDirtyCellInfo(m_pBrushCanvas, i, &cx, &cy);
        cells[STROKE_POS{m_nStroke, cx, cy}] = nullptr;
        if (target != nullptr) UpdateCell(target, cx, cy, cell, false);
        m_vectorPointCells.push_back(CDatabase::CELL_TO_SAVE{cx, cy, cell});
    }
    if (m_bRecord)
        m_pDatabase->SaveCellInfos(m_vectorPointCells.data(), m_vectorPointCells.size(), m_nStroke,
                                   m_nLayerID);
    VL_ClearDirty(m_pBrushCanvas);
    return 0;
}

int CPaintLayer::EndOneStroke(CDisplayTexture* target) {
    if (m_tail.bHasPoint) {
        // The smoother holds a sample back; a last point with a negative time draws it into this stroke.
        const StrokeTail tail = m_tail;
        STROKE_CELL_MAP cells;
        StrokeTo(target, tail.pBrush, tail.nColour, tail.nX, tail.nY, tail.fPressure, -1.0f, cells);
    }
    m_tail = StrokeTail{};
    VL_EndOneStroke(m_pBrushCanvas);
    return 0;
}

// ---- cells ----

unsigned char* CPaintLayer::GetCellBuffer(int cx, int cy, int readOnly) {
    return VLD_GetTileMemory(m_pCellCache.get(), cx, cy, readOnly);
}

int CPaintLayer::UpdateCell(CDisplayTexture* target, int cx, int cy, unsigned char* cell, bool blend) {
    const VL_RECT view = GetDrawingView();
    if (target == nullptr || cell == nullptr || view.width <= 0 || view.height <= 0) return 0;
    int offsetX = 0, offsetY = 0;
    GetOffsetPos(offsetX, offsetY);
    // The texture's first row is drawn at the bottom: upload the cell's bottom row first.
    unsigned char upright[CELL_DATA_SIZE];
    for (int row = 0; row < kCell; ++row)
        std::memcpy(upright + row * kRowBytes, cell + (kCell - 1 - row) * kRowBytes, kRowBytes);
    m_pCellTexture->UpdateData(upright, kCell, kCell);
    m_pCellTexture->SetImageFilter(GetFirstImageFilter(), static_cast<float>(m_nAlpha) / 255.0f);

    const long long validWidth = target->GetValidWidth(), validHeight = target->GetValidHeight();
    const float x =
        static_cast<float>((kCell * static_cast<long long>(cx) + offsetX - view.x) * validWidth) / view.width;
    const float y =
        static_cast<float>((kCell * static_cast<long long>(cy) + offsetY - view.y) * validHeight) /
        view.height;
    const float w = static_cast<float>(kCell * validWidth) / view.width;
    const float h = static_cast<float>(kCell * validHeight) / view.height;
    // The thumbnail scales by the target's texture size (a power of two), not its valid size.
    const float scaleX = static_cast<float>(LAYER_THUMB_SIZE) / target->GetWidth();
    const float scaleY = static_cast<float>(LAYER_THUMB_SIZE) / target->GetHeight();
    m_pThumbTexture->UpdateTextureToFBOInRect(m_pCellTexture.get(), x * scaleX, y * scaleY, w * scaleX,
                                              h * scaleY, 1, 1, blend);
    if (m_bVisible) target->UpdateTextureToFBOInRect(m_pCellTexture.get(), x, y, w, h, 1, 1, blend);
    m_pCellTexture->SetImageFilter(nullptr, 1.0f);
    return 0;
}

int CPaintLayer::UpdateCellToDisplay(CDisplayTexture* target, int cx, int cy, bool blend) {
    unsigned char* cell = GetCellBuffer(cx, cy, 1);
    if (target != nullptr) UpdateCell(target, cx, cy, cell, blend);
    return 0;
}

int CPaintLayer::UpdateCellToDisplay(CDisplayTexture* target, int cx, int cy, bool blend,
                                     unsigned char* source) {
    if (source == nullptr) return UpdateCellToDisplay(target, cx, cy, blend);
    return UpdateCell(target, cx, cy, source, blend);
}

int CPaintLayer::UpdateCellFromCellBuf(CDisplayTexture* target, int cx, int cy, unsigned char* source,
                                       bool blend) {
    {
        CellWriteBatch batch(*m_pCellCache);
        std::memcpy(CellForWriting(cx, cy), source, CELL_DATA_SIZE);
    }
    if (target != nullptr) UpdateCell(target, cx, cy, source, blend);
    return 0;
}

int CPaintLayer::SaveCellInfo(int cx, int cy) {
    if (!m_bRecord) return 0;
    return m_pDatabase->SaveCellInfo(GetCellBuffer(cx, cy, 1), cx, cy, m_nStroke, m_nLayerID) == 0 ? 0 : -1;
}

int CPaintLayer::SetCellsColor(CDisplayTexture* target, int cx, int cy, unsigned int colour, int countX,
                               int countY) {
    for (int j = 0; j < countY; ++j) {
        for (int i = 0; i < countX; ++i) {
            unsigned char* cell;
            {
                CellWriteBatch batch(*m_pCellCache);
                cell = CellForWriting(cx + i, cy + j);
                FillPixels(cell, CellPart{0, kCell}, CellPart{0, kCell}, colour);
            }
            UpdateCell(target, cx + i, cy + j, cell, false);
        }
    }
    return 0;
}

int CPaintLayer::FillRect(CDisplayTexture* target, VL_RECT rect, unsigned int colour, float, int) {
    if (rect.width <= 0 || rect.height <= 0) return 0;
    const CellSpan xs = CellsOf(rect.x, rect.width), ys = CellsOf(rect.y, rect.height);
    const long long right = static_cast<long long>(rect.x) + rect.width;
    const long long bottom = static_cast<long long>(rect.y) + rect.height;
    for (long long cy = ys.first; cy <= ys.last; ++cy) {
        for (long long cx = xs.first; cx <= xs.last; ++cx) {
            unsigned char* cell;
            {
                CellWriteBatch batch(*m_pCellCache);
                cell = CellForWriting(static_cast<int>(cx), static_cast<int>(cy));
                FillPixels(cell, PartOf(cx, rect.x, right), PartOf(cy, rect.y, bottom), colour);
            }
            DrawAndStore(target, static_cast<int>(cx), static_cast<int>(cy), cell, false);
        }
    }
    return 0;
}

int CPaintLayer::ImportImageData(CDisplayTexture* target, unsigned char* pixels, int width, int height,
                                 int left, int top, int stroke) {
    if (width <= 0 || height <= 0) return 0;
    if (pixels == nullptr) return -1;
    NewestSnapshotMap before; // which cells had content before anything is written
    m_pCellCache->GetMaxStrokesInfo(before);
    // The import is a stroke of this layer even when another layer is active: its cells belong to
    // `stroke` in the map and in the store.
    MoveToStroke(stroke);
    const CellSpan xs = CellsOf(left, width), ys = CellsOf(top, height);
    const long long right = static_cast<long long>(left) + width,
                    bottom = static_cast<long long>(top) + height;
    for (long long cy = ys.first; cy <= ys.last; ++cy) {
        const CellPart rows = PartOf(cy, top, bottom);
        for (long long cx = xs.first; cx <= xs.last; ++cx) {
            const CellPart columns = PartOf(cx, left, right);
            const bool hadContent =
                before.count(STROKE_POSXY{static_cast<int>(cx), static_cast<int>(cy)}) != 0;
            unsigned char* cell;
            {
                CellWriteBatch batch(*m_pCellCache);
                cell = CellForWriting(static_cast<int>(cx), static_cast<int>(cy));
                for (int k = rows.from; k < rows.to; ++k) {
                    // Buffer row r holds layer row top + height - 1 - r: the buffer is bottom row first.
                    const long long r = bottom - 1 - (cy * kCell + k);
                    const long long c = cx * kCell + columns.from - left;
                    const unsigned char* source = pixels + (r * width + c) * 4;
                    unsigned char* destination = cell + k * kRowBytes + columns.from * 4;
                    const int n = columns.to - columns.from;
                    if (!hadContent) {
                        std::memcpy(destination, source, static_cast<size_t>(n) * 4);
                        continue;
                    }
                    for (int j = 0; j < n; ++j) BlendOver(destination + j * 4, source + j * 4);
                }
            }
            DrawAndStore(target, static_cast<int>(cx), static_cast<int>(cy), cell, true);
        }
    }
    m_nStroke = stroke;
    return 0;
}

int CPaintLayer::CopyToContinuousMemory(VL_RECT rect, unsigned char* out) {
    if (rect.width <= 0 || rect.height <= 0) return 0;
    if (out == nullptr) return -1;
    NewestSnapshotMap cells;
    m_pCellCache->GetMaxStrokesInfo(cells);
    const CellSpan xs = CellsOf(rect.x, rect.width), ys = CellsOf(rect.y, rect.height);
    const long long right = static_cast<long long>(rect.x) + rect.width;
    const long long bottom = static_cast<long long>(rect.y) + rect.height;
    std::vector<STROKE_POSXY> band;
    std::vector<CellPart> columns;
    for (long long cy = ys.first; cy <= ys.last; ++cy) {
        // The cells with content in this row of cells, copied in one hold of the cache lock, so that each
        // output row is written from left to right.
        band.clear();
        columns.clear();
        auto it = cells.lower_bound(STROKE_POSXY{static_cast<int>(xs.first), static_cast<int>(cy)});
        for (; it != cells.end() && it->first.posY == cy && it->first.posX <= xs.last; ++it) {
            band.push_back(it->first);
            columns.push_back(PartOf(it->first.posX, rect.x, right));
        }
        if (band.empty()) continue;
        const CellPart rows = PartOf(cy, rect.y, bottom);
        m_pCellCache->ReadCells(band, [&](const unsigned char* const* bytes) {
            for (int k = rows.from; k < rows.to; ++k) {
                // Output row 0 is the rectangle's bottom row.
                unsigned char* line = out + (bottom - 1 - (cy * kCell + k)) * rect.width * 4;
                for (size_t i = 0; i < band.size(); ++i) {
                    const long long c =
                        static_cast<long long>(band[i].posX) * kCell + columns[i].from - rect.x;
                    std::memcpy(line + c * 4, bytes[i] + k * kRowBytes + columns[i].from * 4,
                                static_cast<size_t>(columns[i].to - columns[i].from) * 4);
                }
            }
        });
    }
    return 0;
}

// ---- strokes ----

int CPaintLayer::UndoOneStroke(CDisplayTexture*, int stroke) {
    m_nStroke = stroke;
    return m_pCellCache->SetCache(stroke);
}

int CPaintLayer::RedoOneStroke(CDisplayTexture*, int stroke) {
    m_nStroke = stroke;
    return m_pCellCache->SetCache(stroke);
}

int CPaintLayer::Copy(CDisplayTexture*, int layerID, int stroke) {
    if (stroke == -1) stroke = m_pDatabase->GetMaxStroke(layerID);
    return m_pCellCache->SetCache(stroke);
}

void CPaintLayer::EnableCache(bool) {}

// ---- helpers ----

void CPaintLayer::MoveToStroke(int stroke) {
    m_nStroke = stroke;
    m_pCellCache->SetCacheForPainting(stroke);
}

unsigned char* CPaintLayer::CellForWriting(int cx, int cy) { return GetCellBuffer(cx, cy, 0); }

void CPaintLayer::DrawAndStore(CDisplayTexture* target, int cx, int cy, unsigned char* cell, bool blend) {
    if (target != nullptr) UpdateCell(target, cx, cy, cell, blend);
    if (m_bRecord) m_pDatabase->SaveCellInfo(cell, cx, cy, m_nStroke, m_nLayerID);
}
