// Text layers: their first bounds, the events their changes log (previews and commits), the interface's
// getters, a reopened document restoring text, font and format, drawing through the refresh, and exports
// taken right after an open or a change holding the whole text.
#include "support/canvas_test_support.h"

#include "gpu/CDWContextInfo.h"
#include "gpu/CTexture2D.h"
#include "layers/CTextLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

namespace {

using namespace canvas_test;
using gpu_test::Picture;
using gpu_test::ReadBack;
using gpu_test::Rgba;

// Keeps the events whose class matches, in the order EventsOf returns them. The tests read the
// front as the oldest and the back as the newest. An empty store or an unused class gives an empty
// vector.
std::vector<myeventinfo> EventsOfClass(CDatabase& store, int eventClass) {
    std::vector<myeventinfo> found;
    for (const myeventinfo& event : EventsOf(store))
        if (event.EventClass == eventClass) found.push_back(event);
    return found;
}

// Counts pixels whose alpha is above 64, so faint antialiased fringes are not counted as ink. An
// alpha of 64 is left out and 65 is counted; an all-clear picture gives 0.
int Inked(const Picture& picture) {
    int n = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) n += picture.at(x, y).a > 64;
    return n;
}

// Each test opens the document at Path() and adds one text layer, whose id later steps address.
// Canvas and handle are replaced by every Reopen, so nothing taken from them may be kept across a
// reopen.
struct TextLayers : CanvasFixture {
    // The open document's handle. TearDown closes it, and Reopen closes it before opening again,
    // so only one handle is open at a time.
    void* handle = nullptr;
    CPaintCanvas* canvas = nullptr;
    int id = -1;
    void SetUp() override {
        CanvasFixture::SetUp();
        Reopen();
        // The new layer's id must be positive. A failed ASSERT here ends SetUp, and gtest then
        // skips the test body.
        id = canvas->Layer_Add(1, TEXT_LAYER, -1, -1, -1);
        ASSERT_GT(id, 0);
    }
    void TearDown() override {
        VLD_CloseDatabase(handle);
        CanvasFixture::TearDown();
    }
    void Reopen() {
        // Closing first keeps the old handle from holding the same file open while it is opened
        // again.
        if (handle) VLD_CloseDatabase(handle);
        // Opens the same file with the fixture's view rectangle and a kSize by kSize canvas.
        // Events the document reports go to RecordingCallback.
        handle = VLD_OpenDatabaseAndTable2(Path().c_str(), RecordingCallback, view.x, view.y, view.width,
                                           view.height, kSize, kSize);
        ASSERT_NE(handle, nullptr);
        // The canvas belongs to this handle, so it must be fetched again after every reopen.
        canvas = CanvasOf(handle);
    }
    // Looked up again on each call, so it follows the canvas that Reopen replaced.
    CTextLayer& Layer() { return *dynamic_cast<CTextLayer*>(canvas->GetLayerFromLayerID(id)); }
    CDatabase& Store() { return *canvas->GetDatabase(); }
};

// Builds text layers straight from a stored format event and a layer row, with no canvas involved,
// and checks the box they report before any drawing.
TEST(TextLayerBounds, TheControlPointBoxOnTheGridGrownAndMoved) {
    test_support::TempDir dir("textbounds");
    CDatabase store(dir.File("bounds.dwdb").c_str(), 100);
    ASSERT_TRUE(store.IsOpen());
    // Each case varies one input. Defaults give {-128, -64, 1024, 256}. An offset of (100, 50)
    // shifts that to (-28, -14). An x0 of -70 lowers x by 64 to -192 and widens the box by 64 to
    // 1088. A limit of {1, 2, 30, 40} moved by (10, 20) gives {11, 22, 30, 40}.
    const struct {
        const char* name;
        float x0; // the first control point's x (the others stay the defaults)
        int offsetX, offsetY;
        VL_RECT limit;
        VL_RECT expected;
    } cases[] = {
        {"defaults", 0, 0, 0, {0, 0, 0, 0}, {-128, -64, 1024, 256}},
        {"an offset moves it, never resizes it", 0, 100, 50, {0, 0, 0, 0}, {-28, -14, 1024, 256}},
        {"-10 is cut toward zero, to 0", -10, 0, 0, {0, 0, 0, 0}, {-128, -64, 1024, 256}},
        {"-70 is cut to -64", -70, 0, 0, {0, 0, 0, 0}, {-192, -64, 1088, 256}},
        {"a limit rectangle wins, moved by the offset", 0, 10, 20, {1, 2, 30, 40}, {11, 22, 30, 40}},
        {"a limit without a height is none", 0, 0, 0, {1, 2, 30, 0}, {-128, -64, 1024, 256}},
    };
    // Every case takes a new layer id, so its format event is the only one stored under that id in
    // the shared store.
    int layerID = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DRAWING_TEXT_FORMAT format;
        // Starts from the defaults so that only the first control point's x differs between cases.
        CTextLayer::InitTextFormat(&format);
        format.BPx0 = c.x0;
        myeventinfo event;
        event.EventIndex = layerID;
        event.EventClass = EVENT_TEXT_FORMAT;
        event.Para1 = static_cast<float>(layerID);
        // The format travels as the serialized string in FileName, as a committed format change
        // does in the other tests.
        event.FileName = CDatabase::SerialStringDrawingTextFormat(&format);
        ASSERT_EQ(0, store.SaveEventInfo(&event));
        dw_layer_info row{};
        row.layerID = layerID++;
        row.layerType = TEXT_LAYER;
        row.nOffsetX = c.offsetX;
        row.nOffsetY = c.offsetY;
        row.nAlpha = 255;
        row.bVisible = 1;
        // The row's rectangle is the limit. A zero height means no limit, as the last case shows.
        row.nLeft = c.limit.x, row.nTop = c.limit.y, row.nWidth = c.limit.width, row.nHeight = c.limit.height;
        CTextLayer layer(&row, {0, 0, 256, 256}, &store, nullptr, nullptr, -1);
        const VL_RECT bound = layer.GetBoundRect();
        EXPECT_EQ(c.expected.x, bound.x);
        EXPECT_EQ(c.expected.y, bound.y);
        EXPECT_EQ(c.expected.width, bound.width);
        EXPECT_EQ(c.expected.height, bound.height);
    }
}

