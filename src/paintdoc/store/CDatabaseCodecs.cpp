// The store's text codecs for records that travel through the event log as "key=value" tokens: a text
// layer's drawing format and a layer's filter list. Numbers go through std::to_chars and std::from_chars,
// so a document reads and writes the same whatever the process's locale.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>

#include "platform/base/fatal_assert.h"
#include "store/CDatabase.h"

namespace {

// Longest Name and text value a filter list may carry, as the readers' buffers hold them.
constexpr size_t kMaxFilterName = 2047;
// Caps the text of a PARAM_TYPE_TEXT or PARAM_TYPE_TEXT_8 value read back from a filter list; the
// reader zeroes the whole szText array and then copies at most this many bytes into it.
constexpr size_t kMaxTextValue = 511;

// Converts the text after the token's first '=' into `field`; a value that does not convert (or a token
// without '=') leaves the field as it was. Like the C library's scanf, a leading '+' and, for unsigned
// fields, a leading '-' (wrapping modulo 2^32) are accepted. True when the field was set.
template <class T> bool DecodeValue(const std::string& token, T& field) {
    // The field name is not compared: only the part after the first '=' counts, so "X=5" fills
    // whichever field the caller passed.
    size_t equals = token.find('=');
    if (equals == std::string::npos) return false;
    const char* first = token.c_str() + equals + 1;
    const char* last = token.c_str() + token.size();
    // std::from_chars rejects a leading '+', so it is skipped here to accept "Spacing=+1.5" the
    // way scanf would.
    if (first != last && *first == '+') ++first;
    if constexpr (std::is_floating_point_v<T>) {
        T value;
        // from_chars stops at the first character it cannot use and still succeeds, so "2.500000"
        // gives 2.5 and "2.5px" also gives 2.5; an empty value fails and leaves the field.
        if (std::from_chars(first, last, value).ec != std::errc()) return false;
        field = value;
    } else {
        // Integers are parsed as long long and then narrowed, so "-1" stored into an unsigned
        // 32-bit field becomes 4294967295 and "12abc" stores 12.
        long long value;
        if (std::from_chars(first, last, value).ec != std::errc()) return false;
        field = static_cast<T>(value);
    }
    return true;
}

// "key=value " pieces; the value printed as "%u", "%d" or "%f".
void AppendKey(std::string& out, const char* key) {
    out += key;
    out += '=';
}

template <class T> void AppendInteger(std::string& out, const char* key, T value) {
    // 24 characters hold any 64-bit integer: at most 20 digits plus a sign.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    AppendKey(out, key);
    out.append(digits, result.ptr);
    out += ' ';
}

void AppendFixed(std::string& out, const char* key, float value) {
    // Fixed notation of the largest double needs 309 digits before the point.
    char digits[400];
    // The float is widened to double and printed in fixed notation with exactly six decimals, so
    // 1.5f becomes "1.500000" and the text does not depend on the locale.
    auto result = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value),
                                std::chars_format::fixed, 6);
    AppendKey(out, key);
    out.append(digits, result.ptr);
    out += ' ';
}

// Stops at the first null byte or after `size` bytes, so a name that fills its whole array without
// a terminator is still read within the array.
std::string Bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Each parameter always yields exactly two tokens, "ParaType=<code> " and then a value or
// placeholder, so the reader can take the second token unconditionally and stay aligned.
void AppendParameter(std::string& out, const UNI_VARIABLE& param) {
    const std::string name = Bounded(param.szName, sizeof param.szName);
    AppendInteger(out, "ParaType", param.nType);
    switch (param.nType) {
    case PARAM_TYPE_INT:
        AppendInteger(out, name.c_str(), param.varValue.nValue);
        return;
    case PARAM_TYPE_FLOAT:
        AppendFixed(out, name.c_str(), param.varValue.fValue);
        return;
    case PARAM_TYPE_TEXT:
    case PARAM_TYPE_TEXT_8:
        AppendKey(out, name.c_str());
        out += Bounded(param.varValue.szText, sizeof param.varValue.szText);
        out += ' ';
        return;
    case PARAM_TYPE_RGBA:
    case PARAM_TYPE_RGB:
        AppendInteger(out, name.c_str(), param.varValue.uColor);
        return;
    // Any other code, including an invalid one, repeats the ParaType token as the placeholder. The
    // reader then keeps the catalogue's value for it.
    default:
        FATAL_ASSERT_MSG(param.nType != PARAM_TYPE_RESERVED, "false");
        AppendInteger(out, "ParaType", param.nType);
        return;
    }
}

} // namespace

