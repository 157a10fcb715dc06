// The workspace view in a stand-in host window (a main window with a menu bar of application, Edit, Window
// and Help menus) over an in-memory paint document and the real cut-out engines: its set-up and menus, the
// status line, the resize offset, the tools and the cursor, zoom, the four roads of a photo, the damaged
// picture's alert, and a rendered picture of the workspace with a photo, its rectangle and its matte.
#include "fake_scribble_document.h"
#include "widget_test_support.h"

#include "result/SaveAndCopy.h"
#include "result/SaveProgressSheet.h"
#include "result/ShowImageView.h"
#include "scribble/ScribbleView.h"
#include "scribble/ScribbleViewImport.h"
#include "view/QuillonView.h"
#include "widgets/DragDropImageView.h"
#include "widgets/FloatSlider.h"
#include "widgets/RectangleMarkerView.h"
#include "widgets/SegmentedControl.h"
#include "workspace_notifications.h"

#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"
#include "platform/ui/user_defaults.h"

#include "support/env_guard.h"
#include "support/hostile_files.h"
#include "support/image_codecs.h"
#include "support/notification_capture.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

using test_widgets::spinFor;
using test_widgets::spinUntil;

namespace {

QString post(const char* name, const QVariant& value = {}, const QVariantMap& info = {}) {
    ui::NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(name), nullptr, value, info);
    return QString::fromLatin1(name);
}

QVariantMap fileNames(const QStringList& paths) {
    return {{QString::fromLatin1(workspace::kFileNamesKey), paths}};
}

// A warm ellipse on a cool striped background, noisy so the cut has colours to learn from.
cv::Mat objectPhoto(int width, int height) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-15, 15);
    cv::Mat mask = cv::Mat::zeros(height, width, CV_8UC1);
    cv::ellipse(mask, cv::Point(width / 2, height / 2), cv::Size(width * 3 / 10, height * 3 / 10), 0, 0, 360,
                cv::Scalar(255), cv::FILLED);
    cv::Mat photo(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool object = mask.at<unsigned char>(y, x) != 0;
            const int stripe = ((x + y) / 6) % 2 ? 25 : -25;
            const cv::Vec3i base = object ? cv::Vec3i(40, 60, 220) : cv::Vec3i(200 + stripe, 150, 40);
            for (int c = 0; c < 3; ++c)
                photo.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<unsigned char>(base[c] + noise(random));
        }
    return photo;
}

class QuillonViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        QMenuBar* bar = host.menuBar();
        bar->addMenu(QStringLiteral("Kestrav"))->addAction(QStringLiteral("About"));
        bar->addMenu(QStringLiteral("Edit"))->addAction(QStringLiteral("Select All"));
        bar->addMenu(QStringLiteral("Window"))->addAction(QStringLiteral("Minimize"));
        bar->addMenu(QStringLiteral("Help"))->addAction(QStringLiteral("Contents"));
        host.setWindowTitle(QStringLiteral("Kestrav"));
        // The overlay covers the whole window: the panes' canvas mapping measures from the window's corner.
        host.setCentralWidget(new QWidget);
        host.resize(1000, 720);
        overlay = new QWidget(&host);
        overlay->setGeometry(host.rect());
        overlay->raise();
        view = new QuillonView(overlay);
        auto doc = std::make_unique<fake::Document>();
        document = doc.get();
        view->scribbleView()->setDocument(std::move(doc));
        view->scribbleView()->setScreenFrameSource([this] {
            return workspace::ScreenFrame{0, 0, double(host.width()),
                                          double(host.height() + workspace::kTitleBarHeight)};
        });
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, test_support::kDeadlineMilliseconds));
        view->setGeometry(overlay->rect());
    }

    void TearDown() override {
        delete view;
        spinFor(0.01);
    }

    // The controller's wiring and the set-up, without the half second's wait.
    void setUpView() {
        view->initData();
        view->setParentWindow(&host);
        view->addTrackingArea();
        view->initView();
    }

    QString writePhoto(const std::string& name, int width = 300, int height = 200) {
        const std::string path = folder.File(name);
        EXPECT_TRUE(test_support::imwrite(path, objectPhoto(width, height)));
        return QString::fromStdString(path);
    }

    // Opens the photo through "openImage" and waits for the rectangle tool that follows the import.
    void openPhoto(const QString& path) {
        post(workspace::kOpenImageNotification, {}, fileNames({path}));
        ASSERT_TRUE(
            spinUntil([&] { return view->scribbleView()->getKestravMode() == QuillonView::kModeCutOut; }));
    }

    // The screen stays the one the window was launched on, whatever size the window takes: its size.
    QSize keepTheLaunchScreen() {
        const QSize launch = host.size();
        view->scribbleView()->setScreenFrameSource([launch] {
            return workspace::ScreenFrame{0, 0, double(launch.width()),
                                          double(launch.height() + workspace::kTitleBarHeight)};
        });
        return launch;
    }

    // Resizes the window as the host does, telling the view.
    void resize(QSize to) {
        const QSize from = host.size();
        host.resize(to);
        overlay->setGeometry(host.rect());
        view->setGeometry(overlay->rect());
        view->viewDidResize(QSizeF(from), QSizeF(to));
    }

    QPointF paneCentreOfPhoto() {
        const workspace::ViewRect r = view->scribbleView()->getImageRectInView();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    // The centre of the part of the scribble pane that the bars leave open (y up).
    QPointF photoAreaCentre() {
        const workspace::ViewRect area = view->scribbleView()->photoArea();
        return {area.x + area.width / 2, area.y + area.height / 2};
    }

    // Drops the file at `path` on the photo drop target.
    void dropFile(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QWidget* target = view->dragDropView();
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
    }

    QPushButton* button(int tag) { return qobject_cast<QPushButton*>(view->viewWithTag(tag)); }
    static QString picture(QWidget* w) { return w->property("picture").toString(); }

    // A point of the scribble pane (Qt coordinates) in the window.
    QPointF inWindow(QWidget* w, QPointF local) {
        return local + QPointF(w->mapTo(w->window(), QPoint(0, 0)));
    }

    test_support::TempDir folder{"quillon"};
    QMainWindow host;
    QWidget* overlay = nullptr;
    QuillonView* view = nullptr;
    fake::Document* document = nullptr;
};

// ---- set-up and menus ----------------------------------------------------------------------------------

TEST_F(QuillonViewTest, SetUpAddsFileEditAndViewCommandsAndAnnouncesItself) {
    test_support::NotificationCapture ready({QString::fromLatin1(workspace::kQuillonViewReadyNotification)});
    view->awakeFromNib();
    view->setParentWindow(&host);
    view->addTrackingArea();
    EXPECT_FALSE(view->isSetUp());
    // Before the set-up, "openImage" does not reach the view.
    post(workspace::kOpenImageNotification, {}, fileNames({writePhoto("early.png")}));
    ASSERT_TRUE(spinUntil([&] { return view->isSetUp(); }));
    ASSERT_EQ(ready.received().size(), 1u);
    EXPECT_EQ(ready.received()[0].object, view);
    spinFor(0.2);
    EXPECT_TRUE(view->scribbleView()->getImageFilePath().isEmpty());

    QStringList titles;
    for (QAction* a : host.menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"Kestrav", "File", "Edit", "View", "Window", "Help"}));

    const auto items = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions()) list << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return list;
    };
    const QList<QAction*> bar = host.menuBar()->actions();
    EXPECT_EQ(items(bar[1]->menu()), QStringList({"Open...", "Save..."}));
    EXPECT_EQ(items(bar[2]->menu()),
              QStringList({"Select All", "Undo", "Redo", "-", "Copy to Clipboard", "Paste"}));
    EXPECT_EQ(items(bar[3]->menu()), QStringList({"Zoom Out", "Zoom In", "-", "Zoom to Fit", "Normal View"}));

    // Command keys: Control here, an upper-case key adds Shift.
    const struct {
        const char* title;
        QKeySequence key;
    } keys[] = {{"Open...", QKeySequence("Ctrl+O")},
                {"Save...", QKeySequence("Ctrl+S")},
                {"Undo", QKeySequence("Ctrl+Z")},
                {"Redo", QKeySequence("Ctrl+Shift+Z")},
                {"Copy to Clipboard", QKeySequence("Ctrl+C")},
                {"Paste", QKeySequence("Ctrl+V")},
                {"Zoom Out", QKeySequence("Ctrl+-")},
                {"Zoom In", QKeySequence("Ctrl++")},
                {"Zoom to Fit", QKeySequence("Ctrl+0")},
                {"Normal View", QKeySequence("Ctrl+1")}};
    for (const auto& k : keys) {
        QAction* found = nullptr;
        for (QAction* menu : bar)
            for (QAction* a : menu->menu()->actions())
                if (a->text() == QLatin1String(k.title)) found = a;
        ASSERT_NE(found, nullptr) << k.title;
        EXPECT_EQ(found->shortcut(), k.key) << k.title;
        EXPECT_TRUE(found->isEnabled()) << k.title;
    }
    EXPECT_EQ(view->versionLabel()->text().left(1), "v");
    EXPECT_FALSE(view->statusProgress()->isVisible());
}

TEST_F(QuillonViewTest, KeysReachTheViewAndDeadViewsTakeNoCommands) {
    setUpView();
    openPhoto(writePhoto("keys.png"));
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host, test_support::kDeadlineMilliseconds));
    const float fit = view->scribbleView()->getCanvasScale();
    QTest::keyClick(&host, Qt::Key_1, Qt::ControlModifier); // Normal View
    EXPECT_FLOAT_EQ(view->scribbleView()->getCanvasScale(), 1.0f);
    QTest::keyClick(&host, Qt::Key_0, Qt::ControlModifier); // Zoom to Fit
    EXPECT_FLOAT_EQ(view->scribbleView()->getCanvasScale(), fit);

    // The commands stay in the host's menus after the view is gone, and do nothing.
    QList<QAction*> commands;
    for (QAction* menu : host.menuBar()->actions())
        for (QAction* a : menu->menu()->actions())
            if (!a->isSeparator()) commands << a;
    delete view;
    view = nullptr;
    for (QAction* a : commands) a->trigger();
    QTest::keyClick(&host, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    SUCCEED();
}

