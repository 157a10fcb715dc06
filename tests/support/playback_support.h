// Fixtures of the playback tests: a source document recorded through the interface with everything a
// replay must bring back (strokes in several layers, a layer painted, cleared and deleted, a filter, a
// background, a picture imported into a paint layer, an image layer, a text layer and its conversion into
// a paint layer, a layer copy moved and painted, brush settings changed (a jitter among them), layers
// reordered, made half transparent and hidden), its picture and export, and the comparison of pictures.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/canvas_paint_support.h"
#include "support/document_export.h"
#include "text/CRenderFont.h"

namespace playback_test {

using canvas_test::Bytes;
using gpu_test::Picture;
using gpu_test::Rgba;

constexpr VL_RECT kView{-128, -128, 256, 256};
constexpr int kSize = 256;
// The image layer's picture: 48 x 40 pixels at (-110, -120), a gradient, opaque.
constexpr VL_RECT kImage{-110, -120, 48, 40};

// Largest channel difference and the number of pixels that differ by more than 2.
struct Difference {
    int largest = 0;
    int differing = 0;
};

inline Difference Compare(const unsigned char* a, const unsigned char* b, size_t pixels) {
    Difference d;
    for (size_t i = 0; i < pixels; ++i) {
        int most = 0;
        for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(a[i * 4 + c] - b[i * 4 + c]));
        d.largest = std::max(d.largest, most);
        d.differing += most > 2;
    }
    return d;
}

inline Difference Compare(const Picture& a, const Picture& b) {
    EXPECT_EQ(std::make_pair(a.width, a.height), std::make_pair(b.width, b.height));
    if (a.width != b.width || a.height != b.height) return Difference{255, a.width * a.height};
    return Compare(a.bytes.data(), b.bytes.data(), static_cast<size_t>(a.width) * a.height);
}

// Pixels whose alpha is above 64.
inline int Inked(const Picture& picture) {
    int n = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) n += picture.at(x, y).a > 64;
    return n;
}

