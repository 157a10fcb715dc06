// The whole program's shell in a real window over Xvfb, without the cut-out plug-in unless a test gives a
// recording one: the launch (window, GL view and menus, the document opening on the ticks), the quit
// question, Save and Save As of the live document (and a failed copy that keeps everything), the root
// layer's 52 engine names with only canvas or bridge effects, input reaching the canvas (pen pressure,
// right-button pans), resizes reported, the teardown order, the text tool through the real root layer,
// the rating prompt, the save panel's format list and the loading of plug-in libraries.
#include "shell/application/AppController.h"
#include "shell/application/MainView.h"
#include "shell/application/PluginBundle.h"
#include "shell/application/SingleInstance.h"
#include "shell/application/Startup.h"
#include "shell/bridges/CIEAGLView.h"
#include "shell/bridges/shell_notifications.h"
#include "shell/canvas/DrawView.h"

#include "paintdoc/vld.h"
#include "platform/scene/CCBlink.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCRepeatForever.h"
#include "platform/scene/CCSet.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/CCString.h"
#include "platform/scene/CCTouch.h"
#include "platform/ui/bundle.h"
#include "platform/ui/folders.h"
#include "platform/ui/user_defaults.h"
#include "support/env_guard.h"
#include "support/event_loop.h"
#include "support/hostile_files.h"
#include "support/message_box_recorder.h"
#include "support/notification_capture.h"
#include "support/temp_dir.h"
#include "workspace/workspace_notifications.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLocalSocket>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabletEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace cocos2d;

namespace {

// The canvas view's last pen pressure, its engine handle and its brush, read through a subclass's view of
// its members.
struct PressureProbe : DrawView {
    static std::vector<float> of(const DrawView& view) { return view.*(&PressureProbe::m_vPressure); }
    static void* context(const DrawView& view) { return view.*(&PressureProbe::m_pContext); }
    static void* brush(const DrawView& view) { return view.*(&PressureProbe::m_pBrush); }
};

// The canvas view's engine handle.
struct ContextProbe : DrawView {
    static void* of(const DrawView& view) { return view.*(&ContextProbe::m_pContext); }
};

// The canvas view's background name.
struct BackgroundProbe : DrawView {
    static std::string of(const DrawView& view) { return view.*(&BackgroundProbe::m_sBackgroundName); }
};

const workspace::ScreenFrame kScreen{0, 0, 800, 600};

bool isDocument(const std::string& path) {
    sqlite3* db = nullptr;
    int tables = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The program's save thread may be writing the document: wait for its lock rather than read "busy"
        // as "no document".
        sqlite3_busy_timeout(db, test_support::kDeadlineMilliseconds);
        sqlite3_exec(
            db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'",
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::stoi(values[0]);
                return 0;
            },
            &tables, nullptr);
    }
    sqlite3_close(db);
    return tables > 0;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Calls `shown` as each alert of the program shows, while it lives.
class AlertWatch : public QObject {
public:
    explicit AlertWatch(std::function<void()> shown) : m_shown(std::move(shown)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) m_shown();
        return false;
    }

private:
    std::function<void()> m_shown;
};

class AppTest : public ::testing::Test {
protected:
    // Launches with `plugin`; the document is open when it returns.
    void launch(AppController::PluginSource plugin = {}) {
        app = std::make_unique<AppController>(std::move(plugin));
        ASSERT_TRUE(app->applicationDidFinishLaunching(kScreen)) << app->startupError().toStdString();
        const std::string live = app->application().getTempFilePath();
        ASSERT_TRUE(test_support::spinUntil([&] { return isDocument(live); })) << "the document opens";
    }
    void TearDown() override {
        if (app) app->shutdown();
        app.reset();
    }
    DrawView* canvas() { return app->application().getMainView()->getDrawView(); }
    void post(const char* name, CCObject* object = nullptr) {
        CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
    }
    static CCSet* touchAt(float x, float y) {
        auto* touch = new CCTouch;
        touch->setTouchInfo(1, x, y);
        touch->autorelease();
        CCSet* set = CCSet::create();
        set->addObject(touch);
        return set;
    }

    test_support::TempDir home{"app-home"};
    test_support::EnvGuard homeVar{"HOME", home.Path().c_str()};
    test_support::EnvGuard caches{"XDG_CACHE_HOME", home.File("cache").c_str()};
    bool cacheMade = std::filesystem::create_directories(home.File("cache"));
    test_support::EnvGuard documents{"XDG_DOCUMENTS_DIR", home.File("Documents").c_str()};
    std::unique_ptr<AppController> app;
};

TEST_F(AppTest, LaunchMakesTheWindowByTheLaunchRule) {
    launch();
    MainWindow* window = app->window();
    EXPECT_EQ(window->windowTitle(), "Kestrav");
    EXPECT_EQ(window->size(), QSize(800, 600));
    EXPECT_EQ(window->maximumSize(), QSize(800, 600));
    EXPECT_EQ(app->glView()->size(), QSize(800, 600 - workspace::kTitleBarHeight))
        << "the GL view fills the launch content rectangle";
    EXPECT_EQ(CCDirector::sharedDirector()->getWinSize().height, 600 - workspace::kTitleBarHeight);
    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_GE(menus.size(), 4);
    EXPECT_EQ(menus[1]->text(), "Edit");
    QStringList items;
    for (QMenu* menu : window->menuBar()->findChildren<QMenu*>())
        for (QAction* action : menu->actions()) items << action->text();
    EXPECT_TRUE(items.contains("Quit Kestrav"));
    EXPECT_TRUE(items.contains("Kestrav Help"));
    for (const QString& item : items)
        EXPECT_FALSE(item.contains("Undo") || item.contains("Redo")) << "the host's undo stays off the menus";
}

