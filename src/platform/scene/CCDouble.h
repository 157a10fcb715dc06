// A boxed double, as carried in notifications, sets and dictionaries.
#pragma once

#include "CCObject.h"

namespace cocos2d {

class CCDouble : public CCObject {
public:
    explicit CCDouble(double v) : m_value(v) {}
    // Autoreleased.
    static CCDouble* create(double v) {
        CCDouble* boxed = new CCDouble(v);
        boxed->autorelease();
        return boxed;
    }
    double getValue() const { return m_value; }

private:
    double m_value;
};

} // namespace cocos2d
