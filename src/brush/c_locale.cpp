// Locale-independent printf and atof over a C locale object made once per process.
#include "c_locale.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace brush {
namespace {

// Never freed: it lives for the process, and uselocale may still point at it from any thread.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Switches this thread to the C locale for its lifetime; other threads keep theirs.
class ScopedCLocale {
public:
    ScopedCLocale() : previous(uselocale(c_locale())) {}
    ~ScopedCLocale() { uselocale(previous); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t previous;
};

} // namespace

void print_c_locale(const char* format, ...) {
    ScopedCLocale scope;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

std::string format_c_locale(const char* format, ...) {
    ScopedCLocale scope;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

double atof_c_locale(const char* text) { return strtod_c_locale(text, nullptr); }

double strtod_c_locale(const char* text, char** end) { return strtod_l(text, end, c_locale()); }

} // namespace brush
