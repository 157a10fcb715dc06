// Matching the project's fatal assertion message in death tests.
#pragma once

#include <string>

// A regular expression matching the assertion message that names `condition`.
inline std::string assertion_pattern(const std::string& condition) {
    std::string escaped;
    for (char c : condition) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) escaped += '\\';
        escaped += c;
    }
    return "Assertion failed: \\(" + escaped + "\\)";
}