TEST_F(QuillonViewTest, TheAccessoryViewIsBuiltOnceAndStartsOnPng) {
    setUpView();
    QWidget* accessory = view->accessoryView();
    ASSERT_NE(accessory, nullptr);
    EXPECT_EQ(accessory->size(), QSize(423, 58));
    auto* popup = qobject_cast<QComboBox*>(view->viewWithTag(QuillonView::kFormatPopupTag));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->currentText(), "PNG");
    EXPECT_EQ(popup->count(), 5);
    EXPECT_EQ(view->getFileFormat(), "png");
    popup->setCurrentIndex(1);
    EXPECT_EQ(view->getFileFormat(), "jpg");
    view->initView();
    EXPECT_EQ(view->accessoryView(), accessory);
}

// ---- status line ---------------------------------------------------------------------------------------

TEST_F(QuillonViewTest, StatusLineShowsTextWithATurningSpinnerAndHidesBothForNone) {
    setUpView();
    const struct {
        const char* text;
        bool shown;
    } cases[] = {{"Computing the matte.", true}, {"", false}, {"x", true}, {"", false}};
    for (const auto& c : cases) {
        view->dealRefreshInfoStatus(QString::fromUtf8(c.text));
        EXPECT_EQ(view->infoLabel()->isVisible(), c.shown) << c.text;
        EXPECT_EQ(view->statusProgress()->isVisible(), c.shown) << c.text;
        // An indeterminate bar is the turning one.
        EXPECT_EQ(view->statusProgress()->maximum() == 0, c.shown) << c.text;
        EXPECT_EQ(view->infoLabel()->text(), QString::fromUtf8(c.text));
    }

    // Posted on a worker: nothing changes until the main loop has run.
    std::thread worker(
        [] { post(workspace::kRefreshInfoStatusNotification, QStringLiteral("From the worker")); });
    worker.join();
    EXPECT_EQ(view->infoLabel()->text(), "");
    ASSERT_TRUE(spinUntil([&] { return view->infoLabel()->text() == "From the worker"; }));
    EXPECT_TRUE(view->statusProgress()->isVisible());
}

// A cut that failed on the worker is shown as a failed save is: an alert with the reason. A failure that
// follows while that alert is open adds none.
TEST_F(QuillonViewTest, ACutThatFailedOnTheWorkerShowsItsReason) {
    setUpView();
    const auto fail = [](const char* reason) {
        std::thread worker([reason] {
            post(workspace::kCutOutFailedNotification, QStringLiteral("The object could not be cut out."),
                 {{QStringLiteral("detail"), QString::fromUtf8(reason)}});
        });
        worker.join();
    };
    fail("an unknown error");
    EXPECT_EQ(view->lastAlert(), nullptr) << "shown by the main thread";
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
    QMessageBox* alert = view->lastAlert();
    EXPECT_EQ(alert->text(), "The object could not be cut out.");
    EXPECT_EQ(alert->informativeText(), "an unknown error");
    fail("Insufficient memory (in OutOfMemoryError)");
    // The main thread's queue runs in order: once a call pushed after the failure has run, so has the
    // failure's.
    bool handled = false;
    ui::performOnMainThread([&] { handled = true; }, false);
    ASSERT_TRUE(spinUntil([&] { return handled; }));
    EXPECT_EQ(view->lastAlert(), alert);
    EXPECT_EQ(alert->informativeText(), "an unknown error");
    alert->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() == nullptr; }));
    fail("Insufficient memory (in OutOfMemoryError)");
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
    EXPECT_EQ(view->lastAlert()->informativeText(), "Insufficient memory (in OutOfMemoryError)");
}

// ---- resize and cursor areas ---------------------------------------------------------------------------

TEST_F(QuillonViewTest, AResizeMovesTheCanvasByHalfTheWidthAndTheWholeHeight) {
    setUpView();
    const workspace::PaneGeometry before = view->scribbleView()->paneGeometry();
    view->viewDidResize(QSizeF(800, 600), QSizeF(1000, 700));
    const workspace::CanvasView expected = workspace::resizeScribbleView(before, 100, 100);
    EXPECT_EQ(document->viewX, expected.x);
    EXPECT_EQ(document->viewY, expected.y);
    EXPECT_NE(expected, workspace::resizeScribbleView(before, 200, 100));
    EXPECT_FALSE(view->trackingAreas().isEmpty()); // made again
}

// A resize keeps the user's zoom, and the label shows the scale the photo is drawn at: measured in the
// result pane, which draws the photo's rectangle (in a plain colour here) where the canvas shows the photo.
TEST_F(QuillonViewTest, AfterAResizeTheZoomLabelShowsTheScaleThePhotoIsDrawnAt) {
    const QSize launch = keepTheLaunchScreen();
    setUpView();
    openPhoto(writePhoto("resize.png", 300, 200));
    ShowImageView* result = view->showImageView();
    result->changeColor(QColor(0, 0, 255));
    view->onZoomOut();
    view->onZoomOut();
    const QString label = view->zoomLabel()->text();
    resize({launch.width() - 100, launch.height() - 60});
    // The drawn rectangle's width over the photo's, once the pane has drawn it at its new place.
    const auto drawnPercent = [&] {
        const QImage shot = result->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int left = shot.width(), right = -1;
        const int row = int(workspace::YUpFrame(result->height()).toQt(result->imageRect()).center().y());
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, row) == qRgb(0, 0, 255)) left = std::min(left, x), right = std::max(right, x);
        return right < 0 ? 0.0 : 100.0 * (right - left + 1) / 300;
    };
    spinUntil([&] { return std::abs(drawnPercent() - label.chopped(1).toDouble()) < 1.5; });
    EXPECT_EQ(view->zoomLabel()->text(), label) << "the zoom is kept";
    EXPECT_NEAR(drawnPercent(), view->zoomLabel()->text().chopped(1).toDouble(), 1.5);
    // The host draws its canvas's view rectangle over the canvas's size in points.
    const workspace::PaneGeometry g = view->scribbleView()->paneGeometry();
    EXPECT_NEAR(100.0 * g.canvasSize.width() / g.view.width, view->zoomLabel()->text().chopped(1).toDouble(),
                1);
}

// A photo shown fitted is fitted again into the part of the pane the bars leave open whenever the window is
// resized, and the zoom's limits (the slider's range, the wheel's) follow the new fit; once the user zoomed
// or panned it, it keeps its scale through resizes until Zoom to Fit.
TEST_F(QuillonViewTest, AResizeFitsAFittedPhotoAgainAndKeepsAZoomOrAPan) {
    const QSize launch = keepTheLaunchScreen();
    setUpView();
    const int w = 200, h = 300;
    openPhoto(writePhoto("fit.png", w, h));
    ScribbleView* pane = view->scribbleView();
    const auto expectFitted = [&](const char* when) {
        SCOPED_TRACE(when);
        const workspace::ViewRect area = pane->photoArea();
        const float fit = workspace::fitScale(area.width, area.height, w, h);
        EXPECT_FLOAT_EQ(pane->getCanvasScale(), fit);
        EXPECT_TRUE(pane->isFitted());
        EXPECT_EQ(view->zoomLabel()->text(), QString::number(workspace::zoomPercent(fit)) + "%");
        const workspace::ZoomRange range = workspace::zoomSliderRange(fit);
        EXPECT_FLOAT_EQ(float(view->sliderZoom()->minValue()), range.minimum);
        EXPECT_FLOAT_EQ(float(view->sliderZoom()->maxValue()), range.maximum);
        EXPECT_NEAR(view->sliderZoom()->doubleValue(), fit, 1e-6);
        // Within the area, centred in it: within one canvas pixel (in points) and half a point.
        const double tolerance = fit + 0.5;
        const workspace::ViewRect photo = pane->getImageRectInView();
        EXPECT_NEAR(photo.x + photo.width / 2, area.x + area.width / 2, tolerance);
        EXPECT_NEAR(photo.y + photo.height / 2, area.y + area.height / 2, tolerance);
    };
    expectFitted("at launch");
    const float launchFit = pane->getCanvasScale();
    resize({700, 500});
    expectFitted("smaller: fitted to the height");
    resize({800, 720});
    expectFitted("narrower: fitted to the width");
    resize({400, 300});
    expectFitted("far smaller");
    const float small = pane->getCanvasScale();
    ASSERT_LT(small, launchFit / 2) << "below the zoom's lower limit at launch";
    pane->scrollWheel(-1);
    EXPECT_NEAR(pane->getCanvasScale(), small - 0.01f, 1e-5) << "the wheel zooms out from the new fit";

    resize({700, 500});
    EXPECT_NEAR(pane->getCanvasScale(), small - 0.01f, 1e-5) << "the wheel's zoom is kept";
    EXPECT_FALSE(pane->isFitted());
    view->onFitToView();
    expectFitted("zoom to fit");
    view->onZoomIn();
    const float zoomed = pane->getCanvasScale();
    resize({800, 720});
    EXPECT_FLOAT_EQ(pane->getCanvasScale(), zoomed) << "the zoom is kept";
    {
        // Normal View fits first: the slider's range follows the fit of the new size.
        view->onNormalView();
        const workspace::ViewRect area = pane->photoArea();
        const workspace::ZoomRange range =
            workspace::zoomSliderRange(workspace::fitScale(area.width, area.height, w, h));
        EXPECT_FLOAT_EQ(pane->getCanvasScale(), 1.0f);
        EXPECT_FLOAT_EQ(float(view->sliderZoom()->minValue()), range.minimum);
        EXPECT_FLOAT_EQ(float(view->sliderZoom()->maxValue()), range.maximum);
        EXPECT_NEAR(view->sliderZoom()->doubleValue(), 1.0, 1e-6);
    }
    view->onFitToView();
    expectFitted("zoom to fit again");

    // A right drag pans the canvas under the pane.
    const float fit = pane->getCanvasScale();
    QMouseEvent drag(QEvent::MouseMove, QPointF(10, 10), view->mapTo(&host, QPointF(10, 10)),
                     view->mapToGlobal(QPointF(10, 10)), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drag);
    resize(launch);
    EXPECT_FLOAT_EQ(pane->getCanvasScale(), fit) << "a panned photo keeps its scale";
    EXPECT_FALSE(pane->isFitted());
}

