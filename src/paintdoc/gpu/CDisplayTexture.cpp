// Render targets of the paint document engine.
#include "gpu/CDisplayTexture.h"

#include "gpu/CDWContextInfo.h"
#include "gpu/CImageFilter.h"
#include "gpu/CTexture2D.h"
#include "platform/gl/context_host.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCDrawingPrimitives.h"
#include "platform/scene/CCShaderCache.h"

#include <cstdio>
#include <cstring>

namespace {

// Starts at 2 and stops at 1 << 30 so doubling never overflows int. For example, 0 or 1 gives 2,
// 300 gives 512, 4096 stays 4096.
int NextPowerOfTwo(int n) {
    int p = 2;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// Callers give y from the top of the visible area; this height flips it to GL's bottom-up y.
float VisibleHeight() { return cocos2d::CCDirector::sharedDirector()->getVisibleSize().height; }

} // namespace

CDisplayTexture::CDisplayTexture(int width, int height) {
    ASSERT_CONTEXT_THREAD();
    // Run before the current context is read, so the default filter exists when SetImageFilter
    // asks for it below.
    InitMyProgram();
    m_nValidWidth = width;
    m_nValidHeight = height;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Checked against the driver's limit before any storage is made; an invalid target never
    // allocates.
    m_bValid = width > 0 && height > 0 && width <= maxSize && height <= maxSize;
    if (!m_bValid)
        std::fprintf(stderr, "render target: %d x %d is beyond what this GL driver supports\n", width,
                     height);
    // A fresh revision, so a new target reports a value no other state has.
    m_nUniformRevision = cocos2d::CCRenderTexture::takeRevision();
    // Remembered so the default filter is later asked of this canvas even after another one
    // becomes current.
    m_pContext = CDWContextInfo::GetCDWContextInfo()->GetCurrentContext();
    SetImageFilter(nullptr, 1.0f);
}

CDisplayTexture::~CDisplayTexture() = default;

CDisplayTexture* CDisplayTexture::GetTempFBOTexture() {
    CDWContextInfo* registry = CDWContextInfo::GetCDWContextInfo();
    auto* target = static_cast<CDisplayTexture*>(registry->GetObject(OBJECT_TEMP_FBO));
    if (!target) {
        // Saved even when invalid (a driver limit below 4096), so it is not rebuilt on every call.
        target = new CDisplayTexture(4096, 4096);
        registry->Save({OBJECT_TEMP_FBO, nullptr, target, FreeDisplay});
    }
    return target;
}

int CDisplayTexture::GetWidth() const { return NextPowerOfTwo(m_nValidWidth); }

int CDisplayTexture::GetHeight() const { return NextPowerOfTwo(m_nValidHeight); }

void CDisplayTexture::SetImageFilter(CImageFilter* filter, float opacity) {
    // DefaultFilterOf may move m_pContext to the current canvas when the target's own canvas has
    // been freed.
    if (!filter) filter = m_pDefaultFilter = DefaultFilterOf(&m_pContext);
    m_pFilterProgram = UseFilterAtOpacity(filter, opacity);
    // Storage made later gets the program in Realize, so the order of SetImageFilter and the first
    // draw does not matter.
    if (m_pRenderTexture) m_pRenderTexture->getTexture()->setShaderProgram(m_pFilterProgram);
}

bool CDisplayTexture::Realize() {
    if (m_pRenderTexture) return true;
    if (!m_bValid) return false;
    m_pRenderTexture = cocos2d::CCRenderTexture::create(m_nValidWidth, m_nValidHeight);
    if (!m_pRenderTexture) {
        // Failure makes the target invalid for good; later calls return false without retrying.
        m_bValid = false;
        return false;
    }
    m_pRenderTexture->getTexture()->setShaderProgram(m_pFilterProgram);
    // Fresh storage holds undefined pixels. The target keeps counting as one colour until
    // DefinePixels clears it.
    m_bUniform = true;
    return true;
}

// False both when storage already existed and when it cannot be made. Because Realize keeps the
// target one-colour, what it shows is unchanged.
bool CDisplayTexture::Prepare() { return !m_pRenderTexture && m_bValid && Realize(); }

bool CDisplayTexture::DefinePixels() {
    if (!Realize()) return false;
    // The clear runs once. After it the storage holds the real pixels and later draws add to them.
    if (m_bUniform) {
        m_bUniform = false;
        m_pRenderTexture->clear(m_Uniform[0] / 255.0f, m_Uniform[1] / 255.0f, m_Uniform[2] / 255.0f,
                                m_Uniform[3] / 255.0f);
    }
    return true;
}

bool CDisplayTexture::IsClear() const {
    // Zero only when all four bytes are zero; for example (0, 0, 0, 1) is not clear and is drawn.
    return m_bUniform && (m_Uniform[0] | m_Uniform[1] | m_Uniform[2] | m_Uniform[3]) == 0;
}

int CDisplayTexture::ClearFBO(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    // Checked here as well: a clear does no GL work that would check it.
    ASSERT_CONTEXT_THREAD();
    if (!m_bValid) return -1;
    // One colour everywhere needs no GL work: the next use that needs the pixels clears them to it.
    const unsigned char colour[4] = {r, g, b, a};
    // The revision moves only when the pixels really change: clearing an already uniform target to
    // the same colour keeps it, so anything keyed on the revision stays valid.
    if (!m_bUniform || std::memcmp(colour, m_Uniform, sizeof colour) != 0)
        m_nUniformRevision = cocos2d::CCRenderTexture::takeRevision();
    std::memcpy(m_Uniform, colour, sizeof colour);
    m_bUniform = true;
    return 0;
}

int CDisplayTexture::GetPixelData(unsigned char* buffer, VL_RECT* rect) {
    // Without a rect the whole valid area is read, not the power-of-two size.
    const VL_RECT area = rect ? *rect : VL_RECT{0, 0, m_nValidWidth, m_nValidHeight};
    if (!buffer || area.width <= 0 || area.height <= 0) return -1;
    // Computed in size_t so large areas do not overflow int arithmetic.
    const size_t pixels = static_cast<size_t>(area.width) * static_cast<size_t>(area.height);
    if (!m_bValid) {
        std::memset(buffer, 0, pixels * 4);
        return -1;
    }
    if (m_bUniform) {
        // A one-colour target is answered from its four bytes without touching GL, so a target
        // without storage can be read.
        for (size_t i = 0; i < pixels; ++i) std::memcpy(buffer + 4 * i, m_Uniform, 4);
        return 0;
    }
    GLint previous = 0;
    // The caller's framebuffer binding is saved here and restored after the read.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, m_pRenderTexture->getFramebuffer());
    // Rows are written with no padding, matching the width * 4 bytes per row of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(area.x, area.y, area.width, area.height, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return 0;
}

void CDisplayTexture::DrawInRect(VL_RECT rect) {
    DrawInRect(float(rect.x), float(rect.y), float(rect.width), float(rect.height), 1.0f, 1.0f);
}

void CDisplayTexture::DrawInRect(float x, float y, float w, float h, float maxS, float maxT) {
    if (!m_bValid) return;
    if (m_bUniform) {
        // Flipped to GL y. With a visible height of 800, y 100 and h 200, the quad spans 500 to
        // 700.
        DrawUniform(x, VisibleHeight() - y - h, x + w, VisibleHeight() - y, nullptr);
        return;
    }
    cocos2d::CCTexture2D* texture = m_pRenderTexture->getTexture();
    texture->setMaxS(maxS);
    texture->setMaxT(maxT);
    // The screen shows targets as they are: the filter program (and its opacity) is only for composing
    // into other targets.
    cocos2d::CCGLProgram* filterProgram = texture->getShaderProgram();
    // The plain textured program replaces the filter program for this draw only; it is put back
    // after the draw.
    texture->setShaderProgram(
        cocos2d::CCShaderCache::sharedShaderCache()->programForKey(cocos2d::kCCShader_PositionTexture));
    ScopedBlendState blend;
    blend.Premultiplied();
    texture->drawInRect(cocos2d::CCRect(x, VisibleHeight() - y - h, w, h));
    texture->setShaderProgram(filterProgram);
}

void CDisplayTexture::Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1,
                           DWAffineTransform* transform) {
    if (!m_bValid) return;
    const float bottom = VisibleHeight() - y - h;
    if (m_bUniform) {
        DrawUniform(x, bottom, x + w, bottom + h, transform);
        return;
    }
    ScopedBlendState blend;
    blend.Premultiplied();
    // t is counted from the top here and from the bottom in the texture. For example, t0 0 and t1
    // 0.25 become 0.75 to 1.
    DrawTextureQuad(
        cocos2d::CCShaderCache::sharedShaderCache()->programForKey(cocos2d::kCCShader_PositionTexture),
        m_pRenderTexture->getTexture()->getName(), x, bottom, x + w, bottom + h, s0, 1.0f - t1, s1, 1.0f - t0,
        transform);
}

