// The project's fatal assertion: a check of a programming error that stays on in every build type.
//
// `assert` disappears under NDEBUG; these checks guard invariants whose violation would corrupt memory or
// results, so they print the failed condition with its source file and line and abort in release builds
// too. Bad input from a file or a user is never checked this way: it gets an error code.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace platform {

[[noreturn]] inline void fatal_assert_failed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "Assertion failed: (%s), file %s, line %d.\n", condition, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace platform

// FATAL_ASSERT(cond): aborts naming `cond` when it is false.
#define FATAL_ASSERT(cond)                                                                                   \
    ((cond) ? static_cast<void>(0) : ::platform::fatal_assert_failed(#cond, __FILE__, __LINE__))

// FATAL_ASSERT_MSG(cond, text): the same, naming the condition by `text`; for checks whose natural wording
// (say, over pointers) differs from how the code writes them (over indices).
#define FATAL_ASSERT_MSG(cond, text)                                                                         \
    ((cond) ? static_cast<void>(0) : ::platform::fatal_assert_failed(text, __FILE__, __LINE__))