TEST_F(QuillonViewTest, CursorAreasLeaveOutTheStatusLineAndTheResultControls) {
    setUpView();
    const QList<QRect>& areas = view->trackingAreas();
    ASSERT_EQ(areas.size(), 3);
    QWidget* scribble = view->scribbleView();
    ShowImageView* result = view->showImageView();
    const QPoint s = scribble->mapTo(&host, QPoint(0, 0)), r = result->mapTo(&host, QPoint(0, 0));
    EXPECT_EQ(areas[0],
              QRect(s, QSize(scribble->width(), scribble->height() - QuillonView::kStatusLineHeight)));
    EXPECT_EQ(areas[1], QRect(r.x(), r.y() + result->height() - scribble->height(), scribble->width(),
                              scribble->height() - QuillonView::kResultControlsHeight));
    EXPECT_EQ(areas[2], result->trackingAreas().value(0));
}

// ---- layout at any window size --------------------------------------------------------------------------

// In sight: shown and not put below its parent's edge for want of room.
bool inSightIn(const QWidget* top, const QWidget* w) {
    return w->isVisibleTo(top) && w->geometry().intersects(w->parentWidget()->rect());
}

// Every rectangle lies inside `within` and none overlaps another.
void expectApart(const QList<QRect>& rects, const QRect& within, const QSize& size) {
    for (qsizetype i = 0; i < rects.size(); ++i) {
        EXPECT_TRUE(within.contains(rects[i])) << size.width() << "x" << size.height() << ": " << i;
        for (qsizetype j = i + 1; j < rects.size(); ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j]))
                << size.width() << "x" << size.height() << ": " << i << " and " << j;
    }
}

TEST(ToolColumn, ShownControlsNeverOverlapNorLeaveTheColumnAtAnyHeight) {
    constexpr int kWidth = 64, kTools = 10;
    qsizetype lastTools = 0;
    int lastSide = 0;
    for (int height = 0; height <= 1200; ++height) {
        const workspace::ToolColumnLayout l = workspace::toolColumnLayout(kWidth, height, kTools);
        ASSERT_EQ(l.tools.size(), kTools);
        QList<QRect> shown;
        for (const QRect& r : l.tools)
            if (!r.isNull()) shown << r;
        // Tools go from the end of the list, and a lower column never shows more or larger ones.
        for (qsizetype i = 0; i < shown.size(); ++i) EXPECT_FALSE(l.tools[i].isNull()) << height;
        EXPECT_GE(shown.size(), lastTools) << height;
        EXPECT_GE(l.buttonSide, lastSide) << height;
        lastTools = shown.size();
        lastSide = l.buttonSide;
        if (!l.version.isNull()) { // the version label goes before the slider
            EXPECT_FALSE(l.slider.isNull()) << height;
        }
        for (const QRect& r : {l.slider, l.tutorial, l.version})
            if (!r.isNull()) shown << r;
        const QRect column(0, 0, kWidth, height);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(column.contains(shown[i])) << height << ": item " << i;
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i].intersects(shown[j])) << height << ": items " << i << " and " << j;
        }
    }
}

TEST(ToolColumn, ShrinksStepByStepAsTheWindowGetsLower) {
    const struct {
        int height;
        int side;
        qsizetype tools;
        bool slider, version, tutorial;
    } cases[] = {{578, 36, 10, true, true, true},  // an 800 x 600 window: everything at full size
                 {458, 31, 10, true, true, true},  // 640 x 480: smaller buttons, nothing left out
                 {420, 28, 10, true, true, true},  // the smallest buttons with the version label
                 {419, 28, 10, true, false, true}, // then the label goes
                 {306, 20, 10, true, false, true}, // the smallest buttons with the slider
                 {305, 20, 10, false, false, true}, {258, 20, 10, false, false, true},
                 {257, 20, 9, false, false, true}, // then the tools that no longer fit
                 {28, 20, 0, false, false, true},   {27, 20, 0, false, false, false}};
    for (const auto& c : cases) {
        const workspace::ToolColumnLayout l = workspace::toolColumnLayout(64, c.height, 10);
        EXPECT_EQ(l.buttonSide, c.side) << c.height;
        EXPECT_EQ(l.tools.size() - l.tools.count(QRect()), c.tools) << c.height;
        EXPECT_EQ(!l.slider.isNull(), c.slider) << c.height;
        EXPECT_EQ(!l.version.isNull(), c.version) << c.height;
        EXPECT_EQ(!l.tutorial.isNull(), c.tutorial) << c.height;
    }
    // At full height the buttons keep their 40-point step, the slider ends above the tutorial button.
    const workspace::ToolColumnLayout full = workspace::toolColumnLayout(64, 578, 10);
    EXPECT_EQ(full.tools.first(), QRect(14, 8, 36, 36));
    EXPECT_EQ(full.tools.last(), QRect(14, 368, 36, 36));
    EXPECT_EQ(full.slider.top(), 412);
    EXPECT_LT(full.slider.bottom(), full.tutorial.top());
    EXPECT_EQ(full.tutorial, QRect(14, 508, 36, 36));
    EXPECT_EQ(full.version, QRect(0, 550, 64, 20));
}

