// The engine-side notification names that the kit's colour pieces, the colour panel and the platform
// panel bridges post, and the keys of their dictionaries. Posted on cocos2d::CCNotificationCenter; the
// payload of each is described where it is posted. Included by sources only.
#pragma once

// The names are declared with the editor's other notifications.
#include "editor/host/editor_notifications.h"

// A colour's keys: CCInteger 0 to 255 each.
inline constexpr const char* kColorRedKey = "red";
inline constexpr const char* kColorGreenKey = "green";
inline constexpr const char* kColorBlueKey = "blue";
inline constexpr const char* kColorAlphaKey = "alpha";
// A filter colour's parameter: its index and its type (CCInteger each).
inline constexpr const char* kColorParamIndexKey = "paramIndex";
inline constexpr const char* kColorParamTypeKey = "type";
// A font's keys: the font file's path (CCString, a path, not a font name) and its size in points
// (CCFloat).
inline constexpr const char* kFontNameKey = "fontName";
inline constexpr const char* kFontSizeKey = "fontSize";
