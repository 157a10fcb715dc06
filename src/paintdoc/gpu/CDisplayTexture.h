// CDisplayTexture: an off-screen render target that textures and other targets are drawn into, that is
// drawn to the screen, and whose pixels can be read back.
//
// The target is allocated at exactly the requested (valid) size; GetWidth/GetHeight report the next power
// of two (at least 2), which the thumbnail scaling uses. Draws into a target take y from its top; its
// pixels are read back bottom row first. Thread: the GL thread only.
//
// A target holds no GL storage until something is drawn into it: a canvas keeps several targets of its
// full size, most of them transparent for most of their life (the layers above the active one, say), and
// making and clearing them cost more than anything else on the way to the first picture on a software
// renderer. A target known to hold one colour (new: transparent black; or cleared) is drawn on the screen
// as a plain quad of that colour, reads back that colour and, when transparent, is skipped when composed
// into another target; the first draw into it makes the storage and clears it to the colour.
#pragma once

#include "platform/scene/CCRenderTexture.h"
#include "vld.h"

#include <memory>
#include <string>

class CImageFilter;
class CRenderFont;
class CTexture2D;

class CDisplayTexture {
public:
    // A target of width x height, transparent black, drawing through the default filter; its storage is made
    // when first drawn into. When GL cannot hold the size the target is invalid: it draws nothing and reads
    // back zeros.
    CDisplayTexture(int width, int height);
    virtual ~CDisplayTexture();
    CDisplayTexture(const CDisplayTexture&) = delete;
    CDisplayTexture& operator=(const CDisplayTexture&) = delete;

    // The current canvas's 4096 x 4096 scratch target, made on first use and kept until the canvas goes.
    static CDisplayTexture* GetTempFBOTexture();

    // This target is drawn into others through `filter` (nullptr: the default filter) at `opacity`.
    void SetImageFilter(CImageFilter* filter, float opacity);
    // Makes the storage now if the target has none, leaving what it shows as it is (a host with time to
    // spare prepares targets ahead of their first draw). True when it made it.
    bool Prepare();
    // Clears the whole target to the colour (bytes, premultiplied). 0, or -1 for an invalid target.
    int ClearFBO(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    // Reads the RGBA8 pixels of `rect` (target pixels, origin bottom-left) or, with nullptr, of the whole
    // valid area, bottom row first, into `buffer` (rect width * height * 4 bytes). 0; -1 (and zeros) for
    // an invalid target.
    int GetPixelData(unsigned char* buffer, VL_RECT* rect);

    // On the screen (y from the top of the visible area), texture [0, maxS] x [0, maxT], plain textured
    // program, premultiplied blending.
    virtual void DrawInRect(VL_RECT rect);
    virtual void DrawInRect(float x, float y, float w, float h, float maxS, float maxT);
    // On the screen, the region [s0, s1] x [t0, t1] (t from the top), each corner mapped through
    // `transform` when given; plain textured program, premultiplied blending.
    void Draw(float x, float y, float w, float h, float s0, float s1, float t0, float t1,
              DWAffineTransform* transform);

    // Draws `source` (its region [0, maxS] x [0, maxT]) into the rectangle of this target (y from the top),
    // always blended, through the source's filter; positions mapped through `transform` when given.
    // `blend` is not consulted. 0, or -1 when either target is invalid.
    int UpdateTextureToFBOInRect(CDisplayTexture* source, float x, float y, float w, float h, float maxS,
                                 float maxT, bool blend, DWAffineTransform* transform);
    // Draws a texture into this target through the texture's filter: blended ("over") or, with blend
    // false, replacing the rectangle's pixels. 0, or -1 for an invalid target.
    int UpdateTextureToFBOInRect(CTexture2D* source, float x, float y, float w, float h, float maxS,
                                 float maxT, bool blend);
    // The controller's outline into this target: the four corners (canvas pixels) mapped through the view.
    int DrawTransformController(dwpoint* points, VL_RECT view);
    void TestProgram(int) {}

    // ---- text layers (text/CDisplayTextureText.cpp) ----

    // Draws the UTF-8 `text` of a text layer into this target, which is not cleared: a paragraph or text
    // along the path of `format` (control points in canvas pixels, the layer's offset included), mapped
    // through the view `view`, with `font`'s glyphs, the guide curve when `showGuide`. `bound` receives
    // the canvas-pixel bounds of the textured glyphs drawn. -1 for an empty text, an invalid target or an
    // empty view (nothing drawn, `bound` untouched); else 0. A font without fonts draws no characters.
    int UpdateTextToFBO(const std::string& text, const DRAWING_TEXT_FORMAT* format, VL_RECT view,
                        CRenderFont* font, VL_RECT& bound, bool unused, bool showGuide);

    int GetWidth() const;
    int GetHeight() const;
    int GetValidWidth() const { return m_nValidWidth; }
    int GetValidHeight() const { return m_nValidHeight; }
    bool IsValid() const { return m_bValid; }
    // Changes whenever the target's pixels may have changed; unique among all targets' states (0: invalid).
    unsigned long long GetRevision() const {
        if (!m_bValid) return 0;
        return m_bUniform ? m_nUniformRevision : m_pRenderTexture->getRevision();
    }

    int m_nValidWidth = 0;
    int m_nValidHeight = 0;
    // Made on the first draw into the target (Realize); nullptr before, and for an invalid target.
    std::unique_ptr<cocos2d::CCRenderTexture> m_pRenderTexture;
    // The default filter of the canvas this target was made under; not owned.
    CImageFilter* m_pDefaultFilter = nullptr;
    void* m_pContext = nullptr;

private:
    // Makes the GL storage if there is none yet; false when GL refuses it (the target is invalid from then).
    bool Realize();
    // Makes the storage and clears it to the colour if the target holds one: every draw into the target and
    // every draw from it that is not skipped calls it first. False for an invalid target.
    bool DefinePixels();
    // The target holds transparent black alone.
    bool IsClear() const;
    // A one-colour target on the screen: the quad (screen pixels, y up) through `transform` when given.
    void DrawUniform(float x0, float y0, float x1, float y1, const DWAffineTransform* transform);

    bool m_bValid = false;
    // Every pixel of the target is m_Uniform (premultiplied bytes), whatever its storage (none, stale or
    // never cleared) holds.
    bool m_bUniform = true;
    unsigned char m_Uniform[4] = {0, 0, 0, 0};
    unsigned long long m_nUniformRevision = 0;
    // The program (its filter) this target is drawn into others through.
    cocos2d::CCGLProgram* m_pFilterProgram = nullptr;
};