// The quit question, answered by pressing its buttons. A photo handed over in the same turn of the loop as
// the press of Quit is the later request: it cancels the quit, and the window stays.
TEST_F(AppTest, QuitAnsweredCancelKeepsTheWindow) {
    launch();
    const QString photo = QString::fromStdString(home.File("photo.png"));
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(photo));
    auto answer = [](const char* button, std::function<void()> then = {}) {
        QTimer::singleShot(200, [button, then] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Quit the app?");
            EXPECT_EQ(box->text(), "Are you sure you want to quit the app?");
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button) b->click();
            if (then) then();
        });
    };
    answer("Cancel");
    EXPECT_FALSE(app->window()->close());
    EXPECT_TRUE(app->window()->isVisible());
    answer("Quit", [&] { app->openRequestedFiles({photo}); });
    EXPECT_FALSE(app->window()->close()) << "the photo came after the press of Quit";
    EXPECT_TRUE(app->window()->isVisible());
    EXPECT_FALSE(app->quitDecided());
    EXPECT_TRUE(app->takesHandOvers());
    answer("Quit");
    EXPECT_TRUE(app->window()->close());
    EXPECT_TRUE(app->quitDecided());
    EXPECT_FALSE(app->takesHandOvers()) << "the program ends without opening them";
}

TEST_F(AppTest, SaveAsNamesTheWindowAndSaveReplacesWithoutAPanel) {
    launch();
    int panels = 0;
    const std::string target = home.File("my.picture.dwdb");
    app->questions().saveAs = [&](const QString&) {
        ++panels;
        return QString::fromStdString(target);
    };
    app->application().setNeedSave(true);
    app->saveButtonPressed(); // no save path yet: Save As
    EXPECT_EQ(panels, 1);
    EXPECT_TRUE(isDocument(target));
    EXPECT_EQ(app->window()->windowTitle(), "my");
    EXPECT_FALSE(app->application().doesNeedSave());
    EXPECT_EQ(std::string(app->application().getSaveFilePath()), target);

    std::ofstream(target, std::ios::trunc) << "an older save";
    app->application().setNeedSave(true);
    app->saveButtonPressed();
    EXPECT_EQ(panels, 1) << "an existing save path is replaced without a panel";
    EXPECT_TRUE(isDocument(target));
    EXPECT_FALSE(app->application().doesNeedSave());
}

// A launch without a live document it can make (a full disk, here a file size limit; a cache folder that
// cannot be made or written) ends the start with one alert naming the file or folder and the reason,
// rather than a program that would later call every photo damaged; the photo named is not opened.
TEST_F(AppTest, ALaunchWithoutALiveDocumentFailsTheStartWithAnAlert) {
    const std::string caches = home.File("cache") + "/photocutout";
    const std::string blocker = home.File("file");
    std::ofstream(blocker) << "not a folder";
    const QString photo = QString::fromStdString(home.File("photo.png"));
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(photo));
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    struct Case {
        const char* what;
        bool applies;
        std::function<void(bool after)> set;
        std::string named;
    };
    const Case cases[] = {
        {"a full disk", true,
         [&](bool after) {
             std::signal(SIGXFSZ, after ? SIG_DFL : SIG_IGN); // the write fails with EFBIG instead
             rlimit limit = saved;
             limit.rlim_cur = 2048;
             setrlimit(RLIMIT_FSIZE, after ? &saved : &limit);
         },
         "The live document \"" + caches + "/1374142160.064110.dwdb\" cannot be made: File too large."},
        {"no cache folder", true,
         [&](bool after) {
             ::setenv("XDG_CACHE_HOME", (after ? home.File("cache") : blocker + "/cache").c_str(), 1);
         },
         "There is no folder to keep the document in: the cache folder \"" + blocker +
             "/cache/photocutout\" cannot be made: Not a directory."},
        // The superuser writes into any folder: only others see a read-only one.
        {"a read-only cache folder", ::geteuid() != 0,
         [&](bool after) {
             std::filesystem::create_directories(caches);
             ::chmod(caches.c_str(), after ? 0700 : 0500);
         },
         "The cache folder \"" + caches + "\" cannot be written: Permission denied."},
    };
    for (const Case& c : cases) {
        if (!c.applies) continue;
        SCOPED_TRACE(c.what);
        test_support::TempDir runtime("app-runtime");
        const QString folder = QString::fromStdString(runtime.Path());
        shell::SingleInstance instance({folder, folder, {}});
        app = std::make_unique<AppController>(AppController::PluginSource{});
        test_support::MessageBoxRecorder alerts;
        c.set(false);
        const std::optional<int> ended = shell::startProgram(instance, *app, {photo}, kScreen);
        c.set(true);
        EXPECT_EQ(ended, std::optional<int>(1));
        EXPECT_EQ(alerts.received(), (std::vector<test_support::MessageBoxRecorder::Message>{
                                         {shell::kStartFailureTitle, c.named}}));
        // Nor is a photo dropped on its window meanwhile said to be taken: nothing will open it.
        EXPECT_FALSE(app->openFile(photo));
        EXPECT_FALSE(app->takesHandOvers());
        app->shutdown();
        app.reset();
    }
}

