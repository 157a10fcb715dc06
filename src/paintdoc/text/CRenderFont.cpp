// The fonts of a text layer, and the fallback font file.
#include "text/CRenderFont.h"

#include <fontconfig/fontconfig.h>

#include <cmath>

namespace {

// Asks fontconfig for its best match for "sans", after config and default substitution. It returns
// that file's path, or "" when the config, the parsed pattern, the match or its FC_FILE entry is
// missing.
std::string MatchSans() {
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans"));
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
            FcChar8* path = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    FcConfigDestroy(config);
    return file;
}

} // namespace

const std::string& FallbackFontFile() {
    // A function-local static, so the fontconfig lookup runs once, on the first call.
    static const std::string file = MatchSans();
    return file;
}

CRenderFont::~CRenderFont() { ClearFontInfo(); }

bool CRenderFont::Init(const char* path, int size, int charMap) {
    // Cleared first, so every false return leaves the object with no fonts.
    ClearFontInfo();
    if (!path || size <= 0) return false;
    auto fill = std::make_unique<CTextureFont>(path);
    if (fill->Error()) return false;
    m_pFillFont = std::move(fill);
    m_pBackdropFont = std::make_unique<CPolygonFont>(path);
    m_pOutlineFont = std::make_unique<COutlineFont>(path);
    SetSize(size);
    // The outset is set here and recorded in m_fOutset, so a later SetOutset(1.0f) counts as no
    // change.
    m_pBackdropFont->Outset(1.0f);
    m_pOutlineFont->Outset(1.0f);
    m_fOutset = 1.0f;
    m_pOutlineFont->UseDisplayList(false);
    if (charMap != 0) {
        const auto encoding = static_cast<FT_Encoding>(charMap);
        m_pFillFont->CharMap(encoding);
        m_pBackdropFont->CharMap(encoding);
        m_pOutlineFont->CharMap(encoding);
    }
    m_sFontPath = path;
    m_nCharMap = charMap;
    return true;
}

void CRenderFont::ClearFontInfo() {
    if (m_pFillFont) {
        m_pFillFont.reset();
        m_pBackdropFont.reset();
        m_pOutlineFont.reset();
    }
    m_sFontPath.clear();
    m_nCharMap = 0;
}

void CRenderFont::SetSize(int size) {
    if (!m_pFillFont || size <= 0) return;
    const auto points = static_cast<unsigned>(size);
    // At 72 dpi one point is one pixel.
    m_pFillFont->FaceSize(points, 72);
    m_pBackdropFont->FaceSize(points, 72);
    m_pOutlineFont->FaceSize(points, 72);
}

void CRenderFont::SetOutset(float outset) {
    // Within the tolerance, 1.00005 against 1.0 is ignored.
    if (!m_pFillFont || std::fabs(static_cast<double>(outset) - static_cast<double>(m_fOutset)) < 0.0001)
        return;
    // Setting the current size again drops the glyph caches. Glyphs read the outset only when they
    // are made, so the new value applies to glyphs made after this.
    SetSize(static_cast<int>(m_pFillFont->FaceSize()));
    m_pBackdropFont->Outset(outset);
    m_pOutlineFont->Outset(outset);
    m_fOutset = outset;
}
