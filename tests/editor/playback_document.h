// A document for the playback tests, recorded through the engine's interface with what a replay must
// bring back: strokes in two layers (red across y = -60, green across y = 0), a filter on the second, an
// image layer (a blue-dominant gradient) and a text layer; its whole-painting export. Needs the build's
// brush package in the program's resources and a current GL context.
#pragma once

#include "paintdoc/vld.h"
#include "platform/base/resource_directory.h"
#include "support/document_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace playback_document {

// The document's view and canvas (canvas px); everything drawn lies inside.
constexpr VL_RECT kView{-128, -128, 256, 256};
constexpr int kSize = 256;
// The strokes: rows and their first and last x.
constexpr int kRedY = -60, kGreenY = 0, kStrokeFrom = -100, kStrokeTo = 60;
// The image layer's picture at its top-left corner.
constexpr VL_RECT kImage{-110, 70, 48, 40};

using Export = test_support::DocumentExport;
using test_support::ExportAll;

// The largest channel difference of two exports (255 when their sizes differ).
inline int LargestDifference(const Export& a, const Export& b) {
    if (a.width != b.width || a.height != b.height) return 255;
    int largest = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        largest = std::max(largest, std::abs(a.pixels[i] - b.pixels[i]));
    return largest;
}

inline int NoRefresh(int, int) { return 0; }

inline void Stroke(void* h, void* brush, unsigned colour, int y) {
    VLD_BeginOneStroke(h);
    float dtime = 5.1f; // above 5: the first point of a stroke
    for (int x = kStrokeFrom; x <= kStrokeTo; x += 8) {
        VLD_StrokeTo(h, brush, colour, x, y, 1.0f, dtime);
        dtime = 0.01f;
    }
    VLD_EndOneStroke(h);
}

// Records the document at `path` (a new file) and returns its export. Call with ASSERT_NO_FATAL_FAILURE.
inline void Record(const std::string& path, Export* exported) {
    const std::string package = platform::programResourceDirectory() + "/brush.dat";
    ASSERT_NE(VLD_Init(package.c_str()), nullptr) << package;
    void* h = VLD_OpenDatabaseAndTable2(path.c_str(), NoRefresh, kView.x, kView.y, kView.width, kView.height,
                                        kSize, kSize);
    ASSERT_NE(h, nullptr);
    void* brush = VLD_CreateBrushFromPackage(h, "pen_1.bru");
    ASSERT_NE(brush, nullptr);
    Stroke(h, brush, 0x0000ff, kRedY); // colours are 0xBBGGRR
    const int second = VLD_Layer_Add(h, 1);
    ASSERT_GT(second, 0);
    Stroke(h, brush, 0x00ff00, kGreenY);
    char filter[128] = {};
    ASSERT_EQ(0, VLD_GetAlgorithmName(1, filter));
    ASSERT_EQ(0, VLD_Layer_AddImageFilter(h, second, filter));
    std::vector<unsigned char> pixels(static_cast<size_t>(kImage.width) * kImage.height * 4);
    for (int y = 0; y < kImage.height; ++y)
        for (int x = 0; x < kImage.width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * kImage.width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 2);
            p[1] = static_cast<unsigned char>(y * 2);
            p[2] = 200;
            p[3] = 255;
        }
    ASSERT_EQ(0, VLD_Layer_Add_ImageData(h, IMAGE_LAYER, 2, pixels.data(), kImage.width, kImage.height,
                                         kImage.x, kImage.y));
    const int text = VLD_Layer_Add2(h, 3, TEXT_LAYER);
    ASSERT_GT(text, 0);
    ASSERT_EQ(0, VLD_LayerText_SetText(h, text, "Replayed"));
    ASSERT_EQ(0, VLD_StartRefreshing(h));
    ASSERT_EQ(0, VLD_WaitRefreshed2(h));
    *exported = ExportAll(h);
    VLD_DestroyBursh(h, brush);
    VLD_CloseDatabase(h);
}

} // namespace playback_document
