// The GL benchmarks' one headless context: a 64 x 64 surfaceless screen made on first use and kept to the
// end of the run; its renderer is printed once.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/scene/headless_scene.h"

namespace bench {

// True when the context exists; otherwise the benchmark is skipped with the reason.
inline bool EnsureGLContext(benchmark::State& state) {
    static std::unique_ptr<platform::gl::HeadlessContext> context;
    if (!context) {
        std::string error;
        context = cocos2d::CreateHeadlessScene(64, 64, &error);
        if (!context) {
            state.SkipWithError(("no headless GL context: " + error).c_str());
            return false;
        }
        std::printf("GL renderer: %s\n", context->Renderer().c_str());
    }
    return true;
}

} // namespace bench
