// The scribble view over an in-memory document and stand-in engines: the import's layers, placement and
// defaults, failed imports, strokes and their mapping, brushes, zoom, modes, the trimap write, clear, and
// undo and redo with the put-back of steps that were not the mode layer's.
#include "fake_cutout_engine.h"
#include "fake_scribble_document.h"

#include "scribble/ScribbleView.h"
#include "scribble/ScribbleViewImport.h"
#include "workspace_notifications.h"

#include "support/env_guard.h"
#include "support/event_loop.h"
#include "support/hostile_files.h"
#include "support/image_codecs.h"
#include "support/notification_capture.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
        test_support::imwrite(path, photo_fixture::quadrantPhoto(w, h));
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

// A photo whose preparation fails after its working copy was written (here the engine refuses it), or that
// a newer prefetch supersedes, leaves the open photo's working copy as it was, though both bear one name;
// their own copies go. Only the photo that is put in place takes the name.
TEST_F(ViewTest, APreparationNotAdoptedLeavesTheOpenPhotosWorkingCopyAlone) {
    control.loadWidth = 1472, control.loadHeight = 920;
    ASSERT_EQ(view->importImage(QString::fromStdString(writePhoto("same.png", 1600, 1000))), 0);
    const std::string copy = view->getImageFilePath().toStdString();
    ASSERT_TRUE(view->getImageFilePath().endsWith("/PhotoImage_Resize/same.png")) << copy;
    const cv::Mat kept = test_support::imread(copy, cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(kept.empty());
    const auto copies = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(workspace::photoImageResizeFolder()))
            names.push_back(entry.path().filename().string());
        return names;
    };

    test_support::TempDir other("other-photos");
    const std::string twin = other.File("same.png");
    ASSERT_TRUE(test_support::imwrite(twin, cv::Mat(1000, 1600, CV_8UC3, cv::Scalar(0, 0, 255))));
    control.failLoads = true;
    EXPECT_EQ(view->importImage(QString::fromStdString(twin)), -1);
    control.failLoads = false;
    view->prefetchImport(QString::fromStdString(twin));
    view->prefetchImport(QString::fromStdString(writePhoto("small.png", 30, 20)));
    ASSERT_TRUE(test_support::spinUntil([&] { return copies() == std::vector<std::string>{"same.png"}; }));
    EXPECT_EQ(cv::norm(test_support::imread(copy, cv::IMREAD_UNCHANGED), kept, cv::NORM_INF), 0.0);
    EXPECT_EQ(view->getImageFilePath().toStdString(), copy);

    ASSERT_TRUE(test_support::spinUntil([&] { return !view->isPrefetching(); }));
    ASSERT_EQ(view->importImage(QString::fromStdString(twin)), 0);
    const cv::Mat red = test_support::imread(copy, cv::IMREAD_COLOR);
    ASSERT_FALSE(red.empty());
    EXPECT_EQ(red.at<cv::Vec3b>(red.rows / 2, red.cols / 2), cv::Vec3b(0, 0, 255));
    // The superseded prefetch's run may end only now; its copy goes with it.
    EXPECT_TRUE(test_support::spinUntil([&] { return copies() == std::vector<std::string>{"same.png"}; }));
    ASSERT_TRUE(settle());
}

// What a failed import must leave as it was: the open photo's layers with their cells, the strokes, the
// view and the pane, and the history.
struct OpenWork {
    std::vector<int> layerIDs;
    std::vector<fake::Document::Cells> cells;
    QString path;
    float scale = 0;
    int mode = 0;
    std::size_t paneImages = 0;

    static OpenWork of(fake::Document& document, ScribbleView& view, const fake::ResultPane& pane) {
        OpenWork work;
        for (const fake::Document::Layer& layer : document.layers) {
            work.layerIDs.push_back(layer.id);
            work.cells.push_back(layer.cells);
        }
        work.path = view.getImageFilePath();
        work.scale = view.getCanvasScale();
        work.mode = view.getKestravMode();
        work.paneImages = pane.images.size();
        return work;
    }
    bool operator==(const OpenWork&) const = default;
};