// A fresh layer has empty text, the fallback font at 72 with char map 0, and formatting equal to
// InitTextFormat's output.
TEST_F(TextLayers, ANewLayerHasNoTextTheFallbackFontAndTheDefaults) {
    EXPECT_EQ("", Layer().GetText());
    std::string path;
    int size = 0, charMap = -1;
    Layer().GetFont(path, size, charMap);
    EXPECT_EQ(FallbackFontFile(), path);
    EXPECT_EQ(72, size);
    EXPECT_EQ(0, charMap);
    DRAWING_TEXT_FORMAT defaults;
    CTextLayer::InitTextFormat(&defaults);
    const DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(handle, id);
    // Compares the structs byte for byte, so every field, including padding, must match the
    // defaults.
    EXPECT_EQ(0, std::memcmp(&defaults, &format, sizeof format));
    EXPECT_EQ(0xff208060u, format.FontColor);
    EXPECT_EQ(800.0f, format.BPx3);
    EXPECT_EQ(400, format.LineW);
}

// Each committed change logs one event of its class. FileNameFrom holds the value before the
// change and FileName the value after it.
TEST_F(TextLayers, ChangesAndTheEventsTheyLog) {
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "same"));
    // Setting an unchanged text still logs an event, and that event's from and to are equal.
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "same"));
    const std::vector<myeventinfo> texts = EventsOfClass(Store(), EVENT_TEXT);
    ASSERT_EQ(2u, texts.size()) << "an unchanged text is logged too";
    // The first event's FileNameFrom is empty because a new layer has no text. Para1 carries the
    // layer id as a float.
    EXPECT_EQ("same", texts[1].FileName);
    EXPECT_EQ("same", texts[1].FileNameFrom);
    EXPECT_EQ("", texts[0].FileNameFrom);
    EXPECT_EQ(static_cast<float>(id), texts[0].Para1);
    EXPECT_EQ(canvas->GetStroke(), texts[1].StrokeID);

    // Three previews, then one commit: one event, against the format committed before the previews.
    const DRAWING_TEXT_FORMAT before = VLD_LayerText_GetDrawingTextFormat(handle, id);
    // Edits start from the live format. The loop previews spacings of 2, 3 and 4 in turn.
    DRAWING_TEXT_FORMAT format = before;
    for (int i = 1; i <= 3; ++i) {
        format.Spacing = 1.0f + i;
        ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &format, false));
        EXPECT_EQ(format.Spacing, VLD_LayerText_GetDrawingTextFormat(handle, id).Spacing);
        // A preview changes the live format but not the last saved one, so the saved spacing stays
        // at `before`.
        EXPECT_EQ(before.Spacing, Layer().GetLastSavedDrawngTextFormat()->Spacing);
    }
    // Previews log nothing.
    EXPECT_TRUE(EventsOfClass(Store(), EVENT_TEXT_FORMAT).empty());
    format.Align = 2;
    // The commit passes true. Its from value is `before`, the last saved format, and not the
    // spacing of 4 from the last preview.
    ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &format, true));
    const std::vector<myeventinfo> formats = EventsOfClass(Store(), EVENT_TEXT_FORMAT);
    ASSERT_EQ(1u, formats.size());
    EXPECT_EQ(CDatabase::SerialStringDrawingTextFormat(&format), formats[0].FileName);
    EXPECT_EQ(CDatabase::SerialStringDrawingTextFormat(&before), formats[0].FileNameFrom);
    EXPECT_EQ(2, Layer().GetLastSavedDrawngTextFormat()->Align);

    // A font: the requested path is logged even when the fallback font is what was loaded.
    ASSERT_EQ(0, VLD_LayerText_SetFont(handle, id, "/no/such/font.ttf", 40, 0));
    // Para2 holds the new size, Para3 the char map and Para4 the old size. Here that is 40, 0 and
    // 72.
    const std::vector<myeventinfo> fonts = EventsOfClass(Store(), EVENT_TEXT_FONT);
    ASSERT_EQ(1u, fonts.size());
    EXPECT_EQ("/no/such/font.ttf", fonts[0].FileName);
    EXPECT_EQ(FallbackFontFile(), fonts[0].FileNameFrom);
    EXPECT_EQ(40.0f, fonts[0].Para2);
    EXPECT_EQ(0.0f, fonts[0].Para3);
    EXPECT_EQ(72.0f, fonts[0].Para4);
    std::string path;
    int size = 0, charMap = 0;
    Layer().GetFont(path, size, charMap);
    EXPECT_EQ(FallbackFontFile(), path);
    EXPECT_EQ(40, size);

    // The guide is display state only.
    const size_t logged = EventsOf(Store()).size();
    // Counts every event logged so far, to show that toggling the guide adds none.
    ASSERT_EQ(0, VLD_LayerText_SetShowBezier(handle, id, true));
    EXPECT_TRUE(Layer().GetShowBezier());
    EXPECT_EQ(logged, EventsOf(Store()).size());
}

