// The scribble view over an in-memory document and stand-in engines: the import's layers, placement and
// defaults, failed imports, strokes and their mapping, brushes, zoom, modes, the trimap write, clear, and
// undo and redo with the put-back of steps that were not the mode layer's.
#include "fake_cutout_engine.h"
#include "fake_scribble_document.h"

#include "scribble/ScribbleView.h"
#include "workspace_notifications.h"

#include "support/env_guard.h"
#include "support/event_loop.h"
#include "support/notification_capture.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>

using workspace::ViewPoint;
using workspace::ViewRect;

namespace {

class FakeWorkspaceView final : public workspace::WorkspaceView {
public:
    explicit FakeWorkspaceView(QWidget* window) : m_window(window) {}
    QSizeF frameSize() const override { return m_window->size(); }
    ViewPoint convertFromScribblePane(const ViewPoint& p) const override { return {p.x + paneX, p.y}; }
    std::optional<float> brushSizeSliderValue() const override { return slider; }

    double paneX = 0;
    std::optional<float> slider;

private:
    QWidget* m_window;
};

class FakeRectangle final : public workspace::TargetRectangle {
public:
    void setRectangleRect(const ViewRect& r) override { rect = r; }
    ViewRect getRectangleRect() const override { return rect; }
    ViewRect rect;
};

// A 1000 x 800 window at its launch size; the pane fills its left 600 points.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1000, 800);
        container = new QWidget(&window);
        container->setGeometry(0, 0, 1000, 800);
        view = new ScribbleView(container, fake::engineFactory(control));
        view->setGeometry(0, 0, 600, 800);
        view->setScreenFrameSource([] {
            return workspace::ScreenFrame{0, 0, 1000, 800 + workspace::kTitleBarHeight};
        });
        auto doc = std::make_unique<fake::Document>();
        document = doc.get();
        view->setDocument(std::move(doc));
        view->setShowImageView(&pane);
        view->setRectangleMarkerView(&rectangle);
        view->setWorkspaceView(&workspaceView);
    }
    void TearDown() override { delete view; }

    std::string writePhoto(const std::string& name, int w, int h) {
        const std::string path = photos.File(name);
        cv::imwrite(path, photo_fixture::quadrantPhoto(w, h));
        return path;
    }
    bool settle() {
        return test_support::spinUntilSettled([&] { return view->jobs().worker().hasNoWork(); });
    }
    // Imports a photo whose working size the stand-in engines report as w x h.
    void importPhoto(int w = 60, int h = 40) {
        control.loadWidth = w, control.loadHeight = h;
        ASSERT_EQ(view->importImage(QString::fromStdString(writePhoto("photo.png", w, h))), 0);
    }
    ViewPoint windowCentre() const { return {500, 400}; }

    test_support::TempDir runtime{"runtime"};
    test_support::EnvGuard xdg{"XDG_RUNTIME_DIR", runtime.Path().c_str()};
    test_support::TempDir photos{"photos"};
    fake::EngineControl control;
    fake::ResultPane pane;
    FakeRectangle rectangle;
    QWidget window;
    QWidget* container = nullptr;
    FakeWorkspaceView workspaceView{&window};
    ScribbleView* view = nullptr;
    fake::Document* document = nullptr;
};

} // namespace

