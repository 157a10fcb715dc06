// Number formatting and parsing that ignore the user's locale.
//
// The program sets the user's locale at start-up, which would turn "0.5" into "0,5" in printf output and
// make atof stop at the '.' of a brush file. The engine's messages and files always use the C locale.
#pragma once

#include <string>

namespace brush {

// printf to the standard output in the C locale.
void print_c_locale(const char* format, ...) __attribute__((format(printf, 1, 2)));

// snprintf into a string in the C locale.
std::string format_c_locale(const char* format, ...) __attribute__((format(printf, 1, 2)));

// atof in the C locale: leading spaces skipped, trailing text ignored, 0 when no number starts the text.
double atof_c_locale(const char* text);

// strtod in the C locale: *end (when not NULL) points after the number, or at `text` when none starts it.
double strtod_c_locale(const char* text, char** end);

} // namespace brush