// Refused calls return -1 for a missing layer, a null argument, size 0 or a null handle, and -2
// for a layer of another type. They change nothing and leave the undo state as it is.
TEST_F(TextLayers, RefusedCallsChangeNothingAndKeepTheRedoHistory) {
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "kept"));
    const int paintID = 1; // the document's first paint layer
    ASSERT_EQ(PAINT_LAYER, canvas->GetLayerFromLayerID(paintID)->GetLayerType());
    // Puts the canvas one event back in its history, as an undo would. A change that goes through
    // would end this state.
    CPaintCanvasTestAccess::EnterUndoState(*canvas, canvas->GetEventIndex() - 1);
    DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(handle, id);
    // All calls run here while the array is built, in order, before any check.
    const struct {
        const char* name;
        int result;
        int code;
    } cases[] = {
        {"text, no layer", VLD_LayerText_SetText(handle, 4321, "x"), -1},
        {"text, a paint layer", VLD_LayerText_SetText(handle, paintID, "x"), -2},
        {"text, NULL", VLD_LayerText_SetText(handle, id, nullptr), -1},
        {"font, no layer", VLD_LayerText_SetFont(handle, 4321, FallbackFontFile().c_str(), 20, 0), -1},
        {"font, a paint layer", VLD_LayerText_SetFont(handle, paintID, FallbackFontFile().c_str(), 20, 0),
         -2},
        {"font, size 0", VLD_LayerText_SetFont(handle, id, FallbackFontFile().c_str(), 0, 0), -1},
        {"font, NULL path", VLD_LayerText_SetFont(handle, id, nullptr, 20, 0), -1},
        {"format, no layer", VLD_LayerText_SetDrawingTextFormat(handle, 4321, &format, true), -1},
        {"format, a paint layer", VLD_LayerText_SetDrawingTextFormat(handle, paintID, &format, true), -2},
        {"format, NULL", VLD_LayerText_SetDrawingTextFormat(handle, id, nullptr, true), -1},
        {"guide, no layer", VLD_LayerText_SetShowBezier(handle, 4321, true), -1},
        {"guide, a paint layer", VLD_LayerText_SetShowBezier(handle, paintID, true), -2},
        {"guide, a text layer", VLD_LayerText_SetShowBezier(handle, id, true), 0},
        {"a null handle", VLD_LayerText_SetText(nullptr, id, "x"), -1},
    };
    // The successful guide call is among them, yet the status below is still undoing, because the
    // guide does not end the undo state.
    for (const auto& c : cases) EXPECT_EQ(c.code, c.result) << c.name;
    // Because of this, a refused call does not drop the redo history.
    EXPECT_EQ(PAINTING_STATUS_UNDOING, canvas->GetPaintingStatus());
    EXPECT_EQ("kept", Layer().GetText());
    std::string path;
    int size = 0, charMap = 0;
    Layer().GetFont(path, size, charMap);
    EXPECT_EQ(72, size);
    // A change that goes through ends the undo state.
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "changed"));
    // A committed text change ends the undo state and returns to painting.
    EXPECT_EQ(PAINTING_STATUS_PAINTING, canvas->GetPaintingStatus());
}

// Getters copy into caller buffers within the stated size. They always return the length of the
// whole value, and -1 or -2 become text when the layer is missing or of another type.
TEST_F(TextLayers, GettersCopyWithinTheirBuffers) {
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "abcde"));
    // GetText copies at most n bytes and then writes a zero. The result is the full length, 5 for
    // "abcde", whatever n is or even with no buffer. Errors are written as the text "-1" or "-2"
    // with the result 2.
    const struct {
        const char* name;
        int layer;
        int n;
        bool buffer;
        int result;
        const char* written;
    } cases[] = {
        {"three of five bytes", id, 3, true, 5, "abc"},
        {"all of it", id, 5, true, 5, "abcde"},
        {"a larger n", id, 50, true, 5, "abcde"},
        {"n = 0", id, 0, true, 5, ""},
        {"n < 0 writes the zero only", id, -4, true, 5, ""},
        {"no buffer", id, 3, false, 5, nullptr},
        {"no layer", 4321, 10, true, 2, "-1"},
        {"no layer, no buffer", 4321, 0, false, 2, nullptr},
        {"a paint layer", 1, 10, true, 2, "-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        // Filling with '#' makes any byte written past the terminator show up.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(c.result, VLD_LayerText_GetText(handle, c.layer, c.buffer ? buffer : nullptr, c.n));
        if (!c.written) continue;
        EXPECT_STREQ(c.written, buffer);
        // The byte after the terminator must still be '#'. For n = 3, that is buffer[4] after
        // "abc" and its zero.
        EXPECT_EQ('#', buffer[std::strlen(c.written) + 1]) << "nothing written past the zero";
    }
    char small[8];
    std::memset(small, '#', sizeof small);
    int size = -7, charMap = -7;
    // Here the size counts the terminator. With 5, four path bytes and a zero are written, so
    // small[4] is 0 and small[5] is untouched.
    EXPECT_EQ(0, VLD_LayerText_GetFont2(handle, id, small, 5, size, charMap));
    EXPECT_EQ(FallbackFontFile().substr(0, 4), small);
    EXPECT_EQ('#', small[5]);
    EXPECT_EQ(72, size);
    EXPECT_EQ(0, charMap);
    char path[VLD_TEXT_FONT_PATH_BUFFER];
    size = charMap = -7;
    // For a paint layer the call still returns 0. It writes an empty path and leaves size and char
    // map as they were.
    EXPECT_EQ(0, VLD_LayerText_GetFont(handle, 1, path, size, charMap));
    EXPECT_STREQ("", path);
    EXPECT_EQ(-7, size) << "left as it was for a layer of another type";
    EXPECT_EQ(0, VLD_LayerText_GetFont(handle, id, path, size, charMap));
    EXPECT_EQ(FallbackFontFile(), path);
    // A null path buffer is accepted, and the call returns 0.
    EXPECT_EQ(0, VLD_LayerText_GetFont(handle, id, nullptr, size, charMap));
    // Defaults for an id that names no text layer.
    DRAWING_TEXT_FORMAT defaults;
    // Any id that is not a text layer, whether missing or of another type, reads back as the
    // InitTextFormat defaults.
    CTextLayer::InitTextFormat(&defaults);
    for (int layer : {4321, 1}) {
        const DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(handle, layer);
        EXPECT_EQ(0, std::memcmp(&defaults, &format, sizeof format)) << layer;
    }
}

