// The scribble view's geometry: the launch window, the photo's fit and placement, the mappings between
// window, canvas and photo with the window resized, zoom, and the cell-by-cell trimap write.
#include "scribble/ScribbleViewGeometry.h"
#include "scribble/ScribbleViewImport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <vector>

using namespace workspace;

namespace {

// A 1000 x 800 window at its launch size with a 600 x 800 pane on its left, the workspace view filling
// the window; a 2048 x 2048 canvas.
PaneGeometry launchPane(float scale) {
    PaneGeometry g;
    g.paneSize = QSizeF(600, 800);
    g.windowSize = g.launchSize = QSizeF(1000, 800);
    g.canvasSize = QSize(2048, 2048);
    g.scale = scale;
    return g;
}

// The view rectangle that moveCanvasToPos gives, installed.
void placePhoto(PaneGeometry& g, QPoint corner, int w, int h) { g.view = moveCanvasToPos(g, corner, w, h); }

} // namespace

TEST(LaunchGeometry, FramesFromTheScreen) {
    struct Case {
        ScreenFrame screen;
        int x, y, w, h;
    };
    const Case cases[] = {
        {{0, 23, 1440, 877}, 0, 23, 1440, 877},
        {{0, 0, 2560, 1417}, 256, 0, 2048, 1417},
        {{0, 0, 1279.5, 800}, 0, 0, 1279, 800},
        {{-1000.5, 0, 1279.5, 800}, -1000, 0, 1279, 800}, // truncated toward zero, not floored
        {{0, 0, 3000, 3000}, 476, 476, 2048, 2048},
        {{0, 0, 0, 0}, 0, 0, 1024, 768}, // no screen: a usable window, never 0 x 0
        {{0, 0, 0.5, 900}, 0, 0, 1024, 768},
    };
    for (const Case& c : cases) {
        const LaunchGeometry g = launchGeometry(c.screen);
        EXPECT_EQ((std::vector<int>{g.x, g.y, g.width, g.height}), (std::vector<int>{c.x, c.y, c.w, c.h}))
            << c.screen.x << " " << c.screen.width;
        EXPECT_EQ(g.maximumSize, QSize(c.w, c.h));
        EXPECT_EQ(g.styleMask, 15);
        EXPECT_EQ(g.content.width, c.w);
        EXPECT_EQ(g.content.height, c.h - kTitleBarHeight);
        EXPECT_EQ(launchGeometry(c.screen).content, g.content); // the same every time it is computed
    }
}