// The command line's photo is requested as soon as the window and the workspace are made, so that its
// preparation and its delay run beside the document's first open, not after it (about half a second of
// the way to the first matte). Its "openImage" waits for the document, also when the document opens after
// the delay has run out and the workspace is ready (a slow machine: here the director stands still until
// then, and the document opens on its ticks).
TEST_F(AppTest, TheCommandLinesPhotoIsRequestedWhileTheDocumentOpens) {
    const QString photo = QString::fromStdString(home.File("photo.png"));
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(photo));
    std::vector<bool> documentOpenWhenPrepared, documentOpenWhenOpened;
    QTimer resume; // the director's ticks again, once the photo's delay has run out
    resume.setInterval(10);
    QObject::connect(&resume, &QTimer::timeout, [&] {
        if (app->openFileRequests()->heldPaths().isEmpty() && documentOpenWhenOpened.empty()) return;
        resume.stop();
        CCDirector::sharedDirector()->startAnimation();
    });
    ui::NotificationCenter& centre = ui::NotificationCenter::defaultCenter();
    int observer = 0;
    centre.addObserver(&observer, workspace::kPrepareImageNotification, [&](const ui::Notification&) {
        documentOpenWhenPrepared.push_back(canvas()->isFirstOpenDone());
        CCDirector::sharedDirector()->stopAnimation();
        centre.postNotification(workspace::kQuillonViewReadyNotification);
        resume.start();
    });
    centre.addObserver(&observer, workspace::kOpenImageNotification, [&](const ui::Notification&) {
        documentOpenWhenOpened.push_back(canvas()->isFirstOpenDone());
    });
    test_support::TempDir runtime("app-runtime");
    const QString folder = QString::fromStdString(runtime.Path());
    shell::SingleInstance instance({folder, folder, {}});
    app = std::make_unique<AppController>(AppController::PluginSource{});
    EXPECT_EQ(shell::startProgram(instance, *app, {photo}, kScreen), std::nullopt)
        << app->startupError().toStdString();
    EXPECT_TRUE(canvas()->isFirstOpenDone()) << "the launch still waits for the document";
    EXPECT_TRUE(test_support::spinUntil([&] { return !documentOpenWhenOpened.empty(); }));
    centre.removeObserver(&observer);
    EXPECT_EQ(documentOpenWhenPrepared, std::vector<bool>{false});
    EXPECT_EQ(documentOpenWhenOpened, std::vector<bool>{true}) << "the photo opens once the document is open";
}

// A picture the user imports as a layer or as the background that cannot be taken (missing, no picture,
// damaged past its header, a pipe) changes nothing and is told once, naming the user's own file (not the
// copy the canvas reads) and the reason.
TEST_F(AppTest, APictureThatCannotBeTakenIsToldOnceWithItsReason) {
    launch();
    const std::string damaged = home.File("damaged.png");
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(QString::fromStdString(damaged)));
        std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) / 2);
    }
    const std::string notAPicture = home.File("notes.png");
    std::ofstream(notAPicture) << "not a picture at all";
    const hostile::StuckFifo pipe(home.File("pipe.png"), 5);
    ASSERT_TRUE(pipe.made());
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {home.File("missing.png"), "the file does not exist"},
        {notAPicture, "the file is not an image of a known format"},
        {damaged, "the image file is damaged or incomplete"},
        {pipe.path(), "it is not a file but a folder, a pipe or a device"},
    };
    void* context = ContextProbe::of(*canvas());
    for (const Case& c : cases)
        for (const bool background : {false, true}) {
            SCOPED_TRACE(c.path + (background ? " as the background" : " as a layer"));
            const int layers = VLD_Layer_GetCount(context);
            const std::string backgroundName = BackgroundProbe::of(*canvas());
            test_support::MessageBoxRecorder alerts;
            if (background)
                app->application().importBackgroundImage(c.path.c_str());
            else
                app->application().importImage(c.path.c_str());
            const std::string what = background ? "The background \"" : "The picture \"";
            EXPECT_EQ(alerts.received(), (std::vector<test_support::MessageBoxRecorder::Message>{
                                             {background ? "Background not changed" : "Picture not imported",
                                              what + c.path + "\" was not taken: " + c.reason + "."}}));
            EXPECT_EQ(VLD_Layer_GetCount(context), layers);
            EXPECT_EQ(BackgroundProbe::of(*canvas()), backgroundName);
        }
    EXPECT_FALSE(pipe.rescued()) << "the pipe was never opened for reading";
}

// A copy that fails keeps the earlier save, the flag, the path and the title, and says so.
TEST_F(AppTest, FailedSaveKeepsEverything) {
    launch();
    const std::string target = home.File("picture.dwdb");
    ASSERT_TRUE(app->saveDocument(QString::fromStdString(target), true));
    std::ofstream(target, std::ios::trunc) << "the user's earlier save";
    app->application().setNeedSave(true);
    QStringList told;
    app->questions().saveFailed = [&](const QString& message) { told << message; };
    app->questions().saveAs = [&](const QString&) { return QString::fromStdString(home.File("other.dwdb")); };

    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN); // writes past the limit fail with EFBIG
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    app->saveButtonPressed();
    app->saveAsButtonPressed();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(told.size(), 2);
    EXPECT_EQ(contents(target), "the user's earlier save");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home.File("other.dwdb"))));
    EXPECT_TRUE(app->application().doesNeedSave());
    EXPECT_EQ(std::string(app->application().getSaveFilePath()), target);
    EXPECT_EQ(app->window()->windowTitle(), "picture");
}

