// The canvas export: the painted area turned into one RGBA image in a caller's buffer. The render targets
// hold one view of the canvas size, so the export moves the view over the area, renders each view into
// the active target (the background, then every visible layer but the selection), reads it back and
// stitches the views into the buffer, flipping rows (read-backs are bottom row first, the buffer top row
// first).
//
// Invariant: nothing is written past the width x height block an export reports. The rendered views are
// whole canvases, so the last row and column of views usually reach past the block; their copies are
// clipped to it. A caller sizes the buffer from the block (a tile never needs more than its tile size),
// so an unclipped copy would write past the buffer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "canvas/CPaintCanvas.h"
#include "platform/base/fatal_assert.h"

namespace {

constexpr int kCell = 64;

// The painted area's cells with the margin: x0..x1 by y0..y1, divisions toward zero.
struct CellRange {
    int x0, y0, x1, y1;
};

CellRange PaintedCells(VL_RECT bounds) {
    return {bounds.x / kCell - 1, bounds.y / kCell - 1, (bounds.x + bounds.width) / kCell + 1,
            (bounds.y + bounds.height) / kCell + 1};
}

// Export tiles of `tile` pixels along one side covering `cells` cells plus margins and rounding up.
int TileCount(int64_t cells, int tile) { return static_cast<int>((cells * kCell + tile + 191) / tile); }

// Copies a read-back view (viewWidth x viewHeight, bottom row first) into the block `out` (blockWidth x
// blockHeight, top row first, stride blockWidth) with the view's top-left corner at (left, top), clipped
// to the block.
void CopyViewFlipped(const std::vector<unsigned char>& view, int viewWidth, int viewHeight,
                     unsigned char* out, int blockWidth, int blockHeight, int left, int top) {
    const int columns = std::min(viewWidth, blockWidth - left);
    const int rows = std::min(viewHeight, blockHeight - top);
    for (int r = 0; r < rows; ++r)
        std::memcpy(out + (static_cast<size_t>(top + r) * blockWidth + left) * 4,
                    view.data() + static_cast<size_t>(viewHeight - 1 - r) * viewWidth * 4,
                    static_cast<size_t>(std::max(columns, 0)) * 4);
}

} // namespace

int CPaintCanvas::GetExprotImageCount(int& columns, int& rows, int tileWidth, int tileHeight) {
    columns = rows = 0;
    if (tileWidth <= 0 || tileHeight <= 0) return -1;
    const VL_RECT bounds = GetBoundRect(-1);
    columns = TileCount((bounds.x + bounds.width) / kCell - bounds.x / kCell, tileWidth);
    rows = TileCount((bounds.y + bounds.height) / kCell - bounds.y / kCell, tileHeight);
    return 0;
}

int CPaintCanvas::ExportToImageBuf(unsigned char* buffer, int column, int row, int* width, int* height,
                                   int tileWidth, int tileHeight) {
    if (!HasDocument() || !buffer || !width || !height) return -1;
    const int canvasWidth = m_nCanvasWidth, canvasHeight = m_nCanvasHeight;
    // Views step by whole cells: a canvas narrower than a cell would never move on.
    if (canvasWidth < kCell || canvasHeight < kCell) return -1;
    int columns = 0, rows = 0;
    if (GetExprotImageCount(columns, rows, tileWidth, tileHeight) != 0) return -1;
    if (column < 0 || column >= columns || row < 0 || row >= rows) return -1;

    const VL_RECT bounds = GetBoundRect(-1);
    const CellRange area = PaintedCells(bounds);
    const int x0 = bounds.x / kCell + static_cast<int>(int64_t{column} * tileWidth / kCell) - 1;
    const int y0 = bounds.y / kCell + static_cast<int>(int64_t{row} * tileHeight / kCell) - 1;
    const int x1 = std::min(x0 + tileWidth / kCell - 1, area.x1);
    const int y1 = std::min(y0 + tileHeight / kCell - 1, area.y1);
    const int blockWidth = (x1 - x0 + 1) * kCell, blockHeight = (y1 - y0 + 1) * kCell;

    const VL_RECT callersView = m_rectView;
    std::vector<unsigned char> view(static_cast<size_t>(canvasWidth) * canvasHeight * 4);
    int result = 0;
    for (int y = y0; y <= y1; y += canvasHeight / kCell) {
        for (int x = x0; x <= x1; x += canvasWidth / kCell) {
            if (RenderExportView({x * kCell, y * kCell, canvasWidth, canvasHeight}, view.data()) != 0)
                result = -1;
            CopyViewFlipped(view, canvasWidth, canvasHeight, buffer, blockWidth, blockHeight,
                            (x - x0) * kCell, (y - y0) * kCell);
        }
    }
    EndExport(callersView);
    *width = blockWidth;
    *height = blockHeight;
    return result;
}

