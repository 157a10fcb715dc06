// CRenderFont: the three fonts a text layer is drawn with, of one face and one size: the fill font (the
// text, textured glyphs), the backdrop font (a filled, outset copy behind it) and the outline font (outset
// outlines over it). The three exist together or not at all; the fill font's presence is the test.
//
// Thread: the GL thread (glyphs are made, and texture glyphs uploaded, on first use).
#pragma once

#include <memory>
#include <string>

#include "text/TextGlyphs.h"

// The font file used when a text layer names none, or names one that cannot be loaded: fontconfig's match
// for "sans" (DejaVu Sans where the project's packages are installed), looked up once. "" when fontconfig
// finds nothing.
const std::string& FallbackFontFile();

class CRenderFont {
public:
    CRenderFont() = default;
    virtual ~CRenderFont();
    CRenderFont(const CRenderFont&) = delete;
    CRenderFont& operator=(const CRenderFont&) = delete;

    // Replaces the fonts by the face at `path` at `size` points (72 dpi), outset 1, with the FreeType
    // encoding `charMap` selected (0: the face's default). False, and no fonts, when the fill font cannot
    // be made from the file or the size is not positive.
    bool Init(const char* path, int size, int charMap);
    // Drops the fonts; the path becomes "" and the char map 0 (the outset stays).
    void ClearFontInfo();
    // The face size of all three fonts (drops their glyph caches).
    void SetSize(int size);
    // The outset of the backdrop and outline glyphs; a change of less than 0.0001 is none. A change drops
    // the glyph caches so that glyphs are made again with it.
    void SetOutset(float outset);
    bool HasFonts() const { return m_pFillFont != nullptr; }

    std::string m_sFontPath;
    int m_nCharMap = 0;
    float m_fOutset = 1.0f;
    std::unique_ptr<CTextureFont> m_pFillFont;
    std::unique_ptr<CPolygonFont> m_pBackdropFont;
    std::unique_ptr<COutlineFont> m_pOutlineFont;
};
