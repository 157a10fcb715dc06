// Undo and redo over mixed histories: after every step the picture is read back and compared with the one
// recorded when the history was made, undoing to the start, redoing to the end, and again after the
// document is closed and opened. Also the refusals, the passing over of brush events, and the log and
// cursor that undo and redo leave.
#include <functional>

#include "support/canvas_paint_support.h"

namespace {

using namespace canvas_test;
using namespace paint_test;

constexpr unsigned int kRed = 0x000000FF, kBlue = 0x00FF0000, kGreen = 0x0000FF00;

// One change of a history and the number of undo steps it takes.
struct Change {
    const char* name;
    std::function<void(Document&, void* brush)> apply;
    int steps;
    bool shows = true; // the change alters the picture
};

struct Undo : CanvasFixture {
    void SetUp() override {
        CanvasFixture::SetUp();
        view = VL_RECT{0, 0, kSize, kSize};
    }
    std::unique_ptr<Document> OpenDocument() { return std::make_unique<Document>(Path(), view, kSize); }

    // The picture after a full refresh: what the document's layers hold, drawn.
    static std::vector<unsigned char> Picture(Document& doc) {
        EXPECT_EQ(VLD_StartRefreshing(doc.handle()), 0);
        return Composite(doc.canvas()).bytes;
    }

    // Active layers other than the selection layer: always exactly one while layers exist.
    static int ActiveLayers(Document& doc) {
        int active = 0;
        for (CVirtualLayer* layer : doc.canvas().GetLayers())
            if (layer->bActived() && layer->GetLayerType() != SELECTION_LAYER) ++active;
        return active;
    }

    // Makes the history, then walks it back and forth through the interface, comparing pictures.
    void CheckHistory(const std::vector<Change>& changes) {
        std::vector<std::vector<unsigned char>> pictures;
        {
            auto doc = OpenDocument();
            void* brush = VLD_CreateBrush(doc->handle(), PEN_BRUSH_FILE);
            ASSERT_NE(brush, nullptr);
            pictures.push_back(Picture(*doc));
            for (const Change& change : changes) {
                change.apply(*doc, brush);
                pictures.push_back(Picture(*doc));
                if (change.shows) {
                    EXPECT_NE(pictures.back(), pictures[pictures.size() - 2]) << change.name;
                }
            }
            Walk(*doc, changes, pictures);
        }
        // The history is the document's: it survives closing and opening.
        auto doc = OpenDocument();
        EXPECT_EQ(Picture(*doc), pictures.back()) << "reopened";
        Walk(*doc, changes, pictures);
    }

