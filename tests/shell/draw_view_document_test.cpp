// The canvas view's document life on the real engine: the fixed paths, a fresh document at every start,
// the deferred first open, the reopen paths and what they copy and delete, the background announcement of
// undo and redo, plug-ins, the shutdown order and what is reported when the program cannot work.
#include "support/draw_view_fixture.h"
#include "support/engine_call_recorder.h"

#include "support/image_codecs.h"
#include "support/locale_support.h"

#include <filesystem>
#include <fstream>

using namespace draw_view_test;

namespace {

namespace fs = std::filesystem;

// Handed to the engine by writeDocument as the document's refresh callback; it does nothing and
// returns 0, as no view draws the document written here.
int ignoreRefresh(int, int) { return 0; }

// A document at `path` with `layers` paint layers.
void writeDocument(const std::string& path, int layers) {
    // The same six numbers the view's own first open is recorded with, so a written document
    // matches one the view makes itself.
    void* document =
        VLD_OpenDatabaseAndTable2(path.c_str(), ignoreRefresh, -1024, -1024, 2048, 2048, 2048, 2048);
    ASSERT_NE(document, nullptr);
    while (VLD_Layer_GetCount(document) < layers) VLD_Layer_Add(document, VLD_Layer_GetCount(document));
    VLD_CloseDatabase(document);
}

// A plug-in whose entries count their calls.
struct FakePlugin {
    // Static so that the captureless lambdas in table() can reach them: only a lambda without
    // captures converts to the plain function pointers the plug-in table holds.
    static inline int created = 0, destroyed = 0, runs = 0, stops = 0;
    static inline void* hostContext = nullptr;
    static inline void* userData = nullptr;
    // Called from each test's SetUp, so counts and pointers from an earlier test never meet the
    // next.
    static void reset() {
        created = destroyed = runs = stops = 0;
        hostContext = userData = nullptr;
    }
    static DW_PLUGIN_MODULE table() {
        DW_PLUGIN_MODULE t = {};
        // Records the context and user data the host passes, which tests compare with context()
        // and with the window given to registPlugin; the address of `created` serves as a non-null
        // instance.
        t.pfnCreate = [](void* context, void* user) -> void* {
            ++created;
            hostContext = context;
            userData = user;
            return &created;
        };
        // The comma operator counts the call, then yields 0 as the entry's result.
        t.pfnDestroy = [](void*) { return ++destroyed, 0; };
        t.pfnRun = [](void*) { return ++runs, 0; };
        t.pfnStop = [](void*) { return ++stops, 0; };
        // Every table claims the cutout ID, so runPlugin(kCutoutPluginID) reaches this fake and a
        // stop of the cutout plug-in lands on it.
        t.pfnGetPluginID = [](void*) -> DW_PLUGIN_ID { return DrawView::kCutoutPluginID; };
        return t;
    }
};

class DrawViewDocument : public DrawViewFixture {
protected:
    // Fakes and the call recorder are cleared before the fixture starts the view, so what the
    // start calls is counted from nothing.
    void SetUp() override {
        FakePlugin::reset();
        engine_calls::clear();
        DrawViewFixture::SetUp();
    }
};

} // namespace

TEST_F(DrawViewDocument, TheTwoDocumentPathsAreFixedInTheCachesFolderWhateverTheLocale) {
    const std::string caches = getCachesPath();
    // rfind at position 0 is a prefix test: the caches folder must lie under the home's "cache".
    ASSERT_EQ(caches.rfind(home.File("cache"), 0), 0u);
    EXPECT_EQ(view->getTempFilePath(), caches + "/1374142160.064110.dwdb");
    EXPECT_EQ(view->getTransferFilePath(), caches + "/1374142160.000000.dwdb");
    EXPECT_TRUE(fs::exists(view->getTempFilePath()));

    // The toolkit switches the program to the user's locale, which may write numbers with a comma.
    ScopedCommaLocale comma;
    // A second view made under a comma locale must give the same two paths, byte for byte, as the
    // first one made before it.
    auto* other = new OpenDrawView;
    EXPECT_STREQ(other->getTempFilePath(), view->getTempFilePath());
    EXPECT_STREQ(other->getTransferFilePath(), view->getTransferFilePath());
    other->release();
}

