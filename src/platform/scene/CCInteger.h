// A boxed int, as carried in notifications, sets and dictionaries.
#pragma once

#include "CCObject.h"

namespace cocos2d {

class CCInteger : public CCObject {
public:
    explicit CCInteger(int v) : m_value(v) {}
    // Autoreleased.
    static CCInteger* create(int v) {
        CCInteger* boxed = new CCInteger(v);
        boxed->autorelease();
        return boxed;
    }
    int getValue() const { return m_value; }

private:
    int m_value;
};

} // namespace cocos2d
