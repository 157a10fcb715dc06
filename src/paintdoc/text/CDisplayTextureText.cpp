// Drawing a text layer into a render target: a wrapped paragraph through the font library's paragraph
// layout, or character by character along the layer's Bezier path, with an optional edge and an optional
// guide curve. The drawn bounds go back to the layer in canvas pixels.
//
// Coordinates. Canvas pixels (y down) map to target pixels (origin bottom left, y up) through the view V
// and the target's valid size W x H: T = (W / V.w, 0, 0, -H / V.h, -(W V.x) / V.w, (H V.y) / V.h + H), the
// products W V.x and H V.y taken in 32-bit integers. A glyph (y up, origin at its pen) is drawn with
// T after translate(position) after rotate(angle) after scale(1, -1).
#include <FTGL/ftgl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gpu/CDisplayTexture.h"
#include "gpu/CTexture2D.h"
#include "text/CRenderFont.h"
#include "text/TextPathLayout.h"

namespace {

// Segments of the guide curve.
constexpr int kGuideSegments = 100;

DWAffineTransform CanvasToTarget(VL_RECT view, int W, int H) {
    const float a = static_cast<float>(W) / static_cast<float>(view.width);
    const float d = -static_cast<float>(H) / static_cast<float>(view.height);
    const float tx = -static_cast<float>(W * view.x) / static_cast<float>(view.width);
    const float ty = static_cast<float>(H * view.y) / static_cast<float>(view.height) + static_cast<float>(H);
    return DWAffineTransformMake(a, 0, 0, d, tx, ty);
}

void ControlPoints(const DRAWING_TEXT_FORMAT& f, dwpoint out[4]) {
    out[0] = {f.BPx0, f.BPy0};
    out[1] = {f.BPx1, f.BPy1};
    out[2] = {f.BPx2, f.BPy2};
    out[3] = {f.BPx3, f.BPy3};
}

// The path's cubic Bezier through the control points mapped into the target, in opaque orange.
void DrawGuide(const DRAWING_TEXT_FORMAT& format, const DWAffineTransform& T) {
    dwpoint cp[4];
    ControlPoints(format, cp);
    for (dwpoint& p : cp) p = DWPointApplyAffineTransform(p, T);
    std::vector<float> xs, ys;
    for (int i = 0; i <= kGuideSegments; ++i) {
        const float t = static_cast<float>(i) / kGuideSegments, u = 1 - t;
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        xs.push_back(a * cp[0].x + b * cp[1].x + c * cp[2].x + d * cp[3].x);
        ys.push_back(a * cp[0].y + b * cp[1].y + c * cp[2].y + d * cp[3].y);
    }
    TEXT_RENDER_CONTEXT guide{DWAffineTransformMakeIdentity(), 0xff0080ffu, {0, 0, 0, 0}, 0};
    myccDrawElements(xs.data(), ys.data(), static_cast<int>(xs.size()), GL_LINE_STRIP, &guide);
}

void DrawParagraph(const std::string& text, const DRAWING_TEXT_FORMAT& f, const DWAffineTransform& T,
                   CRenderFont& font, TEXT_RENDER_CONTEXT& ctx) {
    FTSimpleLayout layout;
    layout.SetLineLength(static_cast<float>(f.LineW));
    layout.SetLineSpacing(f.LineS);
    layout.SetFont(font.m_pFillFont.get());
    layout.SetAlignment(static_cast<FTGL::TextAlignment>(f.Align));
    ctx.transform = DWAffineTransformScale(DWAffineTransformTranslate(T, f.BPx0, f.BPy0), 1, -1);
    ctx.color = f.FontColor;
    ctx.styleIndex = f.TextStyleIndex;
    font.m_pFillFont->SetRenderContext(&ctx);
    layout.Render(text.c_str(), -1, FTPoint(), FTGL::RENDER_ALL);
    font.m_pFillFont->SetRenderContext(nullptr);
}

// One character with `glyphs` in `color`.
void RenderCharacter(CGlyphFont& glyphs, const CHARACTER_INFO& info, uint32_t color,
                     TEXT_RENDER_CONTEXT& ctx) {
    ctx.color = color;
    glyphs.SetRenderContext(&ctx);
    glyphs.Render(info.ch.c_str(), -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
    glyphs.SetRenderContext(nullptr);
}

void DrawPath(const std::string& text, const DRAWING_TEXT_FORMAT& f, const DWAffineTransform& T,
              CRenderFont& font, TEXT_RENDER_CONTEXT& ctx) {
    dwpoint cp[4];
    ControlPoints(f, cp);
    std::vector<CHARACTER_INFO> placed;
    CTextureFont& fill = *font.m_pFillFont;
    GetPathPoints(cp, UTF8toWchar(text.c_str()), placed, static_cast<TEXT_ALIGMENT>(f.Align), f.Spacing,
                  [&fill](const wchar_t* one) { return fill.BBox(one).Upper().Xf(); });
    font.SetOutset(f.EScale);
    for (const CHARACTER_INFO& info : placed) {
        ctx.transform = DWAffineTransformScale(
            DWAffineTransformRotate(DWAffineTransformTranslate(T, info.pos.x, info.pos.y), info.angle), 1,
            -1);
        ctx.styleIndex = f.TextStyleIndex;
        if (f.bEdge && f.bEFilled) RenderCharacter(*font.m_pBackdropFont, info, f.EdgeColor, ctx);
        RenderCharacter(fill, info, f.FontColor, ctx);
        if (f.bEdge && !f.bEFilled) RenderCharacter(*font.m_pOutlineFont, info, f.EdgeColor, ctx);
    }
}

// The drawn bounds (target pixels) mapped back to canvas pixels: the enclosing rectangle of the mapped
// corners, each number cut toward zero.
VL_RECT CanvasBounds(const TEXT_RENDER_CONTEXT& ctx, const DWAffineTransform& T) {
    const DWAffineTransform inverse = DWAffineTransformInvert(T);
    const auto& b = ctx.drawnBounds;
    const dwpoint corners[4] = {
        {b.x, b.y}, {b.x + b.width, b.y}, {b.x, b.y + b.height}, {b.x + b.width, b.y + b.height}};
    float left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < 4; ++i) {
        const dwpoint p = DWPointApplyAffineTransform(corners[i], inverse);
        left = i == 0 ? p.x : std::min(left, p.x);
        right = i == 0 ? p.x : std::max(right, p.x);
        top = i == 0 ? p.y : std::min(top, p.y);
        bottom = i == 0 ? p.y : std::max(bottom, p.y);
    }
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
            static_cast<int32_t>(bottom - top)};
}

