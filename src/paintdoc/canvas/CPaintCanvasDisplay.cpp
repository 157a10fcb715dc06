// The canvas on the screen and the view over it: the picture drawn every host tick, the view moved at
// once with a snapshot shown until the host refreshes, and the conversions between canvas pixels and the
// host's drawing space.
//
// Two views: m_rectView is where the canvas is (or is moving to); m_rectRenderedView is the view the
// targets were filled for. They differ from a move until the next refresh completes; meanwhile the
// composite of the last complete picture is drawn scaled and shifted from the one to the other, and the
// conversions keep using the rendered view, the one on the screen.
//
// m_rectView is written only on the main thread, under m_mutexView, so that GetPos, which the cut-out
// worker calls, always reads one whole rectangle.
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "canvas/CPaintCanvas.h"
#include "gpu/CTexture2D.h"

namespace {

// The canvas transform L: canvas pixels of `rendered` to target pixels (origin bottom left) of a
// width x height target. The products are integers, the divisions floats.
DWAffineTransform CanvasTransform(VL_RECT rendered, int width, int height) {
    const float a = static_cast<float>(width) / static_cast<float>(rendered.width);
    const float d = -static_cast<float>(height) / static_cast<float>(rendered.height);
    const float tx = -static_cast<float>(static_cast<long long>(width) * rendered.x) / rendered.width;
    const float ty = static_cast<float>(static_cast<long long>(rendered.y) * height) / rendered.height +
                     static_cast<float>(height);
    return DWAffineTransformMake(a, 0, 0, d, tx, ty);
}

DWAffineTransform Translation(float x, float y) {
    return DWAffineTransformTranslate(DWAffineTransformMakeIdentity(), x, y);
}

// Mixes values into one 64-bit number (FNV-1a over whole values): equal inputs, equal stamps; different
// inputs differ but for a chance of one in 2^64.
class StampMixer {
public:
    void Add(std::uint64_t value) { m_hash = (m_hash ^ value) * 0x100000001b3ULL; }
    void Add(float value) { Add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value))); }
    void Add(VL_RECT r) {
        for (int v : {r.x, r.y, r.width, r.height})
            Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
    }
    void Add(const DWAffineTransform& t) {
        for (float v : {t.a, t.b, t.c, t.d, t.tx, t.ty}) Add(v);
    }
    std::uint64_t Value() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ULL;
};

// `value` * `scale` / `over` in integers, rounding toward zero; 0 for an empty `over`.
int Scaled(long long value, long long scale, long long over) {
    return over == 0 ? 0 : static_cast<int>(value * scale / over);
}

// Where the last complete picture (made for `rendered`) lies on a width x height target showing `view`:
// its size g x m and the shift (e, f) of its centre, in target pixels, in integers.
struct SnapshotPlace {
    int g, m, e, f;
};
SnapshotPlace PlaceSnapshot(VL_RECT rendered, VL_RECT view, int width, int height) {
    const long long shiftX =
        (static_cast<long long>(rendered.x) + rendered.width / 2) - (view.x + view.width / 2);
    const long long shiftY =
        (static_cast<long long>(rendered.y) + rendered.height / 2) - (view.y + view.height / 2);
    return {Scaled(rendered.width, width, view.width), Scaled(rendered.height, height, view.height),
            Scaled(shiftX, width, view.width), Scaled(shiftY, height, view.height)};
}

} // namespace

// ---- view ----

VL_RECT CPaintCanvas::GetPos() const {
    std::lock_guard<std::mutex> lock(m_mutexView);
    return m_rectView;
}

int CPaintCanvas::MoivingToPos(VL_RECT view) {
    // The sides divide every scale of the display: an empty view is no view.
    if (view.width <= 0 || view.height <= 0) return 0;
    if (HasDocument()) {
        if (m_nRefreshStatus == CANVAS_REFRESHED) SnapshotPicture();
        const int before = m_nRefreshStatus;
        m_nRefreshStatus = CANVAS_VIEW_MOVED;
        // The refresh threads read the layers' views: they stop before the views change.
        if (before == CANVAS_REFRESHING) CancelRefreshing();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutexView);
        m_rectView = view;
    }
    for (CVirtualLayer* layer : m_vectorPaintLayer) layer->SetViewPos(view);
    return 0;
}

int CPaintCanvas::GetPosCellCenter(int& column, int& row) const {
    const VL_RECT view = m_rectView;
    column = static_cast<int>((static_cast<long long>(view.x) + view.width / 2) / 64);
    row = static_cast<int>((static_cast<long long>(view.y) + view.height / 2) / 64);
    return 0;
}

// ---- conversions ----