// Reopening rebuilds the layer from its newest logged text and font and its last committed format.
// A preview that was never committed is lost.
TEST_F(TextLayers, AReopenedDocumentRestoresTextFontAndFormat) {
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "first"));
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "Text, größer"));
    ASSERT_EQ(0, VLD_LayerText_SetFont(handle, id, FallbackFontFile().c_str(), 30, 0));
    ASSERT_EQ(0, VLD_LayerText_SetFont(handle, id, FallbackFontFile().c_str(), 36, 0));
    DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(handle, id);
    format.TxtMode = 1;
    format.FontColor = 0x80112233u;
    format.BPx0 = -12.5f;
    format.Align = 1;
    ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &format, true));
    DRAWING_TEXT_FORMAT preview = format;
    preview.Align = 2;
    // The preview passes false, so only `format` is stored. After the reopen, both the live and
    // the last saved formats equal it.
    ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &preview, false)); // not kept
    // Closes and opens the file, so everything below comes from the store.
    Reopen();
    EXPECT_EQ("Text, größer", Layer().GetText());
    std::string path;
    int size = 0, charMap = -1;
    Layer().GetFont(path, size, charMap);
    EXPECT_EQ(FallbackFontFile(), path);
    EXPECT_EQ(36, size);
    EXPECT_EQ(0, charMap);
    // The memcmp compares the whole struct, so the float control point, the colour and the mode
    // must all come back exactly.
    EXPECT_EQ(0, std::memcmp(&format, Layer().GetDrawngTextFormat(), sizeof format));
    EXPECT_EQ(0, std::memcmp(&format, Layer().GetLastSavedDrawngTextFormat(), sizeof format));

    // A font file that is gone: the fallback font at the stored size.
    ASSERT_EQ(0, VLD_LayerText_SetFont(handle, id, "/gone/font.ttf", 44, 0));
    // The stored path can no longer be opened, so the fallback font is used at the stored size of
    // 44.
    Reopen();
    Layer().GetFont(path, size, charMap);
    EXPECT_EQ(FallbackFontFile(), path);
    EXPECT_EQ(44, size);
}

// Calls UpdateInfoToTexture by hand, checking when it draws, how visibility and alpha affect it,
// where the glyphs land and what bounds follow.
TEST_F(TextLayers, DrawingIntoTheTargetTheRefreshHandsOver) {
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "Hi"));
    DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(handle, id);
    // The four control points lie on y = 0 from x -100 to 100.
    format.BPx0 = -100, format.BPy0 = 0, format.BPx1 = -50, format.BPy1 = 0; // inside the view
    format.BPx2 = 50, format.BPy2 = 0, format.BPx3 = 100, format.BPy3 = 0;
    format.FontColor = 0xffffffffu;
    ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &format, true));
    // Waits for the refresh that adding the layer started, so the layer is not due when the test
    // begins.
    ASSERT_TRUE(PumpUntilRefreshed(*canvas)); // the refresh the new layer started
    CTextLayer& layer = Layer();
    // Moves the layer by (10, 20). The first control point becomes canvas x -90.
    layer.MoveOffsetPos(10, 20);

    CDisplayTexture target(kSize, kSize), composed(kSize, kSize);
    target.ClearFBO(1, 2, 3, 4);
    // Moving alone does not make the layer due, so the call returns -1 and the target keeps its
    // clear colour.
    EXPECT_EQ(-1, layer.UpdateInfoToTexture(&target, true)) << "nothing due";
    EXPECT_EQ((Rgba{1, 2, 3, 4}), ReadBack(target).at(100, 100));

    // Each draw below is preceded by SetNeedRefresh. A due layer returns 5.
    layer.SetNeedRefresh();
    layer.SetVisible(false);
    layer.SetAlpha(128, true);
    target.ClearFBO(0, 0, 0, 0);
    // While invisible it still returns 5 and reaches the refreshed status, but it draws no ink.
    EXPECT_EQ(5, layer.UpdateInfoToTexture(&target, true));
    EXPECT_EQ(0, Inked(ReadBack(target))) << "invisible: nothing drawn";
    EXPECT_EQ(LAYER_STATUS_REFRESHED, layer.GetStatus());

    layer.SetNeedRefresh();
    layer.SetVisible(true);
    EXPECT_EQ(5, layer.UpdateInfoToTexture(&target, true));
    const Picture drawn = ReadBack(target);
    EXPECT_GT(Inked(drawn), 100);
    // The text starts at the offset control point, canvas x -90 (target x 38), and its "H" as far right
    // of it as the glyph's box says.
    const int bearing = static_cast<int>(layer.m_pRenderFont->m_pFillFont->BBox(L"H").Lower().Xf());
    int left = kSize, right = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (drawn.at(x, y).a > 0) left = std::min(left, x), right = std::max(right, x);
    // Target x is canvas x plus 128, so -90 lands at 38. A tolerance of 2 allows for antialiasing.
    EXPECT_NEAR(38 + bearing, left, 2);
    // The layer's bounds become those of the drawing, in canvas pixels.
    const VL_RECT bound = layer.GetBoundRect();
    // The bounds are stored in canvas pixels: the left-most target column minus 128. The width is
    // inclusive, right - left + 1.
    EXPECT_NEAR(left - 128, bound.x, 2);
    EXPECT_NEAR(right - left + 1, bound.width, 3);
    // The target composes at the layer's opacity.
    composed.UpdateTextureToFBOInRect(&target, 0, 0, kSize, kSize, 1, 1, true, nullptr);
    // Averages the composed alpha only over pixels that were fully opaque in the drawing. Those
    // should come out near the layer's alpha of 128.
    int fullAlpha = 0, composedAlpha = 0;
    const Picture half = ReadBack(composed);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (drawn.at(x, y).a == 255) fullAlpha++, composedAlpha += half.at(x, y).a;
    ASSERT_GT(fullAlpha, 0);
    // Integer division of the summed alpha by the pixel count gives the mean, and a tolerance of 2
    // absorbs rounding.
    EXPECT_NEAR(128, composedAlpha / fullAlpha, 2);

    // An empty text draws nothing and keeps the bounds of the last drawing.
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, ""));
    // Empty text makes a due layer draw nothing. It still returns 5 and keeps the previous bounds.
    layer.SetNeedRefresh();
    CDisplayTexture empty(kSize, kSize);
    EXPECT_EQ(5, layer.UpdateInfoToTexture(&empty, true));
    EXPECT_EQ(0, Inked(ReadBack(empty)));
    EXPECT_EQ(bound.x, layer.GetBoundRect().x);
    EXPECT_EQ(bound.width, layer.GetBoundRect().width);
}