// Each of the editor's 52 engine names, posted with a fitting object, does only what the canvas view and
// the bridge do: the absent panels' rows have no target and are never called, and the favourite brush
// panel, which the root layer makes itself, opens.
TEST_F(AppTest, EditorNamesReachOnlyTheCanvasAndTheBridge) {
    launch();
    test_support::NotificationCapture bridge({shell::kSetDaubworkState, shell::kAddMouseTrackingArea,
                                              shell::kRemoveMouseTrackingArea, shell::kSetWindowTitle,
                                              shell::kCloseToolPanel, shell::kCloseColorPanel,
                                              shell::kCloseLayerPanel, shell::kAlertApplyTransform});
    struct StateRow {
        const char* name;
        tagDaubworkState state;
        const char* bridgeName;
    };
    const StateRow states[] = {
        {"notificationStateSelection", kDaubworkStateSelection, "kDaubworkStateSelection"},
        {"notificationStateLayerPos", kDaubworkStateLayerPos, "kDaubworkStateLayerPos"},
        {"notificationStateTransformLayer", kDaubworkStateTransform, "kDaubworkStateTransform"},
        {"notificationStateEraser", kDaubworkStateEraser, "kDaubworkStateEraser"},
        {"notificationStateText", kDaubworkStateText, "kDaubworkStateText"},
        {"notificationStateCanvasZoom", kDaubworkStateCanvasZoom, "kDaubworkStateCanvasZoom"},
        {"notificationStateLayerZoom", kDaubworkStateLayerZoom, "kDaubworkStateLayerZoom"},
        {"notificationStatePickColor", kDaubworkStatePickColor, "kDaubworkStatePickColor"},
        {"notificationStateImage", kDaubworkStateImage, "kDaubworkStateImage"},
        {"notificationStateDraw", kDaubworkStateDraw, "kDaubworkStateDraw"},
    };
    for (const StateRow& row : states) {
        SCOPED_TRACE(row.name);
        const size_t before = bridge.received().size();
        post(row.name);
        EXPECT_EQ(canvas()->getDaubworkState(), row.state);
        const auto received = bridge.received();
        ASSERT_EQ(received.size(), before + 1);
        EXPECT_EQ(received.back().name, shell::kSetDaubworkState);
        EXPECT_EQ(received.back().value.toString(), row.bridgeName);
    }

    // The rest: none reaches the bridge; the canvas's own observers act on the canvas. (The playback's
    // "play", "edit" and "exit" reach a real view and the canvas: RootLayerPlayback.)
    CCDictionary* font = CCDictionary::create();
    font->setObject(CCString::create("/no/such/font.ttf"), "fontName");
    font->setObject(CCFloat::create(12), "fontSize");
    CCDictionary* wheel = CCDictionary::create();
    for (const char* key : {"MousePositionX", "MousePositionY", "WheelDeltaX", "WheelDeltaY"})
        wheel->setObject(CCFloat::create(3), key);
    CCDictionary* colour = CCDictionary::create();
    for (const char* key : {"red", "green", "blue", "alpha"}) colour->setObject(CCInteger::create(10), key);
    struct Row {
        const char* name;
        CCObject* object;
    };
    const Row others[] = {
        {"notificationColorPickerValueChanged", nullptr},
        {"notificationBackgroundPanelOpen", nullptr},
        {"notificationBarTextAppear", nullptr},
        {"notificationBarImageAppear", nullptr},
        {"notificationBarLayerPosAppear", nullptr},
        {"notificationBarTransformAppear", nullptr},
        {"notificationBarBrushAppear", nullptr},
        {"notificationBarZoomAppear", nullptr},
        {"notificationUndo", nullptr},
        {"notificationRedo", nullptr},
        {"notificationBarEraserAppear", nullptr},
        {"notificationOpenImageFiltersPanel", nullptr},
        {"notificationTextOpenPointBezierPathPanel", nullptr},
        {"notificationTextFontChanged", font},
        {"notificationTextEdgeColorChanged", colour},
        {"notificationTextFontColorChanged", colour},
        {"notificationBarPlayAppear", nullptr},
        {"notificationTextOpenAdvancedFeaturesPanel", nullptr},
        {"notificationSetTextBarFont", colour},
        {"notificationSetTextBarEditbox", CCString::create("text")},
        {"notificationSetTextBarGeneralDrawingFormat", CCDictionary::create()},
        {"notificationSetEdgePanelAdvanceDrawingFormat", CCDictionary::create()},
        {"notificationLayerPosSetLayerAlpha", CCDictionary::create()},
        {"notificationSetPointBezierPathPanel", CCDictionary::create()},
        {"notificationPopUpPanelDisappear", nullptr},
        {"notificationSetBackgroundCell", CCString::create("null")},
        {"notificationTableViewReloadCell", CCInteger::create(0)},
        {"notificationSetImageFilterBar", CCDictionary::create()},
        {"notificationSetImageFilterBarColorBtn", colour},
        {"notificationBackgroundPanelDone", nullptr},
        {"notificationScrollWheel", wheel},
        {"notificationSetZoomBar", nullptr},
        {"notificationSetTransformBar", nullptr},
    };
    const size_t before = bridge.received().size();
    int x0 = 0, y0 = 0, w0 = 0, h0 = 0;
    canvas()->getPos(&x0, &y0, &w0, &h0);
    for (const Row& row : others) {
        SCOPED_TRACE(row.name);
        post(row.name, row.object);
        EXPECT_EQ(canvas()->getDaubworkState(), kDaubworkStateDraw);
    }
    EXPECT_EQ(bridge.received().size(), before) << "no panel step ran";
    int x = 0, y = 0, w = 0, h = 0;
    canvas()->getPos(&x, &y, &w, &h);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({x0, y0, w0, h0})) << "nothing moved the view";

    // The favourite brush panel, which the root layer makes itself on first use, only opens, announcing its
    // tracking area.
    post("notificationActiveAddBrushPanel");
    const auto opened = bridge.received();
    ASSERT_GT(opened.size(), before);
    for (size_t i = before; i < opened.size(); ++i) {
        EXPECT_EQ(opened[i].name, shell::kAddMouseTrackingArea);
        EXPECT_EQ(opened[i].value.toMap().value("key").toString(), "AddBrushPanel");
    }
    EXPECT_NE(app->application().getMainView()->getChildByTag(kTagAddBrushPanel), nullptr);

    // The canvas's own rows: zoom, pressure, and the right-button pan (absolute from its start).
    post("notificationZoomValue", CCInteger::create(200));
    canvas()->getPos(&x, &y, &w, &h);
    EXPECT_EQ(w, 1024);
    post("notificationTabletPressure", CCFloat::create(0.75f));
    EXPECT_EQ(PressureProbe::of(*canvas()), std::vector<float>{0.75f});
    canvas()->getPos(&x0, &y0, &w0, &h0);
    post("notificationRightMouseDown", touchAt(100, 100));
    post("notificationRightMouseMove", touchAt(120, 90));
    post("notificationRightMouseUp", touchAt(140, 80));
    canvas()->getPos(&x, &y, &w, &h);
    EXPECT_NE(std::vector<int>({x, y}), std::vector<int>({x0, y0})) << "the right button pans";
    EXPECT_EQ(w, w0);

    int registered = 0;
    for (const char* name : {"notificationStateDraw", "notificationTextEdgeColorChanged",
                             "notificationSetZoomBar", "notificationRightMouseUp", "notificationScrollWheel"})
        registered += CCNotificationCenter::sharedNotificationCenter()->observerCount(name);
    EXPECT_EQ(registered, 5);
}

