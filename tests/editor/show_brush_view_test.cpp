// The brush preview over the real engines: the brush package the build packed, a paint document in a
// private temporary folder, the scene's clock in ticks, and GL on the headless context.
#include "editor/panels/ShowBrushView.h"
#include "paintdoc/vld.h"
#include "platform/base/resource_directory.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCRenderTexture.h"
#include "platform/scene/CCScene.h"
#include "support/bridge_recorder.h"
#include "support/gl_environment.h"
#include "support/image_codecs.h"
#include "support/resource_override.h"
#include "support/scene_harness.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace cocos2d;
using test_support::SceneClock;

namespace {

constexpr float kPreviewWidth = 300, kPreviewHeight = 120; // the favourite panel's preview
constexpr int kCell = 64;
constexpr int kMostTicks = 400; // far more than a stroke of 32 points, 2 ticks apart, takes

using Pixel = std::array<unsigned char, 4>;

class ShowBrushViewTest : public testing::Test {
protected:
    void SetUp() override {
        host.temp = folder.Path();
        host.resources = platform::programResourceDirectory();
        VLD_Exit(); // no package open: the preview opens it itself
        view = ShowBrushView::create();
        view->retain();
        harness.scene()->addChild(view);
    }
    void TearDown() override {
        if (view->getParent() != nullptr) view->removeFromParent();
        view->release();
        VLD_Exit();
    }

    // The preview sized as the favourite panel sizes it, its document refreshed.
    void Open() {
        view->setContentSize(CCSize(kPreviewWidth, kPreviewHeight));
        ASSERT_NE(view->context(), nullptr);
        Settle();
    }
    // Ticks until the stroke is painted and the document's picture is complete.
    void Settle() {
        for (int i = 0; i < kMostTicks && view->isPainting(); i++) SceneClock::tick();
        ASSERT_FALSE(view->isPainting());
        ASSERT_EQ(VLD_WaitRefreshed2(view->context()), 0);
        SceneClock::tick();
    }
    // The number of ticks on which the stroke advanced, counting until it ends.
    int PointsUntilTheEnd() {
        int points = 0;
        for (int i = 0; i < kMostTicks && view->isPainting(); i++) {
            const int before = view->step();
            SceneClock::tick();
            points += view->step() != before ? 1 : 0;
        }
        return points;
    }

