// The brush setting file grammar and the file reader.
//
// Every fixed-size buffer here is sized for the grammar's limits, and every copy is bounded by its
// buffer; text beyond a limit makes its line or part not fit, and what does not fit is ignored.
#include "brush_file.h"

#include "brush.h"
#include "brush_settings.h"
#include "c_locale.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace brush {
namespace {

constexpr std::size_t kLineBuffer = kMaxLineLength + 1;
constexpr int kMaxCurvePoints = 8;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The setting or input among `count` names equal to the `length` characters at `name`, or -1.
template <typename Info> int find_name(const Info* table, int count, const char* name, std::size_t length) {
    if (length > kMaxNameLength) return -1;
    for (int i = 0; i < count; i++)
        if (ascii_iequal(name, length, table[i].name)) return i;
    return -1;
}

const char* skip_spaces(const char* p) {
    while (*p == ' ') p++;
    return p;
}

// Reads one pair text: leading spaces and '(' skipped, cut at the last ')', x before the first space and
// y after it. Returns 0, -1 without a space, -3 unless both are finite numbers (as floats).
int parse_point(const char* text, float* x, float* y) {
    while (*text == ' ' || *text == '(') text++;
    const char* close = std::strrchr(text, ')');
    const std::size_t length = close != nullptr ? static_cast<std::size_t>(close - text) : std::strlen(text);
    const void* spaceAt = std::memchr(text, ' ', length);
    if (spaceAt == nullptr) return -1;
    const char* space = static_cast<const char*>(spaceAt);
    const std::size_t xLength = static_cast<std::size_t>(space - text);
    if (xLength > kMaxXTextLength) return -3;
    char xText[kMaxXTextLength + 1];
    std::memcpy(xText, text, xLength);
    xText[xLength] = '\0';
    std::string yText(space + 1, static_cast<std::size_t>(text + length - (space + 1)));

    char* end = nullptr;
    const double xv = strtod_c_locale(xText, &end);
    if (end == xText) return -3;
    const double yv = strtod_c_locale(yText.c_str(), &end);
    if (end == yText.c_str()) return -3;
    *x = static_cast<float>(xv);
    *y = static_cast<float>(yv);
    return std::isfinite(*x) && std::isfinite(*y) ? 0 : -3;
}

} // namespace

