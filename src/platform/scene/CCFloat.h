// A boxed float, as carried in notifications, sets and dictionaries.
#pragma once

#include "CCObject.h"

namespace cocos2d {

class CCFloat : public CCObject {
public:
    explicit CCFloat(float v) : m_value(v) {}
    // Autoreleased.
    static CCFloat* create(float v) {
        CCFloat* boxed = new CCFloat(v);
        boxed->autorelease();
        return boxed;
    }
    float getValue() const { return m_value; }

private:
    float m_value;
};

} // namespace cocos2d