TEST_F(QuillonViewTest, AtAnySizeTheControlsStayApartAndTheInstructionShowsWhole) {
    setUpView();
    openPhoto(writePhoto("layout.png"));
    QLabel* instruction = view->statusInfoLabel();
    ASSERT_FALSE(instruction->text().isEmpty());
    const auto inSight = [&](QWidget* w) { return inSightIn(view, w); };
    for (const QSize size : {QSize(1000, 720), QSize(800, 578), QSize(640, 458), QSize(480, 338),
                             QSize(320, 218), QSize(200, 128), QSize(90, 60)}) {
        view->resize(size);
        view->dealRefreshInfoStatus(QStringLiteral("Working")); // the spinner and its text in the status line
        const QRect scribble(view->scribbleView()->mapTo(view, QPoint()), view->scribbleView()->size());
        const QRect result(view->showImageView()->mapTo(view, QPoint()), view->showImageView()->size());
        EXPECT_FALSE(scribble.intersects(result));
        EXPECT_EQ(scribble.right() + 1, result.left());

        QWidget* column = view->leftActionBgView();
        QList<QRect> tools;
        for (QWidget* control : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (inSight(control)) tools << control->geometry();
        EXPECT_GE(tools.size(), size.height() >= 458 ? 13 : 1) << size.height(); // all 13 from 640 x 480
        expectApart(tools, column->rect(), size);

        // The status line's controls stay inside the scribble pane, along its bottom.
        QList<QRect> statusLine;
        for (QWidget* control :
             std::initializer_list<QWidget*>{view->fitBtn(), view->normalBtn(), view->zoomLabel(),
                                             view->sliderZoom(), view->statusProgress(), view->infoLabel()})
            if (inSight(control) && control->width() > 0) statusLine << control->geometry();
        const QRect statusBand(scribble.left(), size.height() - QuillonView::kStatusLineHeight,
                               scribble.width(), QuillonView::kStatusLineHeight);
        expectApart(statusLine, statusBand, size);
        if (size.width() >= 640) {
            EXPECT_EQ(statusLine.size(), 6) << size.width();
        }

        // The instruction lies in the pane above the status line, with every line of its text while there
        // is room for them.
        EXPECT_TRUE(scribble.contains(instruction->geometry())) << size.width();
        EXPECT_LE(instruction->geometry().bottom(), statusBand.top()) << size.width();
        if (size.width() >= 320) {
            EXPECT_GE(instruction->height(), instruction->heightForWidth(instruction->width()))
                << size.width();
        }
    }
}

TEST_F(QuillonViewTest, TheResultPanesControlsLieWholeInsideThePaneAtAnySize) {
    setUpView();
    openPhoto(writePhoto("result-layout.png"));
    ShowImageView* pane = view->showImageView();
    // The switch grew with its pictures when the photo came, without a resize.
    QWidget* algorithmSwitch = pane->segmentedControl();
    EXPECT_TRUE(spinUntil([&] { return algorithmSwitch->size() == algorithmSwitch->sizeHint(); }, 5));
    const QList<QPushButton*> buttons = pane->backgroundButtons();
    ASSERT_EQ(buttons.size(), 4);
    QWidget* backgroundPanel = pane->backgroundFilterPanel();
    QWidget* foregroundPanel = pane->foregroundFilterPanel();
    const QList<QWidget*> backgroundFilter{pane->filterPopup(), pane->filterParaPopup(),
                                           pane->filterSlider()};
    const QList<QWidget*> foregroundFilter{pane->foregroundFilterPopup(), pane->foregroundFilterParaPopup(),
                                           pane->foregroundFilterSlider()};
    const auto shown = [&](const QList<QWidget*>& controls) {
        qsizetype n = 0;
        for (QWidget* w : controls) n += inSightIn(view, w) && inSightIn(view, w->parentWidget()) ? 1 : 0;
        return n;
    };
    // The window's width, then how many background buttons, background filter controls and cut-out filter
    // controls are in sight, and whether the algorithm switch is.
    const struct {
        QSize size;
        qsizetype buttons, backgroundFilter, foregroundFilter;
        bool algorithmSwitch;
    } cases[] = {{QSize(1000, 720), 4, 3, 3, true}, // everything, the filters shortened
                 {QSize(800, 578), 4, 1, 3, true},  // the background's slider and parameter popup go first
                 {QSize(640, 458), 4, 0, 3, true},  {QSize(480, 338), 3, 0, 3, true},
                 {QSize(320, 218), 1, 0, 2, false}, {QSize(200, 128), 0, 0, 1, false},
                 {QSize(90, 60), 0, 0, 0, false}};
    for (const auto& c : cases) {
        view->resize(c.size);
        const QRect inPane = pane->rect();
        QList<QRect> controls;
        for (QWidget* w : pane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (inSightIn(view, w)) controls << w->geometry();
        expectApart(controls, inPane, c.size);
        for (QWidget* panel : {backgroundPanel, foregroundPanel}) {
            QList<QRect> inPanel;
            for (QWidget* w : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (inSightIn(view, w)) inPanel << w->geometry();
            expectApart(inPanel, panel->rect(), c.size);
        }
        EXPECT_EQ(shown(QList<QWidget*>(buttons.begin(), buttons.end())), c.buttons) << c.size.width();
        EXPECT_EQ(shown(backgroundFilter), c.backgroundFilter) << c.size.width();
        EXPECT_EQ(shown(foregroundFilter), c.foregroundFilter) << c.size.width();
        EXPECT_EQ(inSightIn(view, algorithmSwitch), c.algorithmSwitch) << c.size.width();
        // A button in sight shows its whole title.
        for (QPushButton* button : buttons)
            if (inSightIn(view, button)) {
                EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                    << c.size.width() << ": " << button->text().toStdString();
            }
    }
}

TEST_F(QuillonViewTest, TheHostsCanvasShowsOnlyThroughTheScribblePane) {
    // The host's canvas draws the photo wherever it lies, beyond the scribble pane too: here all of it is
    // magenta.
    QWidget* canvas = host.centralWidget();
    canvas->setAutoFillBackground(true);
    canvas->setPalette(QPalette(QColor(255, 0, 255)));
    setUpView();
    openPhoto(writePhoto("cover.png"));
    for (const QSize size : {QSize(1000, 720), QSize(640, 458)}) {
        view->resize(size);
        spinFor(0.3); // the result pane's redraw
        const QImage shot = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Counted over an area of the view.
        const auto canvasPixels = [&](const QRect& area) {
            const QRect inHost = area.translated(view->mapTo(&host, QPoint()));
            int n = 0;
            for (int y = inHost.top(); y <= inHost.bottom(); ++y)
                for (int x = inHost.left(); x <= inHost.right(); ++x)
                    if (shot.pixel(x, y) == qRgb(255, 0, 255)) ++n;
            return n;
        };
        const QRect scribble(view->scribbleView()->mapTo(view, QPoint()), view->scribbleView()->size());
        const QRect result(view->showImageView()->mapTo(view, QPoint()), view->showImageView()->size());
        EXPECT_GT(canvasPixels(scribble), scribble.width() * scribble.height() / 4) << size.width();
        EXPECT_EQ(canvasPixels(result), 0) << size.width();
        EXPECT_EQ(canvasPixels(view->leftActionBgView()->geometry()), 0) << size.width();
    }
}

// ---- tools and cursor ----------------------------------------------------------------------------------

TEST(BrushCircle, DiameterFollowsTheSliderTheScaleAndTheTool) {
    const struct {
        double scale, radius;
        int status;
        double diameter;
    } cases[] = {{1, 2, ScribbleView::kToolGreen, 14.49},
                 {1, 2, ScribbleView::kToolRed, 14.49},
                 {1, 2, ScribbleView::kToolEraser, 21.03},
                 {1, 0, ScribbleView::kToolGreen, 2.0},
                 {2, std::log(2.0), ScribbleView::kToolGreen, 4.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(workspace::brushCircleDiameter(c.scale, c.radius, c.status), c.diameter, 0.01)
            << c.scale << " " << c.radius << " " << c.status;

    // Green and red fill the circle at half strength; the eraser has the outline only.
    const QImage green = workspace::brushCirclePicture(14.49, ScribbleView::kToolGreen).toImage();
    const QImage eraser = workspace::brushCirclePicture(21.03, ScribbleView::kToolEraser).toImage();
    EXPECT_EQ(green.width(), 17);
    EXPECT_EQ(eraser.width(), 24);
    const QColor centre = green.pixelColor(8, 8);
    EXPECT_NEAR(centre.alphaF(), 0.5, 0.02);
    EXPECT_GT(centre.green(), 200);
    EXPECT_EQ(eraser.pixelColor(12, 12).alpha(), 0);
    EXPECT_GT(eraser.pixelColor(1, 12).alpha(), 100); // the outline
}

TEST_F(QuillonViewTest, ToolsDoNothingBeforeAPhoto) {
    setUpView();
    for (int tag : {QuillonView::kRectangleTag, QuillonView::kTransparentTag, QuillonView::kForegroundTag,
                    QuillonView::kBackgroundTag, QuillonView::kEraserTag})
        QTest::mouseClick(button(tag), Qt::LeftButton);
    view->onZoomIn();
    view->onPan();
    EXPECT_EQ(view->scribbleView()->getKestravMode(), 0);
    EXPECT_EQ(view->scribbleView()->getPaintStatus(), ScribbleView::kToolNone);
    EXPECT_FALSE(view->scribbleView()->isPanningCanvas());
    EXPECT_EQ(picture(button(QuillonView::kForegroundTag)), "mat-green.png");
    EXPECT_EQ(view->statusInfoLabel()->text(), "");
}

TEST_F(QuillonViewTest, ToolsSwitchByTheirTagsAndTheCursorFollows) {
    setUpView();
    openPhoto(writePhoto("tools.png"));
    EXPECT_EQ(picture(button(QuillonView::kRectangleTag)), "mat-rec-a.png");
    EXPECT_FALSE(view->rectangleMarkerView()->isHidden());
    EXPECT_FALSE(view->moveRectangleBtn()->isHidden());
    EXPECT_TRUE(view->statusInfoLabel()->text().startsWith("Select a target:You should"));

    QWidget* pane = view->scribbleView();
    const QPointF inside = inWindow(pane, QPointF(pane->width() / 2.0, pane->height() / 3.0));
    const float s = view->scribbleView()->getCanvasScale();
    const double r =
        qobject_cast<FloatSlider*>(view->viewWithTag(QuillonView::kRadiusSliderTag))->doubleValue();
    const struct {
        int tag;
        int status;
        const char* active;
    } brushes[] = {{QuillonView::kForegroundTag, ScribbleView::kToolGreen, "mat-green-a.png"},
                   {QuillonView::kBackgroundTag, ScribbleView::kToolRed, "mat-red-a.png"},
                   {QuillonView::kEraserTag, ScribbleView::kToolEraser, "mat-eraser-a.png"}};
    for (const auto& b : brushes) {
        QTest::mouseClick(button(b.tag), Qt::LeftButton);
        EXPECT_EQ(view->scribbleView()->getPaintStatus(), b.status);
        for (const auto& other : brushes)
            EXPECT_EQ(picture(button(other.tag)) == QLatin1String(other.active), other.tag == b.tag);
        view->setCursorAt(inside);
        const int side = int(std::ceil(workspace::brushCircleDiameter(s, r, b.status) + 2));
        EXPECT_EQ(view->cursor().pixmap().width(), side) << b.tag;
    }
    // The same tool twice: the second press changes nothing (the brush is not made again).
    const auto params = document->brushParams.size();
    QTest::mouseClick(button(QuillonView::kEraserTag), Qt::LeftButton);
    EXPECT_EQ(document->brushParams.size(), params);

    // Over the result pane's algorithm switch, and outside every area: the arrow.
    view->setCursorAt(QPointF(view->trackingAreas().value(2).center()));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    view->setCursorAt(QPointF(2, 2));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);

    // Pan and move exclude each other; each gives its own cursor.
    view->onPan();
    EXPECT_TRUE(view->scribbleView()->isPanningCanvas());
    view->setCursorAt(inside);
    EXPECT_EQ(view->cursor().shape(), Qt::OpenHandCursor);
    view->onMoveRectangle();
    EXPECT_FALSE(view->scribbleView()->isPanningCanvas());
    EXPECT_TRUE(view->rectangleMarkerView()->isCanMove());
    EXPECT_EQ(picture(view->moveRectangleBtn()), "mat-move-a.png");
    EXPECT_EQ(picture(view->panBtn()), "mat-pan.png");
    view->setCursorAt(inside);
    EXPECT_EQ(view->cursor().pixmap().size(), QSize(27, 27));
    EXPECT_EQ(view->cursor().hotSpot(), QPoint(13, 13));
    view->onPan();
    EXPECT_FALSE(view->rectangleMarkerView()->isCanMove());
    view->onPan();

    // Fine-tuning: the eraser, no rectangle; the rectangle tool brings it back and clears the scribbles.
    QTest::mouseClick(button(QuillonView::kForegroundTag), Qt::LeftButton);
    QTest::mouseClick(button(QuillonView::kTransparentTag), Qt::LeftButton);
    EXPECT_EQ(view->scribbleView()->getKestravMode(), QuillonView::kModeFineTuning);
    EXPECT_EQ(view->scribbleView()->getPaintStatus(), ScribbleView::kToolEraser);
    EXPECT_TRUE(view->rectangleMarkerView()->isHidden());
    EXPECT_TRUE(view->moveRectangleBtn()->isHidden());
    EXPECT_EQ(picture(button(QuillonView::kTransparentTag)), "mat-alpha-a.png");
    EXPECT_EQ(picture(button(QuillonView::kRectangleTag)), "mat-rec.png");
    EXPECT_TRUE(view->statusInfoLabel()->text().contains(QString::fromUtf8("\u201cEraser\u201d")));

    test_support::NotificationCapture stops({QString::fromLatin1(workspace::kStopCutOutThreadNotification)});
    QTest::mouseClick(button(QuillonView::kRectangleTag), Qt::LeftButton);
    EXPECT_EQ(view->scribbleView()->getKestravMode(), QuillonView::kModeCutOut);
    EXPECT_FALSE(view->rectangleMarkerView()->isHidden());
    const auto* scribbles = document->find(view->scribbleView()->scribbleLayerID());
    ASSERT_NE(scribbles, nullptr);
    EXPECT_TRUE(scribbles->cells.empty());
    // Again in the same mode: the running cut is stopped all the same.
    QTest::mouseClick(button(QuillonView::kRectangleTag), Qt::LeftButton);
    EXPECT_EQ(test_widgets::countOf(stops, workspace::kStopCutOutThreadNotification), 2);
}

TEST_F(QuillonViewTest, RightDragsPanAndPlaceTheRectangleOnEveryEvent) {
    setUpView();
    test_support::NotificationCapture frames(
        {QString::fromLatin1(workspace::kChangeGrabcutViewFrameNotification)});
    const QPointF at(10, 10); // the tool column: the view itself
    for (int i = 0; i < 3; ++i) {
        QMouseEvent drag(QEvent::MouseMove, at + QPointF(i, 0), view->mapTo(&host, at.toPoint()),
                         view->mapToGlobal(at), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &drag);
    }
    EXPECT_EQ(test_widgets::countOf(frames, workspace::kChangeGrabcutViewFrameNotification), 3);
}

// A click on the mode's instruction, over the scribble pane with a brush chosen, paints nothing: the next
// undo takes back the stroke the user saw last.
TEST_F(QuillonViewTest, AClickOnTheInstructionPaintsNothing) {
    setUpView();
    openPhoto(writePhoto("instruction.png"));
    QTest::mouseClick(button(QuillonView::kForegroundTag), Qt::LeftButton);
    ScribbleView* pane = view->scribbleView();
    ASSERT_EQ(pane->getPaintStatus(), ScribbleView::kToolGreen);
    pane->mouseDown(workspace::windowPointUp(*pane, QPointF(pane->width() / 2.0, pane->height() / 2.0)));
    pane->mouseUp();
    ASSERT_FALSE(document->find(pane->scribbleLayerID())->cells.empty());
    const std::size_t strokes = document->strokes.size();

    // Through the window, as the mouse comes: the widget under the point takes the click.
    QLabel* instruction = view->statusInfoLabel();
    ASSERT_FALSE(instruction->text().isEmpty());
    const QPoint onText = instruction->mapTo(&host, QPoint(20, instruction->fontMetrics().height() / 2));
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, onText);
    EXPECT_EQ(document->strokes.size(), strokes);
    view->onUndo();
    EXPECT_TRUE(document->find(pane->scribbleLayerID())->cells.empty()) << "the stroke is undone";
    ASSERT_TRUE(spinUntil([&] { return pane->isEndThreadStatus(); }, 60));
}

// ---- zoom ----------------------------------------------------------------------------------------------

TEST(ZoomSlider, RangeFollowsTheScale) {
    const struct {
        float scale, minimum, maximum;
    } cases[] = {{0.2f, 0.1f, 1.2f}, {0.25f, 0.125f, 1.5f}, {3, 1, 18}, {1, 0.5f, 6}};
    for (const auto& c : cases) {
        const workspace::ZoomRange range = workspace::zoomSliderRange(c.scale);
        EXPECT_FLOAT_EQ(range.minimum, c.minimum) << c.scale;
        EXPECT_FLOAT_EQ(range.maximum, c.maximum) << c.scale;
    }
}

// The scale is a float: one zoom-out from 100 % stores 0.9 a little below 0.9, which must still show 90.
TEST(ZoomLabel, PercentOfTheFloatScale) {
    const struct {
        float scale;
        int percent;
    } cases[] = {{float(1.0 - 0.1), 90}, {0.9f, 90},  {0.7f, 70}, {1.3f, 130}, {1.555f, 155}, {0.8999f, 89},
                 {float(0.2 + 0.1), 30}, {6.0f, 600}, {0.1f, 10}, {1.0f, 100}};
    for (const auto& c : cases) EXPECT_EQ(workspace::zoomPercent(c.scale), c.percent) << c.scale;
}

TEST_F(QuillonViewTest, ZoomKeepsThePhotoCentredAndStaysOnTheSlider) {
    setUpView();
    openPhoto(writePhoto("zoom.png"));
    const float fit = view->scribbleView()->getCanvasScale();
    const workspace::ZoomRange range = workspace::zoomSliderRange(fit);
    EXPECT_FLOAT_EQ(float(view->sliderZoom()->minValue()), range.minimum);
    EXPECT_FLOAT_EQ(float(view->sliderZoom()->maxValue()), range.maximum);
    EXPECT_TRUE(view->sliderZoom()->isVisible());
    EXPECT_TRUE(view->zoomLabel()->isVisible());

    const auto centred = [&](const char* step) {
        // The canvas lies in whole pixels: within one of them (in points) and half a point.
        const double tolerance = view->scribbleView()->getCanvasScale() + 0.5;
        const QPointF c = paneCentreOfPhoto(), p = photoAreaCentre();
        EXPECT_NEAR(c.x(), p.x(), tolerance) << step;
        EXPECT_NEAR(c.y(), p.y(), tolerance) << step;
    };
    centred("import");
    view->onZoomIn();
    EXPECT_NEAR(view->scribbleView()->getCanvasScale(), fit + 0.1f, 1e-5);
    centred("zoom in");
    view->onFitToView();
    EXPECT_FLOAT_EQ(view->scribbleView()->getCanvasScale(), fit);
    centred("fit");
    // Each step places the canvas in whole pixels: measured from the fit, one step at a time.
    view->onZoomOut();
    EXPECT_NEAR(view->scribbleView()->getCanvasScale(), fit - 0.1f, 1e-5);
    centred("zoom out");

    // The steps stop at the slider's ends; the label truncates.
    view->sliderZoom()->setMaxValue(6);
    view->sliderZoom()->setMinValue(0.1);
    view->scribbleView()->changeCanvasScale(5.95f);
    view->onZoomIn();
    EXPECT_FLOAT_EQ(view->scribbleView()->getCanvasScale(), 6.0f);
    view->scribbleView()->changeCanvasScale(0.15f);
    view->onZoomOut();
    EXPECT_FLOAT_EQ(view->scribbleView()->getCanvasScale(), 0.1f);
    view->scribbleView()->changeCanvasScale(1.555f);
    EXPECT_EQ(view->zoomLabel()->text(), "155%");
    EXPECT_NEAR(view->sliderZoom()->doubleValue(), 1.555, 1e-6);
    view->scribbleView()->changeCanvasScale(1.0f);
    view->onZoomOut();
    EXPECT_EQ(view->zoomLabel()->text(), "90%");
}

// ---- photos in ------------------------------------------------------------------------------------------

TEST_F(QuillonViewTest, OpenImageTakesTheFirstExistingPictureFileOnly) {
    setUpView();
    const QString text = QString::fromStdString(folder.File("notes.txt"));
    std::ofstream(text.toStdString()) << "not a photo";
    const QStringList ignored[] = {{}, {text}};
    for (const QStringList& paths : ignored) {
        post(workspace::kOpenImageNotification, {}, fileNames(paths));
        spinFor(0.2);
        EXPECT_TRUE(view->scribbleView()->getImageFilePath().isEmpty()) << paths.join(",").toStdString();
        EXPECT_FALSE(view->helpLeftView()->isHidden());
        EXPECT_EQ(host.windowTitle(), "Kestrav");
    }
    // A missing file is told as any file that cannot be opened.
    post(workspace::kOpenImageNotification, {},
         fileNames({QString::fromStdString(folder.File("missing.png"))}));
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
    EXPECT_EQ(view->lastAlert()->detailedText(), "missing.png: the file does not exist.");
    view->lastAlert()->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() == nullptr; }));
    EXPECT_EQ(host.windowTitle(), "Kestrav");

    const QString upper = writePhoto("photo.JPG");
    const QString second = writePhoto("second.png", 120, 90);
    openPhoto(upper);
    post(workspace::kOpenImageNotification, {}, fileNames({upper, second}));
    ASSERT_TRUE(spinUntil([&] { return view->infoLabel()->text() == "Image is being imported."; }));
    ASSERT_TRUE(spinUntil([&] { return view->infoLabel()->text() != "Image is being imported."; }, 60));
    EXPECT_EQ(view->scribbleView()->getImageFilePath(), upper);
    EXPECT_EQ(view->scribbleView()->getImageWidth(), 300);
    EXPECT_EQ(host.windowTitle(), "Kestrav - photo.JPG");
    EXPECT_TRUE(view->helpLeftView()->isHidden());
    EXPECT_TRUE(view->helpRightView()->isHidden());
    EXPECT_TRUE(view->imageViewLeftBg()->isHidden());
}