// The wheel with no panel open and no zoom bar changes nothing; the property strip is announced and
// withdrawn through the bridge only.
TEST_F(AppTest, PropertyStripAndWheelWithoutPanels) {
    launch();
    test_support::NotificationCapture bridge({shell::kAddMouseTrackingArea, shell::kRemoveMouseTrackingArea});
    MainView* root = app->application().getMainView();
    post("notificationStateLayerZoom");
    root->showPropertyPanel(true);
    root->showPropertyPanel(false);
    const auto received = bridge.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].name, shell::kAddMouseTrackingArea);
    const QVariantMap area = received[0].value.toMap();
    EXPECT_EQ(area.value("key").toString(), kPropertyBarArea);
    EXPECT_EQ(area.value("y").toFloat(), 600 - workspace::kTitleBarHeight - kPropertyBarHeight);
    EXPECT_EQ(received[1].name, shell::kRemoveMouseTrackingArea);
    EXPECT_EQ(root->getChildrenCount(), 1u) << "the canvas view alone: no bar was added";
}

TEST(ImportCopyPath, NamedByTheTimeAndTheFilesOwnExtension) {
    struct Case {
        const char* path;
        const char* copy;
    };
    const Case cases[] = {
        {"/photos/cat.jpg", "/docs/1700000000.250000.jpg"},
        {"/photos/cat", "/docs/1700000000.250000"},
        {"/photos/a.b/photo", "/docs/1700000000.250000"},
        {"/photos/archive.tar.gz", "/docs/1700000000.250000.gz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainView::importCopyPath("/docs", 1700000000.25, c.path), c.copy) << c.path;
    const std::string longName = "/p/x." + std::string(1100, 'e');
    EXPECT_EQ(MainView::importCopyPath("/docs", 1.0, longName), "") << "a copy path too long is refused";
}

// What a recording plug-in sees of the teardown: the root layer's observers are gone and the canvas
// view is out of the scene graph when the plug-in is stopped and destroyed; the director ends after.
std::vector<std::string> g_calls;
DrawView* g_canvas = nullptr;

void recordTeardownState(const char* call) {
    std::string entry = call;
    entry += CCNotificationCenter::sharedNotificationCenter()->observerCount("notificationStateDraw") == 0
                 ? " observers-gone"
                 : " observers-still";
    entry += g_canvas && g_canvas->getParent() == nullptr ? " canvas-detached" : " canvas-attached";
    entry += CCDirector::sharedDirector()->getRunningScene() ? " director-running" : " director-ended";
    g_calls.push_back(entry);
}

DW_PLUGIN_MODULE* recordingPlugin() {
    static DW_PLUGIN_MODULE table{};
    static int instance = 0;
    table.pfnCreate = [](void*, void* userData) -> void* {
        g_calls.push_back(userData ? "create with window" : "create");
        return &instance;
    };
    table.pfnGetPluginID = [](void*) -> DW_PLUGIN_ID { return AppController::kCutoutPluginID; };
    table.pfnRun = [](void*) {
        g_calls.push_back("run");
        return 0;
    };
    table.pfnStop = [](void*) {
        recordTeardownState("stop");
        return 0;
    };
    table.pfnDestroy = [](void*) {
        recordTeardownState("destroy");
        return 0;
    };
    return &table;
}

TEST_F(AppTest, TeardownOrder) {
    g_calls.clear();
    launch(recordingPlugin);
    g_canvas = canvas();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create with window", "run"}));
    const std::string live = app->application().getTempFilePath();
    app->shutdown();
    g_canvas = nullptr;
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create with window", "run",
                                                 "stop observers-gone canvas-detached director-running",
                                                 "destroy observers-gone canvas-detached director-running"}));
    EXPECT_EQ(CCDirector::sharedDirector()->getRunningScene(), nullptr);
    EXPECT_EQ(CCNotificationCenter::sharedNotificationCenter()->observerCount("notificationRightMouseDown"),
              0);
    EXPECT_TRUE(isDocument(live)) << "the document was closed whole";
}

// The window draws only when what it shows changed: no frame for a second at rest, and a frame at once
// after each of a stroke on the canvas (as the workspace paints its scribbles), a right-button pan, a
// resize and an animation (a blink, as the text caret's).
TEST_F(AppTest, DrawsOnlyWhenWhatItShowsChanged) {
    launch();
    CCDirector* director = CCDirector::sharedDirector();
    // At rest once no frame has come for half a second (the new document's first refresh ends).
    const auto comeToRest = [director] {
        unsigned seen = director->getTotalFrames();
        QElapsedTimer still;
        still.start();
        return test_support::spinUntil(
            [&] {
                if (director->getTotalFrames() != seen) {
                    seen = director->getTotalFrames();
                    still.restart();
                }
                return still.elapsed() >= 500;
            },
            60);
    };
    ASSERT_TRUE(comeToRest());
    const unsigned atRest = director->getTotalFrames();
    test_support::spinFor(1.0);
    EXPECT_EQ(director->getTotalFrames(), atRest) << "no frame for a second at rest";

    void* context = PressureProbe::context(*canvas());
    void* brush = PressureProbe::brush(*canvas());
    ASSERT_NE(brush, nullptr);
    QWindow* window = app->window()->windowHandle();
    const QPoint middle = app->glView()->mapTo(app->window(), QPoint(300, 200));
    CCSprite* blinker = nullptr;
    struct Change {
        const char* what;
        std::function<void()> change;
    };
    const Change changes[] = {
        {"a stroke",
         [&] {
             VLD_BeginOneStroke(context);
             for (int i = 0; i <= 10; ++i)
                 VLD_StrokeTo(context, brush, 0xff00ff00u, -200 + 40 * i, -100 + 10 * i, 1.0f, 0.01f * i);
             VLD_EndOneStroke(context);
         }},
        {"a right-button pan",
         [&] {
             QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, middle);
             QTest::mouseMove(window, middle + QPoint(30, 20));
             QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, middle + QPoint(30, 20));
         }},
        {"a resize", [&] { app->window()->resize(700, 500); }},
        {"an animation",
         [&] {
             blinker = CCSprite::create();
             blinker->runAction(CCRepeatForever::create(CCBlink::create(1.0f, 1)));
             app->application().getMainView()->addChild(blinker);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const unsigned before = director->getTotalFrames();
        c.change();
        EXPECT_TRUE(test_support::spinUntil([&] { return director->getTotalFrames() > before; }))
            << "a frame at once";
        if (blinker) {
            // It blinks (a change every half second) for as long as it is shown.
            const unsigned blinking = director->getTotalFrames();
            EXPECT_TRUE(test_support::spinUntil([&] { return director->getTotalFrames() > blinking; }));
            blinker->removeFromParentAndCleanup(true);
            blinker = nullptr;
        }
        ASSERT_TRUE(comeToRest());
    }
}