    // Pixel (x, y) of the active layer, canvas pixels (y down), R, G, B, A premultiplied.
    Pixel At(int x, int y) const {
        const int layer = VLD_Layer_GetActive(view->context());
        const int cx = int(std::floor(x / double(kCell))), cy = int(std::floor(y / double(kCell)));
        const unsigned char* cell = VLD_Layer_GetCellBuffer(view->context(), layer, cx, cy, 1);
        if (cell == nullptr) return {0, 0, 0, 0};
        const unsigned char* p = cell + ((y - cy * kCell) * kCell + (x - cx * kCell)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Every pixel of the area the wave can reach (x -384..383, y -128..127).
    void ForEachPixel(const std::function<void(int, int, const Pixel&)>& visit) const {
        for (int y = -128; y < 128; y++)
            for (int x = -384; x < 384; x++) visit(x, y, At(x, y));
    }
    struct Extent {
        int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN, count = 0;
    };
    Extent Painted() const {
        Extent e;
        ForEachPixel([&](int x, int y, const Pixel& p) {
            if (p[3] == 0) return;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
            e.count++;
        });
        return e;
    }

    test_support::TempDir folder{"show_brush_view"};
    // The preview's document goes to the program's private temporary folder, here the test's.
    test_support::BridgeRecorder host;
    test_support::SceneHarness harness{400, 300};
    ShowBrushView* view = nullptr;
};

// One period of the wave across twice the view's width: X from -300 to 300, Y within +-60, points 0.05 s
// apart: 31 after the first, and the tick after the last ends the stroke.
TEST_F(ShowBrushViewTest, TheStrokeCrossesTwiceTheViewInThirtyOnePointsAndEnds) {
    Open();
    ASSERT_NE(view->brush(), nullptr) << "the default brush, from the package the preview opened";
    view->showBrush("Pen_Fine");
    EXPECT_TRUE(view->isPainting());
    EXPECT_EQ(PointsUntilTheEnd(), 31);
    EXPECT_EQ(view->step(), 620);
    Settle();

    const Extent e = Painted();
    // A fine pen: a couple of pixels around each point of the wave.
    EXPECT_NEAR(e.left, -300, 4);
    EXPECT_NEAR(e.right, 300, 4);
    EXPECT_NEAR(e.top, -60, 4);
    EXPECT_NEAR(e.bottom, 60, 4);
    // Where the wave passes, in canvas pixels (y down: the first half of the period goes up).
    for (int c : {60, 150, 300, 450, 540}) {
        const int x = c - 300, y = int(-60 * std::sin(c * M_PI / 300));
        SCOPED_TRACE(testing::Message() << "step " << c);
        int near = 0;
        for (int dy = -3; dy <= 3; dy++)
            for (int dx = -3; dx <= 3; dx++) near += At(x + dx, y + dy)[3] > 0 ? 1 : 0;
        EXPECT_GT(near, 0);
        EXPECT_EQ(At(x, y + 30)[3], 0);
    }
}

// Blur brushes only move colour that is there: any name holding "Blur_" gets an opaque green block left
// of x = 0 and a blue one right of it, 4 x 2 cells each; other names get none.
TEST_F(ShowBrushViewTest, NamesWithBlurGetTheGreenAndBlueBackdrop) {
    Open();
    const struct {
        const char* name;
        bool backdrop;
    } cases[] = {
        {"Blur_Soft", true},
        {"Soft_Blur_Missing", true}, // inside the name, and the brush missing from the package
        {"blur_soft", false},        // the match is exact
        {"Brush_Round", false},
    };
    const Pixel green{0, 255, 0, 255}, blue{0, 0, 255, 255}, none{0, 0, 0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->showBrush(c.name);
        Settle();
        // Corners of the blocks, away from the wave.
        for (const auto& [x, y] : {std::pair{-256, -64}, std::pair{-250, 60}, std::pair{-1, -64}})
            EXPECT_EQ(At(x, y), c.backdrop ? green : none) << x << "," << y;
        for (const auto& [x, y] : {std::pair{255, 63}, std::pair{250, -60}, std::pair{0, 63}})
            EXPECT_EQ(At(x, y), c.backdrop ? blue : none) << x << "," << y;
        EXPECT_EQ(At(-257, 0), none) << "nothing beyond the blocks";
        EXPECT_EQ(At(256, 0), none);
        EXPECT_EQ(At(0, -65), none);
        EXPECT_EQ(At(0, 64), none);
    }
}

// Another brush clears what the first painted, also when it is picked while the first stroke is still
// being painted; the second stroke is then painted whole.
TEST_F(ShowBrushViewTest, AnotherBrushClearsTheFirstStroke) {
    Open();
    view->showBrush("Brush_Large");
    Settle();
    const Extent wide = Painted();
    // At the middle of the wave (0, 0) a large brush covers 12 pixels off the line, a fine pen does not.
    ASSERT_GT(At(0, 12)[3], 0);

    view->showBrush("Pen_Fine");
    Settle();
    const Extent fine = Painted();
    EXPECT_EQ(At(0, 12)[3], 0);
    EXPECT_LT(fine.count * 4, wide.count);

    // Half way through a stroke of the large brush, the fine pen is picked.
    view->showBrush("Brush_Large");
    for (int i = 0; i < 24; i++) SceneClock::tick();
    ASSERT_TRUE(view->isPainting());
    ASSERT_GT(At(-240, int(-60 * std::sin(60 * M_PI / 300)) + 12)[3], 0) << "the large stroke had begun";
    view->showBrush("Pen_Fine");
    EXPECT_EQ(PointsUntilTheEnd(), 31);
    Settle();
    const Extent again = Painted();
    EXPECT_EQ(At(-240, int(-60 * std::sin(60 * M_PI / 300)) + 12)[3], 0);
    EXPECT_EQ(again.count, fine.count) << "the same stroke as the fine pen's first";
    EXPECT_EQ(again.left, fine.left);
    EXPECT_EQ(again.right, fine.right);

    // The interrupted stroke was ended as a stroke of its own: one step back takes the fine pen's stroke,
    // the next the clearing, and the large brush's half stroke shows again.
    ASSERT_EQ(VLD_UndoStroke(view->context()), 0);
    Settle();
    EXPECT_EQ(Painted().count, 0);
    ASSERT_EQ(VLD_UndoStroke(view->context()), 0);
    Settle();
    const Extent half = Painted();
    EXPECT_GT(half.count, fine.count);
    EXPECT_LT(half.right, 0) << "half the wave";
}

// Sizing again keeps the one document and brush; releasing closes them once and removes the document's
// file; the destructor after a release releases nothing twice.
TEST_F(ShowBrushViewTest, OneDocumentReleasedOnceAndItsFileRemoved) {
    Open();
    void* document = view->context();
    void* brush = view->brush();
    view->setContentSize(CCSize(kPreviewWidth, kPreviewHeight + 10));
    EXPECT_EQ(view->context(), document);
    EXPECT_EQ(view->brush(), brush);

    const auto documents = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
            if (entry.path().extension() == ".dwdb") found.push_back(entry.path());
        return found;
    };
    ASSERT_EQ(documents().size(), 1u) << "the document lies in the private temporary folder";

    view->showBrush("Brush_Round");
    for (int i = 0; i < 5; i++) SceneClock::tick();
    view->releaseData(); // a stroke under way is ended, not left open
    EXPECT_EQ(view->context(), nullptr);
    EXPECT_EQ(view->brush(), nullptr);
    EXPECT_FALSE(view->isPainting());
    EXPECT_TRUE(documents().empty());
    view->releaseData();
    view->showBrush("Brush_Round"); // without a document: nothing
    EXPECT_FALSE(view->isPainting());
    for (int i = 0; i < 5; i++) SceneClock::tick();
}

// Without the brush package the preview shows nothing, and a picked brush starts a stroke that ends at
// the first tick.
TEST_F(ShowBrushViewTest, WithoutThePackageNothingIsPainted) {
    test_support::TemporaryResources resources; // an empty resource folder
    host.resources = platform::programResourceDirectory();
    Open();
    EXPECT_EQ(view->brush(), nullptr);
    view->showBrush("Brush_Round");
    EXPECT_EQ(PointsUntilTheEnd(), 0);
    Settle();
    EXPECT_EQ(Painted().count, 0);
}

// The preview drawn into a target of its size: the black stroke at the places the wave passes, shown at
// half size (a view point is two document pixels), and the paper away from it.
TEST_F(ShowBrushViewTest, DrawShowsTheStrokeAtHalfSize) {
    Open();
    view->showBrush("Brush_Round");
    Settle();
    auto target = CCRenderTexture::create(int(kPreviewWidth), int(kPreviewHeight));
    ASSERT_NE(target, nullptr);
    target->beginWithClear(1, 1, 1, 1);
    view->draw();
    const std::vector<unsigned char> pixels =
        test_support::ReadPixels(0, 0, int(kPreviewWidth), int(kPreviewHeight));
    target->end();

    // Rows bottom first; keep the picture for a person to look at.
    cv::Mat picture(int(kPreviewHeight), int(kPreviewWidth), CV_8UC4);
    for (int row = 0; row < int(kPreviewHeight); row++) {
        for (int x = 0; x < int(kPreviewWidth); x++) {
            const unsigned char* p = &pixels[((kPreviewHeight - 1 - row) * kPreviewWidth + x) * 4];
            picture.at<cv::Vec4b>(row, x) = cv::Vec4b(p[2], p[1], p[0], p[3]);
        }
    }
    std::filesystem::create_directories(RENDER_DIR);
    test_support::imwrite(std::string(RENDER_DIR) + "/show_brush_view.png", picture);

    const auto grey = [&](int x, int yFromTop) {
        const cv::Vec4b p = picture.at<cv::Vec4b>(yFromTop, x);
        return (p[0] + p[1] + p[2]) / 3;
    };
    for (int c : {60, 150, 300, 450, 540}) {
        // Document (c - 300, -60 sin) is view point (c / 2, 60 - 30 sin) from the top.
        const int x = c / 2, y = int(std::lround(60 - 30 * std::sin(c * M_PI / 300)));
        SCOPED_TRACE(testing::Message() << "step " << c << " at " << x << "," << y);
        EXPECT_LT(grey(x, y), 100) << "the stroke";
        EXPECT_GT(grey(x, y < 60 ? y + 30 : y - 30), 200) << "the paper";
    }
}

} // namespace