TEST_F(ViewTest, AnImportMakesThreeLayersAboveTheHiddenBottomOneEveryTime) {
    document->Layer_Add(1); // whatever the document held before
    document->Layer_Add(2);
    test_support::NotificationCapture zooms({workspace::kSetZoomNotification});
    for (int round = 0; round < 2; ++round) {
        importPhoto();
        ASSERT_EQ(document->Layer_GetCount(), 4) << round;
        EXPECT_FALSE(document->layers[0].visible);
        EXPECT_EQ(document->layers[1].id, view->imageLayerID());
        EXPECT_EQ(document->layers[1].type, 2);
        EXPECT_EQ(document->layers[2].id, view->trimapLayerID());
        EXPECT_EQ(document->layers[2].alpha, 120);
        EXPECT_EQ(document->layers[3].id, view->scribbleLayerID());
        EXPECT_EQ(document->Layer_GetActive(), view->scribbleLayerID());
    }
    EXPECT_EQ(view->getKestravMode(), 0);
    EXPECT_EQ(pane.algorithm, 2);
    EXPECT_EQ(pane.imageSize, QSize(60, 40));
    ASSERT_FALSE(pane.images.empty());
    EXPECT_EQ(pane.images.back().width(), 60);
    EXPECT_EQ(zooms.received().size(), 2u);
    // The photo's top-left pixel (blue quadrant) sits at its layer's corner, the pane centred on it.
    const fake::Document::Layer& image = document->layers[1];
    EXPECT_EQ(document->pixel(image.id, image.x, image.y), 0xFFFF0000u);
    const ViewRect r = view->getImageRectInView();
    // Canvas pixels are whole: the centre may be off by up to one pixel on the screen.
    EXPECT_NEAR(r.x + r.width / 2, 300, view->getCanvasScale());
    EXPECT_NEAR(r.y + r.height / 2, 400, view->getCanvasScale());
    EXPECT_NEAR(r.width, 600, 1.5); // the fit scale
}

TEST_F(ViewTest, TheDefaultTargetIsTheMiddleTwoThirdsOfTheWorkingSize) {
    control.loadWidth = 1472, control.loadHeight = 999;
    ASSERT_EQ(view->importImage(QString::fromStdString(writePhoto("large.jpg", 1473, 1000))), 0);
    const workspace::ImageRect g = view->grabcutRectInImage();
    EXPECT_FLOAT_EQ(g.x, 245.33333f);
    EXPECT_FLOAT_EQ(g.y, 166.5f);
    EXPECT_FLOAT_EQ(g.width, 981.33333f);
    EXPECT_FLOAT_EQ(g.height, 666);
    EXPECT_EQ(view->getImageOriginalWidth(), 1473);
    EXPECT_EQ(view->getImageFileOriginalPath().toStdString(), photos.File("large.jpg"));
    EXPECT_NE(view->getImageFilePath(), view->getImageFileOriginalPath());
    EXPECT_TRUE(view->getImageFilePath().endsWith("/PhotoImage_Resize/large.jpg"));
}

TEST_F(ViewTest, FailedImports) {
    importPhoto();
    const int layers = document->Layer_GetCount();
    // An unreadable file: no photo, an empty pane, the document untouched.
    const std::string damaged = photos.File("damaged.png");
    photo_fixture::writeBytes(damaged, {0x89, 'P', 'N', 'G', 1, 2, 3});
    EXPECT_EQ(view->importImage(QString::fromStdString(damaged)), -1);
    EXPECT_EQ(view->getCanvasScale(), 0);
    EXPECT_EQ(view->getImageFilePath(), "");
    EXPECT_TRUE(pane.images.back().isNull());
    EXPECT_EQ(document->Layer_GetCount(), layers);
    // An engine that refuses the photo: the layers are already replaced.
    control.failLoads = true;
    EXPECT_EQ(view->importImage(QString::fromStdString(writePhoto("refused.png", 30, 20))), -1);
    EXPECT_EQ(document->Layer_GetCount(), 1);
    EXPECT_FALSE(document->layers[0].visible);
    EXPECT_EQ(view->getCanvasScale(), 0);
    // No stroke, zoom or cut acts without a photo.
    view->setPaintStatus(ScribbleView::kToolGreen);
    view->changeBrush("pen_1.bru");
    view->mouseDown(windowCentre());
    view->scrollWheel(10);
    EXPECT_TRUE(document->strokes.empty());
}