TEST_F(QuillonViewTest, PastedPicturesReplaceTheLastOne) {
    test_support::EnvGuard runtime("XDG_RUNTIME_DIR", folder.Path().c_str());
    setUpView();
    const QString pasted = QString::fromStdString(workspace::photoImageResizeFolder() + "/pasted.png");
    const QSize sizes[] = {{160, 100}, {90, 140}};
    for (const QSize& size : sizes) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(30, 160, 90));
        QApplication::clipboard()->setImage(image);
        view->onPaste();
        ASSERT_TRUE(spinUntil([&] { return view->scribbleView()->getImageWidth() == size.width(); }));
        EXPECT_EQ(QImage(pasted).size(), size);
        EXPECT_EQ(view->scribbleView()->getImageFilePath(), pasted);
    }
    EXPECT_EQ(host.windowTitle(), "Kestrav - pasted.png");

    // An empty clipboard changes nothing.
    QApplication::clipboard()->clear();
    view->onPaste();
    spinFor(0.2);
    EXPECT_EQ(view->scribbleView()->getImageWidth(), 90);

    // A pasted picture larger than the working size keeps its full size: the working copy is another file.
    QImage large(1600, 1000, QImage::Format_ARGB32);
    large.fill(QColor(200, 60, 40));
    QApplication::clipboard()->setImage(large);
    view->onPaste();
    ASSERT_TRUE(spinUntil([&] { return view->scribbleView()->getImageWidth() == 1472; }));
    EXPECT_EQ(view->scribbleView()->getImageFileOriginalPath(), pasted);
    EXPECT_NE(view->scribbleView()->getImageFilePath(), pasted);
    EXPECT_EQ(QImage(pasted).size(), QSize(1600, 1000));
}

