// The canvas's layer transforms and transform controller through the VLD_ functions: the bake of the
// active and of another layer as one stroke of the transformed layer, undone, redone and reopened against
// the reference of its sampling, the work target, refused calls (other layer kinds among them) that leave
// the document and the painting status alone, preview transforms, and the controller's state and drawing
// read back from the screen (also through the display) and from a render target.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "support/canvas_paint_support.h"
#include "transform_reference.h"

namespace {

using canvas_test::Bytes;
using canvas_test::CanvasFixture;
using canvas_test::EventsOf;
using canvas_test::Import;
using canvas_test::Solid;
using canvas_test::TickUntilRefreshed;
using gpu_test::Picture;
using gpu_test::ReadBack;
using gpu_test::ReadScreen;
using gpu_test::Rgba;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kClear{0, 0, 0, 0};

struct CanvasTransform : CanvasFixture {
    std::unique_ptr<VLD_CONTEXT> context;
    CPaintCanvas* canvas = nullptr;
    int first = -1; // the document's first paint layer

    void SetUp() override {
        CanvasFixture::SetUp();
        context.reset(new VLD_CONTEXT{Open()});
        canvas = context->pCanvas.get();
        first = canvas->Layer_GetActive();
        ASSERT_GE(first, 0);
    }
    void* Handle() { return context.get(); }

