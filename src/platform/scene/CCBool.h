// A boxed bool, as carried in notifications, sets and dictionaries.
#pragma once

#include "CCObject.h"

namespace cocos2d {

class CCBool : public CCObject {
public:
    explicit CCBool(bool v) : m_value(v) {}
    // Autoreleased.
    static CCBool* create(bool v) {
        CCBool* boxed = new CCBool(v);
        boxed->autorelease();
        return boxed;
    }
    bool getValue() const { return m_value; }

private:
    bool m_value;
};

} // namespace cocos2d
