// The image layer: its picture drawn as one quad, and kept equal to its cells.
#include "layers/CImageLayer.h"

// The paint layer's constructor has already loaded the cells by this point, so the picture can be
// rebuilt from them straight away.
CImageLayer::CImageLayer(const dw_layer_info* row, VL_RECT view, CDatabase* database,
                         LAYER_REFRESH_CB callback, void* param, int stroke)
    : CPaintLayer(row, view, database, callback, param, stroke) {
    const VL_RECT limit = GetLayerLimited();
    // With a zero-width or zero-height limit, m_Image stays empty. UpdateInfoToTexture then draws
    // nothing, because m_pTexture is null.
    if (limit.width != 0 && limit.height != 0) RefreshImageFromCellsData(m_Image, false);
}

CImageLayer::~CImageLayer() { m_Image.Free(); }

VL_RECT CImageLayer::GetBoundRect() {
    const VL_RECT limit = GetLayerLimited();
    int offsetX = 0, offsetY = 0;
    GetOffsetPos(offsetX, offsetY);
    return VL_RECT{limit.x + offsetX, limit.y + offsetY, limit.width, limit.height};
}

int CImageLayer::SetViewPos(VL_RECT view) { return CVirtualLayer::SetViewPos(view); }

int CImageLayer::SetVisible(bool visible) {
    CVirtualLayer::SetVisible(visible);
    // Hiding frees both the pixels and the texture. Showing again checks only the width before
    // rebuilding from the cells.
    if (!visible)
        m_Image.Free();
    else if (!m_Image.m_pTexture && GetLayerLimited().width != 0)
        RefreshImageFromCellsData(m_Image, false);
    return 0;
}

int CImageLayer::SetNeedRefresh() { return CVirtualLayer::SetNeedRefresh(); }

int CImageLayer::StartRefresh(bool flag) { return CVirtualLayer::StartRefresh(flag); }

int CImageLayer::UpdateInfoToTexture(CDisplayTexture* target, bool) {
    // A second call before the next refresh is due returns -1 and draws nothing.
    if (m_nStatus == LAYER_STATUS_REFRESHED) return -1;
    if (target != nullptr && bVisible() && m_Image.m_pTexture) {
        const VL_RECT limit = GetLayerLimited();
        int offsetX = 0, offsetY = 0;
        GetOffsetPos(offsetX, offsetY);
        const VL_RECT view = m_rectRenderedView;
        // Example: valid width 1000, view x 0 and width 2000, limit x 500 and width 400. Then x =
        // 500*1000/2000 = 250 and w = 400*1000/2000 = 200. The products are taken in long long, so
        // they do not overflow before the float division.
        if (view.width > 0 && view.height > 0) {
            // Integer products, float divisions.
            const long long width = target->GetValidWidth(), height = target->GetValidHeight();
            const float x = static_cast<float>((static_cast<long long>(limit.x) + offsetX - view.x) * width) /
                            static_cast<float>(view.width);
            const float y =
                static_cast<float>((static_cast<long long>(limit.y) + offsetY - view.y) * height) /
                static_cast<float>(view.height);
            const float w = static_cast<float>(limit.width * width) / static_cast<float>(view.width);
            const float h = static_cast<float>(limit.height * height) / static_cast<float>(view.height);
            target->UpdateTextureToFBOInRect(m_Image.m_pTexture.get(), x, y, w, h, 1, 1, true);
            // The opacity and the filter are applied when the pump composes the target into its group.
            target->SetImageFilter(GetFirstImageFilter(), static_cast<float>(m_nAlpha) / 255.0f);
        }
    }
    // The status is set even when nothing was drawn (hidden, no texture or an empty view), so any
    // due refresh returns 5.
    m_nStatus = LAYER_STATUS_REFRESHED;
    return 5;
}

int CImageLayer::WaitForRefreshed(CDisplayTexture* target) {
    // The result of UpdateInfoToTexture is dropped, so a call with nothing due still returns 0.
    UpdateInfoToTexture(target, true);
    return 0;
}

int CImageLayer::ImportImageData(CDisplayTexture*, unsigned char* pixels, int width, int height, int left,
                                 int top, int stroke) {
    NewestSnapshotMap before;
    // The cell snapshot is taken before the import writes anything. An empty map means the layer
    // had no content.
    GetCellCache()->GetMaxStrokesInfo(before);
    // A null target means the paint import draws no cells; the picture is drawn instead.
    const int result = CPaintLayer::ImportImageData(nullptr, pixels, width, height, left, top, stroke);
    if (result != 0 || width <= 0 || height <= 0) return result;
    const VL_RECT limit = GetLayerLimited();
    // Only an import that fills exactly the limit rectangle of an empty layer leaves cells equal to its
    // pixels; any other leaves a composite, which the picture must show.
    if (before.empty() && left == limit.x && top == limit.y && width == limit.width && height == limit.height)
        m_Image.Init(width, height, pixels);
    else
        RefreshImageFromCellsData(m_Image, true);
    return 0;
}

int CImageLayer::Clear(CDisplayTexture* target, int stroke) {
    const int result = CPaintLayer::Clear(target, stroke);
    // Clear returns -1 when the layer has no cells, and the picture is then left as it is.
    if (result == 0) RefreshImageFromCellsData(m_Image, true);
    return result;
}

int CImageLayer::UndoOneStroke(CDisplayTexture* target, int stroke) {
    const int result = CPaintLayer::UndoOneStroke(target, stroke);
    // The picture is rebuilt whatever the result.
    RefreshImageFromCellsData(m_Image, true);
    return result;
}

int CImageLayer::RedoOneStroke(CDisplayTexture* target, int stroke) {
    const int result = CPaintLayer::RedoOneStroke(target, stroke);
    RefreshImageFromCellsData(m_Image, true);
    return result;
}

int CImageLayer::RefreshImageFromCellsData(CVLImage& image, bool reinit) {
    const VL_RECT limit = GetLayerLimited();
    // Reinitialising clears the picture to transparent. Without it, areas whose cells have no
    // content would keep stale pixels.
    if (reinit || !image.m_pData) image.Init(limit.width, limit.height, nullptr);
    if (!image.m_pData) return 0;
    // The copy-out gives the rectangle bottom row first, the picture's own order.
    CopyToContinuousMemory(VL_RECT{limit.x, limit.y, image.m_nWidth, image.m_nHeight}, image.m_pData.get());
    image.UpdateDataToTexture();
    return 0;
}

int CImageLayer::RefreshCellsDataFromImage(CVLImage&, bool) { return -1; }