// Here the canvas's own refresh pump draws the layer into the composite texture, with no direct
// call to UpdateInfoToTexture.
TEST_F(TextLayers, TheRefreshPumpDrawsTextLayers) {
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "Refresh"));
    DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(handle, id);
    format.TxtMode = 1;
    format.BPx0 = -120, format.BPy0 = 0;
    format.FontColor = 0xff00ff00u;
    ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &format, true));
    // Starts a refresh, and the pump runs until it ends. The composite is read only once the pump
    // is done.
    ASSERT_EQ(0, canvas->StartRefreshing(false));
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));
    const Picture composite = ReadBack(*canvas->GetCompositeTexture());
    int green = 0;
    for (int y = 0; y < composite.height; ++y)
        for (int x = 0; x < composite.width; ++x) {
            const Rgba c = composite.at(x, y);
            // Counts pixels that are strongly green with little red or blue, so neither paper nor
            // edge blends are counted.
            green += c.g > 200 && c.r < 60 && c.b < 60;
        }
    EXPECT_GT(green, 50);
}

// ApplyTextEvent applies a logged event to the named layer. Going back restores the event's from
// value and going forward its to value, and nothing new is logged.
TEST_F(TextLayers, TextEventsAppliedBackAndForth) {
    // `second` differs from the defaults in Align and BPy3, so a back step can be told from a
    // forward one.
    DRAWING_TEXT_FORMAT first = VLD_LayerText_GetDrawingTextFormat(handle, id), second = first;
    second.Align = 2;
    second.BPy3 = 333.5f;
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "old"));
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "new"));
    ASSERT_EQ(0, VLD_LayerText_SetFont(handle, id, FallbackFontFile().c_str(), 30, 0));
    ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &second, true));
    const myeventinfo text = EventsOfClass(Store(), EVENT_TEXT).back();
    const myeventinfo font = EventsOfClass(Store(), EVENT_TEXT_FONT).back();
    const myeventinfo format = EventsOfClass(Store(), EVENT_TEXT_FORMAT).back();
    // The undo state is entered at the current index, so applying events does not log new ones.
    CPaintCanvasTestAccess::EnterUndoState(*canvas, canvas->GetEventIndex()); // nothing is logged
    const size_t logged = EventsOf(Store()).size();
    auto size = [&] {
        std::string path;
        int points = 0, charMap = 0;
        Layer().GetFont(path, points, charMap);
        return points;
    };
    // The cases run in order on one layer, each starting from the state the previous step left.
    // Back-text gives "old", forward gives "new", and back-font gives the old size of 72.
    const struct {
        const myeventinfo& event;
        bool forward;
        std::function<bool()> holds;
    } cases[] = {
        {text, false, [&] { return Layer().GetText() == "old"; }},
        {text, true, [&] { return Layer().GetText() == "new"; }},
        {font, false, [&] { return size() == 72; }},
        {font, true, [&] { return size() == 30; }},
        {format, false, [&] { return Layer().GetDrawngTextFormat()->Align == 0; }},
        {format, true,
         [&] { return std::memcmp(Layer().GetDrawngTextFormat(), &second, sizeof second) == 0; }},
    };
    // Every apply must return 0 and leave the value that its case expects.
    for (const auto& c : cases) {
        EXPECT_EQ(0, canvas->ApplyTextEvent(c.event, c.forward));
        EXPECT_TRUE(c.holds()) << c.event.EventClass << (c.forward ? " forward" : " back");
    }
    // Applying the format forward also sets the last saved format to `second`.
    EXPECT_EQ(0, std::memcmp(Layer().GetLastSavedDrawngTextFormat(), &second, sizeof second));
    EXPECT_EQ(logged, EventsOf(Store()).size());
    // An event of another class returns -1. A text event whose Para1 names the paint layer returns
    // -2.
    myeventinfo other = text;
    other.EventClass = EVENT_LAYER_ALPHA;
    EXPECT_EQ(-1, canvas->ApplyTextEvent(other, true));
    other = text;
    other.Para1 = 1; // the paint layer
    EXPECT_EQ(-2, canvas->ApplyTextEvent(other, true));
}

