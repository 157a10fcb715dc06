// The glyphs of text layers, drawn by the engine in its own GL context. The font library (FTGL over
// FreeType) keeps what it is good at: loading faces, glyph metrics, kerning, pen advance, UTF-8 decoding,
// glyph caches per face size and the paragraph layout. Through its public extension points (a font class
// whose MakeGlyph makes the glyph, and glyph classes of our own) every glyph draws only through the helpers
// below, which map glyph space to target pixels with the render context that the font carries while it
// renders a string. No immediate-mode GL, no display lists.
//
// Three glyph kinds, one per font kind:
//  - texture glyphs (CTextureFont, the text itself): the glyph's coverage in the alpha of a shared texture
//    page, drawn as one quad by the text-style program;
//  - polygon glyphs (CPolygonFont, the filled edge behind the text): the outline, moved outward by the
//    font's outset, tessellated by GLU and filled;
//  - outline glyphs (COutlineFont, the edge over the text): the same outset contours drawn as closed lines.
// Contour points are in FreeType's 26.6 units (64 per pixel); a point's outset vector is the miter of its
// two edges' outward normals, so the moved edges lie `outset` units outside the old ones.
//
// Thread: the GL thread only (glyphs are made on first use, also by a bounding-box query, and texture
// glyphs upload their pixels then).
#pragma once

#include <epoxy/gl.h>

#include <FTGL/ftgl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "vld.h"

// What travels through a font to every glyph it renders: one per drawing call.
struct TEXT_RENDER_CONTEXT {
    DWAffineTransform transform; // glyph space (pixels at 72 dpi, y up, origin at the pen) to target pixels
    uint32_t color;              // 0xAABBGGRR, not premultiplied
    struct {
        float x, y, width, height; // target pixels; width = height = 0: empty
    } drawnBounds;                 // encloses every textured glyph quad drawn with this context
    int32_t styleIndex;            // the format's TextStyleIndex: 0 or 11
};

// ---- glyph helpers: each takes the render context (a TEXT_RENDER_CONTEXT*, never null) last ----

// A textured quad: the four vertices (x, y pairs, glyph space) are mapped by the context's transform in
// place and extend its drawnBounds; drawn as a triangle strip with the text-style program of the context's
// style (style 11, else style 0) in the context's colour. Blending is the caller's (premultiplied).
void myDrawTexture(GLuint texture, float vertices[8], const float texCoords[8], void* context);
// `count` points mapped by the context's transform, drawn as `primitive` in the context's colour.
void myccDrawElements(const float* xs, const float* ys, int count, GLenum primitive, void* context);
// The mapped points as points, then as a line through them (closed when asked), at the current line width.
void myccDrawPoly(const float* xs, const float* ys, int count, bool closed, void* context);
// The mapped points filled as a triangle fan.
void myccDrawSolidPoly(const float* xs, const float* ys, int count, void* context);
// One line between two target points, unmapped, in the colour of the last helper call; the context is not
// used.
void myccDrawLine(dwpoint p1, dwpoint p2, void* context);

// ---- fonts ----

// A font whose glyphs are the engine's. The render context is set before a string is rendered and read by
// each glyph as it draws.
class CGlyphFont : public FTFont {
public:
    ~CGlyphFont() override;
    void SetRenderContext(void* context) { m_pRenderContext = context; }
    void* GetRenderContext() const { return m_pRenderContext; }
    // The outset (26.6 units) of the glyphs made from now on; glyphs made before keep theirs until the
    // face size is set again, which drops the glyph cache.
    using FTFont::Outset;
    void Outset(float outset) override { m_fOutset = outset; }
    float GetOutset() const { return m_fOutset; }
    // Glyphs made by every font of the process so far (a test hook: cache drops are seen by it).
    static long GlyphsMade();

protected:
    explicit CGlyphFont(const char* path) : FTFont(path) {}
    static void CountGlyph();

private:
    void* m_pRenderContext = nullptr;
    float m_fOutset = 0.0f;
};

class CGlyphAtlas;

// The text itself: coverage textures. Renders with premultiplied blending (its shaders give premultiplied
// colour) and restores the blend state afterwards.
class CTextureFont : public CGlyphFont {
public:
    explicit CTextureFont(const char* path);
    ~CTextureFont() override;
    using FTFont::FaceSize;
    bool FaceSize(const unsigned int size, const unsigned int res = 72) override;
    FTPoint Render(const char* string, const int len = -1, FTPoint position = FTPoint(),
                   FTPoint spacing = FTPoint(), int renderMode = FTGL::RENDER_ALL) override;
    FTPoint Render(const wchar_t* string, const int len = -1, FTPoint position = FTPoint(),
                   FTPoint spacing = FTPoint(), int renderMode = FTGL::RENDER_ALL) override;

protected:
    FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;

private:
    std::unique_ptr<CGlyphAtlas> m_pAtlas;
};

// Filled, outset glyphs (the edge behind the text).
class CPolygonFont : public CGlyphFont {
public:
    explicit CPolygonFont(const char* path) : CGlyphFont(path) {}

protected:
    FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;
};

// Outset glyph outlines (the edge over the text).
class COutlineFont : public CGlyphFont {
public:
    explicit COutlineFont(const char* path) : CGlyphFont(path) {}

protected:
    FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;
};