TEST(PhotoFit, WorkingSizeOfLargePhotos) {
    struct Case {
        int w, h, ew, eh;
        bool changed;
    };
    const Case cases[] = {
        {1472, 1000, 1472, 1000, false}, {1473, 1000, 1472, 999, true},  {3000, 3000, 1472, 1472, true},
        {1000, 3000, 490, 1472, true},   {3000, 2000, 1472, 981, true},  {1, 3000, 1, 1472, true},
        {3000, 1, 1472, 1, true},        {8000, 6000, 1472, 1104, true}, {1, 1, 1, 1, false},
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        EXPECT_EQ(resetImageSize(w, h), c.changed) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

TEST(PhotoFit, ScaleAndLimits) {
    struct Case {
        int w, h;
        float scale, minimum, maximum;
    };
    const Case cases[] = {
        {1200, 400, 0.5f, 0.25f, 3.0f}, // wide: the width fits
        {300, 1600, 0.5f, 0.25f, 3.0f}, // tall: the height fits
        {60, 40, 10.0f, 1.0f, 60.0f},   // small photos are enlarged
        {1, 1472, 800.0f / 1472, 800.0f / 1472 * 0.5f, 3.2608695f},
    };
    for (const Case& c : cases) {
        const float s = fitScale(600, 800, c.w, c.h);
        EXPECT_FLOAT_EQ(s, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(minimumScale(s), c.minimum);
        EXPECT_FLOAT_EQ(maximumScale(s), c.maximum);
    }
}

TEST(PhotoFit, BrushRadiusKeepsItsScreenSize) {
    EXPECT_NEAR(logRadius(2, 0.5f), 2.693, 1e-3);
    EXPECT_NEAR(logRadius(2, 2), 1.307, 1e-3);
    EXPECT_FLOAT_EQ(logRadius(2, 1), 2);
}

TEST(PhotoFit, WheelZoomStaysWithinItsLimits) {
    EXPECT_DOUBLE_EQ(wheelDeltaY(120), 1);
    EXPECT_DOUBLE_EQ(wheelDeltaY(-1200), -10);
    EXPECT_FLOAT_EQ(scrollZoom(1, 10, 0.5f, 6).value(), 1.1f);
    EXPECT_FALSE(scrollZoom(6, 10, 0.5f, 6).has_value());
    EXPECT_FALSE(scrollZoom(0.5f, -1, 0.5f, 6).has_value());
    EXPECT_FLOAT_EQ(scrollZoom(5.95f, 5, 0.5f, 6).value(), 6.0f);
}

TEST(WindowMapping, TheContentCentreMapsToTheViewCentreAtLaunchSize) {
    for (float s : {0.5f, 1.0f, 2.0f, 3.7f}) {
        PaneGeometry g = launchPane(s);
        for (const CanvasView& v : {CanvasView{-1024, -1024, 2048, 2048}, CanvasView{-333, 17, 701, 405}}) {
            g.view = v;
            const QPoint p = strokePoint(g, {500, 400});
            EXPECT_EQ(p,
                      QPoint(int(std::trunc(v.x + v.width * 0.5f)), int(std::trunc(v.y + v.height * 0.5f))))
                << s;
        }
    }
}

TEST(WindowMapping, StrokesAreCorrectedForAResizedWindow) {
    PaneGeometry g = launchPane(2);
    g.windowSize = QSizeF(900, 750); // 100 narrower, 50 lower
    g.view = {0, 0, 200, 200};
    const ViewPoint centre{450, 375};
    EXPECT_EQ(convertNSViewPointToCanvasView(g, centre), QPointF(100, 100));
    EXPECT_EQ(strokePoint(g, centre), QPoint(75, 112)); // trunc(100 - 25), trunc(100 + 12.5)
    EXPECT_EQ(correctedLayerCorner(g, QPoint(-10, -10)), QPoint(15, -22));
}

TEST(WindowMapping, CanvasAndWindowRoundTripIncludingNegativeCanvasPoints) {
    for (float s : {0.5f, 1.0f, 2.0f, 4.0f}) {
        PaneGeometry g = launchPane(s);
        g.view = {-int(1024 / s), -int(1024 / s), int(2048 / s), int(2048 / s)};
        for (const QPoint a : {QPoint(0, 0), QPoint(-70, -40), QPoint(-1, 1), QPoint(123, -456)}) {
            const ViewPoint w = convertCanvasViewToNSViewPoint(g, a);
            EXPECT_EQ(strokePoint(g, w), a) << s << " " << a.x() << "," << a.y();
        }
    }
}

// A pane that has no size yet gives no fitting scale; the photo is then centred on the canvas origin
// instead of being placed at a corner computed from a division by zero.
TEST(WindowMapping, APaneWithoutSizeCentresThePhotoOnTheOrigin) {
    EXPECT_EQ(fitScale(0, 0, 640, 480), 0.0f);
    EXPECT_EQ(photoCorner({0, 0}, QSizeF(0, 0), 0.0f, 640, 480), QPoint(-320, -240));
    EXPECT_EQ(photoCorner({300, 400}, QSizeF(1000, 800), 0.0f, 41, 3), QPoint(-20, -1));
    // Mouse moves over a pane without a photo map to no shift and to the ends of int at worst.
    PaneGeometry g = launchPane(0.0f);
    g.windowSize = QSizeF(800, 600); // resized: the shift would divide by the missing scale
    EXPECT_EQ(correctedLayerCorner(g, QPoint(5, 7)), QPoint(5, 7));
    const QPoint p = strokePoint(g, {10, 10});
    EXPECT_TRUE(p.x() == 0 || p.x() == INT_MIN || p.x() == INT_MAX) << p.x();
}

TEST(WindowMapping, ThePhotoLiesCentredInThePaneAndTheTargetRectangleRoundTrips) {
    struct Case {
        int w, h;
    };
    for (const Case& c : {Case{1472, 999}, Case{1200, 400}, Case{300, 1600}, Case{490, 1472}, Case{1, 1472},
                          Case{1472, 1}, Case{40, 30}}) {
        const float s = fitScale(600, 800, c.w, c.h);
        PaneGeometry g = launchPane(s);
        const QPoint corner = photoCorner({300, 400}, QSizeF(1000, 800), s, c.w, c.h);
        placePhoto(g, corner, c.w, c.h);
        const ViewRect r = getImageRectInView(g, corner, c.w, c.h);
        EXPECT_NEAR(r.x + r.width / 2, 300, 1.0 + s) << c.w << "x" << c.h;
        EXPECT_NEAR(r.y + r.height / 2, 400, 1.0 + s) << c.w << "x" << c.h;

        const ImageRect target{float(c.w / 6), float(c.h / 6), float(c.w * 2 / 3), float(c.h * 2 / 3)};
        if (s == std::ldexp(1.0f, std::ilogb(s))) { // exact scales map whole pixels both ways
            const ViewRect onScreen = grabcutViewFrame(g, corner, target);
            EXPECT_EQ(getGrabCutWithRect(g, corner, onScreen), target) << c.w << "x" << c.h;
        }
    }
}

namespace {

// A photo of w x h fitted into `fitW` x `fitH` and placed after a resize: its left edge and its top (in view
// coordinates, y up) where each case expects them.
struct PhotoPlacement {
    int w, h;
    double left, top;
};
void expectPhotoPlaced(const PaneGeometry& base, double fitW, double fitH,
                       std::initializer_list<PhotoPlacement> cases) {
    for (const PhotoPlacement& c : cases) {
        PaneGeometry g = base;
        g.scale = fitScale(fitW, fitH, c.w, c.h);
        const QPoint corner(-c.w / 2, -c.h / 2);
        placePhoto(g, corner, c.w, c.h);
        const ViewRect r = getImageRectInView(g, corner, c.w, c.h);
        EXPECT_NEAR(r.x, c.left, 2) << c.w << "x" << c.h;
        EXPECT_NEAR(r.y + r.height, c.top, 2) << c.w << "x" << c.h;
    }
}

} // namespace

TEST(WindowMapping, AfterAResizeThePhotoIsPlacedAgainstThePane) {
    // A wide photo fills the pane's width and is centred vertically; a tall one fills its height.
    PaneGeometry base = launchPane(1);
    base.windowSize = QSizeF(900, 700);
    base.paneSize = QSizeF(500, 700);
    expectPhotoPlaced(base, 500, 700,
                      {{1000, 400, 0, 350 + 400 * 0.25}, {300, 1400, (500 - 300 * 0.5) / 2, 700}});
}

// The bars' bands leave the area a photo is fitted in: after a resize a photo is placed against the area,
// and a zoom keeps the area's centre where it is.
TEST(WindowMapping, ThePhotoIsFittedBetweenTheCoveredBands) {
    EXPECT_EQ(photoArea(QSizeF(500, 700), {40, 68}), (ViewRect{0, 68, 500, 592}));
    EXPECT_EQ(photoArea(QSizeF(500, 100), {40, 68}), (ViewRect{0, 0, 500, 100})) << "no room: the pane";
    PaneGeometry base = launchPane(1);
    base.windowSize = QSizeF(900, 700);
    base.paneSize = QSizeF(500, 700);
    base.photoArea = photoArea(base.paneSize, {40, 68});
    // Wide: the area's width, centred in its height; tall: the area's height, centred in its width.
    expectPhotoPlaced(base, base.photoArea.width, base.photoArea.height,
                      {{1000, 400, 0, 68 + 296 + 100}, {300, 1400, (500 - 300 * 592 / 1400.0) / 2, 660}});
    PaneGeometry g = launchPane(1);
    g.view = {-1024, -1024, 2048, 2048};
    g.photoArea = {0, 68, 600, 692};
    const QPoint before = strokePoint(g, {300, 68 + 346});
    PaneGeometry zoomed = g;
    zoomed.view = changeCanvasScale(g, 2);
    zoomed.scale = 2;
    const QPoint after = strokePoint(zoomed, {300, 68 + 346});
    EXPECT_NEAR(after.x(), before.x(), 1);
    EXPECT_NEAR(after.y(), before.y(), 1);
}

// The canvas point a stroke at the pane's centre draws at stays there through a zoom, in the window at its
// launch size and in one made smaller or larger since.
TEST(WindowMapping, ZoomKeepsThePaneCentreOnItsCanvasPoint) {
    const struct {
        QSizeF window, pane;
    } windows[] = {{{1000, 800}, {600, 800}}, {{800, 650}, {400, 650}}, {{1200, 900}, {700, 900}}};
    for (const auto& w : windows) {
        PaneGeometry g = launchPane(1);
        g.windowSize = w.window;
        g.paneSize = w.pane;
        g.view = {-1024, -1024, 2048, 2048};
        const ViewPoint centre{w.pane.width() / 2, w.pane.height() / 2};
        const QPoint before = strokePoint(g, centre);
        for (float t : {0.5f, 2.0f, 4.0f}) {
            PaneGeometry zoomed = g;
            zoomed.view = changeCanvasScale(g, t);
            zoomed.scale = t;
            EXPECT_EQ(zoomed.view.width, int(2048 / t));
            const QPoint after = strokePoint(zoomed, centre);
            EXPECT_NEAR(after.x(), before.x(), 1) << w.window.width() << " to " << t;
            EXPECT_NEAR(after.y(), before.y(), 1) << w.window.width() << " to " << t;
        }
    }
}

TEST(WindowMapping, AResizeMovesTheViewByHalfTheChange) {
    PaneGeometry g = launchPane(2);
    g.view = {-512, -512, 1024, 1024}; // k = 2
    EXPECT_EQ(resizeScribbleView(g, -100, -50), (CanvasView{-487, -524, 1024, 1024}));
    EXPECT_EQ(resizeScribbleView(g, 0, 0), g.view);
}

TEST(Cells, FloorAndCeilOfNegativeCoordinates) {
    struct Case {
        int value, floor, ceil;
    };
    for (const Case& c : {Case{-70, -2, -1}, Case{-64, -1, -1}, Case{-1, -1, 0}, Case{0, 0, 0},
                          Case{60, 0, 1}, Case{64, 1, 1}, Case{-40, -1, 0}, Case{130, 2, 3}}) {
        EXPECT_EQ(floorDiv(c.value, 64), c.floor) << c.value;
        EXPECT_EQ(ceilDiv(c.value, 64), c.ceil) << c.value;
    }
}

TEST(Cells, ATrimapWrittenAcrossNegativeCellsKeepsWhatLiesOutside) {
    const int x = -70, y = -40, w = 130, h = 70;
    std::vector<unsigned char> pixels(std::size_t(w) * h * 4);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            unsigned char* p = &pixels[(std::size_t(r) * w + c) * 4];
            p[0] = static_cast<unsigned char>(c);
            p[1] = static_cast<unsigned char>(r);
            p[2] = 7;
            p[3] = 255;
        }
    std::map<std::pair<int, int>, std::vector<unsigned char>> cells;
    std::vector<std::pair<int, int>> saved;
    setMask(
        pixels.data(), x, y, w, h,
        [&](int cx, int cy) {
            auto& cell = cells[{cx, cy}];
            cell.assign(kCellSide * kCellSide * 4, 0xAB);
            return cell.data();
        },
        [&](int cx, int cy) {
            saved.push_back({cx, cy});
        });

    const std::vector<std::pair<int, int>> expected = {{-2, -1}, {-1, -1}, {0, -1}, {-2, 0}, {-1, 0}, {0, 0}};
    EXPECT_EQ(saved, expected);
    // Every canvas pixel of the six cells: inside the rectangle the source pixel, outside the old bytes.
    for (const auto& [key, cell] : cells)
        for (int k = 0; k < kCellSide; ++k)
            for (int i = 0; i < kCellSide; ++i) {
                const int cx = key.first * kCellSide + i, cy = key.second * kCellSide + k;
                const unsigned char* p = &cell[(std::size_t(k) * kCellSide + i) * 4];
                const bool inside = cx >= x && cx < x + w && cy >= y && cy < y + h;
                if (inside) {
                    ASSERT_EQ(p[0], cx - x) << cx << "," << cy;
                    ASSERT_EQ(p[1], cy - y) << cx << "," << cy;
                } else {
                    ASSERT_EQ(p[0], 0xAB) << cx << "," << cy;
                }
            }
}