TEST_F(QuillonViewTest, TheOpenPanelOpensTheChosenPictureAndCancelChangesNothing) {
    setUpView();
    view->onOpen();
    QFileDialog* panel = view->openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(panel->nameFilters().value(0).contains("*.jpeg"));
    panel->reject();
    spinFor(0.2);
    EXPECT_FALSE(view->helpLeftView()->isHidden());

    const QString path = writePhoto("chosen.png", 150, 100);
    view->onOpen();
    ASSERT_TRUE(spinUntil([&] { return panel->isVisible(); }));
    panel->setDirectory(QString::fromStdString(folder.Path()));
    auto* nameField = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(nameField, nullptr);
    nameField->setText(QStringLiteral("chosen.png"));
    static_cast<QDialog*>(panel)->accept(); // the panel's OK, checks included
    ASSERT_TRUE(
        spinUntil([&] { return QFileInfo(view->scribbleView()->getImageFilePath()) == QFileInfo(path); }));
    EXPECT_EQ(host.windowTitle(), "Kestrav - chosen.png");
}

TEST_F(QuillonViewTest, HoveringThePanesShowsTheBrushAndTheTutorialOpensOverTheView) {
    setUpView();
    openPhoto(writePhoto("hover.png"));
    QTest::mouseClick(button(QuillonView::kBackgroundTag), Qt::LeftButton);
    QWidget* pane = view->scribbleView();
    QTest::mouseMove(pane, QPoint(pane->width() / 2, pane->height() / 3));
    ASSERT_TRUE(spinUntil([&] { return !view->cursor().pixmap().isNull(); }));
    const QImage circle = view->cursor().pixmap().toImage();
    const QColor centre = circle.pixelColor(circle.width() / 2, circle.height() / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 50);
    QTest::mouseMove(view, QPoint(20, 600)); // the tool column lies in no area
    ASSERT_TRUE(spinUntil([&] { return view->cursor().shape() == Qt::ArrowCursor; }));

    QRect opened;
    view->setTutorialOpener([&](const QRect& frame) { opened = frame; });
    auto* tutorial = view->findChild<QPushButton*>(QStringLiteral("tutorialButton"));
    ASSERT_NE(tutorial, nullptr);
    QTest::mouseClick(tutorial, Qt::LeftButton);
    EXPECT_EQ(opened, QRect(view->mapToGlobal(QPoint(0, 0)), view->size()));
}

TEST_F(QuillonViewTest, CursorAreasMeasuredBeforeTheViewJoinsTheWindowStillFollowTheMouse) {
    // As the controller does: the areas are measured on the bare view, which then goes into an overlay
    // that lies lower in the window.
    view->setParent(nullptr);
    view->resize(900, 660);
    view->initData();
    view->addTrackingArea();
    view->initView();
    auto* lower = new QWidget(&host);
    lower->setGeometry(0, 40, 900, 660);
    view->setParent(lower);
    view->move(0, 0);
    lower->show();
    view->show();
    openPhoto(writePhoto("lower.png"));
    QTest::mouseClick(button(QuillonView::kForegroundTag), Qt::LeftButton);
    QWidget* pane = view->scribbleView();
    // Just above the pane's bottom band (the status line): inside the area only when measured right.
    const QPoint nearBottom(pane->width() / 2, pane->height() - QuillonView::kStatusLineHeight - 10);
    view->setCursorAt(inWindow(pane, nearBottom));
    EXPECT_FALSE(view->cursor().pixmap().isNull());
    view->setCursorAt(inWindow(pane, QPointF(nearBottom.x(), pane->height() - 10)));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(QuillonViewTest, APhotoDroppedOnTheScribblePaneIsOpened) {
    setUpView();
    const QString path = writePhoto("dropped.png", 200, 150);
    dropFile(path);
    ASSERT_TRUE(spinUntil([&] { return view->scribbleView()->getImageFilePath() == path; }));
    EXPECT_EQ(view->scribbleView()->getImageWidth(), 200);
}

TEST_F(QuillonViewTest, ADamagedPictureGivesTheAlertAndChangesNothing) {
    setUpView();
    const std::string damaged = folder.File("damaged.png");
    std::ofstream(damaged, std::ios::binary) << "\x89PNG\r\n\x1a\n this is no picture";
    const auto layers = document->layers.size();
    post(workspace::kOpenImageNotification, {}, fileNames({QString::fromStdString(damaged)}));
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
    QMessageBox* alert = view->lastAlert();
    EXPECT_EQ(alert->text(), "Attention");
    EXPECT_EQ(alert->informativeText(),
              "The picture is likely to be damaged, please import the correct picture.");
    EXPECT_EQ(alert->detailedText(), "damaged.png: the image file is damaged or incomplete.");
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    ASSERT_NE(alert->button(QMessageBox::Ok), nullptr);
    alert->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() == nullptr; }));
    EXPECT_EQ(host.windowTitle(), "Kestrav");
    EXPECT_EQ(document->layers.size(), layers);
    EXPECT_LE(view->scribbleView()->getCanvasScale(), 0);
    EXPECT_EQ(view->infoLabel()->text(), "");
    spinFor(0.6); // no rectangle tool follows
    EXPECT_EQ(view->scribbleView()->getKestravMode(), 0);
}

// A photo too small to frame and cut out, opened or pasted, is refused with an alert that names its size
// and the minimum; the open photo, its title and its layers stay as they were.
TEST_F(QuillonViewTest, APhotoTooSmallIsRefusedWithItsSizeAndTheMinimum) {
    test_support::EnvGuard runtime("XDG_RUNTIME_DIR", folder.Path().c_str());
    setUpView();
    openPhoto(writePhoto("work.png", 360, 240));
    // Its cut ends first: a job that ends clears the status line, by which the refusals are waited for.
    ASSERT_TRUE(spinUntil([&] { return view->scribbleView()->isEndThreadStatus(); }, 60));
    const auto layers = document->layers.size();
    const auto refused = [&](const char* road, const std::string& informative) {
        SCOPED_TRACE(road);
        ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
        EXPECT_EQ(view->lastAlert()->text(), "The picture is too small to frame and cut out.");
        EXPECT_EQ(view->lastAlert()->informativeText().toStdString(), informative);
        view->lastAlert()->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(spinUntil([&] { return view->lastAlert() == nullptr; }));
        EXPECT_EQ(host.windowTitle(), "Kestrav - work.png");
        EXPECT_EQ(document->layers.size(), layers);
        EXPECT_EQ(view->scribbleView()->getImageWidth(), 360);
    };
    post(workspace::kOpenImageNotification, {}, fileNames({writePhoto("tiny.png", 2, 2)}));
    refused("opened", "tiny.png: it is 2 x 2 pixels; a photo needs at least 40 pixels on each side to be "
                      "framed and cut out.");
    QImage strip(1, 300, QImage::Format_RGB32);
    strip.fill(Qt::red);
    QApplication::clipboard()->setImage(strip);
    view->onPaste();
    refused("pasted", "the pasted picture: it is 1 x 300 pixels; a photo needs at least 40 pixels on each "
                      "side to be framed and cut out.");

    // Opened one after another while the first one's alert is open, as damaged pictures do, they share it.
    post(workspace::kOpenImageNotification, {}, fileNames({writePhoto("tiny.png", 2, 2)}));
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
    QMessageBox* alert = view->lastAlert();
    for (const char* name : {"narrow.png", "tiny.png"}) {
        post(workspace::kOpenImageNotification, {}, fileNames({writePhoto(name, 3, 50)}));
        ASSERT_TRUE(spinUntil([&] { return view->infoLabel()->text().isEmpty(); })); // the outcome is told
    }
    EXPECT_EQ(view->lastAlert(), alert);
    refused(
        "one after another",
        "tiny.png: it is 2 x 2 pixels; a photo needs at least 40 pixels on each side to be framed and cut "
        "out.\nnarrow.png: it is 3 x 50 pixels; a photo needs at least 40 pixels on each side to be "
        "framed and cut out.\ntiny.png: it is 3 x 50 pixels; a photo needs at least 40 pixels on each side "
        "to be framed and cut out.");
}

// "prepareImage" is heard from the view's creation on: the photo is prepared ahead of its "openImage" and
// shows nothing until that import's step, where a good photo is put in place and a damaged one alerts.
TEST_F(QuillonViewTest, APhotoPreparedAheadOfItsOpenImageShowsOnlyAtTheImportStep) {
    const QString good = writePhoto("ahead.png", 360, 240);
    const QString damaged = QString::fromStdString(folder.File("ahead-damaged.png"));
    std::ofstream(damaged.toStdString(), std::ios::binary) << "\x89PNG\r\n\x1a\n this is no picture";
    post(workspace::kPrepareImageNotification, {}, fileNames({good}));
    ASSERT_TRUE(view->scribbleView()->isPrefetching()) << "heard before the set-up";
    ASSERT_TRUE(spinUntil([&] { return !view->scribbleView()->isPrefetching(); }));
    setUpView();
    EXPECT_FALSE(host.windowTitle().contains("ahead"));
    EXPECT_TRUE(view->scribbleView()->getImageFilePath().isEmpty());
    openPhoto(good);
    EXPECT_EQ(host.windowTitle(), "Kestrav - ahead.png");
    EXPECT_EQ(view->scribbleView()->getImageWidth(), 360);

    const auto layers = document->layers.size();
    post(workspace::kPrepareImageNotification, {}, fileNames({damaged}));
    ASSERT_TRUE(spinUntil([&] { return !view->scribbleView()->isPrefetching(); }));
    EXPECT_EQ(view->lastAlert(), nullptr) << "no alert before the import step";
    post(workspace::kOpenImageNotification, {}, fileNames({damaged}));
    EXPECT_EQ(view->lastAlert(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
    EXPECT_EQ(view->lastAlert()->detailedText(),
              "ahead-damaged.png: the image file is damaged or incomplete.");
    view->lastAlert()->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() == nullptr; }));
    EXPECT_EQ(host.windowTitle(), "Kestrav - ahead.png");
    EXPECT_EQ(document->layers.size(), layers);
    EXPECT_EQ(view->scribbleView()->getImageWidth(), 360);
}