// RenderTextLayerToCells writes the text as last drawn into 64 by 64 cells of another layer under
// a given stroke. The text layer's view and bounds stay as they were.
TEST_F(TextLayers, TheDrawnTextBecomesCells) {
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "Cells"));
    DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(handle, id);
    format.FontColor = 0xff0000ffu;
    ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &format, true));
    // Moving by (-300, 1000) puts the text partly at negative canvas x, so cells on both sides of
    // the origin are written.
    Layer().MoveOffsetPos(-300, 1000); // the text crosses tiles: it starts left of the origin
    Layer().SetNeedRefresh();
    CDisplayTexture scratch(kSize, kSize);
    Layer().UpdateInfoToTexture(&scratch, true);
    const VL_RECT bound = Layer().GetBoundRect();
    const VL_RECT viewBefore = Layer().GetViewPos();
    ASSERT_GT(bound.width, 100);
    // An id that is not in use, given as the target layer. The cells are stored under layer 77 and
    // stroke 5.
    constexpr int kNewLayer = 77;
    ASSERT_EQ(0, canvas->RenderTextLayerToCells(id, kNewLayer, 5));
    EXPECT_EQ(viewBefore.x, Layer().GetViewPos().x);
    EXPECT_EQ(bound.x, Layer().GetBoundRect().x);
    EXPECT_EQ(bound.width, Layer().GetBoundRect().width);
    // The red ink of the cells encloses where the text was drawn.
    NewestSnapshotMap cells;
    // Maps each cell position of layer 77 to the stroke whose snapshot is read back below.
    ASSERT_EQ(0, Store().GetMaxStrokesInfo(5, cells, kNewLayer));
    int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
    std::vector<unsigned char> cell(CELL_DATA_SIZE);
    for (const auto& [position, stroke] : cells) {
        ASSERT_EQ(0, Store().GetCellInfoDirect(cell.data(), position.posX, position.posY, stroke));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // A cell holds 64 x 64 pixels with 4 bytes each, row by row. The byte at index 3
                // is alpha.
                const unsigned char* p = &cell[(y * 64 + x) * 4];
                if (p[3] < 128) continue;
                EXPECT_NEAR(p[0], p[3], 1); // premultiplied red
                EXPECT_LT(p[1], 8);
                // Cell (posX, posY) covers canvas x from posX * 64. For posX = -5 and x = 10, that
                // is -310.
                const int cx = position.posX * 64 + x, cy = position.posY * 64 + y;
                l = std::min(l, cx), t = std::min(t, cy), r = std::max(r, cx), b = std::max(b, cy);
            }
    }
    ASSERT_LE(l, r);
    // The ink's box must match the layer's bounds within 2. Right and bottom are compared as
    // exclusive edges, hence r + 1 and b + 1.
    EXPECT_NEAR(bound.x, l, 2);
    EXPECT_NEAR(bound.y, t, 2);
    EXPECT_NEAR(bound.x + bound.width, r + 1, 2);
    EXPECT_NEAR(bound.y + bound.height, b + 1, 2);
    // The same codes as elsewhere: -2 for the paint layer and -1 for an id with no layer.
    EXPECT_EQ(-2, canvas->RenderTextLayerToCells(1, kNewLayer, 5));
    EXPECT_EQ(-1, canvas->RenderTextLayerToCells(4321, kNewLayer, 5));
}

