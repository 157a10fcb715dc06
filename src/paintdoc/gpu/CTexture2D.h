// CTexture2D: a plain RGBA8 GL texture that cells, image layers and the background upload pixels into
// and draw from, through the program of their current image filter.
//
// Pixels are premultiplied RGBA8; the texture's first row is drawn at the bottom. Space conventions:
// screen draws take y from the top of the director's visible area, target draws y from the top of the
// target; both turn it into a bottom edge. Thread: the GL thread only.
#pragma once

#include "platform/scene/CCGLProgram.h"
#include "vld.h"

#include <epoxy/gl.h>

class CImageFilter;

// Remembers whether blending is enabled and its factors, and puts exactly that back when it goes.
class ScopedBlendState {
public:
    ScopedBlendState();
    ~ScopedBlendState();
    ScopedBlendState(const ScopedBlendState&) = delete;
    ScopedBlendState& operator=(const ScopedBlendState&) = delete;

    // Premultiplied "over": blending on with (ONE, ONE_MINUS_SRC_ALPHA).
    void Premultiplied();
    // "Replace": blending off.
    void Disable();

private:
    GLboolean m_enabled;
    GLint m_srcRGB, m_dstRGB, m_srcAlpha, m_dstAlpha;
};

// One triangle strip over the rectangle (x0, y0)-(x1, y1) of the current space with texture coordinates
// (s0, t0) at its bottom-left and (s1, t1) at its top-right, each position mapped through `transform` when
// given. `program` is made current with its built-in uniforms; blending as the caller set it.
void DrawTextureQuad(cocos2d::CCGLProgram* program, GLuint texture, float x0, float y0, float x1, float y1,
                     float s0, float t0, float s1, float t1, const DWAffineTransform* transform = nullptr);

// The program that draws through `filter` at `opacity` (written into the filter's parameter 0, which
// loads it into the program at once); the plain textured program when the filter is missing or invalid.
cocos2d::CCGLProgram* UseFilterAtOpacity(CImageFilter* filter, float opacity);

class CTexture2D {
public:
    // A texture of the size; contents undefined until uploaded.
    CTexture2D(int width, int height);
    // A texture filled with `pixels` (width * height * 4 bytes).
    CTexture2D(unsigned char* pixels, int width, int height);
    // A texture of the image file at `path` (a resource file name when `resource`), at its own size,
    // first row drawn at the bottom. A file that cannot be decoded gives a texture that draws nothing,
    // with a message on the standard output.
    CTexture2D(const char* path, bool resource);
    virtual ~CTexture2D();
    CTexture2D(const CTexture2D&) = delete;
    CTexture2D& operator=(const CTexture2D&) = delete;

    // (Re)allocates the texture at exactly width x height and selects the default filter at opacity 1.
    // 0, or -1 when the size is not positive or beyond the GL limit (the object then has no texture and
    // draws nothing).
    int InitTexture(int width, int height);
    // Replaces the region (0, 0, width, height) with `pixels` (width * height * 4 bytes, first row
    // drawn at the bottom). 0, or -1 when there is no texture or the region does not fit.
    int UpdateData(unsigned char* pixels, int width, int height);
    // Draws through `filter` (nullptr: the canvas's default filter) at `opacity` from now on.
    void SetImageFilter(CImageFilter* filter, float opacity);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetValidWidth() const { return m_nWidth; }
    int GetValidHeight() const { return m_nHeight; }
    GLuint GetName() const { return m_nTexture; }

    // The texture at (x, y)-(x + width, y + height) of the current space, no flip; blending as set.
    void DrawAt(int x, int y);
    // Into a target of the given height, (x, y) from its top: bottom edge targetHeight - y - h; the
    // texture's [0, maxS] x [0, maxT] fills the rectangle. Blending as set; targetWidth is not used.
    void DrawInRect(VL_RECT rect, float targetWidth, float targetHeight);
    void DrawInRect(float x, float y, float w, float h, float targetWidth, float targetHeight, float maxS,
                    float maxT);
    // On the screen, y from the top of the visible area; the region [s0, s1] x [t0, t1] (t from the top of
    // the texture) fills the rectangle; plain textured program, premultiplied blending.
    void Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1);

    // The lower-left corner at which a width x height picture lies centred in the visible area.
    static dwpoint ScreenViewToCanvasView(int width, int height);
    // The transform controller on the screen: outline through points 0-3, eight handles (handle
    // `selected` green, the others white) and a circle around point 4, in the drawing space as given.
    static void DrawTransformController(dwpoint* points, int selected);

    GLuint m_nTexture = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    cocos2d::CCGLProgram* m_pProgram = nullptr;
    // The default filter of the canvas this texture was made under; not owned.
    CImageFilter* m_pDefaultFilter = nullptr;
    // That canvas: the default filter is looked up again through it, so a filter freed with another
    // canvas is never used.
    void* m_pContext = nullptr;
};