    void Walk(Document& doc, const std::vector<Change>& changes,
              const std::vector<std::vector<unsigned char>>& pictures) {
        const std::vector<int> log = Classes(doc.store());
        for (size_t i = changes.size(); i-- > 0;) {
            for (int s = 0; s < changes[i].steps; ++s)
                EXPECT_EQ(VLD_UndoStroke(doc.handle()), 0) << changes[i].name;
            EXPECT_EQ(Picture(doc), pictures[i]) << "undone: " << changes[i].name;
            EXPECT_EQ(ActiveLayers(doc), 1) << "undone: " << changes[i].name;
        }
        EXPECT_EQ(VLD_UndoStroke(doc.handle()), -1);
        for (size_t i = 0; i < changes.size(); ++i) {
            for (int s = 0; s < changes[i].steps; ++s)
                EXPECT_EQ(VLD_RedoStroke(doc.handle()), 0) << changes[i].name;
            EXPECT_EQ(Picture(doc), pictures[i + 1]) << "redone: " << changes[i].name;
            EXPECT_EQ(ActiveLayers(doc), 1) << "redone: " << changes[i].name;
        }
        EXPECT_EQ(VLD_RedoStroke(doc.handle()), -1);
        EXPECT_EQ(Classes(doc.store()), log) << "undo and redo do not change the log";
    }
};

Change StrokeAt(const char* name, unsigned int colour, int y) {
    return {name,
            [=](Document& doc, void* brush) { PaintStroke(doc.handle(), brush, colour, Line(20, 200, y)); },
            1};
}

// A vertical stroke at x from y 20 to 200.
Change StrokeDown(const char* name, unsigned int colour, int x) {
    return {name,
            [=](Document& doc, void* brush) {
                std::vector<std::pair<int, int>> points;
                for (int y = 20; y <= 200; y += 4) points.push_back({x, y});
                PaintStroke(doc.handle(), brush, colour, points);
            },
            1};
}

// A layer operation through the interface that must succeed, and the undo steps it takes.
Change Op(const char* name, std::function<int(void*)> call, int steps = 1, bool shows = true) {
    return {name, [=](Document& doc, void*) { EXPECT_EQ(call(doc.handle()), 0) << name; }, steps, shows};
}

TEST_F(Undo, StrokesInTheLayerAndTheSelectionMask) {
    CheckHistory({
        StrokeAt("red stroke", kRed, 40),
        StrokeAt("blue stroke across it", kBlue, 44),
        {"selection painting on (mask made)",
         [](Document& doc, void*) { EXPECT_EQ(VLD_EnableSeletionLayerOperation(doc.handle(), true), 0); }, 2,
         false},
        StrokeAt("stroke into the mask", kGreen, 120),
        {"selection painting off",
         [](Document& doc, void*) { EXPECT_EQ(VLD_EnableSeletionLayerOperation(doc.handle(), false), 0); }, 1,
         false},
        StrokeAt("green stroke in the layer", kGreen, 200),
    });
}

// Strokes in two layers among the layer operations, each checked against the picture after every step.
TEST_F(Undo, LayerOperationsAndStrokesInTwoLayers) {
    CheckHistory({
        StrokeAt("red stroke in layer 1", kRed, 40),
        Op(
            "layer 2 added", [](void* h) { return VLD_Layer_Add(h, 1) == 2 ? 0 : -1; }, 1, false),
        StrokeDown("blue stroke in layer 2", kBlue, 100),
        Op(
            "layer 2 copied", [](void* h) { return VLD_Layer_Copy(h, 2); }, 1, false),
        Op("the copy moved", [](void* h) { return VLD_Layer_SetOffset(h, 3, 60, 0); }),
        Op("the copy hidden", [](void* h) { return VLD_Layer_SetVisible(h, 3, false); }),
        Op("the copy shown", [](void* h) { return VLD_Layer_SetVisible(h, 3, true); }),
        Op("layer 1 on top", [](void* h) { return VLD_Layer_ChangeOrder(h, 1, 2); }),
        Op("layer 1 at half opacity", [](void* h) { return VLD_Layer_SetAlpha(h, 1, 128, true); }),
        Op(
            "layer 1 active", [](void* h) { return VLD_Layer_SetActive(h, 1); }, 1, false),
        StrokeAt("green stroke in layer 1", kGreen, 150),
        Op("layer 2 deleted", [](void* h) { return VLD_Layer_Delete(h, 2, false); }),
        Op("the copy cleared", [](void* h) { return VLD_Layer_Clear(h, 3); }),
        Op(
            "a picture added",
            [](void* h) {
                Bytes pixels = Solid(40, 30, {0, 0, 200, 255});
                return VLD_Layer_Add_ImageData(h, IMAGE_LAYER, 0, pixels.data(), 40, 30, 150, 180);
            },
            5),
    });
}

// The layer a stroke was painted in is gone (removed without a record): the step passes the stroke all
// the same. Undo meets the stroke's end first and its begin within the same step, so the begin's -32 is
// not passed on, as redo's -10 is not.
TEST_F(Undo, AStrokeWhoseLayerIsGone) {
    auto doc = OpenDocument();
    void* h = doc->handle();
    void* brush = VLD_CreateBrush(h, PEN_BRUSH_FILE);
    ASSERT_EQ(VLD_Layer_Add(h, 1), 2);
    const int before = doc->canvas().GetEventIndex();
    PaintStroke(h, brush, kRed, Line(20, 200, 40));
    doc->canvas().setPaintingStatus(PAINTING_STATUS_UNDOING);
    ASSERT_EQ(doc->canvas().Layer_Delete(2, false), 0);
    EXPECT_EQ(VLD_UndoStroke(h), 0);
    EXPECT_EQ(doc->canvas().GetEventIndex(), before);
    EXPECT_EQ(VLD_RedoStroke(h), 0);
    EXPECT_EQ(doc->canvas().GetEventIndex(), doc->canvas().GetLastEventIndex());
}

TEST_F(Undo, RefusalsAndTheStepsOverBrushEvents) {
    auto doc = OpenDocument();
    void* h = doc->handle();
    void* brush = VLD_CreateBrush(h, PEN_BRUSH_FILE);
    // Events 1 (the first layer) and 2 (the brush): nothing to undo.
    EXPECT_EQ(doc->canvas().GetEventIndex(), 2);
    EXPECT_EQ(VLD_UndoStroke(h), -1);
    EXPECT_EQ(doc->canvas().GetPaintingStatus(), PAINTING_STATUS_PAINTING);
    EXPECT_EQ(VLD_RedoStroke(h), -1);

    const std::vector<unsigned char> blank = Picture(*doc);
    PaintStroke(h, brush, kRed, Line(20, 200, 40));
    const std::vector<unsigned char> painted = Picture(*doc);
    ASSERT_NE(painted, blank);
    EXPECT_EQ(VLD_RedoStroke(h), -1) << "nothing undone";
    // A brush setting after the stroke is passed over: one undo takes the stroke away.
    VLD_SetBrushParam(h, brush, 2, 0.5f);
    const int limit = doc->canvas().GetLastEventIndex();
    EXPECT_EQ(VLD_UndoStroke(h), 0);
    EXPECT_EQ(Picture(*doc), blank);
    EXPECT_EQ(doc->canvas().GetEventIndex(), 2);
    EXPECT_FALSE(doc->canvas().IsRecording());
    // At the wall again: refused, and the cursor stays.
    EXPECT_EQ(VLD_UndoStroke(h), -1);
    EXPECT_EQ(doc->canvas().GetEventIndex(), 2);
    EXPECT_EQ(VLD_RedoStroke(h), 0);
    EXPECT_EQ(Picture(*doc), painted);
    EXPECT_EQ(doc->canvas().GetLastEventIndex(), limit);
    // A new stroke after an undo cuts the undone part: nothing is left to redo.
    EXPECT_EQ(VLD_UndoStroke(h), 0);
    PaintStroke(h, brush, kBlue, Line(20, 200, 100));
    EXPECT_EQ(VLD_RedoStroke(h), -1);
    EXPECT_EQ(VLD_UndoStroke(h), 0);
    EXPECT_EQ(Picture(*doc), blank);
}

} // namespace