// Covers converting a text layer into a new paint layer, clearing it as a text change, walking
// undo and redo through those steps, and refusing to convert a layer that drew nothing.
TEST_F(TextLayers, ClearConvertUndoAndRedo) {
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, "Convert me"));
    DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(handle, id);
    format.FontColor = 0xff0000ffu;
    format.BPy0 = format.BPy1 = format.BPy2 = format.BPy3 = 60;
    ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &format, true));
    ASSERT_EQ(0, canvas->StartRefreshing(false));
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));

    // A type-1 layer is added by the interface too.
    const int added = VLD_Layer_Add2(handle, 0, TEXT_LAYER);
    // Layer_Add2 with TEXT_LAYER adds a text layer through the interface, which logs the addition
    // as one undo step.
    ASSERT_GT(added, 0);
    EXPECT_EQ(TEXT_LAYER, canvas->GetLayerFromLayerID(added)->GetLayerType());
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));

    // Conversion: a paint layer above the text layer, holding the drawn text as cells.
    EXPECT_EQ(-2, VLD_Layer_Convert(handle, 1, TEXT_LAYER)) << "a paint layer does not convert";
    // Conversion must add exactly one layer.
    const size_t layersBefore = canvas->GetLayers().size();
    ASSERT_EQ(0, VLD_Layer_Convert(handle, id, PAINT_LAYER));
    ASSERT_EQ(layersBefore + 1, canvas->GetLayers().size());
    // The newest convert event carries the text layer's id in Para1 and the new paint layer's id
    // in Para2, both as floats. Its StrokeID is the stroke the cells were written under.
    const myeventinfo convert = EventsOfClass(Store(), EVENT_LAYER_CONVERT).back();
    EXPECT_EQ(static_cast<float>(id), convert.Para1);
    const int paintID = static_cast<int>(convert.Para2);
    CVirtualLayer* paint = canvas->GetLayerFromLayerID(paintID);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(PAINT_LAYER, paint->GetLayerType());
    // The new paint layer becomes the active one. Later tests use this to find converted layers.
    EXPECT_EQ(canvas->Layer_GetActive(), paintID);
    NewestSnapshotMap cells;
    // Reads the cells stored for the new layer at the convert stroke. At least one must exist.
    ASSERT_EQ(0, Store().GetMaxStrokesInfo(convert.StrokeID, cells, paintID));
    EXPECT_FALSE(cells.empty());
    EXPECT_NE(nullptr, canvas->GetLayerFromLayerID(id)) << "the text layer stays";
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));

    // Clearing the text layer empties its text and logs it as a text change.
    const size_t texts = EventsOfClass(Store(), EVENT_TEXT).size();
    // A clear on a text layer logs a text event whose to value is empty, and no layer-clear event.
    ASSERT_EQ(0, VLD_Layer_Clear(handle, id));
    EXPECT_EQ("", Layer().GetText());
    ASSERT_EQ(texts + 1, EventsOfClass(Store(), EVENT_TEXT).size());
    EXPECT_TRUE(EventsOfClass(Store(), EVENT_LAYER_CLEAR).empty());
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));

    // Undo walks back: the clear, the conversion, then the format; redo walks forward again.
    ASSERT_EQ(0, VLD_UndoStroke(handle));
    // The first undo reverses the clear, so the text comes back. Later undos reverse the
    // conversion, the interface's layer addition and then the format commit.
    EXPECT_EQ("Convert me", Layer().GetText());
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));
    ASSERT_EQ(0, VLD_UndoStroke(handle));
    EXPECT_EQ(nullptr, canvas->GetLayerFromLayerID(paintID)) << "the converted layer goes";
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));
    ASSERT_EQ(0, VLD_UndoStroke(handle)); // the type-1 layer's addition: that layer goes
    EXPECT_EQ(nullptr, canvas->GetLayerFromLayerID(added));
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));
    ASSERT_EQ(0, VLD_UndoStroke(handle));
    EXPECT_EQ(0xff208060u, Layer().GetDrawngTextFormat()->FontColor);
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));
    ASSERT_EQ(0, VLD_RedoStroke(handle));
    EXPECT_EQ(0xff0000ffu, Layer().GetDrawngTextFormat()->FontColor);
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));

    // A text layer that drew nothing (justified on a path) has empty bounds: it does not convert.
    const int blank = VLD_Layer_Add2(handle, 0, TEXT_LAYER);
    // The blank layer is added above index 0 like the earlier one. Its justified text on a path
    // places no glyphs.
    ASSERT_GT(blank, 0);
    DRAWING_TEXT_FORMAT justified = VLD_LayerText_GetDrawingTextFormat(handle, blank);
    justified.Align = 3;
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, blank, "nothing placed"));
    ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, blank, &justified, true));
    ASSERT_EQ(0, canvas->StartRefreshing(false));
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));
    const size_t count = canvas->GetLayers().size();
    // A layer with empty bounds returns -3 and adds no layer.
    EXPECT_EQ(-3, VLD_Layer_Convert(handle, blank, PAINT_LAYER));
    EXPECT_EQ(count, canvas->GetLayers().size());
}

