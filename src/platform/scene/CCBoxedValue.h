// A boxed plain value (int, float, double, bool), as carried in notifications, sets and dictionaries.
// Each boxed type derives from this once, so a receiver tells them apart by type.
#pragma once

#include "CCObject.h"

namespace cocos2d {

template <typename Value, typename Boxed> class CCBoxedValue : public CCObject {
public:
    explicit CCBoxedValue(Value value) : m_value(value) {}
    // Autoreleased.
    static Boxed* create(Value value) {
        auto* boxed = new Boxed(value);
        boxed->autorelease();
        return boxed;
    }
    Value getValue() const { return m_value; }

private:
    Value m_value;
};

} // namespace cocos2d