DWAffineTransform CPaintCanvas::TransformConvertLogicalToView(bool targetOnly) const {
    const DWAffineTransform canvas = CanvasTransform(m_rectRenderedView, m_nCanvasWidth, m_nCanvasHeight);
    if (targetOnly) return canvas;
    const dwpoint corner = CTexture2D::ScreenViewToCanvasView(m_nCanvasWidth, m_nCanvasHeight);
    return DWAffineTransformConcat(canvas, Translation(corner.x, corner.y));
}

DWAffineTransform CPaintCanvas::TransformConvertViewToLogical(bool targetOnly) const {
    const DWAffineTransform inverse =
        DWAffineTransformInvert(CanvasTransform(m_rectRenderedView, m_nCanvasWidth, m_nCanvasHeight));
    if (targetOnly) return inverse;
    const dwpoint corner = CTexture2D::ScreenViewToCanvasView(m_nCanvasWidth, m_nCanvasHeight);
    return DWAffineTransformTranslate(inverse, -corner.x, -corner.y);
}

int CPaintCanvas::ConvertLogicalToView(dwpoint* point) const {
    if (point == nullptr || !HasDocument()) return -1;
    *point = DWPointApplyAffineTransform(*point, TransformConvertLogicalToView(false));
    return 0;
}

int CPaintCanvas::ConvertViewToLogical(dwpoint* point) const {
    if (point == nullptr || !HasDocument()) return -1;
    const dwpoint corner = CTexture2D::ScreenViewToCanvasView(m_nCanvasWidth, m_nCanvasHeight);
    const dwpoint target{point->x - corner.x, point->y - corner.y};
    *point = DWPointApplyAffineTransform(target, TransformConvertViewToLogical(true));
    return 0;
}

bool CPaintCanvas::PreviewDrawingTransform(CVirtualLayer* layer, bool targetOnly,
                                           DWAffineTransform& out) const {
    DWAffineTransform preview;
    if (layer == nullptr || layer->GetPreviewMovingTransform(preview) != 0) return false;
    // A position of the drawing space is taken to the canvas, moved there, and brought back.
    out = DWAffineTransformConcat(DWAffineTransformConcat(TransformConvertViewToLogical(targetOnly), preview),
                                  TransformConvertLogicalToView(targetOnly));
    return true;
}

// ---- drawing ----

void CPaintCanvas::SnapshotPicture() {
    const int width = m_nCanvasWidth, height = m_nCanvasHeight;
    const VL_RECT rendered = m_rectRenderedView;
    CVirtualLayer* active = GetRealActiveLayer();
    int offsetX = 0, offsetY = 0;
    if (active != nullptr && active->GetPreviewMovingOffset(offsetX, offsetY) == 0) {
        offsetX = Scaled(offsetX, width, rendered.width);
        offsetY = Scaled(offsetY, height, rendered.height);
    }
    DWAffineTransform transform;
    const bool transformed = PreviewDrawingTransform(active, true, transform);
    m_pCompositeTexture->ClearFBO(0, 0, 0, 0);
    m_pLayerTexture->ClearFBO(0, 0, 0, 0);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    m_pCompositeTexture->UpdateTextureToFBOInRect(m_pBelowTexture.get(), 0, 0, w, h, 1, 1, true, nullptr);
    m_pLayerTexture->ClearFBO(0, 0, 0, 0);
    m_pCompositeTexture->UpdateTextureToFBOInRect(m_pActiveTexture.get(), static_cast<float>(offsetX),
                                                  static_cast<float>(offsetY), w, h, 1, 1, true,
                                                  transformed ? &transform : nullptr);
    m_pLayerTexture->ClearFBO(0, 0, 0, 0);
    m_pCompositeTexture->UpdateTextureToFBOInRect(m_pAboveTexture.get(), 0, 0, w, h, 1, 1, true, nullptr);
    m_pLayerTexture->ClearFBO(0, 0, 0, 0);
}

