// The text layer: built from its newest events, drawn afresh at every refresh.
#include "layers/CTextLayer.h"

#include <algorithm>
#include <vector>

namespace {

// The layer's first bound: the control points' box on the 64-pixel grid (each coordinate cut toward zero
// first), grown by 128 pixels on every side and moved by the offset.
VL_RECT ControlPointBox(const DRAWING_TEXT_FORMAT& f, int offsetX, int offsetY) {
    const float xs[4] = {f.BPx0, f.BPx1, f.BPx2, f.BPx3}, ys[4] = {f.BPy0, f.BPy1, f.BPy2, f.BPy3};
    // Each coordinate is cut toward zero by the cast, then cut again to a multiple of 64 by
    // integer division, which also cuts toward zero: 130.7 gives 130 / 64 * 64 = 128, while -70.0
    // gives -70 / 64 * 64 = -64, not -128.
    auto grid = [](float v) { return static_cast<int>(v) / 64 * 64; };
    const int minX = grid(*std::min_element(xs, xs + 4)), maxX = grid(*std::max_element(xs, xs + 4));
    const int minY = grid(*std::min_element(ys, ys + 4)), maxY = grid(*std::max_element(ys, ys + 4));
    // The width and height gain 256 because the 128-pixel margin is added on both sides. With the
    // default path at offset 0 (x from 0 to 800, every y 100), the grid values are 0, 768, 64 and
    // 64, so the box is {-128, -64, 1024, 256}.
    return {minX + offsetX - 128, minY + offsetY - 128, maxX - minX + 256, maxY - minY + 256};
}

} // namespace

CTextLayer::CTextLayer(const dw_layer_info* row, VL_RECT view, CDatabase* database, LAYER_REFRESH_CB callback,
                       void* param, int stroke)
    : CVirtualLayer(row, view, database, callback, param, stroke) {
    // The defaults are set before any database read, so the format holds defined values even when
    // there is no database.
    InitTextFormat(&m_DrawingTextFormat);
    std::string path;
    // The size starts at the default so that, without a database, the fallback font is loaded at
    // TEXT_DEFAULT_FONT_SIZE.
    int size = TEXT_DEFAULT_FONT_SIZE, charMap = 0;
    if (m_pDatabase) {
        m_pDatabase->TEXT_GetText(m_sText, m_nLayerID, stroke);
        m_pDatabase->TEXT_GetFontInfo(path, size, charMap, m_nLayerID, stroke);
    }
    // An empty path, whether there is no database or no stored font, selects the fallback file and
    // resets the size, so any stored size is dropped.
    if (path.empty()) {
        path = FallbackFontFile();
        size = TEXT_DEFAULT_FONT_SIZE;
    }
    // LoadFont gives nullptr for a size of 0 or less, which leaves the layer without fonts.
    m_pRenderFont = LoadFont(path.c_str(), size, charMap);
    if (m_pDatabase) m_pDatabase->TEXT_GetFormat(&m_DrawingTextFormat, m_nLayerID, stroke);
    // The loaded format counts as both current and last saved, so a newly built layer has no
    // uncommitted format change.
    m_LastSavedDrawingTextFormat = m_DrawingTextFormat;
    int offsetX = 0, offsetY = 0;
    GetOffsetPos(offsetX, offsetY);
    // This bound holds only until the first drawing, when DrawText replaces it with the bound of
    // the drawn text.
    m_rectBound = ControlPointBox(m_DrawingTextFormat, offsetX, offsetY);
}

CTextLayer::~CTextLayer() = default;

void CTextLayer::InitTextFormat(DRAWING_TEXT_FORMAT* format) {
    if (!format) return;
    *format = DRAWING_TEXT_FORMAT{};
    format->FontColor = 0xff208060u;
    format->EdgeColor = 0xff208060u;
    format->TxtMode = 0;
    format->Spacing = 1.0f;
    format->BPx0 = 0, format->BPy0 = 100;
    format->BPx1 = 50, format->BPy1 = 100;
    format->BPx2 = 700, format->BPy2 = 100;
    format->BPx3 = 800, format->BPy3 = 100;
    format->bEdge = 0;
    format->bEFilled = 0;
    format->EScale = 1.0f;
    format->EWidth = 2.0f;
    format->Align = 0;
    format->LineW = 400;
    format->LineS = 1.0f;
    format->TextStyleIndex = 0;
}