void CDisplayTexture::DrawUniform(float x0, float y0, float x1, float y1,
                                  const DWAffineTransform* transform) {
    // Transparent over the screen changes nothing.
    if (IsClear()) return;
    // The corners in order around the quad, as the polygon fill needs.
    dwpoint corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    cocos2d::CCPoint points[4];
    for (int i = 0; i < 4; ++i) {
        // Each corner is mapped on its own, so a rotated or skewed transform gives the matching
        // quad.
        const dwpoint p = transform ? DWPointApplyAffineTransform(corners[i], *transform) : corners[i];
        points[i] = cocos2d::CCPoint(p.x, p.y);
    }
    ScopedBlendState blend;
    blend.Premultiplied();
    cocos2d::ccDrawSolidPoly(points, 4,
                             cocos2d::ccColor4F{m_Uniform[0] / 255.0f, m_Uniform[1] / 255.0f,
                                                m_Uniform[2] / 255.0f, m_Uniform[3] / 255.0f});
}

int CDisplayTexture::UpdateTextureToFBOInRect(CDisplayTexture* source, float x, float y, float w, float h,
                                              float maxS, float maxT, bool /*blend*/,
                                              DWAffineTransform* transform) {
    if (!m_bValid || !source || !source->m_bValid) return -1;
    // A transparent source drawn "over" changes nothing: every filter scales its colour by the source's
    // alpha (or samples the source elsewhere), so none makes colour out of transparent pixels.
    if (source->IsClear()) return 0;
    // The source is sampled, so it needs real pixels. The destination must be cleared to its
    // colour before anything is drawn over it.
    if (!DefinePixels() || !source->DefinePixels()) return -1;
    cocos2d::CCTexture2D* texture = source->m_pRenderTexture->getTexture();
    // Flipped in this target's own height, not the screen's. With height 1000, y 100 and h 200,
    // bottom is 700.
    const float bottom = float(m_nValidHeight) - y - h;
    m_pRenderTexture->begin();
    {
        ScopedBlendState blend;
        blend.Premultiplied();
        // The source's own program carries its filter and opacity, set through SetImageFilter.
        DrawTextureQuad(texture->getShaderProgram(), texture->getName(), x, bottom, x + w, bottom + h, 0.0f,
                        0.0f, maxS, maxT, transform);
    }
    m_pRenderTexture->end();
    return 0;
}