int CPaintCanvas::Display2(dwpoint texture1, dwpoint texture2, dwpoint view1, dwpoint view2) {
    CVirtualLayer* active = HasDocument() ? GetRealActiveLayer() : nullptr;
    if (active == nullptr) return 0;
    const int width = m_pActiveTexture->GetValidWidth(), height = m_pActiveTexture->GetValidHeight();
    const VL_RECT view = m_rectView, rendered = m_rectRenderedView;
    if (m_pMovingBackgroundTexture) m_pMovingBackgroundTexture->Display2(texture1, texture2, view1, view2);
    const int qx = static_cast<int>(view1.x), qy = static_cast<int>(view1.y);
    const int dw = static_cast<int>(view2.x - view1.x), dh = static_cast<int>(view2.y - view1.y);
    if (m_nRefreshStatus == CANVAS_REFRESHED) {
        int offsetX = 0, offsetY = 0;
        if (active->GetPreviewMovingOffset(offsetX, offsetY) == 0) {
            offsetX = Scaled(offsetX, width, rendered.width);
            offsetY = Scaled(offsetY, height, rendered.height);
        }
        DWAffineTransform transform;
        const bool transformed = PreviewDrawingTransform(active, false, transform);
        const float s0 = texture1.x / static_cast<float>(width), s1 = texture2.x / static_cast<float>(width);
        const float t0 = texture1.y / static_cast<float>(height),
                    t1 = texture2.y / static_cast<float>(height);
        const float x = static_cast<float>(qx), y = static_cast<float>(qy);
        const float w = static_cast<float>(dw), h = static_cast<float>(dh);
        m_pBelowTexture->Draw(x, y, w, h, s0, s1, t0, t1, nullptr);
        m_pActiveTexture->Draw(x + static_cast<float>(offsetX), y + static_cast<float>(offsetY), w, h, s0, s1,
                               t0, t1, transformed ? &transform : nullptr);
        m_pAboveTexture->Draw(x, y, w, h, s0, s1, t0, t1, nullptr);
        m_tempSign.Show(view); // the transform controller lies over the picture
        return 0;
    }
    // The last complete picture, scaled from its view to the current one and moved by the shift of the
    // view's centre.
    const auto [g, m, e, f] = PlaceSnapshot(rendered, view, width, height);
    m_pCompositeTexture->Draw(static_cast<float>(e + qx + dw / 2 - g / 2),
                              static_cast<float>(f + qy + dh / 2 - m / 2), static_cast<float>(g),
                              static_cast<float>(m), 0, 1, 0, 1, nullptr);
    m_tempSign.Show(view);
    return 0;
}

int CPaintCanvas::Display(int x, int y, int w, int h) {
    if (!HasDocument() || GetRealActiveLayer() == nullptr) return 0;
    const int width = m_pActiveTexture->GetValidWidth(), height = m_pActiveTexture->GetValidHeight();
    const VL_RECT view = m_rectView, rendered = m_rectRenderedView;
    if (m_pMovingBackgroundTexture) m_pMovingBackgroundTexture->Display(x, y, w, h);
    const VL_RECT centred{x + w / 2 - width / 2, y + h / 2 - height / 2, width, height};
    if (m_nRefreshStatus == CANVAS_REFRESHED) {
        for (CDisplayTexture* target : {m_pBelowTexture.get(), m_pActiveTexture.get(), m_pAboveTexture.get()})
            target->DrawInRect(centred);
        return 0;
    }
    const auto [g, m, e, f] = PlaceSnapshot(rendered, view, width, height);
    m_pCompositeTexture->DrawInRect(VL_RECT{x + e + w / 2 - g / 2, y + f + h / 2 - m / 2, g, m});
    m_pLayerTexture->DrawInRect(centred);
    return 0;
}

// Everything Display2 and Display read besides their arguments.
unsigned long long CPaintCanvas::DisplayStamp() const {
    StampMixer mix;
    mix.Add(static_cast<std::uint64_t>(HasDocument()));
    CVirtualLayer* active = HasDocument() ? GetRealActiveLayer() : nullptr;
    mix.Add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(active)));
    if (active == nullptr) return mix.Value();
    mix.Add(static_cast<std::uint64_t>(m_nRefreshStatus));
    mix.Add(GetPos());
    mix.Add(m_rectRenderedView);
    int offsetX = 0, offsetY = 0;
    const bool offset = active->GetPreviewMovingOffset(offsetX, offsetY) == 0;
    mix.Add(static_cast<std::uint64_t>(offset));
    if (offset) mix.Add(VL_RECT{offsetX, offsetY, 0, 0});
    DWAffineTransform transform;
    const bool transformed = active->GetPreviewMovingTransform(transform) == 0;
    mix.Add(static_cast<std::uint64_t>(transformed));
    if (transformed) mix.Add(transform);
    for (const CDisplayTexture* target :
         {m_pBelowTexture.get(), m_pActiveTexture.get(), m_pAboveTexture.get(), m_pCompositeTexture.get(),
          m_pLayerTexture.get()})
        mix.Add(static_cast<std::uint64_t>(target ? target->GetRevision() : 0));
    const CDisplayTexture* background =
        m_pMovingBackgroundTexture ? m_pMovingBackgroundTexture->GetTarget() : nullptr;
    mix.Add(static_cast<std::uint64_t>(background ? background->GetRevision() : 0));
    mix.Add(static_cast<std::uint64_t>(m_tempSign.m_bShowController));
    if (m_tempSign.m_bShowController) {
        for (const dwpoint& p : m_tempSign.m_ptController) {
            mix.Add(p.x);
            mix.Add(p.y);
        }
        mix.Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(m_tempSign.m_nSelectedHandle)));
    }
    return mix.Value();
}

int CPaintCanvas::RefreshFrameBuffer() {
    NotifyRefreshCB(-1, 1, 0);
    return 0;
}
