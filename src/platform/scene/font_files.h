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

// As FontFileForName without a style, but only when the match is the family `name` itself or one that
// a rule puts in its place ("Arial-BoldMT" gives Liberation Sans Bold); "" when only a generic fallback
// would match (an unknown name).
std::string FontFileForKnownName(const std::string& name);

// The file of the installed face whose PostScript name is `postScriptName` (letter case aside, as
// fontconfig compares names); "" when no
// installed face has it (no best match is made up).
std::string FontFileForPostScriptName(const std::string& postScriptName);

} // namespace cocos2d