    // The active target's pixel at canvas pixel (x, y): the view (-128, -128, 256, 256) fills the 256 x 256
    // target, read back bottom row first.
    Rgba ActiveAt(int x, int y) {
        return ReadBack(*canvas->GetActiveTexture()).at(x + 128, kSize - 1 - (y + 128));
    }
    std::vector<std::tuple<int, int, int>> LogTail(size_t count) {
        std::vector<std::tuple<int, int, int>> tail;
        const std::vector<myeventinfo> events = EventsOf(*canvas->GetDatabase());
        for (size_t i = events.size() >= count ? events.size() - count : 0; i < events.size(); ++i)
            tail.emplace_back(events[i].EventClass, static_cast<int>(events[i].Para1), events[i].StrokeID);
        return tail;
    }
};

// Pixel (x, y) of a layer as its cache shows it.
uint32_t LayerPixel(CPaintCanvas& canvas, int id, int x, int y) {
    auto* layer = dynamic_cast<CPaintLayer*>(canvas.GetLayerFromLayerID(id));
    uint32_t pixel = 0;
    layer->GetCellCache()->ReadCell(x >> 6, y >> 6, [&](const unsigned char* cell) {
        std::memcpy(&pixel, cell + ((y & 63) * 64 + (x & 63)) * 4, 4);
    });
    return pixel;
}

TEST_F(CanvasTransform, TheActiveLayerIsBakedAsOneStrokeOfItsOwnAndShownInTheActiveTarget) {
    Import(*canvas, first, Solid(64, 64, kRed), 64, 64, 0, 0);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    const int stroke = canvas->GetStroke();
    ASSERT_EQ(VLD_Layer_PreviewMovingTransform(Handle(), first, 2, 0, 0, 2, 0, 0), 0);

    ASSERT_EQ(VLD_Layer_ApplyTransform(Handle(), first, 2, 0, 0, 2, 0, 0), 0);
    EXPECT_EQ(LogTail(2), (std::vector<std::tuple<int, int, int>>{{EVENT_STROKE_BEGIN, first, stroke},
                                                                  {EVENT_STROKE_END, first, stroke}}));
    EXPECT_EQ(canvas->GetStroke(), stroke + 1);
    EXPECT_EQ(canvas->GetRefreshStatus(), CANVAS_REFRESHED); // the target already shows it
    DWAffineTransform preview;
    EXPECT_EQ(canvas->Layer_GetPreviewMovingTransform(first, preview), -1);
    // The red cell now covers (0, 0) to (128, 128).
    EXPECT_EQ(ActiveAt(1, 1), kRed);
    EXPECT_EQ(ActiveAt(127, 127), kRed);
    EXPECT_EQ(ActiveAt(128, 60), kClear);
    EXPECT_EQ(ActiveAt(-1, 60), kClear);
    EXPECT_EQ(LayerPixel(*canvas, first, 127, 127), 0xFF0000FFu);
}

TEST_F(CanvasTransform, AnotherLayerIsBakedAsAStrokeOfThatLayerAndTheCanvasRefreshed) {
    Import(*canvas, first, Solid(64, 64, kRed), 64, 64, 0, 0);
    const int top = canvas->Layer_Add(1, PAINT_LAYER, -1, -1, -1);
    ASSERT_GT(top, first);
    ASSERT_EQ(canvas->Layer_GetActive(), top);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    const int stroke = canvas->GetStroke();

    // Move the bottom layer one cell right and down.
    ASSERT_EQ(VLD_Layer_ApplyTransform(Handle(), first, 1, 0, 0, 1, 64, 64), 0);
    EXPECT_EQ(LogTail(2), (std::vector<std::tuple<int, int, int>>{{EVENT_STROKE_BEGIN, first, stroke},
                                                                  {EVENT_STROKE_END, first, stroke}}));
    EXPECT_NE(canvas->GetRefreshStatus(), CANVAS_REFRESHED);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    EXPECT_EQ(LayerPixel(*canvas, first, 100, 100), 0xFF0000FFu);
    EXPECT_EQ(LayerPixel(*canvas, first, 10, 10), 0u);
    // The top layer is untouched, and the active target shows it again (nothing drawn there).
    EXPECT_EQ(ActiveAt(100, 100), kClear);
}

// Each refused call from an undo state: the result, nothing logged or cut, the cells as they were and the
// undo state kept. The call that succeeds enters painting status.
TEST_F(CanvasTransform, RefusedBakesChangeNothingNotEvenThePaintingStatus) {
    Import(*canvas, first, Solid(64, 64, kRed), 64, 64, 0, 0);
    Import(*canvas, first, Solid(64, 64, kRed), 64, 64, 64, 0);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct Case {
        const char* name;
        int layer;
        float a, b, c, d, tx, ty;
        int result;
    } cases[] = {
        {"no such layer", 42, 1, 0, 0, 1, 0, 0, -1},   {"zero scale", -1, 0, 0, 0, 0, 10, 10, -1},
        {"flattened", -1, 1, 2, 2, 4, 0, 0, -1},       {"not a number", -1, 1, 0, 0, nan, 0, 0, -1},
        {"too large", -1, 1e8f, 0, 0, 1e8f, 0, 0, -1}, {"a move", -1, 1, 0, 0, 1, 5, 0, 0},
    };
    const size_t logged = EventsOf(*canvas->GetDatabase()).size();
    const int cursor = canvas->GetEventIndex();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPaintCanvasTestAccess::EnterUndoState(*canvas, cursor - 1);
        const uint32_t before = LayerPixel(*canvas, first, 70, 10);
        const int layer = c.layer == -1 ? first : c.layer;
        EXPECT_EQ(VLD_Layer_ApplyTransform(Handle(), layer, c.a, c.b, c.c, c.d, c.tx, c.ty), c.result);
        if (c.result != 0) {
            EXPECT_EQ(canvas->GetPaintingStatus(), PAINTING_STATUS_UNDOING);
            EXPECT_EQ(EventsOf(*canvas->GetDatabase()).size(), logged);
            EXPECT_EQ(LayerPixel(*canvas, first, 70, 10), before);
        } else {
            EXPECT_EQ(canvas->GetPaintingStatus(), PAINTING_STATUS_PAINTING);
            EXPECT_EQ(LayerPixel(*canvas, first, 3, 10), 0u); // moved 5 pixels right
            EXPECT_EQ(LayerPixel(*canvas, first, 132, 10), 0xFF0000FFu);
        }
    }
}