// A photo that cannot be opened while another is open leaves the work as it was: the layers with the
// strokes, the result pane, the title, and an undo that still takes the last stroke back.
TEST_F(QuillonViewTest, AFailedOpenKeepsTheWorkTitleAndUndo) {
    setUpView();
    openPhoto(writePhoto("work.png", 360, 240));
    ScribbleView* pane = view->scribbleView();
    ASSERT_TRUE(
        spinUntil([&] { return pane->isEndThreadStatus() && view->showImageView()->hasImage(); }, 60));
    pane->setPaintStatus(ScribbleView::kToolGreen);
    pane->changeColor(ScribbleView::kGreenColour);
    pane->changeBrush("pen_1.bru");
    pane->mouseDown(workspace::windowPointUp(*pane, QPointF(pane->width() / 2.0, pane->height() / 2.0)));
    pane->mouseUp();
    ASSERT_TRUE(spinUntil([&] { return pane->isEndThreadStatus(); }, 60));
    spinFor(0.3);
    const auto layersNow = [&] {
        std::vector<std::pair<int, fake::Document::Cells>> layers;
        for (const fake::Document::Layer& layer : document->layers) layers.push_back({layer.id, layer.cells});
        return layers;
    };
    const auto before = layersNow();
    ASSERT_FALSE(document->find(pane->scribbleLayerID())->cells.empty());
    const QImage result = view->showImageView()->grab().toImage();
    const QString title = host.windowTitle();
    EXPECT_EQ(title, "Kestrav - work.png");

    std::vector<unsigned char> png;
    test_support::imencode(".png", objectPhoto(300, 200), png);
    png.resize(png.size() / 2);
    const std::string truncated = folder.File("truncated.png");
    photo_fixture::writeBytes(truncated, png);
    post(workspace::kOpenImageNotification, {}, fileNames({QString::fromStdString(truncated)}));
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
    EXPECT_EQ(view->lastAlert()->detailedText(), "truncated.png: the image file is damaged or incomplete.");
    view->lastAlert()->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() == nullptr; }));
    spinFor(0.6); // no rectangle tool follows

    EXPECT_EQ(layersNow(), before);
    EXPECT_EQ(host.windowTitle(), title);
    EXPECT_EQ(view->showImageView()->grab().toImage(), result);
    EXPECT_EQ(pane->getKestravMode(), QuillonView::kModeCutOut);
    view->onUndo();
    EXPECT_TRUE(document->find(pane->scribbleLayerID())->cells.empty()) << "the stroke is undone";
    ASSERT_TRUE(spinUntil([&] { return pane->isEndThreadStatus(); }, 60));
}

// A FIFO named like a picture is refused at once by each road a picture comes into the workspace (the
// clipboard's file link, a drop, the "openImage" of the shell's open-file requests), never waited on.
TEST_F(QuillonViewTest, AFifoIsRefusedWithoutAHangWhetherPastedDroppedOrRequested) {
    test_support::EnvGuard runtime("XDG_RUNTIME_DIR", folder.Path().c_str());
    setUpView();
    hostile::StuckFifo fifo(folder.File("pipe.png"), 20);
    ASSERT_TRUE(fifo.made());
    const QString path = QString::fromStdString(fifo.path());
    const auto refused = [&](const char* road, const char* detail) {
        SCOPED_TRACE(road);
        ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }, 60));
        EXPECT_EQ(view->lastAlert()->detailedText().toStdString(), detail);
        view->lastAlert()->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(spinUntil([&] { return view->lastAlert() == nullptr; }));
        EXPECT_FALSE(fifo.rescued()) << "the pipe was waited on";
        EXPECT_TRUE(view->scribbleView()->getImageFilePath().isEmpty());
    };

    auto* link = new QMimeData;
    link->setUrls({QUrl::fromLocalFile(path)});
    QApplication::clipboard()->setMimeData(link);
    view->onPaste();
    refused("paste", "the pasted picture: it is not a file but a folder, a pipe or a device.");

    dropFile(path);
    refused("drop", "pipe.png: it is not a file but a folder, a pipe or a device.");

    // What the shell posts for a file named on the command line or handed over by a later start.
    post(workspace::kOpenImageNotification, {}, fileNames({path}));
    refused("open-file request", "pipe.png: it is not a file but a folder, a pipe or a device.");
}

// A picture that another program put on the clipboard comes as encoded bytes: it is read by the program's
// own decoder, which takes a good one and refuses a damaged one with its reason.
TEST_F(QuillonViewTest, PastedPictureBytesAreReadByTheProgramsDecoder) {
    test_support::EnvGuard runtime("XDG_RUNTIME_DIR", folder.Path().c_str());
    setUpView();
    std::vector<unsigned char> jpeg = photo_fixture::encodeJpeg(objectPhoto(160, 120));
    const auto paste = [&](const std::vector<unsigned char>& bytes) {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/jpeg"),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        QApplication::clipboard()->setMimeData(data);
        view->onPaste();
    };
    paste(jpeg);
    ASSERT_TRUE(spinUntil([&] { return view->scribbleView()->getImageWidth() == 160; }));
    EXPECT_EQ(QImage(QString::fromStdString(workspace::photoImageResizeFolder() + "/pasted.png")).size(),
              QSize(160, 120));
    jpeg.resize(jpeg.size() / 2);
    paste(jpeg);
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
    EXPECT_EQ(view->lastAlert()->detailedText(),
              "the pasted picture: the image file is damaged or incomplete.");
    view->lastAlert()->button(QMessageBox::Ok)->click();
    EXPECT_EQ(view->scribbleView()->getImageWidth(), 160);
}

// Pictures whose headers pass but whose data fail, opened one after another (as a hand-over of several
// files does): while the first one's alert is open, the others add their reasons to it, each once.
TEST_F(QuillonViewTest, PicturesFailingWhileTheirAlertIsOpenShareIt) {
    setUpView();
    std::vector<unsigned char> png;
    test_support::imencode(".png", objectPhoto(300, 200), png);
    png.resize(png.size() / 2);
    QStringList paths;
    for (const char* name : {"first.png", "second.png"}) {
        photo_fixture::writeBytes(folder.File(name), png);
        paths << QString::fromStdString(folder.File(name));
    }
    const auto shownAlerts = [] {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++shown;
        return shown;
    };
    const QString first = "first.png: the image file is damaged or incomplete.";
    const QString both = first + "\nsecond.png: the image file is damaged or incomplete.";
    post(workspace::kOpenImageNotification, {}, fileNames({paths[0]}));
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
    QMessageBox* alert = view->lastAlert();
    EXPECT_EQ(alert->detailedText(), first);
    for (const QString& path : {paths[1], paths[0]}) {
        post(workspace::kOpenImageNotification, {}, fileNames({path}));
        EXPECT_EQ(view->infoLabel()->text(), "Image is being imported.");
        // The status clears when the import's outcome is told.
        ASSERT_TRUE(spinUntil([&] { return view->infoLabel()->text().isEmpty(); }));
    }
    EXPECT_EQ(view->lastAlert(), alert);
    EXPECT_EQ(alert->detailedText().toStdString(), both.toStdString());
    EXPECT_EQ(shownAlerts(), 1);
    alert->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() == nullptr; }));
    // Once it is closed, the next failure opens an alert of its own.
    post(workspace::kOpenImageNotification, {}, fileNames({paths[1]}));
    ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
    EXPECT_EQ(view->lastAlert()->detailedText(), "second.png: the image file is damaged or incomplete.");
    view->lastAlert()->button(QMessageBox::Ok)->click();
}

TEST_F(QuillonViewTest, AnOpenRequestWaitsForTheSaveInProgress) {
    setUpView();
    view->saveAndCopy()->showSaveProgressWindow();
    ASSERT_TRUE(spinUntil([&] { return view->saveAndCopy()->progressSheet()->isVisible(); }));
    const QString path = writePhoto("during-save.png");
    post(workspace::kOpenImageNotification, {}, fileNames({path}));
    spinFor(0.4);
    EXPECT_TRUE(view->scribbleView()->getImageFilePath().isEmpty());
    EXPECT_EQ(view->infoLabel()->text(), "Image is being imported.");
    view->saveAndCopy()->dismissSaveProgressWindow();
    ASSERT_TRUE(spinUntil([&] { return view->scribbleView()->getImageFilePath() == path; }));
}

