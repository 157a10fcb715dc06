// Font names to font files, through fontconfig: what labels, text fields and the font panel use to find
// the file of a font. Before the first look-up the program's own rules (the resource "fonts/fonts.conf")
// are added to the system's, so the kit's names "Arial" and "Arial-BoldMT" find Liberation Sans and
// Liberation Sans Bold. Thread: any (fontconfig's current configuration is shared; the rules load once).
#pragma once

#include <string>

namespace cocos2d {

// The file of the best match for the family `name` (taken whole, so a PostScript name with a dash is one
// name) and, when given, the style ("Bold", "Italic", ...); "" when fontconfig finds nothing. An empty
// name looks for "sans".
std::string FontFileForName(const std::string& name, const std::string& style = {});

} // namespace cocos2d
