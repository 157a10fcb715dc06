// The canvas on the screen and its view: the conversions between canvas pixels and the host's drawing
// space, the picture drawn each tick (refreshed, or the snapshot moved and scaled after the view moved),
// the preview offset, views without area, and the view read whole from another thread.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/scene/CCDirector.h"
#include "support/canvas_paint_support.h"
#include "support/gl_environment.h"

namespace {

using namespace canvas_test;
using namespace paint_test;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// The screen stand-in is 64 x 64; a canvas of that size shown 1:1 fills it.
constexpr int kScreen = 64;

Rgba ScreenAt(int x, int y) {
    const std::vector<unsigned char> pixel = test_support::ReadPixels(x, kScreen - 1 - y, 1, 1);
    return Rgba{pixel[0], pixel[1], pixel[2], pixel[3]};
}

void DrawOnScreen(void* handle) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(VLD_CanvasDisplay2(handle, {0, 0}, {kScreen, kScreen}, {0, 0}, {kScreen, kScreen}), 0);
}

struct Display : CanvasFixture {};

// A visible area of 1440 x 900 around a 1024 canvas: the target's corner lies at (208, -62).
TEST_F(Display, ConversionsBetweenTheCanvasAndTheView) {
    cocos2d::CCDirector::sharedDirector()->setDesignResolutionSize(1440, 900);
    {
        Document doc(Path(), VL_RECT{-512, -512, 1024, 1024}, 1024);
        void* h = doc.handle();
        struct Case {
            dwpoint canvas, view;
        };
        const Case cases[] = {{{0, 0}, {720, 450}},
                              {{-512, -512}, {208, 962}},
                              {{512, 512}, {1232, -62}},
                              {{100, -50}, {820, 500}}};
        for (const Case& c : cases) {
            dwpoint p = c.canvas;
            ASSERT_EQ(VLD_ConvertLogicalToView(h, &p), 0);
            EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(c.view.x, c.view.y))
                << c.canvas.x << ", " << c.canvas.y;
            ASSERT_EQ(VLD_ConvertViewToLogical(h, &p), 0);
            EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(c.canvas.x, c.canvas.y));
        }
        // Until a refresh has finished, the conversions follow the picture on the screen, not the new view.
        ASSERT_EQ(VLD_MoivingToPos(h, -1024, -1024, 2048, 2048), 0);
        int x = 0, y = 0, w = 0, hh = 0;
        ASSERT_EQ(VLD_GetPos(h, &x, &y, &w, &hh), 0);
        EXPECT_EQ(std::make_tuple(x, y, w, hh), std::make_tuple(-1024, -1024, 2048, 2048));
        dwpoint p{512, 0};
        VLD_ConvertLogicalToView(h, &p);
        EXPECT_EQ(p.x, 1232);
        ASSERT_EQ(VLD_StartRefreshing(h), 0);
        ASSERT_TRUE(TickUntilRefreshed(doc.canvas()));
        p = {512, 0};
        VLD_ConvertLogicalToView(h, &p);
        EXPECT_EQ(p.x, 976);
    }
    cocos2d::CCDirector::sharedDirector()->setDesignResolutionSize(kScreen, kScreen);
}

TEST_F(Display, TheCellAtTheViewsCentre) {
    struct Case {
        VL_RECT view;
        int column, row;
    };
    const Case cases[] = {{{-512, -512, 1024, 1024}, 0, 0},
                          {{-700, 0, 100, 100}, -10, 0},
                          {{-60, -20, 100, 20}, 0, 0},
                          {{64, 128, 2, 2}, 1, 2}};
    auto canvas = Open();
    for (const Case& c : cases) {
        ASSERT_EQ(canvas->MoivingToPos(c.view), 0);
        int column = 99, row = 99;
        canvas->GetPosCellCenter(column, row);
        EXPECT_EQ(std::make_pair(column, row), std::make_pair(c.column, c.row))
            << c.view.x << ", " << c.view.y;
    }
}

