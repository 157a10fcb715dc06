// The engine's answer to a caller's mistake: a cv::Exception with StsBadArg, raised by a named function.
#pragma once

#include <functional>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

// Expects `call` to raise StsBadArg from `function`, with `message` when it is given.
inline void ExpectBadArgument(const std::function<void()>& call, const char* function,
                              const char* message = nullptr) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const cv::Exception& e) {
        EXPECT_EQ(e.code, cv::Error::StsBadArg);
        EXPECT_EQ(e.func, function);
        if (message != nullptr) {
            EXPECT_EQ(e.err, message);
        }
    }
}
