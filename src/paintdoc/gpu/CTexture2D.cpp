// GL textures of the paint document engine, the shared quad draw and the blend-state guard.
#include "gpu/CTexture2D.h"

#include "gpu/CDWContextInfo.h"
#include "gpu/CImageFilter.h"
#include "platform/gl/context_host.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCDrawingPrimitives.h"
#include "platform/scene/CCShaderCache.h"

#include <cstddef>
#include <cstdio>
#include <vector>

namespace {

// This is the fallback program used when there is no filter or the filter is invalid: the cached
// position-and-texture shader, with no filter uniforms.
cocos2d::CCGLProgram* PlainProgram() {
    return cocos2d::CCShaderCache::sharedShaderCache()->programForKey(cocos2d::kCCShader_PositionTexture);
}

} // namespace

ScopedBlendState::ScopedBlendState() {
    // The enable flag and all four separate blend factors are captured, so the destructor can undo
    // Premultiplied or Disable exactly.
    m_enabled = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &m_srcRGB);
    glGetIntegerv(GL_BLEND_DST_RGB, &m_dstRGB);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &m_srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &m_dstAlpha);
}

ScopedBlendState::~ScopedBlendState() {
    // The factors are restored first, then enable or disable, so leaving the scope brings back
    // both parts of the blend state.
    glBlendFuncSeparate(static_cast<GLenum>(m_srcRGB), static_cast<GLenum>(m_dstRGB),
                        static_cast<GLenum>(m_srcAlpha), static_cast<GLenum>(m_dstAlpha));
    if (m_enabled)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

void ScopedBlendState::Premultiplied() {
    glEnable(GL_BLEND);
    // GL_ONE for the source assumes the texture colours are already multiplied by alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void ScopedBlendState::Disable() { glDisable(GL_BLEND); }

void DrawTextureQuad(cocos2d::CCGLProgram* program, GLuint texture, float x0, float y0, float x1, float y1,
                     float s0, float t0, float s1, float t1, const DWAffineTransform* transform) {
    ASSERT_CONTEXT_THREAD();
    // A null program or texture name 0 draws nothing.
    if (!program || !texture) return;
    // The corners are in triangle-strip order (bottom-left, bottom-right, top-left, top-right),
    // matching the order of texCoords below. The transform, if given, moves only the positions.
    dwpoint corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    if (transform) {
        for (dwpoint& p : corners) p = DWPointApplyAffineTransform(p, *transform);
    }
    GLfloat positions[8];
    for (int i = 0; i < 4; ++i) {
        positions[2 * i] = corners[i].x;
        positions[2 * i + 1] = corners[i].y;
    }
    const GLfloat texCoords[8] = {s0, t0, s1, t0, s0, t1, s1, t1};
    program->use();
    program->setUniformsForBuiltins();
    cocos2d::ccDrawTexturedQuad(texture, positions, texCoords);
}

cocos2d::CCGLProgram* UseFilterAtOpacity(CImageFilter* filter, float opacity) {
    // Without a valid filter this returns the plain program, and the opacity argument has no
    // effect.
    if (!filter || !filter->IsValid()) return PlainProgram();
    VARIABLE_VALUE value = filter->GetValue(0);
    value.fValue = opacity;
    // SetValue runs the filter's Use, so the returned program is already current with opacity and
    // every other uniform loaded.
    filter->SetValue(0, value);
    return filter->GetProgram();
}

CTexture2D::CTexture2D(int width, int height) { InitTexture(width, height); }

CTexture2D::CTexture2D(unsigned char* pixels, int width, int height) {
    // Pixel data is uploaded only when the texture was created; an oversized or empty size leaves
    // a texture with name 0.
    if (InitTexture(width, height) == 0 && pixels) UpdateData(pixels, width, height);
}

CTexture2D::CTexture2D(const char* path, bool resource) {
    int width = 0;
    int height = 0;
    // The first call, with a null buffer, reads only the dimensions. The second fills a buffer of
    // width * height * 4 bytes, computed in size_t so that, for example, 40000 * 40000 * 4 does
    // not overflow int.
    if (GetImageInfo(path, resource ? 1 : 0, &width, &height, nullptr, 1) == 0) {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                          4);
        if (GetImageInfo(path, resource ? 1 : 0, &width, &height, pixels.data(), 1) == 0 &&
            InitTexture(width, height) == 0) {
            UpdateData(pixels.data(), width, height);
            return;
        }
    }
    std::printf("Cannot make a texture of the image \"%s\"\n", path ? path : "");
}

CTexture2D::~CTexture2D() {
    if (m_nTexture) glDeleteTextures(1, &m_nTexture);
}

int CTexture2D::InitTexture(int width, int height) {
    ASSERT_CONTEXT_THREAD();
    // The old texture is deleted and the size reset before validation, so a failed call leaves an
    // empty texture that UpdateData and the draw calls treat as having nothing to show.
    InitMyProgram();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (m_nTexture) glDeleteTextures(1, &m_nTexture);
    m_nTexture = 0;
    m_nWidth = m_nHeight = 0;
    // m_pContext must be set before SetImageFilter(nullptr), which looks up the default filter
    // through it.
    m_pContext = CDWContextInfo::GetCDWContextInfo()->GetCurrentContext();
    SetImageFilter(nullptr, 1.0f);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Sizes must be positive and no larger than GL_MAX_TEXTURE_SIZE; otherwise -1 is returned with
    // no texture.
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) return -1;
    glGenTextures(1, &m_nTexture);
    glBindTexture(GL_TEXTURE_2D, m_nTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Storage is allocated with a null pointer, so its contents are undefined until UpdateData
    // writes them.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    m_nWidth = width;
    m_nHeight = height;
    return 0;
}

int CTexture2D::UpdateData(unsigned char* pixels, int width, int height) {
    ASSERT_CONTEXT_THREAD();
    // A smaller region is allowed and is written at texel (0, 0). For example, a 512x512 texture
    // accepts a 300x200 upload, but not a 600x100 one.
    if (!m_nTexture || !pixels || width <= 0 || height <= 0 || width > m_nWidth || height > m_nHeight)
        return -1;
    glBindTexture(GL_TEXTURE_2D, m_nTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return 0;
}

void CTexture2D::SetImageFilter(CImageFilter* filter, float opacity) {
    // A null filter picks the context's default filter, which is kept in m_pDefaultFilter.
    if (!filter) filter = m_pDefaultFilter = DefaultFilterOf(&m_pContext);
    m_pProgram = UseFilterAtOpacity(filter, opacity);
}

void CTexture2D::DrawAt(int x, int y) {
    // The whole texture is drawn with its lower-left corner at (x, y), using the program that
    // SetImageFilter chose.
    DrawTextureQuad(m_pProgram, m_nTexture, float(x), float(y), float(x + m_nWidth), float(y + m_nHeight),
                    0.0f, 0.0f, 1.0f, 1.0f);
}

void CTexture2D::DrawInRect(VL_RECT rect, float targetWidth, float targetHeight) {
    DrawInRect(float(rect.x), float(rect.y), float(rect.width), float(rect.height), targetWidth, targetHeight,
               1.0f, 1.0f);
}

void CTexture2D::DrawInRect(float x, float y, float w, float h, float /*targetWidth*/, float targetHeight,
                            float maxS, float maxT) {
    // y is measured from the top and is flipped to GL's bottom-up axis. For example, with
    // targetHeight 600, y 100 and h 50, the quad spans 450 to 500.
    const float bottom = targetHeight - y - h;
    DrawTextureQuad(m_pProgram, m_nTexture, x, bottom, x + w, bottom + h, 0.0f, 0.0f, maxS, maxT);
}

void CTexture2D::Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1) {
    const float bottom = cocos2d::CCDirector::sharedDirector()->getVisibleSize().height - y - h;
    ScopedBlendState blend;
    blend.Premultiplied();
    // The t range is flipped along with y. For example, t0 0 and t1 0.25 become 0.75 to 1. This
    // draw ignores the chosen filter and always uses the plain program with premultiplied
    // blending.
    DrawTextureQuad(PlainProgram(), m_nTexture, x, bottom, x + w, bottom + h, s0, 1.0f - t1, s1, 1.0f - t0);
}

dwpoint CTexture2D::ScreenViewToCanvasView(int width, int height) {
    const cocos2d::CCSize visible = cocos2d::CCDirector::sharedDirector()->getVisibleSize();
    // The integer division truncates toward zero. For example, width 5 gives -2, so on an 800-wide
    // view x is 398.
    return dwpoint{visible.width * 0.5f + static_cast<float>(width / -2),
                   visible.height * 0.5f + static_cast<float>(height / -2)};
}

void CTexture2D::DrawTransformController(dwpoint* points, int selected) {
    using cocos2d::CCPoint;
    // points must hold at least five entries: four corners in order, then the centre used for the
    // circle.
    if (!points) return;
    const cocos2d::ccColor4F green{0.0f, 1.0f, 0.0f, 0.8f};
    const cocos2d::ccColor4F white{1.0f, 1.0f, 1.0f, 0.8f};
    cocos2d::ccDrawColor4F(1.0f, 0.5f, 0.0f, 0.8f);
    CCPoint outline[4];
    for (int i = 0; i < 4; ++i) outline[i] = CCPoint(points[i].x, points[i].y);
    cocos2d::ccDrawPoly(outline, 4, true);
    const auto handle = [&](float x, float y, int number) {
        const CCPoint from(x - 5.0f, y - 5.0f), to(x + 5.0f, y + 5.0f);
        cocos2d::ccDrawSolidRect(from, to, selected == number ? green : white);
        cocos2d::ccDrawRect(from, to);
    };
    for (int i = 0; i < 4; ++i) {
        const dwpoint& p = points[i];
        const dwpoint& next = points[(i + 1) % 4];
        // Corner handles get even numbers 2i and edge midpoints odd numbers 2i + 1, so selected
        // picks one of the eight handles to draw green.
        handle(p.x, p.y, 2 * i);
        handle((p.x + next.x) * 0.5f, (p.y + next.y) * 0.5f, 2 * i + 1);
    }
    cocos2d::ccDrawCircle(CCPoint(points[4].x, points[4].y), 8.0f, 6.283185f, 50, false);
}