int CDisplayTexture::UpdateTextureToFBOInRect(CTexture2D* source, float x, float y, float w, float h,
                                              float maxS, float maxT, bool blend) {
    // An invalid target fails in DefinePixels and returns -1 here.
    if (!source || !DefinePixels()) return -1;
    m_pRenderTexture->begin();
    {
        ScopedBlendState state;
        if (blend)
            state.Premultiplied();
        else
            state.Disable();
        // Given this target's valid size, not the power-of-two size.
        source->DrawInRect(x, y, w, h, float(m_nValidWidth), float(m_nValidHeight), maxS, maxT);
    }
    m_pRenderTexture->end();
    return 0;
}

int CDisplayTexture::DrawTransformController(dwpoint* points, VL_RECT view) {
    if (!m_bValid || !points || view.width == 0 || view.height == 0) return -1;
    const float W = float(m_nValidWidth), H = float(m_nValidHeight);
    // Maps view coordinates to target pixels with y flipped. With W = H = 1000 and view {0, 0,
    // 500, 500}, the point (250, 250) goes to (500, 500) and (0, 0) goes to (0, 1000).
    const float a = W / float(view.width), d = -H / float(view.height);
    const float tx = -(float(view.x) * W) / float(view.width);
    const float ty = (float(view.y) * H) / float(view.height) + H;
    cocos2d::CCPoint corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = cocos2d::CCPoint(a * points[i].x + tx, d * points[i].y + ty);
    // Fails here for an invalid target or one whose storage GL refuses.
    if (!DefinePixels()) return -1;
    m_pRenderTexture->begin();
    // The outline is drawn closed, in orange at 0.8 alpha.
    cocos2d::ccDrawColor4F(1.0f, 0.5f, 0.0f, 0.8f);
    cocos2d::ccDrawPoly(corners, 4, true);
    m_pRenderTexture->end();
    return 0;
}
