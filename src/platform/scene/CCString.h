// A boxed UTF-8 text, as carried in notifications and dictionaries.
#pragma once

#include "CCObject.h"

#include <string>

namespace cocos2d {

class CCString : public CCObject {
public:
    CCString() = default;
    explicit CCString(std::string text) : m_sString(std::move(text)) {}
    // Autoreleased.
    static CCString* create(const std::string& text);
    // printf-style; autoreleased.
    static CCString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const char* getCString() const { return m_sString.c_str(); }
    unsigned length() const { return static_cast<unsigned>(m_sString.size()); }
    // The leading number of the text, 0 when there is none.
    int intValue() const;
    float floatValue() const;

    std::string m_sString;
};

} // namespace cocos2d
