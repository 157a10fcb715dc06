// Running a test under a locale with a decimal comma, as the program does after the toolkit starts.
#pragma once

#include <clocale>
#include <string>

// Switches the process to a decimal-comma locale when the machine has one (the C locale otherwise) and
// back on destruction. `active()` says whether a comma locale was found.
class ScopedCommaLocale {
public:
    ScopedCommaLocale() {
        const char* previous = std::setlocale(LC_ALL, nullptr);
        saved = previous != nullptr ? previous : "C";
        for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                found = true;
                break;
            }
        }
    }
    ~ScopedCommaLocale() { std::setlocale(LC_ALL, saved.c_str()); }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool active() const { return found; }

private:
    std::string saved;
    bool found = false;
};
