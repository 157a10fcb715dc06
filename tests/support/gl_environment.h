// The one headless GL context of a test process: a 64 x 64 surfaceless screen whose design size matches
// it, made before the first test and released after the last; and read-back of the bound framebuffer.
#pragma once

#include <functional>
#include <vector>

namespace test_support {

// Registers the context with GoogleTest. `beforeRelease` runs while the context is still current, for
// freeing GL objects that outlive the tests (a canvas registry, caches). Call once, from a static
// initialiser of the test executable.
bool RegisterHeadlessGL(std::function<void()> beforeRelease = {});

// RGBA8 pixels of the bound framebuffer's rectangle, bottom row first.
std::vector<unsigned char> ReadPixels(int x, int y, int w, int h);

} // namespace test_support