// The token order must match the decoder's fixed indices 0 to 19: four header fields, eight corner
// coordinates (tokens 4 to 11), and then the eight remaining fields.
std::string CDatabase::SerialStringDrawingTextFormat(const DRAWING_TEXT_FORMAT* format) {
    std::string out;
    AppendInteger(out, "FontColor", format->FontColor);
    AppendInteger(out, "EdgeColor", format->EdgeColor);
    AppendInteger(out, "TxtMode", format->TxtMode);
    AppendFixed(out, "Spacing", format->Spacing);
    const char* pointKeys[] = {"BPx0", "BPy0", "BPx1", "BPy1", "BPx2", "BPy2", "BPx3", "BPy3"};
    const float points[] = {format->BPx0, format->BPy0, format->BPx1, format->BPy1,
                            format->BPx2, format->BPy2, format->BPx3, format->BPy3};
    for (int i = 0; i < 8; ++i) AppendFixed(out, pointKeys[i], points[i]);
    AppendInteger(out, "bEdge", format->bEdge);
    AppendInteger(out, "bEFilled", format->bEFilled);
    AppendFixed(out, "EScale", format->EScale);
    AppendFixed(out, "EWidth", format->EWidth);
    AppendInteger(out, "Align", format->Align);
    AppendInteger(out, "LineW", format->LineW);
    AppendFixed(out, "LineS", format->LineS);
    AppendInteger(out, "TextStyleIndex", format->TextStyleIndex);
    // Safe to drop one character here because the last AppendInteger always ends its token with a
    // blank.
    out.pop_back(); // the last token ends without a blank
    return out;
}