// Photos handed over while the save panel is open wait for that save: the panel names the open photo, and
// its OK writes that photo's cut-out, not a photo that came in meanwhile. Of two that came, the later opens
// once the file is written, titled with its own name and without an alert for the earlier one.
TEST_F(QuillonViewTest, PhotosHandedOverDuringASaveWaitUntilItsFileIsWritten) {
    setUpView();
    const QString saved = writePhoto("saved.png", 300, 200);
    openPhoto(saved);
    ScribbleView* pane = view->scribbleView();
    ASSERT_TRUE(
        spinUntil([&] { return pane->isEndThreadStatus() && view->showImageView()->hasImage(); }, 60));
    SaveAndCopy* save = view->saveAndCopy();
    ui::UserDefaults defaults(QString::fromStdString(folder.File("settings.conf"))); // not the user's
    save->setUserDefaults(&defaults);
    save->onSave();
    QFileDialog* panel = save->savePanel();
    ASSERT_TRUE(panel && panel->isVisible());

    const QString first = writePhoto("first.png", 240, 160);
    const QString second = writePhoto("second.png", 330, 220);
    post(workspace::kOpenImageNotification, {}, fileNames({first}));
    spinFor(0.3);
    post(workspace::kOpenImageNotification, {}, fileNames({second}));
    spinFor(1.0); // either would have been in place long since
    EXPECT_EQ(pane->getImageFilePath().toStdString(), saved.toStdString());
    EXPECT_EQ(view->infoLabel()->text().toStdString(), "Image is being imported.");

    auto* nameField = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(nameField);
    EXPECT_EQ(nameField->text().toStdString(), "saved_cut.png");
    panel->setDirectory(QString::fromStdString(folder.Path()));
    static_cast<QDialog*>(panel)->accept(); // the panel's OK
    ASSERT_TRUE(spinUntil([&] { return pane->getImageFilePath() == second; }, 60));
    const cv::Mat written = test_support::imread(folder.File("saved_cut.png"), cv::IMREAD_UNCHANGED);
    EXPECT_EQ(written.size(), cv::Size(300, 200)) << "the photo the panel named";
    EXPECT_TRUE(host.windowTitle().endsWith(" - second.png")) << host.windowTitle().toStdString();
    spinFor(0.3); // an adoption still waiting for the earlier photo would give its alert now
    EXPECT_TRUE(!view->lastAlert() || !view->lastAlert()->isVisible())
        << view->lastAlert()->detailedText().toStdString();
}

// ---- the photo's own background -----------------------------------------------------------------------

// Over the photo's own background ("Photo" under the result pane) the cut-out covers its own blurred copy
// exactly while the photo shows fitted: in the pane the background lies where the cut-out is drawn, and in
// the saved file the object's pixels are the photo's own at the same place. A tall and a wide photo, at
// working size and (reduced on import) at full size; the tall one at working size again after a resize, a
// zoom (which leaves the background where it was) and Zoom to Fit. The photo's noise makes a copy set
// apart by a pixel, or scaled, differ everywhere.
TEST_F(QuillonViewTest, OverThePhotosOwnBackgroundTheCutOutCoversItsOwnCopy) {
    const QSize launch = keepTheLaunchScreen();
    setUpView();
    ScribbleView* pane = view->scribbleView();
    ShowImageView* result = view->showImageView();
    ui::UserDefaults defaults(QString::fromStdString(folder.File("settings.conf"))); // not the user's
    view->saveAndCopy()->setUserDefaults(&defaults);
    // Saves the cut-out of the photo at `path` (w x h pixels) and compares the file with the photo.
    const auto expectSavedOverItsOwnCopy = [&](const QString& path, int w, int h, const std::string& as) {
        const std::string saved = folder.File(as);
        view->dealSaveImage(QString::fromStdString(saved));
        ASSERT_TRUE(spinUntil(
            [&] { return std::filesystem::exists(saved) && !view->saveAndCopy()->saveUnderWay(); }, 120));
        const cv::Mat written = test_support::imread(saved, cv::IMREAD_UNCHANGED);
        const cv::Mat photo = test_support::imread(path.toStdString(), cv::IMREAD_COLOR);
        ASSERT_EQ(written.size(), photo.size());
        ASSERT_EQ(written.channels(), 4);
        // Well inside the object: the photo's warm ellipse, at half its size.
        cv::Mat inside = cv::Mat::zeros(photo.size(), CV_8UC1);
        cv::ellipse(inside, {w / 2, h / 2}, {w * 3 / 20, h * 3 / 20}, 0, 0, 360, cv::Scalar(255), cv::FILLED);
        cv::Mat colours, difference;
        cv::cvtColor(written, colours, cv::COLOR_BGRA2BGR);
        cv::absdiff(colours, photo, difference);
        const cv::Scalar mean = cv::mean(difference, inside);
        EXPECT_LT(mean[0] + mean[1] + mean[2], 1.5) << "the object's pixels are the photo's own";
        cv::Mat alpha;
        cv::extractChannel(written, alpha, 3);
        EXPECT_EQ(cv::countNonZero(alpha != 255), 0) << "the photo covers the whole file";
    };
    const struct {
        const char* name;
        int width, height;
        bool resized;
    } cases[] = {
        {"tall", 240, 360, true},
        {"wide", 360, 240, false},
        {"tall, full size", 320, 1480, false},
        {"wide, full size", 1480, 320, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writePhoto(std::string(c.name) + ".png", c.width, c.height);
        openPhoto(path);
        ASSERT_TRUE(spinUntil(
            [&] {
                const QString original = pane->getImageFileOriginalPath();
                // The rectangle tool that follows the import starts the first cut.
                return (original.isEmpty() ? pane->getImageFilePath() : original) == path &&
                       pane->getKestravMode() == QuillonView::kModeCutOut && pane->isEndThreadStatus() &&
                       pane->jobs().worker().hasNoWork() && result->hasImage();
            },
            120));
        {
            // The pane's import of the background ends with the status line cleared.
            const test_support::NotificationCapture status({workspace::kRefreshInfoStatusNotification});
            result->onImageBackground();
            ASSERT_EQ(result->backgroundPath(), path);
            ASSERT_TRUE(spinUntil([&] {
                const std::vector<ui::Notification> posted = status.received();
                return std::any_of(posted.begin(), posted.end(),
                                   [&](const ui::Notification& n) {
                                       return n.object == result && n.value.toString().isEmpty();
                                   }) &&
                       !result->backgroundPreview().isNull() && !result->filterPreviewsPending();
            }));
        }
        EXPECT_EQ(result->scaleBgImageRect(), result->imageRect()) << "the copy lies under the cut-out";
        ASSERT_NO_FATAL_FAILURE(
            expectSavedOverItsOwnCopy(path, c.width, c.height, std::string(c.name) + "_cut.png"));
        if (!c.resized) continue;

        resize({760, 560});
        EXPECT_EQ(result->scaleBgImageRect(), result->imageRect()) << "refitted with the photo";
        const workspace::ViewRect fitted = result->scaleBgImageRect();
        view->onZoomIn();
        EXPECT_NE(result->imageRect(), fitted);
        EXPECT_EQ(result->scaleBgImageRect(), fitted) << "a zoom leaves the background";
        view->onFitToView();
        EXPECT_EQ(result->scaleBgImageRect(), result->imageRect()) << "Zoom to Fit";
        {
            SCOPED_TRACE("resized");
            ASSERT_NO_FATAL_FAILURE(
                expectSavedOverItsOwnCopy(path, c.width, c.height, std::string(c.name) + "_resized_cut.png"));
        }
        resize(launch);
    }
}

// ---- the rating prompt ---------------------------------------------------------------------------------

TEST_F(QuillonViewTest, TheRatingPromptAsksUntilAnswered) {
    test_support::EnvGuard config("XDG_CONFIG_HOME", folder.Path().c_str());
    setUpView();
    ui::UserDefaults& defaults = ui::UserDefaults::standard();
    ASSERT_TRUE(defaults.filePath().startsWith(QString::fromStdString(folder.Path())));
    const QString key = QuillonView::rateKey();
    EXPECT_TRUE(key.startsWith("RateKestrav"));

    const auto answer = [&](const char* title) {
        view->alertRate();
        ASSERT_TRUE(spinUntil([&] { return view->lastAlert() && view->lastAlert()->isVisible(); }));
        for (QAbstractButton* b : view->lastAlert()->buttons())
            if (b->text() == QLatin1String(title)) b->click();
        ASSERT_TRUE(spinUntil([&] { return view->lastAlert() == nullptr; }));
    };
    answer("Remind me later");
    EXPECT_FALSE(defaults.value(key).isValid());
    answer("No, thanks");
    EXPECT_TRUE(defaults.boolForKey(key));
    view->alertRate(); // answered: nothing shows
    spinFor(0.05);
    EXPECT_EQ(view->lastAlert(), nullptr);
}

// ---- a picture of the workspace ------------------------------------------------------------------------

TEST_F(QuillonViewTest, TheResultPaneShowsTheMatteOverTheCheckerboard) {
    setUpView();
    openPhoto(writePhoto("screenshot.png", 360, 240));
    ShowImageView* result = view->showImageView();
    // The first cut's matte replaces the photo in the result pane.
    ASSERT_TRUE(spinUntil([&] {
        return view->scribbleView()->jobs().worker().hasNoWork() && result->hasImage() &&
               view->scribbleView()->isEndThreadStatus();
    }));
    // The photo's rectangle in the result pane, in the window.
    const auto photoInWindow = [&] {
        const QRectF inPane = workspace::YUpFrame(result->height()).toQt(result->imageRect());
        return inPane.translated(QPointF(result->mapTo(&host, QPoint(0, 0))));
    };
    // The object (red in the photo) stays; a corner of the background is cut away to the checkerboard.
    // The panes draw it on following turns of the loop: the window is grabbed until it shows the cut.
    QImage shot;
    QRectF photo;
    QColor object, corner;
    spinUntil([&] {
        shot = host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        photo = photoInWindow();
        object = shot.pixelColor(photo.center().toPoint());
        corner = shot.pixelColor((photo.topLeft() + QPointF(6, 6)).toPoint());
        return photo.width() > 100 && object.red() > 150 && object.blue() < 100 &&
               std::abs(corner.red() - corner.blue()) < 40;
    });
    test_widgets::writeRender(shot, "quillon_workspace");
    ASSERT_FALSE(shot.isNull());
    ASSERT_GT(photo.width(), 100);
    EXPECT_GT(object.red(), 150);
    EXPECT_LT(object.blue(), 100);
    EXPECT_LT(std::abs(corner.red() - corner.blue()), 40) << corner.name().toStdString(); // grey, not blue
    // The rectangle is drawn over the scribble pane.
    EXPECT_FALSE(view->rectangleMarkerView()->isHidden());
    EXPECT_GT(view->rectangleMarkerView()->getRectangleRect().width, 0);
}

} // namespace
