// One line of text drawn into a coverage bitmap, for the labels of the scene layer: the font is found
// by name (font_files.h; "sans" when the name finds nothing) and drawn by FreeType at `pixelSize` pixels
// per em.
#pragma once

#include <string>
#include <vector>

namespace cocos2d {

struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> coverage; // width x height, rows top first, 0 (none) to 255 (full)
};

// Draws UTF-8 `text` on one line (invalid bytes are skipped). False when no font could be loaded; an
// empty text gives a 0-wide bitmap of the font's line height.
bool RasterizeText(const std::string& text, const std::string& fontName, float pixelSize, TextBitmap* out);

} // namespace cocos2d