TEST_F(DrawViewDocument, EveryStartBeginsWithAnEmptyDocumentAndNamesTheTransferFile) {
    const std::string live = view->getTempFilePath();
    const std::string transfer = view->getTransferFilePath();
    // The view is stopped, its live file filled with 3 layers, then started again: a start that
    // reopened the old file would show 3 layers, not 1.
    stopView();
    ASSERT_TRUE(fs::exists(live)) << "the document outlives the run";
    writeDocument(live, 3);

    // The start prints the transfer file's path on a line of its own, so standard output is
    // captured around it.
    testing::internal::CaptureStdout();
    startView();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(transfer + "\n"), std::string::npos) << out;
    ASSERT_EQ(VLD_Layer_GetCount(context()), 1);
    EXPECT_EQ(VLD_Layer_GetType(context(), VLD_Layer_GetIDWithOrder(context(), 0)), PAINT_LAYER);
    EXPECT_EQ(view->getStartupError(), nullptr);
    EXPECT_FALSE(view->doesNeedSave());
    EXPECT_STREQ(view->getSaveFilePath(), "");
}

// The application registers and runs the plug-in on the handle before the document exists; the document
// opens on one of the scene's first ticks, once.
TEST_F(DrawViewDocument, TheDocumentOpensOnceOnTheRunningScenesTicksAfterThePluginRuns) {
    // The scene is built by hand so that the plug-in is registered and run while the view is not
    // yet in a running scene and no document is open.
    stopView();
    engine_calls::clear();
    root = new RecordingRoot;
    root->init();
    view = new OpenDrawView;
    view->init();
    root->addChild(view, 0);
    DW_PLUGIN_MODULE table = FakePlugin::table();
    int window = 0;
    EXPECT_EQ(view->registPlugin(&table, &window), 0);
    EXPECT_EQ(view->runPlugin(DrawView::kCutoutPluginID), 0);
    EXPECT_EQ(FakePlugin::hostContext, context());
    EXPECT_EQ(FakePlugin::userData, &window);
    EXPECT_EQ(FakePlugin::runs, 1);

    tick(5); // not in the running scene yet: the open waits
    EXPECT_EQ(engine_calls::count("VLD_OpenDatabase"), 0);
    engine_calls::clear();
    runScene();
    tick(10);
    // The open is the first engine call of these ticks, and the one after it checks it happens
    // just once however many ticks pass.
    EXPECT_EQ(engine_calls::recorded().front(), "VLD_OpenDatabase -1024,-1024,2048,2048,2048,2048");
    EXPECT_EQ(engine_calls::count("VLD_OpenDatabase"), 1);
    EXPECT_EQ(view->m_nInitViewWidth, 2048);
    EXPECT_EQ(view->m_nInitViewHeight, 2048);
    EXPECT_NE(view->m_pBrush, nullptr);
    EXPECT_EQ(view->m_sBackgroundName, "null");
    EXPECT_EQ(VLD_Layer_GetCount(context()), 1);
    // Run straight through the engine after the open: a count of 2 shows the open kept the
    // registration made before it.
    EXPECT_EQ(VLD_RunPlugin(context(), DrawView::kCutoutPluginID), 0);
    EXPECT_EQ(FakePlugin::runs, 2) << "the plug-in stays registered when the document opens";
}

TEST_F(DrawViewDocument, OpeningADocumentCopiesItAndDeletesOnlyTheTransferFile) {
    struct Case {
        const char* name;
        bool transfer;
        bool sourceKept;
    };
    // The transfer file is consumed once copied; any other source is left where it was.
    for (const Case c : {Case{"transfer", true, false}, Case{"other", false, true}}) {
        SCOPED_TRACE(c.name);
        const std::string source =
            c.transfer ? std::string(view->getTransferFilePath()) : home.File("mine.dwdb");
        writeDocument(source, 3);
        test_support::NotificationRecorder notes({"notificationSetBackgroundCell", "notificationSetZoomBar"});
        root->calls.clear();
        view->openImage(source.c_str());
        EXPECT_EQ(VLD_Layer_GetCount(context()), 3);
        EXPECT_EQ(fs::exists(source), c.sourceKept);
        EXPECT_EQ(root->calls, std::vector<std::string>{"toolBrush"});
        EXPECT_EQ(notes.texts(),
                  (std::vector<std::string>{"notificationSetBackgroundCell null", "notificationSetZoomBar"}));
    }
}

TEST_F(DrawViewDocument, ReopeningTheLiveDocumentItselfKeepsIt) {
    VLD_Layer_Add(context(), 1);
    VLD_Layer_Add(context(), 2);
    // Opening the live file onto itself must keep its contents: 1 starting layer plus the 2 added
    // gives 3.
    view->openImage(view->getTempFilePath());
    EXPECT_EQ(VLD_Layer_GetCount(context()), 3);
}