// An export reads the layers' bounds before it draws them: right after a document is opened, and right
// after a change to the text layer, those bounds must already hold the whole text, or the export is cut to
// a stale box (the control points' box of a layer never drawn, or the last drawing). The first export is
// compared with a second one, which is taken once the layer has been drawn.
TEST_F(TextLayers, AnExportAtOnceHoldsTheWholeText) {
    // One export tile is 2048 pixels square. The export must fit the painting into a single tile.
    constexpr int kTile = 2048;
    struct Exported {
        int width = -1, height = -1;
        Bytes pixels;
    };
    auto exportAtOnce = [&] {
        int columns = 0, rows = 0;
        EXPECT_EQ(0, VLD_GetExprotImageCount(handle, &columns, &rows, kTile, kTile));
        EXPECT_EQ(1, columns * rows) << "one tile holds the painting";
        Exported e;
        e.pixels.assign(static_cast<size_t>(kTile) * kTile * 4, 0);
        EXPECT_EQ(0, VLD_ExportToImageBuf(handle, e.pixels.data(), 0, 0, &e.width, &e.height, kTile, kTile));
        // Shrinks the buffer to the reported size. max with 0 guards against a negative width or
        // height.
        e.pixels.resize(static_cast<size_t>(std::max(e.width, 0)) * std::max(e.height, 0) * 4);
        return e;
    };
    // The red text's pixels over the white paper, and whether each keeps clear of the block's edges (the
    // export keeps a margin of at least a cell around the painted area, which lies right of and below the
    // origin here).
    auto ink = [](const Exported& e, bool& clearOfEdges) {
        int n = 0;
        clearOfEdges = true;
        for (int y = 0; y < e.height; ++y)
            for (int x = 0; x < e.width; ++x) {
                const unsigned char* p = &e.pixels[(static_cast<size_t>(y) * e.width + x) * 4];
                if (p[1] >= 128 || p[0] < 200) continue;
                ++n;
                clearOfEdges = clearOfEdges && x >= 32 && y >= 32 && x < e.width - 32 && y < e.height - 32;
            }
        return n;
    };
    // A paragraph many times taller than the control points' box, which ends 92 pixels below its origin.
    ASSERT_EQ(0, VLD_LayerText_SetFont(handle, id, FallbackFontFile().c_str(), 24, 0));
    ASSERT_EQ(0, VLD_LayerText_SetText(handle, id,
                                       "A paragraph of many short words wraps into line after line, each "
                                       "of them well below the box of its control points, down the page."));
    DRAWING_TEXT_FORMAT format = VLD_LayerText_GetDrawingTextFormat(handle, id);
    format.TxtMode = 1;
    format.BPx0 = 100, format.BPy0 = 100;
    format.LineW = 180;
    format.FontColor = 0xff0000ffu;
    ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &format, true));
    DRAWING_TEXT_FORMAT narrower = format;
    narrower.LineW = 140;

    // Each change first has the layer drawn as it was, so its bounds are those of the older
    // drawing. The first export right after the change must still match the second.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"the document reopened", [&] { Reopen(); }},
        {"a longer text",
         [&] {
             // Appends to the current text, so each case builds on what the previous cases left.
             const std::string text = Layer().GetText() + " And a few words more.";
             ASSERT_EQ(0, VLD_LayerText_SetText(handle, id, text.c_str()));
         }},
        {"a larger font",
         [&] { ASSERT_EQ(0, VLD_LayerText_SetFont(handle, id, FallbackFontFile().c_str(), 28, 0)); }},
        {"narrower lines",
         [&] { ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &narrower, true)); }},
        {"a preview of wider lines",
         [&] { ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &format, false)); }},
        {"narrower lines while hidden, then shown",
         [&] {
             // The change is made while the layer is hidden, so no drawing of it happens until it
             // is shown again.
             ASSERT_EQ(0, VLD_Layer_SetVisible(handle, id, false));
             ASSERT_EQ(0, VLD_LayerText_SetDrawingTextFormat(handle, id, &narrower, true));
             ASSERT_EQ(0, VLD_Layer_SetVisible(handle, id, true));
         }},
        {"the layer moved", [&] { ASSERT_EQ(0, VLD_Layer_SetOffset(handle, id, 150, 300)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The layer drawn as it was: its bounds are those of that drawing.
        ASSERT_EQ(0, canvas->StartRefreshing(false));
        // Every case first waits for a full refresh.
        ASSERT_TRUE(PumpUntilRefreshed(*canvas));
        c.change();
        // The first export runs right after the change and the second after it. Matching sizes and
        // ink counts show that the first was not cut short.
        const Exported first = exportAtOnce(), second = exportAtOnce();
        ASSERT_GT(second.width, 0);
        EXPECT_EQ(second.width, first.width);
        EXPECT_EQ(second.height, first.height);
        bool firstClear = false, secondClear = false;
        const int firstInk = ink(first, firstClear), secondInk = ink(second, secondClear);
        EXPECT_GT(secondInk, 2000);
        EXPECT_TRUE(secondClear);
        EXPECT_EQ(secondInk, firstInk) << first.width << " x " << first.height;
        EXPECT_TRUE(firstClear) << "the first export cuts the text";
    }
}

// Each conversion stores its cells under a stroke number of its own: converting a second text layer at
// the same place leaves the first converted layer's cells as they were, a reopened document has both, and
// a converted layer can be copied like any painted one.
TEST_F(TextLayers, TwoConversionsKeepTheirCellsApartAndConvertedLayersCopy) {
    // A second text layer with the same text and default format places its glyphs where the first
    // does.
    const int second = VLD_Layer_Add2(handle, 2, TEXT_LAYER);
    ASSERT_GT(second, 0);
    for (int text : {id, second}) ASSERT_EQ(0, VLD_LayerText_SetText(handle, text, "Overlap"));
    ASSERT_EQ(0, canvas->StartRefreshing(false));
    ASSERT_TRUE(PumpUntilRefreshed(*canvas));
    // The newest picture of a layer: its cells and their bytes.
    auto picture = [&](int layer) {
        NewestSnapshotMap cells;
        // INT_MAX as the stroke limit gives each cell's newest snapshot. The bytes are joined in
        // map order, so equal pictures need equal cells in the same order.
        EXPECT_EQ(0, Store().GetMaxStrokesInfo(INT_MAX, cells, layer));
        std::vector<unsigned char> bytes;
        std::vector<unsigned char> cell(CELL_DATA_SIZE);
        for (const auto& [position, stroke] : cells) {
            EXPECT_EQ(0, Store().GetCellInfoDirect(cell.data(), position.posX, position.posY, stroke));
            bytes.insert(bytes.end(), cell.begin(), cell.end());
        }
        return std::make_pair(cells.size(), bytes);
    };
    std::vector<int> converted;
    for (int text : {id, second}) {
        ASSERT_EQ(0, VLD_Layer_Convert(handle, text, PAINT_LAYER));
        // Each conversion makes its new paint layer active, so the active id is that layer.
        converted.push_back(VLD_Layer_GetActive(handle));
        ASSERT_TRUE(PumpUntilRefreshed(*canvas));
    }
    const auto first = picture(converted[0]);
    ASSERT_GT(first.first, 0u);
    // The same text at the same place must give identical cells, and the second conversion must
    // not overwrite the first one's cells.
    EXPECT_EQ(picture(converted[1]), first) << "the same text at the same place gives the same cells";

    Reopen();
    for (int layer : converted) {
        ASSERT_NE(canvas->GetLayerFromLayerID(layer), nullptr);
        EXPECT_EQ(picture(layer), first) << layer;
        // After a reopen, each converted layer has a stored maximum stroke, which is never
        // negative.
        EXPECT_GE(Store().GetMaxStroke(layer), 0) << layer;
    }

    const size_t layers = canvas->GetLayers().size();
    // Copying adds one layer and makes the copy active. The copy must have the source's cells.
    ASSERT_EQ(0, VLD_Layer_Copy(handle, converted[0]));
    ASSERT_EQ(layers + 1, canvas->GetLayers().size());
    const int copy = VLD_Layer_GetActive(handle);
    EXPECT_NE(copy, converted[0]);
    EXPECT_EQ(picture(copy), first);
}

} // namespace