// The image layer's picture, bottom row first.
inline Bytes ImagePixels() {
    Bytes bytes(static_cast<size_t>(kImage.width) * kImage.height * 4);
    for (int y = 0; y < kImage.height; ++y)
        for (int x = 0; x < kImage.width; ++x) {
            unsigned char* p = &bytes[(static_cast<size_t>(y) * kImage.width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 5);
            p[1] = static_cast<unsigned char>(y * 6);
            p[2] = 160;
            p[3] = 255;
        }
    return bytes;
}

// A whole-painting export: the block and its size.
using Export = test_support::DocumentExport;
using test_support::ExportAll;

inline Difference Compare(const Export& a, const Export& b) {
    EXPECT_EQ(std::make_pair(a.width, a.height), std::make_pair(b.width, b.height));
    if (a.width != b.width || a.height != b.height) return Difference{255, a.width * a.height};
    return Compare(a.pixels.data(), b.pixels.data(), static_cast<size_t>(a.width) * a.height);
}

// The source document, recorded through the interface; its picture and export at the end.
struct SourceDocument {
    Picture picture{kSize, kSize};
    Export exported;
    int events = 0;     // its newest EventIndex
    int brushEvent = 0; // the index of its brush's event
    int imageLayer = 0;
    // The brush's opacity setting when the document ends.
    static constexpr float opacity = 0.5f;

    // A setting kept for editing (below 5) and one only set on the brush (its dabs per radius).
    static constexpr int kOpacitySetting = 0;
    static constexpr int kUnkeptSetting = 6;
    // The dabs' random offset.
    static constexpr int kJitterSetting = 13;

    // Records the document at `path`. Call with ASSERT_NO_FATAL_FAILURE.
    void Record(const std::string& path) {
        ASSERT_TRUE(paint_test::OpenBrushPackage());
        paint_test::Document source(path, kView, kSize);
        void* h = source.handle();
        void* brush = VLD_CreateBrushFromPackage(h, "pen_1.bru");
        ASSERT_NE(brush, nullptr);
        using paint_test::Line;
        using paint_test::PaintStroke;
        ASSERT_GT(PaintStroke(h, brush, 0x0000ff, Line(-100, 60, -60)), -1); // red in layer 1
        const int second = VLD_Layer_Add(h, 1);
        ASSERT_GT(second, 0);
        ASSERT_GT(PaintStroke(h, brush, 0x00ff00, Line(-80, 80, 0)), -1); // green in layer 2
        // A layer painted, cleared and deleted leaves nothing to see.
        const int third = VLD_Layer_Add(h, 2);
        ASSERT_GT(PaintStroke(h, brush, 0xff00ff, Line(-60, 60, 40)), -1);
        ASSERT_EQ(0, VLD_Layer_Clear(h, third));
        ASSERT_EQ(0, VLD_Layer_Delete(h, third, false));
        VLD_Layer_SetActive(h, second); // -1 when the deletion already made it the active one
        char name[128] = {};
        ASSERT_EQ(0, VLD_GetAlgorithmName(1, name));
        ASSERT_EQ(0, VLD_Layer_AddImageFilter(h, second, name));
        ASSERT_EQ(0, VLD_SetBackground(h, "null", false, true));
        // A picture into the paint layer 2, and an image layer.
        Bytes pixels = ImagePixels();
        ASSERT_EQ(0, VLD_LayerPaint_ImportImageData(h, second, pixels.data(), kImage.width, kImage.height, 70,
                                                    -110));
        ASSERT_EQ(0, VLD_Layer_Add_ImageData(h, IMAGE_LAYER, 2, pixels.data(), kImage.width, kImage.height,
                                             kImage.x, kImage.y));
        imageLayer = VLD_Layer_GetActive(h);
        ASSERT_EQ(IMAGE_LAYER, VLD_Layer_GetType(h, imageLayer));
        const int text = VLD_Layer_Add2(h, 3, TEXT_LAYER);
        ASSERT_GT(text, 0);
        ASSERT_EQ(0, VLD_LayerText_SetText(h, text, "Replayed"));
        DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(h, text);
        format.BPx0 = -120, format.BPy0 = 80, format.BPx1 = -60, format.BPy1 = 80;
        format.BPx2 = 60, format.BPy2 = 80, format.BPx3 = 120, format.BPy3 = 80;
        format.FontColor = 0xffff0000u;
        ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(h, text, &format, true));
        ASSERT_EQ(0, VLD_LayerText_SetFont(h, text, FallbackFontFile().c_str(), 40, 0));
        // Converted before it was ever drawn (its bounds still its control points' box), as a replay that
        // is not shown converts it.
        ASSERT_EQ(0, VLD_Layer_Convert(h, text, PAINT_LAYER));
        // A copy of layer 1, moved down and painted blue.
        ASSERT_EQ(0, VLD_Layer_SetActive(h, 1));
        ASSERT_EQ(0, VLD_Layer_Copy(h, 1));
        const int copy = VLD_Layer_GetActive(h);
        ASSERT_EQ(0, VLD_Layer_SetOffset(h, copy, 10, 100));
        ASSERT_GT(PaintStroke(h, brush, 0xff0000, Line(-20, 100, -90)), -1);
        // A fainter brush (a stored setting and one beyond the five kept) paints a stroke into a new layer;
        // the layer goes to the bottom, layer 2 to half opacity, and a layer painted and hidden shows
        // nothing.
        VLD_SetBrushParam(h, brush, kOpacitySetting, opacity);
        VLD_SetBrushParam(h, brush, kUnkeptSetting, 2.0f);
        // Dabs thrown about at random: a replay point by point must draw the same throws.
        VLD_SetBrushParam(h, brush, kJitterSetting, 1.5f);
        const int wide = VLD_Layer_Add(h, 5);
        ASSERT_GT(wide, 0);
        ASSERT_GT(PaintStroke(h, brush, 0x00ffff, Line(-100, 100, 20)), -1);
        ASSERT_EQ(0, VLD_Layer_ChangeOrder(h, wide, 0));
        ASSERT_EQ(0, VLD_Layer_SetAlpha(h, second, 128, true));
        const int hidden = VLD_Layer_Add(h, 6);
        ASSERT_GT(hidden, 0);
        ASSERT_GT(PaintStroke(h, brush, 0x808080, Line(-100, 100, -20)), -1);
        ASSERT_EQ(0, VLD_Layer_SetVisible(h, hidden, false));
        ASSERT_EQ(0, VLD_StartRefreshing(h));
        picture = paint_test::Composite(source.canvas());
        exported = ExportAll(h);
        VLD_DestroyBursh(h, brush);
        source.store().WaitFinfishSaving();
        events = source.store().GetMaxEventIndex();
        for (const myeventinfo& e : canvas_test::EventsOf(source.store()))
            if (e.EventClass == EVENT_BRUSH_CREATE) {
                brushEvent = e.EventIndex;
                break;
            }
        ASSERT_GT(Inked(picture), 500);
    }
};

// The source document recorded once per test program into a folder of its own (recording it takes
// seconds, and every test only reads it): `source` becomes it and its closed file is copied to `path`.
// Call with ASSERT_NO_FATAL_FAILURE; a failed recording is tried again by the next test.
inline void CopyRecordedSource(SourceDocument& source, const std::string& path) {
    static test_support::TempDir folder{"playback-source"};
    static SourceDocument recorded;
    static bool done = false;
    const std::string file = folder.File("source.dwdb");
    if (!done) {
        std::filesystem::remove(file);
        ASSERT_NO_FATAL_FAILURE(recorded.Record(file));
        done = true;
    }
    // The replays create the source's brush from the package, which another test may have closed.
    ASSERT_TRUE(paint_test::OpenBrushPackage());
    source = recorded;
    ASSERT_TRUE(std::filesystem::copy_file(file, path));
}

} // namespace playback_test