int CDatabase::DecodeStringToDrawingTextFormat(const std::string& text, DRAWING_TEXT_FORMAT* format) {
    // Splits on any whitespace. A text with fewer than twenty tokens leaves the missing strings
    // empty, and DecodeValue refuses an empty string (there is no '='), so those fields keep the
    // caller's values.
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

// Name and text values are written as they are, so they read back correctly only if they contain
// no whitespace: the reader splits tokens on blanks.
std::string CDatabase::SerialStringAlgorithms(const std::vector<_structAlgorithmItem>& filters) {
    std::string out;
    AppendInteger(out, "FiltersCount", static_cast<int>(filters.size()));
    for (const _structAlgorithmItem& filter : filters) {
        AppendInteger(out, "nAlgorithm", filter.nAlgorithm);
        AppendKey(out, "Name");
        out += filter.Name;
        out += ' ';
        AppendInteger(out, "Type", filter.Type);
        AppendInteger(out, "ParamsCount", static_cast<int>(filter.vectorParam.size()));
        for (const UNI_VARIABLE& param : filter.vectorParam) AppendParameter(out, param);
    }
    return out;
}

namespace {

// Reads a filter list token by token; the first mismatch with the catalogue stops it with a reason.
class FilterListReader {
public:
    FilterListReader(const std::string& text, const std::vector<_structAlgorithmItem>& catalogue)
        : m_tokens(text), m_catalogue(catalogue) {}

    // The decoded filters into `out`; false (and `why`) when the list does not match the catalogue.
    bool Read(std::vector<_structAlgorithmItem>& out) {
        std::string token;
        long long count = 0;
        if (!(m_tokens >> token)) return true; // an empty text holds no filter
        DecodeValue(token, count);
        for (long long i = 0; i < count; ++i) {
            _structAlgorithmItem filter;
            if (!ReadFilter(filter)) return false;
            out.push_back(std::move(filter));
        }
        return true;
    }
    const std::string& Why() const { return m_why; }

private:
    bool Fail(const std::string& why) {
        m_why = why;
        return false;
    }
    bool Next(std::string& token) {
        // Fail always returns false, so a stream that has run out yields false and records the
        // reason.
        return static_cast<bool>(m_tokens >> token) || Fail("the list ends early");
    }

    // Reads the four header tokens and looks the filter up by Name alone. Its id and parameter
    // count must then equal the catalogue entry's. Type is read but not checked.
    bool ReadFilter(_structAlgorithmItem& filter) {
        std::string token;
        int count = 0;
        if (!Next(token)) return false;
        DecodeValue(token, filter.nAlgorithm);
        if (!Next(token)) return false;
        const size_t equals = token.find('=');
        // The name is cut to kMaxFilterName characters. A token without '=' leaves Name as it was
        // constructed, so the catalogue lookup decides the outcome.
        if (equals != std::string::npos) filter.Name = token.substr(equals + 1, kMaxFilterName);
        if (!Next(token)) return false;
        DecodeValue(token, filter.Type);
        if (!Next(token)) return false;
        DecodeValue(token, count);

        auto known = std::find_if(m_catalogue.begin(), m_catalogue.end(),
                                  [&](const _structAlgorithmItem& item) { return item.Name == filter.Name; });
        if (known == m_catalogue.end()) return Fail("unknown filter \"" + filter.Name + "\"");
        if (known->nAlgorithm != filter.nAlgorithm) return Fail("filter id does not match its name");
        if (count != static_cast<int>(known->vectorParam.size())) return Fail("wrong number of parameters");
        // Parameters are read in catalogue order, and each one starts as a copy of the catalogue's
        // definition. Its name and default therefore come from the catalogue, not from the text.
        for (const UNI_VARIABLE& definition : known->vectorParam) {
            UNI_VARIABLE param = definition;
            if (!ReadParameter(param)) return false;
            filter.vectorParam.push_back(param);
        }
        return true;
    }

    bool ReadParameter(UNI_VARIABLE& param) {
        std::string token;
        int type = 0;
        if (!Next(token)) return false;
        // A type token that does not convert, or whose code differs from the catalogue's, rejects
        // the whole list.
        if (!DecodeValue(token, type) || type != param.nType) return Fail("parameter of the wrong type");
        if (param.nType == PARAM_TYPE_RESERVED) return Fail("parameter of the reserved type 7");
        if (!Next(token)) return false; // the value, or the placeholder of types without one
        switch (param.nType) {
        case PARAM_TYPE_INT:
            DecodeValue(token, param.varValue.nValue);
            break;
        case PARAM_TYPE_FLOAT:
            DecodeValue(token, param.varValue.fValue);
            break;
        case PARAM_TYPE_TEXT:
        case PARAM_TYPE_TEXT_8:
            if (size_t equals = token.find('='); equals != std::string::npos) {
                // Zeroing the array first means the copied text is followed by null bytes whenever
                // szText is longer than kMaxTextValue.
                const std::string text = token.substr(equals + 1, kMaxTextValue);
                std::memset(param.varValue.szText, 0, sizeof param.varValue.szText);
                std::memcpy(param.varValue.szText, text.data(), text.size());
            }
            break;
        case PARAM_TYPE_RGBA:
        case PARAM_TYPE_RGB:
            DecodeValue(token, param.varValue.uColor);
            break;
        default:
            break; // a placeholder: the catalogue's value stays
        }
        return true;
    }

    std::istringstream m_tokens;
    const std::vector<_structAlgorithmItem>& m_catalogue;
    std::string m_why;
};

} // namespace

// Decodes into a local vector first, so a list that fails partway appends nothing to `filters`.
int CDatabase::DecodeStringToAlgorithms(const std::string& text, std::vector<_structAlgorithmItem>& filters,
                                        const std::vector<_structAlgorithmItem>& catalogue) {
    std::vector<_structAlgorithmItem> decoded;
    FilterListReader reader(text, catalogue);
    if (!reader.Read(decoded)) {
        std::printf("Error10:filter list ignored: %s\n", reader.Why().c_str());
        return -1;
    }
    filters.insert(filters.end(), decoded.begin(), decoded.end());
    return 0;
}

int CDatabase::DecodeStringToAlgorithms(const std::string& text, std::vector<_structAlgorithmItem>& filters) {
    // Checks against the process-wide filter catalogue held by CImageFilterInfo's shared instance.
    return DecodeStringToAlgorithms(text, filters,
                                    CImageFilterInfo::GetImageFilterInfoInstance()->vectorAlgorithm);
}