// Resizes of the window are reported to the workspace, with no payload.
// The files of the command line or of a later start's hand-over, 20 of which cannot be opened: one alert
// names them all, not 20 alerts, and the picture among them is opened.
TEST_F(AppTest, RequestedFilesThatCannotBeOpenedShareOneAlert) {
    launch();
    const QString good = QString::fromStdString(home.File("good.png"));
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(good));
    test_support::NotificationCapture capture({workspace::kOpenImageNotification});
    QStringList paths;
    for (int i = 0; i < 20; ++i) {
        const std::string path = home.File("bad" + std::to_string(i) + ".png");
        if (i % 2) std::ofstream(path) << "not a picture";
        paths << QString::fromStdString(path);
        if (i == 10) paths << good;
    }
    app->openRequestedFiles(paths);
    const auto alerts = [] {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) && widget->isVisible()) ++shown;
        return shown;
    };
    ASSERT_TRUE(test_support::spinUntil([&] { return alerts() > 0; }));
    test_support::spinFor(0.2);
    EXPECT_EQ(alerts(), 1);
    QMessageBox* alert = app->refusedFilesAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "These 20 files could not be opened:");
    EXPECT_TRUE(alert->informativeText().startsWith(paths[0] + ": the file does not exist\n"))
        << alert->informativeText().toStdString();
    EXPECT_TRUE(alert->informativeText().endsWith("... and 10 more"));
    for (const QString& path : paths)
        EXPECT_EQ(alert->detailedText().contains(path + ": "), path != good) << path.toStdString();
    alert->close();
    // The picture is requested: posted as "openImage", or held until the workspace is ready.
    const auto requested = [&] {
        if (!capture.received().empty())
            return capture.received()
                .front()
                .userInfo.value(QString::fromLatin1(workspace::kFileNamesKey))
                .toStringList();
        return app->openFileRequests()->heldPaths();
    };
    ASSERT_TRUE(test_support::spinUntil([&] { return !requested().isEmpty(); }, 30));
    EXPECT_EQ(requested(), QStringList{good});
}

// The command line's files are requested before the document opens; the alert for those refused comes once
// it has opened (a start that fails tells only why).
TEST_F(AppTest, AStartTellsTheFilesNamedThatItCannotOpenOnceTheDocumentIsOpen) {
    const QString missing = QString::fromStdString(home.File("missing.png"));
    std::vector<bool> documentOpenWhenShown;
    const AlertWatch watch([&] { documentOpenWhenShown.push_back(canvas()->isFirstOpenDone()); });
    app = std::make_unique<AppController>(AppController::PluginSource{});
    ASSERT_TRUE(app->applicationDidFinishLaunching(kScreen, {missing})) << app->startupError().toStdString();
    EXPECT_EQ(documentOpenWhenShown, std::vector<bool>{true});
    QMessageBox* alert = app->refusedFilesAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "This file could not be opened:");
    EXPECT_EQ(alert->informativeText(), missing + ": the file does not exist");
}

// What later starts hand over reaches the window through the start's receiver: a start without files
// raises and activates the window that sat behind another; a start with more files than one hand-over
// takes has the rest counted and named in the alert of the refused files.
TEST_F(AppTest, AHandOverRaisesTheWindowAndCountsWhatItCouldNotTake) {
    test_support::TempDir runtime("app-runtime");
    shell::SingleInstance instance({ui::cacheFolder(), QString::fromStdString(runtime.Path()), {}});
    shell::SingleInstance::Limits limits;
    limits.paths = 3;
    instance.setLimits(limits);
    app = std::make_unique<AppController>(AppController::PluginSource{});
    ASSERT_EQ(shell::startProgram(instance, *app, {}, kScreen), std::nullopt)
        << app->startupError().toStdString();
    const auto handOver = [&](const QStringList& files) {
        QLocalSocket later;
        later.connectToServer(instance.socketAddress());
        EXPECT_TRUE(later.waitForConnected(test_support::kDeadlineMilliseconds));
        later.write(shell::SingleInstance::handOverMessage(files));
        QByteArray answer;
        EXPECT_TRUE(test_support::spinUntil([&] {
            answer += later.readAll();
            return later.state() == QLocalSocket::UnconnectedState;
        }));
        return answer + later.readAll();
    };

    QWidget other;
    other.setWindowTitle("another program");
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test_support::spinUntil([&] { return other.isActiveWindow(); }));
    ASSERT_FALSE(app->window()->isActiveWindow());
    EXPECT_EQ(handOver({}), QByteArray(shell::SingleInstance::kTaken));
    EXPECT_TRUE(test_support::spinUntil([&] { return app->window()->isActiveWindow(); }));
    EXPECT_EQ(app->refusedFilesAlert(), nullptr) << "nothing to tell";

    QStringList missing;
    for (int i = 0; i < 5; ++i)
        missing << QString::fromStdString(home.File("missing" + std::to_string(i) + ".png"));
    EXPECT_EQ(handOver(missing), QByteArray(shell::SingleInstance::kTaken));
    ASSERT_TRUE(test_support::spinUntil([&] { return app->refusedFilesAlert() != nullptr; }));
    QMessageBox* alert = app->refusedFilesAlert();
    EXPECT_EQ(alert->text(), "These 5 files could not be opened:");
    EXPECT_EQ(alert->informativeText().toStdString(),
              (missing[0] + ": the file does not exist\n" + missing[1] + ": the file does not exist\n" +
               missing[2] + ": the file does not exist\n2 more files: too many were named at once")
                  .toStdString());

    // A start while the window's alert is open brings the window forward with its alert above it: the
    // window alone would cover the alert where no window manager keeps dialogs above their window, and then
    // take no input.
    // The alert takes the keyboard once it is on the screen, which may come well after it is shown: the
    // other program is activated after that.
    ASSERT_TRUE(test_support::spinUntil([&] { return alert->isActiveWindow(); }));
    other.activateWindow();
    ASSERT_TRUE(test_support::spinUntil([&] { return other.isActiveWindow(); }));
    EXPECT_EQ(handOver({}), QByteArray(shell::SingleInstance::kTaken));
    EXPECT_TRUE(test_support::spinUntil([&] { return alert->isActiveWindow(); }));
    // The window's own activation, were it to follow, would take the focus from the alert meanwhile.
    test_support::spinFor(0.2);
    EXPECT_TRUE(alert->isActiveWindow());
    EXPECT_EQ(QApplication::activeModalWidget(), alert);
    alert->close();
}