VL_RECT CTextLayer::GetBoundRect() {
    const VL_RECT limit = GetLayerLimited();
    // The limit wins only when both its width and height are nonzero; otherwise the drawn bound is
    // read under m_mutexBound, the lock that lets this run on any thread.
    if (limit.width != 0 && limit.height != 0) {
        int offsetX = 0, offsetY = 0;
        GetOffsetPos(offsetX, offsetY);
        return {limit.x + offsetX, limit.y + offsetY, limit.width, limit.height};
    }
    std::lock_guard<std::mutex> lock(m_mutexBound);
    return m_rectBound;
}

void CTextLayer::SetTextBound(VL_RECT bound) {
    std::lock_guard<std::mutex> lock(m_mutexBound);
    m_rectBound = bound;
}

// Only the text is emptied: the target and stroke are ignored, and the refresh status is left as
// it is.
int CTextLayer::Clear(CDisplayTexture*, int) {
    m_sText.clear();
    return 0;
}

int CTextLayer::UpdateInfoToTexture(CDisplayTexture* target, bool) {
    if (m_nStatus == LAYER_STATUS_REFRESHED) return -1;
    // A null target gives -1 without setting the status, so a later call with a target still
    // draws.
    if (!target) return -1;
    if (bVisible()) DrawText(*target, GetViewPos());
    // The opacity 0..255 is scaled to 0..1, so 128 gives about 0.502. This also runs for a hidden
    // layer, and a layer with no filters passes nullptr.
    target->SetImageFilter(GetFirstImageFilter(), static_cast<float>(GetAlpha()) / 255.0f);
    m_nStatus = LAYER_STATUS_REFRESHED;
    return 5;
}

void CTextLayer::DrawText(CDisplayTexture& target, VL_RECT view) {
    // The offset is applied to a copy, so the stored control points stay unoffset; an offset of
    // (10, -5) moves every point 10 right and 5 up.
    DRAWING_TEXT_FORMAT format = m_DrawingTextFormat;
    int offsetX = 0, offsetY = 0;
    GetOffsetPos(offsetX, offsetY);
    const float dx = static_cast<float>(offsetX), dy = static_cast<float>(offsetY);
    format.BPx0 += dx, format.BPx1 += dx, format.BPx2 += dx, format.BPx3 += dx;
    format.BPy0 += dy, format.BPy1 += dy, format.BPy2 += dy, format.BPy3 += dy;
    VL_RECT bound;
    {
        // The bound is copied under the lock and handed to UpdateTextToFBO by pointer; it is
        // written back only on a return of 0.
        std::lock_guard<std::mutex> lock(m_mutexBound);
        bound = m_rectBound;
    }
    // An empty text leaves the bounds of the last drawing.
    if (target.UpdateTextToFBO(m_sText, &format, view, m_pRenderFont.get(), bound, false, m_bShowBezier) == 0)
        SetTextBound(bound);
}

int CTextLayer::WaitForRefreshed(CDisplayTexture* target) {
    // When the layer is already refreshed, this draws nothing.
    UpdateInfoToTexture(target, true);
    return 0;
}

int CTextLayer::SetText(const std::string& text) {
    m_sText = text;
    return 0;
}

std::unique_ptr<CRenderFont> CTextLayer::LoadFont(const char* path, int size, int charMap) {
    // A size of 0 or less gives no font, and neither file is tried.
    if (size <= 0) return nullptr;
    auto font = std::make_unique<CRenderFont>();
    // A null path goes straight to the fallback file, and the same CRenderFont object is reused
    // for the second Init.
    if (path && font->Init(path, size, charMap)) return font;
    if (font->Init(FallbackFontFile().c_str(), size, charMap)) return font;
    return nullptr;
}

// Any previous fonts are destroyed here.
void CTextLayer::AdoptFont(std::unique_ptr<CRenderFont> font) { m_pRenderFont = std::move(font); }

int CTextLayer::SetFont(const char* path, int size, int charMap) {
    std::unique_ptr<CRenderFont> font = LoadFont(path, size, charMap);
    if (!font) return -1;
    AdoptFont(std::move(font));
    return 0;
}

