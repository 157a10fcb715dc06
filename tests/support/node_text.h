// Points and sizes as text, for test expectations that compare places and say where a node stands.
#pragma once

#include "platform/scene/ccTypes.h"

#include <sstream>
#include <string>

namespace test_support {

inline std::string Pt(const cocos2d::CCPoint& p) {
    std::ostringstream out;
    out << p.x << "," << p.y;
    return out.str();
}

inline std::string Sz(const cocos2d::CCSize& s) {
    std::ostringstream out;
    out << s.width << "x" << s.height;
    return out.str();
}

} // namespace test_support