bool ascii_iequal(const char* a, std::size_t length, const char* b) {
    for (std::size_t i = 0; i < length; i++) {
        if (b[i] == '\0' || ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return b[length] == '\0';
}

const char* MyStrToK(char* out, std::size_t outSize, const char* in, char delimiter, bool* tooLong) {
    while (*in == ' ' || *in == delimiter) in++;
    const char* stop = std::strchr(in, delimiter);
    const std::size_t length = stop != nullptr ? static_cast<std::size_t>(stop - in) : std::strlen(in);
    const bool fits = length < outSize;
    if (tooLong != nullptr) *tooLong = !fits;
    const std::size_t copied = fits ? length : 0;
    std::memcpy(out, in, copied);
    out[copied] = '\0';
    return stop != nullptr ? stop + 1 : nullptr;
}

const char* GetNextLineData(const char* text, char* out, std::size_t outSize) {
    const char* newline = std::strchr(text, '\n');
    std::size_t length = newline != nullptr ? static_cast<std::size_t>(newline - text) : std::strlen(text);
    if (newline != nullptr && length > 0 && text[length - 1] == '\r') length--;
    const std::size_t copied = length < outSize ? length : 0;
    std::memcpy(out, text, copied);
    out[copied] = '\0';
    return newline != nullptr ? newline + 1 : nullptr;
}

int SetBaseValue(const char* text, Brush* brush) {
    const char* space = std::strchr(text, ' ');
    if (space == nullptr) return -1;
    const int setting =
        find_name(BrushSettingsParam, BRUSH_SETTINGS_COUNT, text, static_cast<std::size_t>(space - text));
    if (setting < 0) return -2;
    brush->set_base_value(setting, static_cast<float>(atof_c_locale(space + 1)));
    return setting;
}

int SetInputPara(const char* text, int setting, Brush* brush) {
    text = skip_spaces(text);
    const char* space = std::strchr(text, ' ');
    if (space == nullptr) return -1;
    const int input = find_name(InputParam, INPUT_COUNT, text, static_cast<std::size_t>(space - text));
    if (input < 0) return -2;

    const char* points = space + 1;
    int n = 1;
    for (const char* p = points; *p != '\0'; p++) n += *p == ',';
    if (n < 2 || n > kMaxCurvePoints) return -3;

    // Check the whole curve before the brush sees any of it.
    float xs[kMaxCurvePoints], ys[kMaxCurvePoints];
    char token[kLineBuffer];
    const char* rest = points;
    int count = 0;
    while (rest != nullptr) {
        bool tooLong = false;
        rest = MyStrToK(token, sizeof token, rest, ',', &tooLong);
        if (tooLong || count == n) return -3;
        if (parse_point(token, &xs[count], &ys[count]) != 0) return -3;
        if (count > 0 && xs[count] < xs[count - 1]) return -3;
        count++;
    }
    if (count != n) return -3;

    brush->set_mapping_n(setting, input, n);
    for (int i = 0; i < n; i++) brush->set_mapping_point(setting, input, i, xs[i], ys[i]);
    return 0;
}

int SetParaValue(int setting, int input, int index, const char* text, Brush* brush) {
    float x = 0.0f, y = 0.0f;
    const int parsed = parse_point(text, &x, &y);
    if (parsed != 0) return parsed;
    if (setting < 0 || setting >= BRUSH_SETTINGS_COUNT || input < 0 || input >= INPUT_COUNT) return -3;
    const CurvePoints& curve = brush->get_mapping(setting).curve(input);
    if (index < 0 || index >= curve.n) return -3;
    if (index > 0 && x < curve.xvalues[index - 1]) return -3;
    brush->set_mapping_point(setting, input, index, x, y);
    return 0;
}

void ApplyBrushSettingLine(const char* line, Brush* brush) {
    if (std::strlen(line) > kMaxLineLength) return;
    if (std::strchr(line, '|') == nullptr) {
        SetBaseValue(line, brush);
        return;
    }
    char part[kLineBuffer];
    bool tooLong = false;
    const char* rest = MyStrToK(part, sizeof part, line, '|', &tooLong);
    if (tooLong || std::strlen(part) > kMaxPartLength) return;
    const int setting = SetBaseValue(part, brush);
    if (setting < 0) return;
    while (rest != nullptr) {
        rest = MyStrToK(part, sizeof part, rest, '|', &tooLong);
        if (!tooLong && std::strlen(part) <= kMaxPartLength) SetInputPara(part, setting, brush);
    }
}

void ApplyBrushSettingText(const char* text, Brush* brush) {
    char line[kLineBuffer];
    while (text != nullptr) {
        text = GetNextLineData(text, line, sizeof line);
        if (std::strlen(line) > 1) ApplyBrushSettingLine(line, brush);
    }
}

int LoadBrushSetting(const char* path, Brush* brush) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "r"), std::fclose);
    if (!file) return -1;
    // A line is read whole before it is judged: one longer than the limit is dropped, not split.
    std::string line;
    bool overlong = false;
    for (;;) {
        const int c = std::getc(file.get());
        if (c != '\n' && c != EOF) {
            if (line.size() <= kMaxLineLength)
                line.push_back(static_cast<char>(c));
            else
                overlong = true;
            continue;
        }
        if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
        if (!overlong && !line.empty() && line.size() <= kMaxLineLength)
            ApplyBrushSettingLine(line.c_str(), brush);
        line.clear();
        overlong = false;
        if (c == EOF) break;
    }
    // A read error (a folder given as the path, say) is not an empty brush file.
    return std::ferror(file.get()) ? -1 : 0;
}

} // namespace brush