// Line width and smoothing for the outline and the guide; both are put back afterwards, so that later
// primitives (drawn with premultiplied colour) are not smoothed into colour above their alpha.
class ScopedLineState {
public:
    explicit ScopedLineState(float width) {
        glGetFloatv(GL_LINE_WIDTH, &m_width);
        m_smooth = glIsEnabled(GL_LINE_SMOOTH);
        glGetIntegerv(GL_LINE_SMOOTH_HINT, &m_hint);
        glLineWidth(width > 0 ? width : 1.0f);
        glEnable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    }
    ~ScopedLineState() {
        glLineWidth(m_width);
        if (!m_smooth) glDisable(GL_LINE_SMOOTH);
        glHint(GL_LINE_SMOOTH_HINT, static_cast<GLenum>(m_hint));
    }
    ScopedLineState(const ScopedLineState&) = delete;
    ScopedLineState& operator=(const ScopedLineState&) = delete;

private:
    GLfloat m_width = 1;
    GLboolean m_smooth = GL_FALSE;
    GLint m_hint = GL_DONT_CARE;
};

} // namespace

int CDisplayTexture::UpdateTextToFBO(const std::string& text, const DRAWING_TEXT_FORMAT* format, VL_RECT view,
                                     CRenderFont* font, VL_RECT& bound, bool /*unused*/, bool showGuide) {
    if (text.empty() || !format) return -1;
    // Without a target or a view to map through there is nothing to draw into.
    if (!IsValid() || view.width <= 0 || view.height <= 0) return -1;
    const DWAffineTransform T = CanvasToTarget(view, m_nValidWidth, m_nValidHeight);
    TEXT_RENDER_CONTEXT ctx{T, format->FontColor, {0, 0, 0, 0}, format->TextStyleIndex};
    if (!DefinePixels()) return -1;
    m_pRenderTexture->begin();
    {
        ScopedBlendState blend;
        blend.Premultiplied();
        ScopedLineState lines(format->EWidth);
        if (showGuide) DrawGuide(*format, T);
        // A layer whose fonts could not be made draws its guide only.
        if (font && font->HasFonts()) {
            if (format->TxtMode == 1)
                DrawParagraph(text, *format, T, *font, ctx);
            else
                DrawPath(text, *format, T, *font, ctx);
        }
    }
    m_pRenderTexture->end();
    bound = CanvasBounds(ctx, T);
    return 0;
}
