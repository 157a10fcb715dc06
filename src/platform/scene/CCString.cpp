// Boxed texts.
#include "CCString.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace cocos2d {

CCString* CCString::create(const std::string& text) {
    auto* boxed = new CCString(text);
    boxed->autorelease();
    return boxed;
}

CCString* CCString::createWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    // Measuring with a null buffer returns the needed length. The copy is needed because a va_list
    // cannot be read twice.
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length (an encoding error) gives an empty text.
    std::vector<char> buffer(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0) std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    return create(std::string(buffer.data()));
}

// atoi reads the leading digits and returns 0 when there are none.
int CCString::intValue() const { return std::atoi(m_sString.c_str()); }

// Read with the "C" conventions whatever the process locale, so "0.5" is a half everywhere.
float CCString::floatValue() const {
    const char* begin = m_sString.c_str();
    while (*begin == ' ' || *begin == '\t' || *begin == '\n') ++begin;
    // from_chars accepts neither leading white space nor '+', so both are skipped first. On
    // failure the value stays 0.
    if (*begin == '+') ++begin;
    float value = 0.0f;
    std::from_chars(begin, m_sString.c_str() + m_sString.size(), value);
    return value;
}

} // namespace cocos2d