int CTextLayer::GetFont(std::string& path, int& size, int& charMap) const {
    // The outputs are reset first, so a layer without fonts reports "", 0 and 0.
    path.clear();
    size = charMap = 0;
    if (!m_pRenderFont) return 0;
    path = m_pRenderFont->m_sFontPath;
    // The size is taken from the fill font's face size, and only when HasFonts reports fonts.
    size = m_pRenderFont->HasFonts() ? static_cast<int>(m_pRenderFont->m_pFillFont->FaceSize()) : 0;
    charMap = m_pRenderFont->m_nCharMap;
    return 0;
}

int CTextLayer::SetDrawingTextFormat(const DRAWING_TEXT_FORMAT* format, bool save) {
    if (!format) return -1;
    m_DrawingTextFormat = *format;
    // With save false only the current format changes, which is what keeps a preview apart from a
    // commit.
    if (save) m_LastSavedDrawingTextFormat = *format;
    return 0;
}

VL_RECT CTextLayer::MeasureBound(CDisplayTexture& target) {
    VL_RECT bound;
    {
        std::lock_guard<std::mutex> lock(m_mutexBound);
        bound = m_rectBound;
    }
    // One target pixel to a canvas pixel, as the export draws; the glyphs' places do not depend on what
    // of them the target holds.
    DrawText(target, {bound.x, bound.y, target.GetValidWidth(), target.GetValidHeight()});
    // GetBoundRect prefers a nonzero limit rectangle, so in that case the measured bound is not
    // what is returned.
    return GetBoundRect();
}

int CTextLayer::RenderTiles(VL_RECT rect, CDisplayTexture& target,
                            const std::function<void(int x, int y, const unsigned char* pixels)>& paste) {
    if (rect.width <= 0 || rect.height <= 0) return -1;
    // Each tile is read back as exactly TEXT_TILE_SIZE square, so a target of any other size is
    // refused before anything changes.
    if (target.GetValidWidth() != TEXT_TILE_SIZE || target.GetValidHeight() != TEXT_TILE_SIZE) return -1;
    // The view and bound are kept here because every tile moves the view and every drawing
    // rewrites the bound.
    const VL_RECT view = GetViewPos();
    VL_RECT bound;
    {
        std::lock_guard<std::mutex> lock(m_mutexBound);
        bound = m_rectBound;
    }
    constexpr size_t kRow = TEXT_TILE_SIZE * 4;
    std::vector<unsigned char> bottomFirst(kRow * TEXT_TILE_SIZE), topFirst(kRow * TEXT_TILE_SIZE);
    VL_RECT whole{0, 0, TEXT_TILE_SIZE, TEXT_TILE_SIZE};
    // The number of tiles per axis is the size divided by TEXT_TILE_SIZE, rounded up: a height of
    // 1024 gives one row and 1025 gives two, and the last tile can reach past the rectangle.
    for (int i = 0; i <= (rect.height - 1) / TEXT_TILE_SIZE; ++i) {
        for (int j = 0; j <= (rect.width - 1) / TEXT_TILE_SIZE; ++j) {
            const int x = rect.x + TEXT_TILE_SIZE * j, y = rect.y + TEXT_TILE_SIZE * i;
            // SetViewPos marks the refresh due. That lets UpdateInfoToTexture draw again for each
            // tile, even though it sets the status to refreshed every time.
            SetViewPos({x, y, TEXT_TILE_SIZE, TEXT_TILE_SIZE});
            target.ClearFBO(0, 0, 0, 0);
            UpdateInfoToTexture(&target, true);
            // The pixels come back bottom row first, and the copy below reverses the rows so that
            // row 0 of topFirst is the top of the tile.
            target.GetPixelData(bottomFirst.data(), &whole);
            for (int row = 0; row < TEXT_TILE_SIZE; ++row)
                std::copy_n(&bottomFirst[(TEXT_TILE_SIZE - 1 - row) * kRow], kRow, &topFirst[row * kRow]);
            paste(x, y, topFirst.data());
        }
    }
    // Restoring the view also marks the refresh due, so the layer redraws at its old view. The
    // bound is restored because every tile's drawing overwrote it.
    SetViewPos(view);
    SetTextBound(bound);
    return 0;
}

int CTextLayer::SetShowBezier(bool show) {
    // The flag is read only by DrawText, so the change shows at the next drawing; the refresh
    // status is not touched.
    m_bShowBezier = show;
    return 0;
}
