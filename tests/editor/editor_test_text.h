// The editor tests' values as text, in std::to_string's six decimals (their expectations are written that
// way) or in whole numbers, and a file's bytes.
#pragma once

#include "platform/scene/ccTypes.h"

#include <fstream>
#include <sstream>
#include <string>

namespace editor_test {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string Pt(const cocos2d::CCPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Whole points only.
inline std::string IntPt(const cocos2d::CCPoint& p) {
    return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
}

inline std::string Rgb(int r, int g, int b) {
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}
inline std::string Rgb(const cocos2d::ccColor3B& c) { return Rgb(c.r, c.g, c.b); }

} // namespace editor_test
