// The store's text codecs for records that travel through the event log as "key=value" tokens. Values are
// converted with std::from_chars, so a document decodes the same whatever the process's locale.
#include <charconv>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>

#include "store/CDatabase.h"

namespace {

// Converts the text after the token's first '=' into `field`; a value that does not convert (or a token
// without '=') leaves the field as it was. Like the C library's scanf, a leading '+' and, for unsigned
// fields, a leading '-' (wrapping modulo 2^32) are accepted.
template <class T> void DecodeValue(const std::string& token, T& field) {
    size_t equals = token.find('=');
    if (equals == std::string::npos) return;
    const char* first = token.c_str() + equals + 1;
    const char* last = token.c_str() + token.size();
    if (first != last && *first == '+') ++first;
    if constexpr (std::is_floating_point_v<T>) {
        T value;
        if (std::from_chars(first, last, value).ec == std::errc()) field = value;
    } else {
        long long value;
        if (std::from_chars(first, last, value).ec == std::errc()) field = static_cast<T>(value);
    }
}

} // namespace

int CDatabase::DecodeStringToDrawingTextFormat(const std::string& text, DRAWING_TEXT_FORMAT* format) {
    std::istringstream tokens(text);
    std::string token[20];
    for (std::string& one : token) tokens >> one;
    DecodeValue(token[0], format->FontColor);
    DecodeValue(token[1], format->EdgeColor);
    DecodeValue(token[2], format->TxtMode);
    DecodeValue(token[3], format->Spacing);
    float* points[] = {&format->BPx0, &format->BPy0, &format->BPx1, &format->BPy1,
                       &format->BPx2, &format->BPy2, &format->BPx3, &format->BPy3};
    for (int i = 0; i < 8; ++i) DecodeValue(token[4 + i], *points[i]);
    DecodeValue(token[12], format->bEdge);
    DecodeValue(token[13], format->bEFilled);
    DecodeValue(token[14], format->EScale);
    DecodeValue(token[15], format->EWidth);
    DecodeValue(token[16], format->Align);
    DecodeValue(token[17], format->LineW);
    DecodeValue(token[18], format->LineS);
    DecodeValue(token[19], format->TextStyleIndex);
    return 0;
}