int CPaintCanvas::ExportAllToImageBuf(unsigned char* buffer, int* width, int* height) {
    if (!HasDocument() || !buffer || !width || !height) return -1;
    if (*width <= 0 || *height <= 0) return -1;
    const int canvasWidth = m_nCanvasWidth, canvasHeight = m_nCanvasHeight;
    FATAL_ASSERT_MSG((*width % canvasWidth) == 0, "(*pnImageWidth % m_nCanvasWidth) == 0");
    FATAL_ASSERT_MSG((*height % canvasHeight) == 0, "(*pnImageHeight % m_nCanvasHeight) == 0");
    FATAL_ASSERT_MSG(*width == *height, "*pnImageWidth == *pnImageHeight");
    // The views below are square: on another canvas they would be stretched, and k tiles of the canvas
    // height could pass the buffer's N rows.
    if (canvasWidth != canvasHeight) return -1;

    const int size = *width;
    const CellRange area = PaintedCells(GetBoundRect(-1));
    const int w = area.x1 - area.x0, h = area.y1 - area.y0, k = size / canvasWidth;
    if (h < k * canvasHeight / kCell && w < k * canvasWidth / kCell)
        return ExportToImageBuf(buffer, 0, 0, width, height, size, size);

    // Reduced: each view shows s x s cells, so the longer side takes k views and fills the buffer.
    int s, across, down, exportedWidth, exportedHeight;
    if (h > w) {
        s = (k + h) / k;
        across = (s + w) / s;
        down = k;
        exportedWidth = (w + 1) * canvasWidth / s;
        exportedHeight = k * canvasHeight;
    } else {
        s = (w + k) / k;
        across = k;
        down = (s + h) / s;
        exportedWidth = k * canvasWidth;
        exportedHeight = (h + 1) * canvasHeight / s;
    }
    const VL_RECT callersView = m_rectView;
    std::vector<unsigned char> view(static_cast<size_t>(canvasWidth) * canvasHeight * 4);
    int result = 0;
    for (int j = 0; j < down; ++j) {
        for (int i = 0; i < across; ++i) {
            const VL_RECT rendered{(i * s + area.x0) * kCell, (j * s + area.y0) * kCell, s * kCell,
                                   s * kCell};
            if (RenderExportView(rendered, view.data()) != 0) result = -1;
            CopyViewFlipped(view, canvasWidth, canvasHeight, buffer, exportedWidth, exportedHeight,
                            i * canvasWidth, j * canvasHeight);
        }
    }
    EndExport(callersView);
    *width = exportedWidth;
    *height = exportedHeight;
    return result;
}

int CPaintCanvas::ExportAllToImageBuf(unsigned char* buffer, int width, int height) {
    FATAL_ASSERT_MSG(width == 1024, "nImageWidth == 1024");
    FATAL_ASSERT_MSG(height == 1024, "nImageHeight == 1024");
    if (!HasDocument() || !buffer) return -1;
    // The whole target is read into the buffer: any other canvas size would not fit it.
    if (m_nCanvasWidth != width || m_nCanvasHeight != height) return -1;
    CellRange area = PaintedCells(GetBoundRect(-1));
    const int w = area.x1 - area.x0, h = area.y1 - area.y0;
    if (w < h) {
        area.x0 -= (h - w) / 2;
        area.x1 = area.x0 + h;
    } else if (h < w) {
        area.y0 -= (w - h) / 2;
        area.y1 = area.y0 + w;
    }
    const VL_RECT callersView = m_rectView;
    std::vector<unsigned char> view(static_cast<size_t>(width) * height * 4);
    const int result = RenderExportView(
        {area.x0 * kCell, area.y0 * kCell, (area.x1 - area.x0 + 1) * kCell, (area.y1 - area.y0 + 1) * kCell},
        view.data());
    std::memcpy(buffer, view.data(), view.size());
    EndExport(callersView);
    return result;
}

int CPaintCanvas::RenderExportView(VL_RECT view, unsigned char* pixels) {
    MoveViewForExport(view);
    m_pActiveTexture->ClearFBO(0, 0, 0, 0);
    if (m_pMovingBackgroundTexture) m_pMovingBackgroundTexture->DisplayToFBOTexture(m_pActiveTexture.get());
    const int result = WaitRefreshed(m_pActiveTexture.get());
    m_pActiveTexture->GetPixelData(pixels, nullptr);
    return result;
}

void CPaintCanvas::MoveViewForExport(VL_RECT view) {
    if (m_nRefreshStatus != CANVAS_REFRESHED && m_nRefreshStatus != CANVAS_VIEW_MOVED) CancelRefreshing();
    m_nRefreshStatus = CANVAS_VIEW_MOVED;
    m_rectView = view;
    for (CVirtualLayer* layer : m_vectorPaintLayer) layer->SetViewPos(view);
}

void CPaintCanvas::EndExport(VL_RECT view) {
    MoveViewForExport(view);
    StartRefreshing(false);
}