// A canvas of the screen's size showing (0, 0, 64, 64): layer 1 red on its left half, white paper
// beneath. Each case moves the view (or previews an offset) and reads the screen.
TEST_F(Display, ThePictureOnTheScreenAfterMovesAndPreviews) {
    struct Probe {
        int x, y;
        Rgba colour;
    };
    struct Case {
        const char* name;
        std::function<void(CPaintCanvas&)> change;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"refreshed", [](CPaintCanvas&) {}, {{10, 10, kRed}, {31, 60, kRed}, {33, 10, kWhite}}},
        {"zoomed out: the snapshot at half size, in the corner where the canvas lies",
         [](CPaintCanvas& c) {
             c.MoivingToPos({-64, -64, 128, 128});
         },
         {{40, 40, kRed}, {56, 40, kWhite}, {10, 10, kWhite}, {40, 20, kWhite}}},
        {"moved 16 to the right: the snapshot 16 to the left",
         [](CPaintCanvas& c) {
             c.MoivingToPos({16, 0, 64, 64});
         },
         {{4, 10, kRed}, {15, 50, kRed}, {20, 10, kWhite}}},
        {"a preview offset of 16 moves the active layer",
         [](CPaintCanvas& c) { c.GetLayerFromLayerID(1)->PreviewMovingOffset(16, 0); },
         {{8, 10, kWhite}, {40, 10, kRed}, {50, 10, kWhite}}},
        {"and the snapshot keeps it",
         [](CPaintCanvas& c) {
             c.GetLayerFromLayerID(1)->PreviewMovingOffset(16, 0);
             c.MoivingToPos({0, 0, 64, 64});
         },
         {{8, 10, kWhite}, {40, 10, kRed}, {50, 10, kWhite}}},
        {"a view without area is ignored",
         [](CPaintCanvas& c) {
             c.MoivingToPos({0, 0, 0, 64});
             c.MoivingToPos({0, 0, 64, -1});
         },
         {{10, 10, kRed}, {33, 10, kWhite}}},
    };
    for (const Case& c : cases) {
        std::remove(Path().c_str());
        Document doc(Path(), VL_RECT{0, 0, kScreen, kScreen}, kScreen);
        CPaintCanvas& canvas = doc.canvas();
        Import(canvas, 1, Solid(32, 64, kRed), 32, 64, 0, 0);
        ASSERT_EQ(canvas.StartRefreshing(false), 0);
        ASSERT_TRUE(TickUntilRefreshed(canvas));
        c.change(canvas);
        DrawOnScreen(doc.handle());
        for (const Probe& p : c.probes)
            EXPECT_EQ(ScreenAt(p.x, p.y), p.colour) << c.name << " at " << p.x << ", " << p.y;
    }
}

TEST_F(Display, AViewWithoutAreaChangesNothing) {
    auto canvas = Open();
    ASSERT_TRUE(TickUntilRefreshed(*canvas));
    const VL_RECT before = canvas->GetPos();
    for (VL_RECT bad : {VL_RECT{0, 0, 0, 10}, VL_RECT{0, 0, 10, 0}, VL_RECT{5, 5, -3, 10}}) {
        EXPECT_EQ(canvas->MoivingToPos(bad), 0);
        const VL_RECT now = canvas->GetPos();
        EXPECT_EQ(std::make_tuple(now.x, now.y, now.width, now.height),
                  std::make_tuple(before.x, before.y, before.width, before.height));
        EXPECT_EQ(canvas->GetRefreshStatus(), CANVAS_REFRESHED);
    }
}

TEST_F(Display, NothingIsDrawnBeforeADocumentIsOpen) {
    void* handle = VLD_CreateContext();
    DrawOnScreen(handle);
    EXPECT_EQ(ScreenAt(32, 32), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(VLD_CanvasDisplay(handle, 0, 0, kScreen, kScreen), 0);
    int x = 7;
    EXPECT_EQ(VLD_GetPos(handle, &x, nullptr, nullptr, nullptr), -1);
    VLD_CloseDatabase(handle);
}

// The cut-out worker reads the view while the main thread moves it: every read is one whole rectangle.
TEST_F(Display, GetPosFromAnotherThreadReadsOneWholeRectangle) {
    Document doc(Path(), VL_RECT{0, 0, kScreen, kScreen}, kScreen);
    const VL_RECT a{0, 0, 64, 64}, b{-100, -200, 300, 400};
    auto same = [](const int(&r)[4], VL_RECT v) {
        return r[0] == v.x && r[1] == v.y && r[2] == v.width && r[3] == v.height;
    };
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread reader([&] {
        while (!done) {
            int r[4];
            VLD_GetPos(doc.handle(), &r[0], &r[1], &r[2], &r[3]);
            if (!same(r, a) && !same(r, b)) ++torn;
            ++reads;
        }
    });
    // Moves start once the reader runs (a loaded machine may start it late) and go on until it has
    // overlapped a good many of them (bounded in time).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (reads == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    for (int i = 0; reads < 2000 && std::chrono::steady_clock::now() < deadline; ++i) {
        const VL_RECT& to = i % 2 ? b : a;
        VLD_MoivingToPos(doc.handle(), to.x, to.y, to.width, to.height);
    }
    done = true;
    reader.join();
    EXPECT_GE(reads.load(), 2000);
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
