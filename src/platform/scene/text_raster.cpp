// Text drawing with fontconfig and FreeType.
#include "text_raster.h"

#include "font_files.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace cocos2d {

namespace {

// The code points of `text`; malformed sequences are skipped.
std::vector<char32_t> DecodeUtf8(const std::string& text) {
    // The byte length follows from the lead byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
    // 11110xxx is 4; a continuation byte or 0xF8 and above gives 0, as does a sequence running
    // past the end, and then one byte is skipped.
    std::vector<char32_t> codes;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size()) {
            ++i;
            continue;
        }
        // The mask keeps only the lead byte's payload bits; for a 3-byte lead, 0x7F >> 3 is 0x0F,
        // its low four bits.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (valid) codes.push_back(code);
        // After a bad continuation byte only the lead is skipped, so the next byte is tried as a
        // lead of its own.
        i += valid ? length : 1;
    }
    return codes;
}

// Each glyph's bitmap is placed with its top `bitmap_top` rows above the baseline, which sits
// `ascender` rows below the top of `out`; pixels outside `out` are clipped.
void DrawGlyphs(FT_Face face, const std::vector<char32_t>& codes, int ascender, TextBitmap* out) {
    int penX = 0;
    for (char32_t code : codes) {
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int y = ascender - glyph->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= out->height) continue;
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const int x = penX + glyph->bitmap_left + static_cast<int>(col);
                if (x < 0 || x >= out->width) continue;
                unsigned char& cell = out->coverage[static_cast<size_t>(y) * out->width + x];
                // Overlapping glyphs keep the stronger coverage instead of the later one.
                cell = std::max(cell, bitmap.buffer[row * bitmap.pitch + col]);
            }
        }
        // Advances are 26.6 fixed point; shifting by 6 gives whole pixels, e.g. 640 becomes 10.
        penX += static_cast<int>(glyph->advance.x >> 6);
    }
}

} // namespace

bool RasterizeText(const std::string& text, const std::string& fontName, float pixelSize, TextBitmap* out) {
    *out = TextBitmap();
    std::string file = FontFileForName(fontName);
    if (file.empty()) file = FontFileForName("sans");
    FT_Library library = nullptr;
    if (file.empty() || FT_Init_FreeType(&library) != 0) return false;
    FT_Face face = nullptr;
    // The size is rounded and at least 1: 12.6 gives 13, 0.3 gives 1.
    const FT_UInt size = static_cast<FT_UInt>(std::max(1.0f, std::round(pixelSize)));
    bool ok = FT_New_Face(library, file.c_str(), 0, &face) == 0 && FT_Set_Pixel_Sizes(face, 0, size) == 0;
    if (ok) {
        const std::vector<char32_t> codes = DecodeUtf8(text);
        const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
        // The descender is negative in FreeType, so it is negated to count the rows below the
        // baseline.
        const int descender = static_cast<int>(-(face->size->metrics.descender >> 6));
        int width = 0;
        // A first pass sums the advances to size the bitmap before drawing; glyphs that fail to
        // load add no width, and DrawGlyphs skips them too.
        for (char32_t code : codes)
            if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0)
                width += static_cast<int>(face->glyph->advance.x >> 6);
        out->width = width;
        out->height = std::max(1, ascender + descender);
        out->coverage.assign(static_cast<size_t>(out->width) * out->height, 0);
        DrawGlyphs(face, codes, ascender, out);
    }
    if (face) FT_Done_Face(face);
    // The library is freed on every path after a successful init, also when the face failed.
    FT_Done_FreeType(library);
    return ok;
}

} // namespace cocos2d