TEST_F(ViewTest, AStrokeStartsAtTheViewCentreWithItsFixedFirstPointAndQueuesACut) {
    importPhoto();
    view->setKestravMode(1);
    view->setPaintStatus(ScribbleView::kToolGreen);
    view->changeColor(ScribbleView::kGreenColour);
    view->changeBrush("pen_1.bru");
    view->mouseDown(windowCentre());
    ASSERT_EQ(document->strokes.size(), 1u);
    const fake::Document::StrokeCall first = document->strokes[0];
    EXPECT_EQ(first.x, int(std::trunc(document->viewX + document->viewW * 0.5f)));
    EXPECT_EQ(first.y, int(std::trunc(document->viewY + document->viewH * 0.5f)));
    EXPECT_FLOAT_EQ(first.pressure, 1.0f);
    EXPECT_FLOAT_EQ(first.seconds, 5.1f);
    EXPECT_TRUE(view->beResponsingMouseEvents());
    view->mouseDragged({510, 400});
    EXPECT_EQ(document->strokes.size(), 2u);
    view->mouseUp();
    EXPECT_FALSE(view->beResponsingMouseEvents());
    ASSERT_TRUE(settle());
    EXPECT_EQ(control.count("CutWithScibbleInRect"), 1);
    EXPECT_NE(document->pixel(view->scribbleLayerID(), first.x, first.y), 0u);
}

TEST_F(ViewTest, TheBrushKeepsItsScreenSizeAndTheEraserIsHard) {
    workspaceView.slider = 2.0f;
    importPhoto(1200, 400); // fit scale 0.5
    view->changeBrush("eraser_1.bru");
    ASSERT_GE(document->brushParams.size(), 2u);
    EXPECT_EQ(document->brushParams[0], (std::pair<int, float>{4, 1.0f}));
    EXPECT_EQ(document->brushParams[1].first, 3);
    EXPECT_NEAR(document->brushParams[1].second, 2.693, 1e-3);
    view->changeCanvasScale(2);
    EXPECT_NEAR(document->brushParams.back().second, 1.307, 1e-3);
    view->changeBrush("missing.bru"); // no brush: strokes draw nothing
    view->setPaintStatus(ScribbleView::kToolRed);
    view->mouseDown(windowCentre());
    EXPECT_TRUE(document->strokes.empty());
}

TEST_F(ViewTest, ZoomByWheelAndNormalView) {
    importPhoto(600, 800); // fit scale 1: limits 0.5 and 6
    view->scrollWheel(10);
    EXPECT_FLOAT_EQ(view->getCanvasScale(), 1.1f);
    EXPECT_EQ(document->viewW, int(2048 / 1.1f));
    view->changeCanvasScale(6);
    view->scrollWheel(10); // beyond the upper limit: ignored
    EXPECT_FLOAT_EQ(view->getCanvasScale(), 6);
    test_support::NotificationCapture zooms({workspace::kSetZoomNotification});
    view->onNormalView();
    EXPECT_EQ(zooms.received().size(), 3u);
    EXPECT_FLOAT_EQ(view->getCanvasScale(), 1);
}

TEST_F(ViewTest, FineTuningWritesTheKeptTrimapIntoItsLayerAsOneStep) {
    importPhoto();
    view->setKestravMode(1);
    document->StrokeTo(nullptr, ScribbleView::kGreenColour, document->layers[1].x + 5,
                       document->layers[1].y + 5, 1, 0);
    view->grabCutWithScribble();
    ASSERT_TRUE(settle());
    const QByteArray trimap = view->jobs().keptTrimap();
    ASSERT_EQ(trimap.size(), 60 * 40);
    const int steps = document->loggedSteps;
    view->setKestravMode(2);
    EXPECT_TRUE(pane.cutAlgorithmHidden);
    EXPECT_EQ(document->Layer_GetActive(), view->trimapLayerID());
    const fake::Document::Layer& image = document->layers[1];
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const unsigned char t = static_cast<unsigned char>(trimap[y * 60 + x]);
            const std::uint32_t expected = t == 255 ? 0xFF00FF00u : t == 0 ? 0xFF0000FFu : 0u;
            ASSERT_EQ(document->pixel(view->trimapLayerID(), image.x + x, image.y + y), expected)
                << x << "," << y;
        }
    // The trimap write is one step; the mode switch's visibility and activity changes are the others.
    EXPECT_EQ(document->loggedSteps - steps, 4);
    // A change there queues the matting of the trimap layer.
    control.clearCalls();
    view->setPaintStatus(ScribbleView::kToolRed);
    view->changeBrush("pen_1.bru");
    view->mouseDown(windowCentre());
    view->mouseUp();
    ASSERT_TRUE(settle());
    EXPECT_EQ(control.callNames(workspace::EngineRole::Preview),
              (std::vector<std::string>{"loadTrimapWithLowResolution", "solveAlpha"}));
}