// Each file that cannot be opened is refused with its own reason, and the photo that was open stays open
// with its strokes and its history.
TEST_F(ViewTest, AFailedImportKeepsTheOpenPhotoAndSaysWhy) {
    importPhoto();
    view->setKestravMode(1);
    view->setPaintStatus(ScribbleView::kToolGreen);
    view->changeColor(ScribbleView::kGreenColour);
    view->changeBrush("pen_1.bru");
    view->mouseDown(windowCentre());
    view->mouseUp();
    ASSERT_TRUE(settle());
    ASSERT_FALSE(document->find(view->scribbleLayerID())->cells.empty());
    const OpenWork before = OpenWork::of(*document, *view, pane);

    std::vector<unsigned char> png;
    test_support::imencode(".png", photo_fixture::quadrantPhoto(300, 200), png);
    photo_fixture::writeBytes(photos.File("truncated.png"),
                              {png.begin(), png.begin() + long(png.size() / 2)});
    photo_fixture::writeBytes(photos.File("notes.png"), {'n', 'o', 't', 'e', 's'});
    hostile::write(photos.File("huge.png"), hostile::blackPng(32768, 8192));
    hostile::write(photos.File("deep.tif"),
                   tiff_fixture::encodeTiff({4, 2, 24, 1, std::vector<unsigned>(8, 99)}));
    hostile::StuckFifo fifo(photos.File("pipe.png"), 30);
    ASSERT_TRUE(fifo.made());
    struct Case {
        std::string name;
        const char* reason; // a part of the sentence that says why
    };
    const Case cases[] = {
        {"truncated.png", "damaged or incomplete"},
        {"notes.png", "not an image"},
        {"missing.png", "does not exist"},
        {"pipe.png", "not a file"},
        {"huge.png", "32768 x 8192 pixels need 10.0 GiB, more than the 6.0 GiB"},
        {"deep.tif", "bit depth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view->importImage(QString::fromStdString(photos.File(c.name))), -1);
        EXPECT_TRUE(view->importError().startsWith(QString::fromStdString(c.name + ": ")))
            << view->importError().toStdString();
        EXPECT_TRUE(view->importError().contains(QString::fromLatin1(c.reason)))
            << view->importError().toStdString();
        EXPECT_EQ(OpenWork::of(*document, *view, pane), before);
    }
    EXPECT_FALSE(fifo.rescued()) << "the pipe was waited on";
    // An engine that refuses the photo, after the decoder took it: the same.
    control.loadError = "the stand-in engine refuses every photo";
    control.failLoads = true;
    EXPECT_EQ(view->importImage(QString::fromStdString(writePhoto("refused.png", 60, 40))), -1);
    EXPECT_TRUE(view->importError().contains("refused.png: the stand-in engine refuses"))
        << view->importError().toStdString();
    EXPECT_EQ(OpenWork::of(*document, *view, pane), before);
    control.failLoads = false;
    EXPECT_FALSE(view->importCopyFailed());
    // A large photo whose working copy cannot be written (a file where the copies' folder goes): the
    // photo is fine, the program's own copy failed, and it says so.
    std::filesystem::remove_all(workspace::photoImageResizeFolder());
    photo_fixture::writeBytes(workspace::photoImageResizeFolder(), {'x'});
    EXPECT_EQ(view->importImage(QString::fromStdString(writePhoto("large.png", 1600, 1000))), -1);
    EXPECT_TRUE(view->importCopyFailed());
    EXPECT_TRUE(view->importError().startsWith("large.png: its working copy could not be written"))
        << view->importError().toStdString();
    EXPECT_EQ(OpenWork::of(*document, *view, pane), before);
    std::filesystem::remove(workspace::photoImageResizeFolder());

    // The history is whole: the stroke is undone, and redone.
    ASSERT_TRUE(settle());
    view->undo();
    EXPECT_TRUE(document->find(view->scribbleLayerID())->cells.empty());
    view->redo();
    EXPECT_EQ(document->find(view->scribbleLayerID())->cells, before.cells.back());
    ASSERT_TRUE(settle());
}

// A file the user may not read says so. Root reads every file, so the import runs in a child process
// that has given up root first.
TEST_F(ViewTest, AFileTheUserMayNotReadSaysSo) {
    importPhoto();
    const std::string secret = writePhoto("secret.png", 30, 20);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (::geteuid() == 0) {
                if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
                    std::_Exit(3);
            } else {
                ::chmod(secret.c_str(), 0);
            }
            const int result = view->importImage(QString::fromStdString(secret));
            const bool said = view->importError() == "secret.png: you are not allowed to read the file.";
            std::fprintf(stderr, "%s\n", qPrintable(view->importError()));
            std::_Exit(result == -1 && said && view->getCanvasScale() > 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Photos of a few bytes that declare 32768 x 8192 pixels are refused from their headers: an import of
// either fits in an address space of a few hundred megabytes more than the program holds. The PNG is a
// real one that decodes to 768 MiB; it is refused as a photo that could never be saved at its full size.
// The GIF's 35 bytes are refused by the first check that sees through them.
TEST_F(ViewTest, HugePhotosAreRefusedWithinAMemoryBound) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#endif
    hostile::write(photos.File("huge.png"), hostile::blackPng(32768, 8192));
    hostile::write(photos.File("huge.gif"), hostile::emptyGif(32768, 8192));
    ASSERT_LT(std::filesystem::file_size(photos.File("huge.png")), 1u << 20);
    auto engines = workspace::makeSharedMattingEngine; // the real engines, as the program's
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScribbleView real(container, engines);
            real.setDocument(std::make_unique<fake::Document>());
            std::ifstream statm("/proc/self/statm");
            std::size_t pages = 0;
            statm >> pages;
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = rlim_t(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t(384) << 20);
            if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
            const bool png = real.importImage(QString::fromStdString(photos.File("huge.png"))) == -1 &&
                             real.importError().contains("could never be saved at its full size");
            std::fprintf(stderr, "%s\n", qPrintable(real.importError()));
            const bool gif = real.importImage(QString::fromStdString(photos.File("huge.gif"))) == -1 &&
                             real.importError().startsWith("huge.gif: ");
            std::fprintf(stderr, "%s\n", qPrintable(real.importError()));
            std::_Exit(png && gif ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The import's work runs on a thread of its own: while a photo is being prepared the open photo goes on
// working, and only the newest of two preparations is put in place.
TEST_F(ViewTest, APreparedImportRunsOffTheMainThreadAndTheNewestWins) {
    importPhoto();
    const OpenWork before = OpenWork::of(*document, *view, pane);
    control.holdNext("loadImageWithLowResolution", true);
    int readyCalls = 0;
    view->prepareImport(QString::fromStdString(writePhoto("first.png", 80, 50)), [&] { ++readyCalls; });
    ASSERT_TRUE(control.waitEntered());
    EXPECT_TRUE(view->isPreparingImport());
    // The main thread is free: a cut of the open photo runs meanwhile.
    view->setKestravMode(1);
    view->grabCutWithScribble();
    ASSERT_TRUE(test_support::spinUntil([&] { return control.count("CutWithScibbleInRect") == 1; }));
    EXPECT_EQ(view->getImageFilePath(), before.path);

    bool secondReady = false;
    view->prepareImport(QString::fromStdString(writePhoto("second.png", 70, 40)),
                        [&] { secondReady = true; });
    control.release();
    ASSERT_TRUE(test_support::spinUntil([&] { return secondReady; }));
    test_support::spinFor(0.1);
    EXPECT_EQ(readyCalls, 0); // the first one was dropped
    EXPECT_FALSE(view->isPreparingImport());
    EXPECT_EQ(view->getImageFilePath(), before.path); // nothing changes before the adoption
    ASSERT_EQ(view->adoptPreparedPhoto(), 0);
    EXPECT_EQ(QFileInfo(view->getImageFilePath()).fileName(), "second.png");
    EXPECT_EQ(view->getImageWidth(), 70);
    EXPECT_EQ(document->Layer_GetCount(), 4);
    ASSERT_TRUE(settle());
}

// The window's adoption of a prepared photo never waits for a cut that does not stop: it answers busy,
// changes nothing, and succeeds once the cut has ended.
TEST_F(ViewTest, AnAdoptionThatMustNotWaitIsBusyWhileACutRuns) {
    importPhoto();
    const OpenWork before = OpenWork::of(*document, *view, pane);
    control.holdNext("CutWithScibbleInRect", true); // no stop interrupts it
    view->grabCutWithScribble();
    ASSERT_TRUE(control.waitEntered());
    bool ready = false;
    view->prepareImport(QString::fromStdString(writePhoto("next.png", 50, 40)), [&] { ready = true; });
    ASSERT_TRUE(test_support::spinUntil([&] { return ready; }));
    EXPECT_EQ(view->adoptPreparedPhoto(false), ScribbleView::kImportBusy);
    EXPECT_EQ(OpenWork::of(*document, *view, pane), before);
    control.release();
    ASSERT_TRUE(test_support::spinUntil(
        [&] { return view->adoptPreparedPhoto(false) != ScribbleView::kImportBusy; }));
    EXPECT_EQ(view->getImageWidth(), 50);
    ASSERT_TRUE(settle());
}

// A photo prefetched ahead of its import is prepared once: the open photo stays as it is meanwhile, and the
// import takes the prefetch, whether it is done or still running; an import already waiting for a prefetch
// keeps it when a newer prefetch starts.
TEST_F(ViewTest, AnImportTakesThePrefetchOfItsFile) {
    importPhoto();
    const OpenWork before = OpenWork::of(*document, *view, pane);
    const QString done = QString::fromStdString(writePhoto("done.png", 80, 50));
    const int loads = control.count("loadImageWithLowResolution");
    view->prefetchImport(done);
    view->prefetchImport(done); // the same unchanged file: not prepared again
    ASSERT_TRUE(test_support::spinUntil([&] { return !view->isPrefetching(); }));
    EXPECT_EQ(control.count("loadImageWithLowResolution"), loads + 1);
    EXPECT_EQ(OpenWork::of(*document, *view, pane), before);
    EXPECT_TRUE(view->importError().isEmpty());
    int readyCalls = 0;
    view->prepareImport(done, [&] { ++readyCalls; });
    EXPECT_EQ(readyCalls, 1) << "a finished prefetch is ready at once";
    EXPECT_FALSE(view->isPreparingImport());
    ASSERT_EQ(view->adoptPreparedPhoto(), 0);
    EXPECT_EQ(view->getImageWidth(), 80);
    EXPECT_EQ(control.count("loadImageWithLowResolution"), loads + 1);

    const QString running = QString::fromStdString(writePhoto("running.png", 70, 40));
    control.holdNext("loadImageWithLowResolution", true);
    view->prefetchImport(running);
    ASSERT_TRUE(control.waitEntered());
    bool ready = false;
    view->prepareImport(running, [&] { ready = true; });
    EXPECT_TRUE(view->isPreparingImport());
    view->prefetchImport(QString::fromStdString(writePhoto("later.png", 50, 30)));
    control.release();
    ASSERT_TRUE(test_support::spinUntil([&] { return ready; }));
    ASSERT_EQ(view->adoptPreparedPhoto(), 0);
    EXPECT_EQ(QFileInfo(view->getImageFilePath()).fileName(), "running.png");
    EXPECT_EQ(view->getImageWidth(), 70);
    ASSERT_TRUE(test_support::spinUntil([&] { return !view->isPrefetching(); }));
    ASSERT_TRUE(settle());
}

// A newer prefetch supersedes an older one, whose import then prepares its photo anew; so does a file
// changed since its prefetch began.
TEST_F(ViewTest, ASupersededOrStalePrefetchIsPreparedAgain) {
    importPhoto();
    const std::string firstFile = writePhoto("first.png", 80, 50);
    const QString first = QString::fromStdString(firstFile);
    const QString second = QString::fromStdString(writePhoto("second.png", 70, 40));
    control.holdNext("loadImageWithLowResolution", true);
    view->prefetchImport(first);
    ASSERT_TRUE(control.waitEntered());
    view->prefetchImport(second);
    control.release();
    ASSERT_TRUE(test_support::spinUntil([&] { return !view->isPrefetching(); }));
    int loads = control.count("loadImageWithLowResolution");

    bool ready = false;
    view->prepareImport(first, [&] { ready = true; });
    EXPECT_FALSE(ready) << "the superseded prefetch is not taken";
    ASSERT_TRUE(test_support::spinUntil([&] { return ready; }));
    EXPECT_EQ(control.count("loadImageWithLowResolution"), loads + 1);
    ASSERT_EQ(view->adoptPreparedPhoto(), 0);
    EXPECT_EQ(view->getImageWidth(), 80);

    view->prefetchImport(first);
    ASSERT_TRUE(test_support::spinUntil([&] { return !view->isPrefetching(); }));
    test_support::imwrite(firstFile, photo_fixture::quadrantPhoto(60, 40)); // changed after the prefetch
    loads = control.count("loadImageWithLowResolution");
    ready = false;
    view->prepareImport(first, [&] { ready = true; });
    ASSERT_TRUE(test_support::spinUntil([&] { return ready; }));
    EXPECT_EQ(control.count("loadImageWithLowResolution"), loads + 1);
    ASSERT_EQ(view->adoptPreparedPhoto(), 0);
    EXPECT_EQ(view->getImageWidth(), 60) << "the file as it is now";
    ASSERT_TRUE(settle());
}

// Photos superseded one after another, as a flood of requests makes them, free what they prepared on their
// own threads, although the main thread is too busy to hear from them: once the preparations have ended,
// only the newest photo holds its working copy (and its pixels and engines with it).
TEST_F(ViewTest, SupersededPreparationsFreeTheirPhotosWithoutTheMainThread) {
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    const auto stagedCopies = [] {
        int staged = 0;
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(workspace::photoImageResizeFolder(), error))
            staged += entry.path().filename().string().rfind(".staged-", 0) == 0;
        return staged;
    };
    // OpenCV's own pool would start threads that stay: the preparations' work runs on their threads alone.
    const struct PoolOff {
        int saved = cv::getNumThreads();
        PoolOff() { cv::setNumThreads(0); }
        ~PoolOff() { cv::setNumThreads(saved); }
    } poolOff;
    std::vector<QString> flood;
    for (int i = 0; i < 4; ++i)
        flood.push_back(QString::fromStdString(writePhoto("flood" + std::to_string(i) + ".png", 1600, 1000)));
    const auto before = threads();
    for (const QString& photo : flood) {
        control.holdNext("loadImageWithLowResolution", true);
        view->prefetchImport(photo);
        ASSERT_TRUE(control.waitEntered()) << photo.toStdString();
    }
    control.release();
    // The main loop does not run here: nothing the threads hand over is heard meanwhile.
    ASSERT_TRUE(test_support::pollUntil([&] { return threads() == before; })) << "the preparations end";
    EXPECT_EQ(stagedCopies(), 1) << "the superseded photos' copies are gone";
    ASSERT_TRUE(test_support::spinUntil([&] { return !view->isPrefetching(); }));
    ASSERT_TRUE(settle());
}

// A prefetch of a file that cannot be opened says nothing and changes nothing: its import fails as before,
// with the file's reason, and the open photo stays.
TEST_F(ViewTest, AFailingPrefetchFailsOnlyAtItsImport) {
    importPhoto();
    const OpenWork before = OpenWork::of(*document, *view, pane);
    const std::string damaged = photos.File("damaged.png");
    std::ofstream(damaged, std::ios::binary) << "\x89PNG\r\n\x1a\n this is no picture";
    view->prefetchImport(QString::fromStdString(damaged));
    ASSERT_TRUE(test_support::spinUntil([&] { return !view->isPrefetching(); }));
    EXPECT_TRUE(view->importError().isEmpty());
    EXPECT_EQ(OpenWork::of(*document, *view, pane), before);
    bool ready = false;
    view->prepareImport(QString::fromStdString(damaged), [&] { ready = true; });
    ASSERT_TRUE(ready);
    EXPECT_EQ(view->adoptPreparedPhoto(), -1);
    EXPECT_EQ(view->importError(), "damaged.png: the image file is damaged or incomplete.");
    EXPECT_EQ(OpenWork::of(*document, *view, pane), before);
    ASSERT_TRUE(settle());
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