TEST_F(AppTest, ResizeIsReported) {
    launch();
    test_support::NotificationCapture capture({workspace::kWindowResizeNotification});
    app->window()->resize(700, 500);
    EXPECT_TRUE(test_support::spinUntil([&] { return !capture.received().empty(); }));
    EXPECT_EQ(app->window()->maximumSize(), QSize(800, 600)) << "never larger than at launch";
    app->window()->resize(900, 700);
    test_support::spinFor(0.2);
    EXPECT_LE(app->window()->width(), 800);
}

// A right-button drag on the window pans the canvas while it lasts (from where it started), and a drag
// that comes back to its start leaves the canvas where it was.
TEST_F(AppTest, RightButtonDragOnTheWindowPansTheCanvas) {
    launch();
    QWindow* window = app->window()->windowHandle();
    const QPoint start = app->glView()->mapTo(app->window(), QPoint(200, 200));
    int x0 = 0, y0 = 0, w0 = 0, h0 = 0;
    canvas()->getPos(&x0, &y0, &w0, &h0);
    QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, start);
    QTest::mouseMove(window, start + QPoint(20, -10));
    QTest::mouseMove(window, start + QPoint(40, -20));
    int x = 0, y = 0, w = 0, h = 0;
    canvas()->getPos(&x, &y, &w, &h);
    EXPECT_NE(std::vector<int>({x, y}), std::vector<int>({x0, y0})) << "the drag pans";
    EXPECT_EQ(std::vector<int>({w, h}), std::vector<int>({w0, h0})) << "without zooming";
    QTest::mouseMove(window, start);
    QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, start);
    canvas()->getPos(&x, &y, &w, &h);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({x0, y0, w0, h0})) << "back at the start";
}

// A pen in proximity: its pressure reaches the canvas view through the input view's notification.
TEST_F(AppTest, PenPressureReachesTheCanvas) {
    launch();
    CIEAGLView* view = app->glView();
    const QPointF at(50, 50);
    const auto device = QPointingDevice::primaryPointingDevice();
    QTabletEvent proximity(QEvent::TabletEnterProximity, device, at, view->mapToGlobal(at), 0.0, 0, 0, 0, 0,
                           0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QApplication::sendEvent(qApp, &proximity);
    QTabletEvent press(QEvent::TabletPress, device, at, view->mapToGlobal(at), 0.4, 0, 0, 0, 0, 0,
                       Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
    QApplication::sendEvent(view, &press);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QTabletEvent away(QEvent::TabletLeaveProximity, device, QPointF(), QPointF(), 0, 0, 0, 0, 0, 0,
                      Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QApplication::sendEvent(qApp, &away);
    const std::vector<float> pressure = PressureProbe::of(*canvas());
    ASSERT_EQ(pressure.size(), 1u) << "the latest pressure is kept";
    EXPECT_NEAR(pressure[0], 0.4f, 1e-3);
}

// The text tool through the real root layer: a click on empty canvas places the blinking caret, and the
// text set next makes one more layer, a text layer holding it, and takes the caret away.
TEST_F(AppTest, TheTextToolStartsATextLayerAtTheCaret) {
    launch();
    MainView* root = app->application().getMainView();
    void* context = ContextProbe::of(*canvas());
    const int layers = VLD_Layer_GetCount(context);
    post("notificationStateText");
    ASSERT_EQ(canvas()->getDaubworkState(), kDaubworkStateText);
    QWindow* window = app->window()->windowHandle();
    const QPoint at = app->glView()->mapTo(app->window(), QPoint(300, 200));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_NE(root->getChildByTag(kTextCaretTag), nullptr) << "the caret is shown";
    EXPECT_EQ(VLD_Layer_GetCount(context), layers) << "no layer before the text";

    canvas()->setLayerText(CCString::create("Hello"));
    EXPECT_EQ(root->getChildByTag(kTextCaretTag), nullptr);
    ASSERT_EQ(VLD_Layer_GetCount(context), layers + 1);
    const int text = VLD_Layer_GetActive(context);
    EXPECT_EQ(VLD_Layer_GetType(context, text), TEXT_LAYER);
    char buffer[64] = {};
    VLD_LayerText_GetText(context, text, buffer, sizeof buffer - 1);
    EXPECT_STREQ(buffer, "Hello");
}

// Where a URL opened by the program went, for the schemes a test takes over.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    explicit UrlCatcher(const QString& scheme) : m_scheme(scheme) {
        QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(m_scheme); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }

private:
    QString m_scheme;
};

// The rating prompt: its texts and buttons; "Remind me later" lets it come again, "No,thanks" and "Rate it
// now" keep it away for good, the latter opening the program's page in the software centre.
TEST_F(AppTest, TheRatingPromptAsksUntilAnswered) {
    launch();
    // The user's settings stay untouched: the settings are taken from the test's home (from the first
    // test of the process that reads them).
    const test_support::EnvGuard config("XDG_CONFIG_HOME", home.File("config").c_str());
    ui::UserDefaults& defaults = ui::UserDefaults::standard();
    UrlCatcher store("appstream");
    const struct {
        const char* button;
        bool comesAgain;
        int pagesOpened;
    } answers[] = {{"Remind me later", true, 0}, {"No,thanks", false, 0}, {"Rate it now", false, 1}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.button);
        defaults.setBool(AppController::kNoRateDefault, false);
        store.opened.clear();
        app->rateApp();
        QMessageBox* alert = app->rateAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->text(), "Rate the app please");
        EXPECT_EQ(alert->informativeText(), "If you enjoy using Kestrav,would you mind taking a moment to "
                                            "rate it?Thanks for your support!");
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal) << "a sheet on the window";
        QStringList buttons;
        for (QAbstractButton* button : alert->buttons()) buttons << button->text();
        buttons.sort();
        EXPECT_EQ(buttons, QStringList({"No,thanks", "Rate it now", "Remind me later"}));
        app->rateApp();
        EXPECT_EQ(app->rateAlert(), alert) << "one prompt at a time";
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == answer.button) button->click();
        EXPECT_TRUE(test_support::spinUntil([&] { return app->rateAlert() == nullptr; }));
        EXPECT_EQ(defaults.boolForKey(AppController::kNoRateDefault), !answer.comesAgain);
        ASSERT_EQ(store.opened.size(), answer.pagesOpened);
        if (answer.pagesOpened) {
            EXPECT_EQ(store.opened[0], QUrl("appstream://photocutout.desktop"));
        }
        app->rateApp();
        EXPECT_EQ(app->rateAlert() != nullptr, answer.comesAgain);
        if (QMessageBox* again = app->rateAlert()) {
            again->reject(); // "Remind me later" again
            EXPECT_TRUE(test_support::spinUntil([&] { return app->rateAlert() == nullptr; }));
        }
    }
    defaults.setBool(AppController::kNoRateDefault, false);
    app->alertDidEnd(nullptr, AppController::kRateItNow);
    EXPECT_FALSE(defaults.boolForKey(AppController::kNoRateDefault)) << "only the prompt's own end counts";
}