// Another layer baked through the interface: its picture matches the reference; one undo brings its old
// cells back, a redo the baked ones, and a reopened document shows the baked ones.
TEST_F(CanvasTransform, UndoRedoAndReopenOfABakeOfAnotherLayer) {
    using namespace transform_reference;
    Cells old, baked;
    int top = -1;
    const DWAffineTransform turn = RotationAbout(0.5f, 40, 20);
    {
        Bytes pixels = layer_test::RandomPicture(150, 100, 3);
        ASSERT_EQ(VLD_LayerPaint_ImportImageData(Handle(), first, pixels.data(), 150, 100, -30, 10), 0);
        top = VLD_Layer_Add(Handle(), 1);
        ASSERT_EQ(canvas->Layer_GetActive(), top);
        ASSERT_TRUE(TickUntilRefreshed(*canvas));
        auto* layer = dynamic_cast<CPaintLayer*>(canvas->GetLayerFromLayerID(first));
        old = Shown(*layer);
        const VL_RECT covered = Covered(*layer, turn);
        ASSERT_EQ(VLD_Layer_ApplyTransform(Handle(), first, turn.a, turn.b, turn.c, turn.d, turn.tx, turn.ty),
                  0);
        baked = Shown(*layer);
        const Mismatch m = Compare(old, baked, InverseOf(turn, 0, 0), covered);
        EXPECT_EQ(m.count, 0) << "first at (" << m.x << ", " << m.y << ")";
        ASSERT_NE(baked, old);

        ASSERT_EQ(VLD_UndoStroke(Handle()), 0);
        EXPECT_EQ(Shown(*layer), old);
        EXPECT_EQ(canvas->Layer_GetActive(), top);
        ASSERT_EQ(VLD_RedoStroke(Handle()), 0);
        EXPECT_EQ(Shown(*layer), baked);
    }
    context.reset();
    context.reset(new VLD_CONTEXT{Open()});
    canvas = context->pCanvas.get();
    auto* reopened = dynamic_cast<CPaintLayer*>(canvas->GetLayerFromLayerID(first));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Shown(*reopened), baked);
    ASSERT_EQ(VLD_UndoStroke(Handle()), 0);
    EXPECT_EQ(Shown(*reopened), old);
}

// A layer moved before its bake: the bake puts it at offset (0, 0) inside its stroke, so one undo brings
// the old cells back at the old offset (in the layer and its row), a redo the baked ones at (0, 0), also
// after a reopen; the move itself stays a step of its own.
TEST_F(CanvasTransform, UndoAndRedoOfABakeCarryTheLayersOffset) {
    using namespace transform_reference;
    constexpr int kX = 70, kY = -30;
    const DWAffineTransform turn = RotationAbout(0.7f, 20, 30);
    auto offsetOf = [&](int id) {
        std::pair<int, int> offset{-1, -1}, row{-2, -2};
        EXPECT_EQ(VLD_Layer_GetOffset(Handle(), id, &offset.first, &offset.second), 0);
        canvas->GetDatabase()->WaitFinfishSaving();
        std::vector<dw_layer_info> rows;
        EXPECT_EQ(canvas->GetDatabase()->GetLayerInfo(id, rows), 0);
        if (rows.size() == 1) row = {rows[0].nOffsetX, rows[0].nOffsetY};
        EXPECT_EQ(row, offset) << "the row says where the layer is";
        return offset;
    };
    auto layerOf = [&] { return dynamic_cast<CPaintLayer*>(canvas->GetLayerFromLayerID(first)); };
    Cells old, baked;
    {
        Bytes pixels = layer_test::RandomPicture(100, 70, 5);
        ASSERT_EQ(VLD_LayerPaint_ImportImageData(Handle(), first, pixels.data(), 100, 70, -10, 5), 0);
        ASSERT_EQ(VLD_Layer_SetOffset(Handle(), first, kX, kY), 0);
        ASSERT_TRUE(TickUntilRefreshed(*canvas));
        old = Shown(*layerOf());
        const VL_RECT covered = Covered(*layerOf(), turn);
        const int stroke = canvas->GetStroke();
        ASSERT_EQ(VLD_Layer_ApplyTransform(Handle(), first, turn.a, turn.b, turn.c, turn.d, turn.tx, turn.ty),
                  0);
        EXPECT_EQ(LogTail(3), (std::vector<std::tuple<int, int, int>>{{EVENT_STROKE_BEGIN, first, stroke},
                                                                      {EVENT_LAYER_OFFSET, first, stroke},
                                                                      {EVENT_STROKE_END, first, stroke}}));
        baked = Shown(*layerOf());
        const Mismatch m = Compare(old, baked, InverseOf(turn, kX, kY), covered);
        EXPECT_EQ(m.count, 0) << "first at (" << m.x << ", " << m.y << ")";
        EXPECT_EQ(offsetOf(first), std::pair(0, 0));

        ASSERT_EQ(VLD_UndoStroke(Handle()), 0);
        EXPECT_EQ(Shown(*layerOf()), old);
        EXPECT_EQ(offsetOf(first), std::pair(kX, kY));
        ASSERT_EQ(VLD_RedoStroke(Handle()), 0);
        EXPECT_EQ(Shown(*layerOf()), baked);
        EXPECT_EQ(offsetOf(first), std::pair(0, 0));
    }
    context.reset();
    context.reset(new VLD_CONTEXT{Open()});
    canvas = context->pCanvas.get();
    ASSERT_NE(layerOf(), nullptr);
    EXPECT_EQ(Shown(*layerOf()), baked);
    EXPECT_EQ(offsetOf(first), std::pair(0, 0));
    ASSERT_EQ(VLD_UndoStroke(Handle()), 0);
    EXPECT_EQ(Shown(*layerOf()), old);
    EXPECT_EQ(offsetOf(first), std::pair(kX, kY));
    // The move before the bake is the next step back.
    ASSERT_EQ(VLD_UndoStroke(Handle()), 0);
    EXPECT_EQ(Shown(*layerOf()), old);
    EXPECT_EQ(offsetOf(first), std::pair(0, 0));
}