TEST_F(DrawViewDocument, PlayEditOpensTheDocumentOnTheGivenView) {
    const std::string played = home.File("played.dwdb");
    writeDocument(played, 2);
    // x, y, width and height: the view takes the rectangle and its initial size becomes 1000 by
    // 800.
    VL_RECT rect = {-500, -400, 1000, 800};
    view->playEdit(played.c_str(), &rect);
    const VL_RECT now = viewRect();
    EXPECT_EQ(now.x, -500);
    EXPECT_EQ(now.y, -400);
    EXPECT_EQ(now.width, 1000);
    EXPECT_EQ(now.height, 800);
    EXPECT_EQ(view->m_nInitViewWidth, 1000);
    EXPECT_EQ(view->m_nInitViewHeight, 800);
    EXPECT_EQ(VLD_Layer_GetCount(context()), 2);
    EXPECT_TRUE(fs::exists(played));
}

TEST_F(DrawViewDocument, UndoAndRedoAnnounceTheBackgroundOnlyWhenItChanges) {
    const std::string paper = home.File("paper.png"), linen = home.File("linen.png");
    ASSERT_TRUE(test_support::imwrite(paper, cv::Mat(8, 8, CV_8UC3, cv::Scalar(40, 80, 120))));
    ASSERT_TRUE(test_support::imwrite(linen, cv::Mat(8, 8, CV_8UC3, cv::Scalar(200, 190, 180))));
    ASSERT_EQ(VLD_SetBackground(context(), paper.c_str(), false, false), 0);
    VLD_Layer_Add(context(), 1);
    ASSERT_EQ(VLD_SetBackground(context(), linen.c_str(), false, false), 0);
    view->announceBackground();
    VLD_Layer_Add(context(), 2);
    VLD_Layer_SetVisible(context(), VLD_Layer_GetIDWithOrder(context(), 0), false);

    // Every step posts the background exactly when it differs from the one before the step ("null" once
    // the first paper is undone).
    auto background = [&] {
        char name[512] = {};
        VLD_GetBackground2(context(), name, sizeof name);
        return std::string(name);
    };
    test_support::NotificationRecorder notes({"notificationSetBackgroundCell"});
    int silent = 0;
    std::vector<std::string> all;
    // Six undos then six redos; steps that only add or hide layers leave the background alone, and
    // at least one such step must be silent.
    for (const bool undo : {true, true, true, true, true, true, false, false, false, false, false, false}) {
        const std::string before = background();
        notes.clear();
        undo ? view->onUndo() : view->onRedo();
        const std::string after = background();
        if (after == before) {
            // The message is only built when the expectation fails, and then the list is not
            // empty, so front() has an entry.
            EXPECT_TRUE(notes.entries().empty()) << notes.texts().front();
            ++silent;
        } else {
            EXPECT_EQ(notes.texts(), std::vector<std::string>{"notificationSetBackgroundCell " + after});
            all.push_back(after);
        }
        // After every step the view's cached layer count, active ID and active order must follow
        // the engine's.
        EXPECT_EQ(view->m_nLayerCount, VLD_Layer_GetCount(context()));
        EXPECT_EQ(view->m_nActiveLayerID, VLD_Layer_GetActive(context()));
        EXPECT_EQ(view->m_nActiveLayerOrder, VLD_Layer_GetOrder(context(), view->m_nActiveLayerID));
    }
    // Undo takes linen back to paper and paper back to "null"; redo goes null to paper, then paper
    // to linen.
    EXPECT_EQ(all, (std::vector<std::string>{paper, "null", paper, linen}));
    EXPECT_GT(silent, 0);
    EXPECT_EQ(background(), linen);
    EXPECT_EQ(VLD_Layer_GetCount(context()), 3);
}

TEST_F(DrawViewDocument, ReleaseGoesBrushPluginDocumentPackageAndLeavesNoHandleBehind) {
    engine_calls::clear();
    view->releaseData();
    // Brush first, then the plug-in stopped and unregistered, the database closed, and the engine
    // left last.
    EXPECT_EQ(engine_calls::recorded(),
              (std::vector<std::string>{"VLD_DestroyBursh brush", "VLD_StopPlugin 3",
                                        "VLD_UnregisterPlugin 3", "VLD_CloseDatabase", "VL_Exit"}));
    EXPECT_EQ(view->m_pContext, nullptr);
    EXPECT_EQ(view->m_pBrush, nullptr);
    engine_calls::clear();
    // With the context gone a frame must not reach the engine's display call.
    tick(2); // a frame between release and a new open draws nothing
    EXPECT_EQ(engine_calls::count("VLD_CanvasDisplay2"), 0);
}

