// The whole painting of a paint document, exported through the engine's interface
// (VLD_ExportAllToImageBuf) into a square of 2048 pixels, for tests that compare two documents' pictures.
// Header only: for test programs that link the paint document engine and GoogleTest.
#pragma once

#include "paintdoc/vld.h"

#include <gtest/gtest.h>

#include <vector>

namespace test_support {

// The exported block (RGBA) and its size.
struct DocumentExport {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

inline DocumentExport ExportAll(void* handle) {
    constexpr int kSide = 2048; // a multiple of every canvas size the tests use
    DocumentExport e;
    e.width = e.height = kSide;
    e.pixels.assign(static_cast<size_t>(kSide) * kSide * 4, 0);
    EXPECT_EQ(VLD_ExportAllToImageBuf(handle, e.pixels.data(), &e.width, &e.height), 0);
    e.pixels.resize(static_cast<size_t>(e.width) * e.height * 4);
    return e;
}

} // namespace test_support