// Layers of other kinds are refused with -2 before anything changes.
TEST_F(CanvasTransform, OnlyPaintLayersAreBaked) {
    const struct Case {
        const char* name;
        int type;
    } cases[] = {{"text layer", TEXT_LAYER}, {"image layer", IMAGE_LAYER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = VLD_Layer_Add2(Handle(), 1, c.type);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(TickUntilRefreshed(*canvas));
        const size_t logged = EventsOf(*canvas->GetDatabase()).size();
        CPaintCanvasTestAccess::EnterUndoState(*canvas, canvas->GetEventIndex() - 1);
        EXPECT_EQ(VLD_Layer_ApplyTransform(Handle(), id, 2, 0, 0, 2, 0, 0), -2);
        EXPECT_EQ(canvas->GetPaintingStatus(), PAINTING_STATUS_UNDOING);
        EXPECT_EQ(EventsOf(*canvas->GetDatabase()).size(), logged);
        canvas->setPaintingStatus(PAINTING_STATUS_PAINTING);
    }
}

TEST_F(CanvasTransform, PreviewTransformsAreSetReadAndDroppedByLayer) {
    EXPECT_EQ(VLD_Layer_PreviewMovingTransform(Handle(), 42, 1, 0, 0, 1, 0, 0), -1);
    EXPECT_EQ(VLD_Layer_CancelPreviewTransform(Handle(), 42), -1);
    DWAffineTransform read{};
    EXPECT_EQ(canvas->Layer_GetPreviewMovingTransform(42, read), -1);
    EXPECT_EQ(canvas->Layer_GetPreviewMovingTransform(first, read), -1);

    ASSERT_EQ(VLD_Layer_PreviewMovingTransform(Handle(), first, 1, 2, 3, 4, 5, 6), 0);
    ASSERT_EQ(canvas->Layer_GetPreviewMovingTransform(first, read), 0);
    EXPECT_EQ(std::make_tuple(read.a, read.b, read.c, read.d, read.tx, read.ty),
              std::make_tuple(1.f, 2.f, 3.f, 4.f, 5.f, 6.f));
    // A preview offset survives the cancel; nothing is logged either way.
    canvas->GetLayerFromLayerID(first)->PreviewMovingOffset(3, 4);
    const size_t logged = EventsOf(*canvas->GetDatabase()).size();
    ASSERT_EQ(VLD_Layer_CancelPreviewTransform(Handle(), first), 0);
    EXPECT_EQ(canvas->Layer_GetPreviewMovingTransform(first, read), -1);
    int dx = 0, dy = 0;
    EXPECT_EQ(canvas->GetLayerFromLayerID(first)->GetPreviewMovingOffset(dx, dy), 0);
    EXPECT_EQ(EventsOf(*canvas->GetDatabase()).size(), logged);
}

TEST_F(CanvasTransform, ControllerPointsAreShownHiddenAndRefusedWithoutPoints) {
    dwpoint corners[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    dwpoint centre{4, 5};
    CTempSignManagerment& sign = canvas->GetTempSign();
    EXPECT_FALSE(sign.m_bShowController);
    EXPECT_EQ(sign.m_nSelectedHandle, -1);

    ASSERT_EQ(VLD_SetTransformContorllerPoints(Handle(), 1, corners, &centre, 3), 0);
    EXPECT_TRUE(sign.m_bShowController);
    EXPECT_EQ(sign.m_nSelectedHandle, 3);
    EXPECT_EQ(sign.m_ptController[2].x, 5);
    EXPECT_EQ(sign.m_ptController[4].y, 5);

    ASSERT_EQ(VLD_SetTransformContorllerPoints(Handle(), 0, nullptr, nullptr, 5), 0);
    EXPECT_FALSE(sign.m_bShowController);
    EXPECT_EQ(sign.m_nSelectedHandle, -1);
    EXPECT_EQ(sign.m_ptController[2].x, 5); // kept, but not drawn

    // Showing again needs points: without them the call is refused and the controller stays hidden.
    EXPECT_EQ(VLD_SetTransformContorllerPoints(Handle(), 1, nullptr, &centre, 2), -1);
    EXPECT_EQ(VLD_SetTransformContorllerPoints(Handle(), 1, corners, nullptr, 2), -1);
    EXPECT_FALSE(sign.m_bShowController);
    EXPECT_EQ(sign.m_nSelectedHandle, -1);
    EXPECT_EQ(VLD_SetTransformContorllerPoints(nullptr, 1, corners, &centre, 2), -1);
}

TEST_F(CanvasTransform, TheControllerIsDrawnWhereItsPointsSay) {
    // Half-pixel positions put the lines on pixel centres; a tilted outline, handle 5 selected (the
    // middle of the edge from corner 2 to corner 3).
    dwpoint corners[4] = {{12.5f, 8.5f}, {52.5f, 12.5f}, {48.5f, 52.5f}, {8.5f, 48.5f}};
    dwpoint centre{30.5f, 30.5f};
    ASSERT_EQ(VLD_SetTransformContorllerPoints(Handle(), 1, corners, &centre, 5), 0);
    const VL_RECT view = canvas->GetViewRect();
    CTempSignManagerment& sign = canvas->GetTempSign();
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    sign.Show(view);
    const Picture screen = ReadScreen();
    const auto middle = [&](int i) {
        const dwpoint& a = corners[i];
        const dwpoint& b = corners[(i + 1) % 4];
        return dwpoint{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    };
    for (int handle = 0; handle < 8; ++handle) {
        const dwpoint p = handle % 2 == 0 ? corners[handle / 2] : middle(handle / 2);
        // A pixel inside the square but off its outline and off the controller's outline.
        const Rgba fill = screen.at(static_cast<int>(p.x) + 2, static_cast<int>(p.y) + 3);
        if (handle == 5)
            EXPECT_EQ(fill, (Rgba{0, 255, 0, 204})) << handle;
        else
            EXPECT_EQ(fill, (Rgba{255, 255, 255, 204})) << handle;
        // Just outside the square: not the fill.
        EXPECT_NE(screen.at(static_cast<int>(p.x) + 7, static_cast<int>(p.y) + 3).g, 255) << handle;
    }
    // The circle of radius 8 around the centre, orange, with nothing at its centre.
    EXPECT_EQ(screen.at(38, 30).r, 255);
    EXPECT_EQ(screen.at(38, 30).g, 128);
    EXPECT_EQ(screen.at(30, 30).a, 0);

    // Hidden: the display's call draws nothing; the unconditional one still draws.
    VLD_SetTransformContorllerPoints(Handle(), 0, nullptr, nullptr, -1);
    glClear(GL_COLOR_BUFFER_BIT);
    sign.Show(view);
    const Picture hidden = ReadScreen();
    EXPECT_TRUE(
        std::all_of(hidden.bytes.begin(), hidden.bytes.end(), [](unsigned char b) { return b == 0; }));
    sign.ShowTransformControler(view);
    EXPECT_EQ(ReadScreen().at(38, 30).r, 255);
}

// The display draws the controller last in every frame, over the picture, refreshed or not.
TEST_F(CanvasTransform, TheDisplayDrawsTheControllerOverThePicture) {
    Import(*canvas, first, Solid(64, 64, kRed), 64, 64, -128, -128);
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    dwpoint corners[4] = {{10.5f, 10.5f}, {50.5f, 10.5f}, {50.5f, 50.5f}, {10.5f, 50.5f}};
    dwpoint centre{30.5f, 30.5f};
    const auto draw = [&] {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(VLD_CanvasDisplay2(Handle(), {0, 0}, {kSize, kSize}, {0, 0}, {64, 64}), 0);
        return ReadScreen();
    };
    const Picture plain = draw();
    ASSERT_EQ(VLD_SetTransformContorllerPoints(Handle(), 1, corners, &centre, 0), 0);
    for (const bool refreshed : {true, false}) {
        SCOPED_TRACE(refreshed ? "refreshed" : "view moved");
        if (!refreshed) {
            ASSERT_EQ(VLD_MoivingToPos(Handle(), -100, -100, 256, 256), 0);
        }
        const Picture shown = draw();
        EXPECT_EQ(shown.at(11, 13).g, 255); // handle 0, selected: green over the picture
        EXPECT_EQ(shown.at(11, 13).r, 0);
        EXPECT_EQ(shown.at(48, 13), (Rgba{255, 255, 255, 204})); // handle 2, white
        EXPECT_EQ(shown.at(20, 10).r, 255);                      // the outline, orange
        EXPECT_EQ(shown.at(20, 10).g, 128);
        if (refreshed) { // the picture inside is left alone
            EXPECT_EQ(shown.at(30, 30), plain.at(30, 30));
        }
    }
    VLD_SetTransformContorllerPoints(Handle(), 0, nullptr, nullptr, -1);
    EXPECT_EQ(draw().at(11, 13).g, plain.at(11, 13).g);
}

TEST_F(CanvasTransform, TheControllerOutlineInATargetFollowsTheView) {
    // A 64 x 64 target for the view (100, 200, 128, 128): canvas (x, y) lands at ((x - 100) / 2,
    // 64 - (y - 200) / 2) in the target, whose rows are read back bottom first.
    CDisplayTexture target(64, 64);
    dwpoint corners[4] = {{121, 221}, {201, 221}, {201, 301}, {121, 301}};
    dwpoint centre{161, 261};
    const VL_RECT view{100, 200, 128, 128};
    CTempSignManagerment& sign = canvas->GetTempSign();
    sign.Show(&target, view); // hidden: nothing
    ASSERT_EQ(sign.SetContorllerPoints(true, corners, &centre, 0), 0);
    sign.Show(&target, view);
    const Picture got = ReadBack(target);
    // Top edge at canvas y 221: target y 64 - 10.5 = 53.5; left edge x 10.5; right edge x 50.5.
    EXPECT_EQ(got.at(30, 53).r, 255);
    EXPECT_EQ(got.at(30, 53).g, 128);
    EXPECT_EQ(got.at(10, 30).r, 255);
    EXPECT_EQ(got.at(50, 30).r, 255);
    EXPECT_EQ(got.at(30, 10).a, 0); // not flipped onto the other side
    EXPECT_EQ(got.at(30, 30).a, 0); // no handles, no circle in a target
}

} // namespace