// The fake is registered and run once, with one layer added, before the new image.
TEST_F(DrawViewDocument, ANewImageStopsTheCutoutPluginAndStartsWithAnEmptyRegistry) {
    DW_PLUGIN_MODULE table = FakePlugin::table();
    view->registPlugin(&table, nullptr);
    view->runPlugin(DrawView::kCutoutPluginID);
    VLD_Layer_Add(context(), 1);

    view->newImage();
    EXPECT_EQ(FakePlugin::stops, 1);
    EXPECT_EQ(FakePlugin::destroyed, 1);
    // The call still returns 0, yet the run count stays 1: the plug-in is no longer registered to
    // run.
    EXPECT_EQ(view->runPlugin(DrawView::kCutoutPluginID), 0);
    EXPECT_EQ(FakePlugin::runs, 1) << "not registered again";
    EXPECT_EQ(VLD_Layer_GetCount(context()), 1);
}

TEST_F(DrawViewDocument, SavingRendersTheDocumentAndNamesTheLiveFile) {
    // 2048 by 2048 pixels at 4 bytes each, 16,777,216 bytes, for the render; the path comes back
    // through the last argument.
    std::vector<unsigned char> pixels(2048 * 2048 * 4);
    int width = 2048, height = 2048;
    const char* path = nullptr;
    view->saveImage(pixels.data(), &width, &height, &path);
    EXPECT_STREQ(path, view->getTempFilePath());
    view->setNeedSave(true);
    view->setSaveFilePath("/somewhere/mine.dwdb");
    EXPECT_TRUE(view->doesNeedSave());
    EXPECT_STREQ(view->getSaveFilePath(), "/somewhere/mine.dwdb");
}

TEST(DrawViewMembers, CachesStartDefinedBeforeAnyDocument) {
    test_support::TempDir home("canvas_members");
    test_support::EnvGuard cache("XDG_CACHE_HOME", home.File("cache").c_str());
    // A view that is made but never started: the fields hold their starting values and no context
    // exists yet.
    auto* view = new OpenDrawView;
    EXPECT_EQ(view->m_nLayerCount, 0);
    EXPECT_EQ(view->m_nActiveLayerOrder, 0);
    EXPECT_EQ(view->m_nActiveLayerID, 0);
    EXPECT_EQ(view->m_nCurrentFilterIndex, -1);
    EXPECT_EQ(view->m_nSelectedControlPoint, -1);
    EXPECT_EQ(view->getDaubworkState(), kDaubworkStateDraw);
    EXPECT_FLOAT_EQ(view->m_fPressure, 0.5f);
    EXPECT_EQ(view->m_pContext, nullptr);
    view->release();
}

TEST(DrawViewStartup, ACachesFolderThatCannotBeMadeIsReported) {
    test_support::TempDir home("canvas_startup");
    std::ofstream(home.File("file")) << "not a folder";
    // The cache folder would lie under a regular file, so it can never be created and the start
    // reports it.
    test_support::EnvGuard cache("XDG_CACHE_HOME", home.File("file/cache").c_str());
    auto* view = DrawView::create();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getStartupError(), nullptr);
    EXPECT_NE(std::string(view->getStartupError()).find("cache folder"), std::string::npos);
    view->openDataFile(); // no document to open: nothing is opened anywhere else
    // With no folder the open must not fall back to a path at the file-system root.
    EXPECT_FALSE(fs::exists("/1374142160.064110.dwdb"));
    view->cleanup(); // its first open waits on the scheduler, which holds it
    view->release();
}

// Paths are not cut at any length; a document the store cannot open (SQLite takes paths of at most 512
// bytes) is reported rather than worked on silently.
TEST(DrawViewStartup, ALongCachesPathIsKeptWholeAndADocumentThatCannotOpenIsReported) {
    test_support::TempDir home("canvas_long");
    fs::path folder = home.Path();
    // Six names of 200 characters each, 1200 bytes plus separators, take the path past 1024.
    for (int i = 0; i < 6; ++i) folder /= std::string(200, char('a' + i));
    fs::create_directories(folder);
    test_support::EnvGuard cache("XDG_CACHE_HOME", folder.c_str());
    auto* view = DrawView::create();
    ASSERT_NE(view, nullptr);
    const std::string live = view->getTempFilePath();
    EXPECT_GT(live.size(), 1024u);
    EXPECT_EQ(live, getCachesPath() + "/1374142160.064110.dwdb");
    EXPECT_EQ(view->getStartupError(), nullptr);
    // The store cannot open a path this long, and the open says so in the startup error.
    view->openDataFile();
    ASSERT_NE(view->getStartupError(), nullptr);
    EXPECT_NE(std::string(view->getStartupError()).find("cannot be made"), std::string::npos);
    view->cleanup();
    view->release();
}
