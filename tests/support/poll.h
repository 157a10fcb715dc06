// Waiting in tests for something another thread or process does: the condition is polled up to a
// deadline that is generous (a sanitizer build on a loaded machine is many times slower than a quiet one)
// and costs nothing when the condition comes. A fixed wait is only for showing that something does NOT
// happen within a while.
#pragma once

#include <chrono>
#include <thread>

namespace test_support {

// How long a test waits for what it expects before it fails.
constexpr double kDeadlineSeconds = 60.0;
constexpr int kDeadlineMilliseconds = 60000;

// Checks `done()` every millisecond until it holds or `seconds` have passed; returns `done()`.
template <typename Done> bool pollUntil(Done done, double seconds = kDeadlineSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace test_support