// Save As starts with the format list holding "dwdb" alone, and the panel shows the list under its fields.
TEST_F(AppTest, SaveAsOffersTheDocumentFormatAlone) {
    launch();
    QComboBox* formats = app->encodingPopUp();
    ASSERT_NE(formats, nullptr);
    formats->addItems({"png", "jpg"});
    QStringList offered;
    app->questions().saveAs = [&](const QString&) {
        for (int i = 0; i < formats->count(); ++i) offered << formats->itemText(i);
        return QString();
    };
    app->saveAsButtonPressed();
    EXPECT_EQ(offered, QStringList({"dwdb"}));

    // The real panel, cancelled once it shows the list.
    app->questions().saveAs = nullptr;
    formats->addItem("gif");
    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel) return;
        shown = panel->isAncestorOf(formats) && formats->isVisible() && formats->count() == 1;
        panel->reject();
    });
    poll.start(20);
    app->saveAsButtonPressed();
    poll.stop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(formats->parent()->parent(), nullptr) << "the list is back with the delegate";
    EXPECT_EQ(std::string(app->application().getSaveFilePath() ? app->application().getSaveFilePath() : ""),
              "")
        << "a cancelled panel changes nothing";
}

// Plug-in libraries: one that gives a table is registered with the window, kept and logged by name and
// path; a Qt plug-in that gives none, a damaged library and a file that is no library are passed over.
TEST_F(AppTest, PluginLibrariesThatGiveATableAreRegistered) {
    launch();
    EXPECT_EQ(AppController::pluginFolder(), QDir::cleanPath(ui::resourceFolder() + "/../PlugIns"));
    const std::string folder = home.File("PlugIns");
    std::filesystem::create_directories(folder);
    const std::string fixtures = PLUGIN_FIXTURES;
    std::filesystem::copy_file(fixtures + "/bundle_plugin.so", folder + "/b_bundle.so");
    std::filesystem::copy_file(fixtures + "/plain_plugin.so", folder + "/a_plain.so");
    const std::string library = contents(fixtures + "/bundle_plugin.so");
    std::ofstream(folder + "/c_damaged.so", std::ios::binary) << library.substr(0, 4096);
    std::ofstream(folder + "/d_notes.so") << "not a library";
    std::ofstream(folder + "/e_notes.txt") << "not a library either";

    testing::internal::CaptureStderr();
    const std::vector<QObject*> kept = app->loadPluginsFrom(QString::fromStdString(folder));
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_EQ(kept.size(), 1u);
    // The log names the plug-in that was loaded and where from, once; the libraries passed over get no
    // such line.
    const std::string loaded = " >> loading plugin Fixture from " + folder + "/b_bundle.so\n";
    EXPECT_NE(logged.find(loaded), std::string::npos) << logged;
    EXPECT_EQ(logged.find(" >> loading plugin"), logged.rfind(" >> loading plugin")) << logged;
    EXPECT_NE(qobject_cast<PluginBundle*>(kept[0]), nullptr);
    EXPECT_TRUE(kept[0]->property("createdWithHost").toBool());
    EXPECT_TRUE(kept[0]->property("createdWithWindow").toBool());
    app->application().runPlugin(7);
    EXPECT_TRUE(kept[0]->property("ran").toBool()) << "registered under its id";
    EXPECT_TRUE(app->loadPluginsFrom(QString::fromStdString(home.File("none"))).empty());
}

} // namespace

#include "app_test.moc"