TEST_F(ViewTest, ATrimapOfAnotherSizeChangesNothing) {
    control.loadWidth = 1472, control.loadHeight = 999;
    ASSERT_EQ(view->importImage(QString::fromStdString(writePhoto("large.png", 1473, 1000))), 0);
    const int steps = document->loggedSteps;
    view->importTrimapMask(QByteArray(640 * 480, char(255)));
    EXPECT_EQ(document->loggedSteps, steps);
    EXPECT_TRUE(document->cellsWritten.empty());
}

TEST_F(ViewTest, ClearInFineTuningShowsThePhotoItself) {
    importPhoto();
    view->setKestravMode(2);
    pane.images.clear();
    view->clearScribble();
    ASSERT_EQ(pane.images.size(), 1u);
    const ui::RgbaImage& shown = pane.images[0];
    ASSERT_EQ(shown.width(), 60);
    const unsigned char* topLeft = shown.pixels().ptr<unsigned char>(0);
    EXPECT_EQ(topLeft[2], 255); // blue, unmatted and opaque
    EXPECT_EQ(topLeft[3], 255);
}

TEST_F(ViewTest, UndoOfAStepOnAnotherLayerIsPutBack) {
    importPhoto();
    view->setKestravMode(1);
    ASSERT_TRUE(settle());
    control.clearCalls();
    // A logged step that leaves the scribble layer active only after moving away from it.
    document->Layer_SetActive(view->trimapLayerID());
    document->Layer_SetActive(view->scribbleLayerID());
    view->undo(); // undoes the second step: the trimap layer would be active, so it is redone
    EXPECT_EQ(document->Layer_GetActive(), view->scribbleLayerID());
    EXPECT_EQ(document->RedoStroke(), -1); // the history ends where it was
    ASSERT_TRUE(settle());
    EXPECT_EQ(control.count("CutWithScibbleInRect"), 0);

    // A stroke on the scribble layer is undone and the cut runs again.
    view->setPaintStatus(ScribbleView::kToolGreen);
    view->changeBrush("pen_1.bru");
    view->mouseDown(windowCentre());
    view->mouseUp();
    ASSERT_TRUE(settle());
    control.clearCalls();
    view->undo();
    ASSERT_TRUE(settle());
    EXPECT_EQ(control.count("CutWithScibbleInRect"), 1);
    view->redo();
    ASSERT_TRUE(settle());
    EXPECT_EQ(control.count("CutWithScibbleInRect"), 2);
}

// Qt's mouse events: a left-button drag draws; with the pan tool it reaches the parent as a right-button
// drag and draws nothing.
TEST_F(ViewTest, LeftDragsDrawOrPanThroughTheParent) {
    struct RightButtons : QObject {
        std::vector<QEvent::Type> seen;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove ||
                e->type() == QEvent::MouseButtonRelease)
                if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton ||
                    (static_cast<QMouseEvent*>(e)->buttons() & Qt::RightButton))
                    seen.push_back(e->type());
            return false;
        }
    } filter;
    container->installEventFilter(&filter);
    importPhoto();
    view->setKestravMode(1);
    view->setPaintStatus(ScribbleView::kToolGreen);
    view->changeBrush("pen_1.bru");
    for (bool pan : {false, true}) {
        view->setPan(pan);
        const std::size_t strokes = document->strokes.size();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 400), QPointF(300, 400), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, QPointF(310, 400), QPointF(310, 400), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(310, 400), QPointF(310, 400), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        for (QMouseEvent* e : {&press, &move, &release}) QCoreApplication::sendEvent(view, e);
        EXPECT_EQ(document->strokes.size() - strokes, pan ? 0u : 2u) << pan;
        EXPECT_EQ(filter.seen.size(), pan ? 3u : 0u)
            << pan; // press, move and release, as right-button events
    }
    ASSERT_TRUE(settle());
}
