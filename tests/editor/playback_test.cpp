// The playback view and panel over a real document (strokes, a filter, an image layer, a text layer) on
// the scene's clock in ticks, driven by the playback bar's notifications: one event per tick at full
// speed with the progress posted up to 100, pause, speed, play again in a new working file, the fit of
// the view, the touches it claims, the working document handed over for editing with every replayed
// event in it, and playbacks that cannot open. The copy of the live document goes through the host's
// document copy (the recorder, which the test lets copy the closed document).
#include "playback_document.h"

#include "editor/host/editor_notifications.h"
#include "editor/panels/PlayPanel.h"
#include "editor/panels/PlayView.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCScene.h"
#include "support/bridge_recorder.h"
#include "support/scene_harness.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace cocos2d;
using test_support::SceneClock;

namespace {

using namespace playback_document;

constexpr float kWidth = 400, kHeight = 300;

void Post(const char* name, CCObject* object = nullptr) {
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
}

class PlaybackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<test_support::TempDir>("playback-document");
        s_document = s_folder->File("source.dwdb");
        s_exported = std::make_unique<Export>();
        Record(s_document, s_exported.get());
    }
    static void TearDownTestSuite() {
        s_exported.reset();
        s_folder.reset();
    }

    void SetUp() override {
        ASSERT_FALSE(s_exported->pixels.empty()) << "the document could not be recorded";
        std::filesystem::create_directories(temp.File("tmp"));
        bridge.temp = temp.File("tmp");
        // The recorder copies nothing itself: the closed document is copied as the host's copy would.
        bridge.onCall = [this](const test_support::BridgeCall& call) {
            if (call.function == "copyDocument" && bridge.copySucceeds)
                std::filesystem::copy_file(call.text, call.target);
        };
        progress.onPosted = [this](const test_support::NotificationRecorder::Entry& entry) {
            if (auto* percent = dynamic_cast<CCInteger*>(entry.object))
                posts.push_back({tick, percent->getValue()});
        };
    }

    // A playback view of the document in the scene (the caller's reference released with the test).
    PlayView* MakeView(const VL_RECT& bounds = kView, const std::string& document = s_document) {
        PlayView* view = PlayView::create(document.c_str(), bounds);
        harness.scene()->addChild(view, 1);
        view->release(); // the scene holds it
        return view;
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            ++tick;
            SceneClock::tick();
        }
    }
    std::set<std::string> TempFiles() const {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(temp.File("tmp")))
            files.insert(entry.path().string());
        return files;
    }

    struct Posted {
        int tick;
        int percent;
    };

    static std::unique_ptr<test_support::TempDir> s_folder;
    static std::string s_document;
    static std::unique_ptr<Export> s_exported;

    test_support::TempDir temp{"playback"};
    test_support::BridgeRecorder bridge;
    test_support::SceneHarness harness{kWidth, kHeight};
    test_support::NotificationRecorder progress{{kNotificationPlayProgressValue}};
    std::vector<Posted> posts;
    int tick = 0;
};

std::unique_ptr<test_support::TempDir> PlaybackTest::s_folder;
std::string PlaybackTest::s_document;
std::unique_ptr<Export> PlaybackTest::s_exported;

// At full speed every tick replays the next event and posts the progress, rising to 100, after which
// nothing more is posted; the working document handed over then exports the document's picture.
TEST_F(PlaybackTest, ViewPlaysOneEventPerTickUpTo100AndHandsTheDocumentOver) {
    PlayView* view = MakeView();
    const PlaybackSession& session = view->session();
    ASSERT_NE(session.GetHandle(), nullptr);
    ASSERT_EQ(bridge.callsTo("copyDocument").size(), 1u);
    EXPECT_EQ(bridge.callsTo("copyDocument")[0].text, s_document);
    EXPECT_EQ(bridge.callsTo("copyDocument")[0].target, session.GetSourcePath());
    EXPECT_EQ(session.GetSpeed(), 32);
    const int events = session.GetMaxEventIndex();
    ASSERT_GT(events, 20);

    Ticks(events + 15);
    // The playback starts on the first event: each tick replays one of the others.
    ASSERT_EQ(posts.size(), static_cast<size_t>(events - 1));
    for (size_t i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].tick, static_cast<int>(i) + 1);
        EXPECT_EQ(posts[i].percent, static_cast<int>(static_cast<float>(i + 2) / events * 100)) << i;
    }
    EXPECT_EQ(posts.back().percent, 100);
    EXPECT_EQ(session.GetProgress(), 1.0f);

    const char* path = nullptr;
    VL_RECT rect{};
    BRUSH_INFO brush{};
    view->playEdit(&path, &rect, &brush);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), session.GetWorkingPath());
    EXPECT_EQ(std::make_tuple(rect.x, rect.y, rect.width, rect.height),
              std::make_tuple(-1024, -1024, 2048, 2048));
    EXPECT_STREQ(brush.name, "pen_1.bru");
    EXPECT_EQ(session.GetHandle(), nullptr) << "closed: the file holds every replayed event";
    // The canvas view opens a copy of it.
    const std::string edited = temp.File("edited.dwdb");
    std::filesystem::copy_file(path, edited);
    void* h = VLD_OpenDatabaseAndTable2(edited.c_str(), NoRefresh, kView.x, kView.y, kView.width,
                                        kView.height, kSize, kSize);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(0, VLD_StartRefreshing(h));
    ASSERT_EQ(0, VLD_WaitRefreshed2(h));
    EXPECT_LE(LargestDifference(*s_exported, ExportAll(h)), 2);
    VLD_CloseDatabase(h);
    // The root layer passes no brush.
    VL_RECT again{};
    view->playEdit(&path, &again, nullptr);
}

// Pause stops the steps; at speed 1 a step comes every 0.2 s and never sooner; play again restarts
// unpaused from 0 % in a new working document at the same speed, the old one removed.
TEST_F(PlaybackTest, ViewAnswersPauseSpeedAndPlayAgain) {
    PlayView* view = MakeView();
    const PlaybackSession& session = view->session();
    Ticks(3);
    ASSERT_EQ(posts.size(), 3u);
    Post(kNotificationPlayOrPause);
    Ticks(10);
    EXPECT_EQ(posts.size(), 3u) << "paused";
    Post(kNotificationPlayOrPause);
    Post(kNotificationPlaySpeedValue, CCInteger::create(1));
    EXPECT_FLOAT_EQ(session.GetInterval(), 0.2f);
    const int from = tick;
    Ticks(40);
    ASSERT_GE(posts.size(), 3u + 5u);
    int previous = from;
    for (size_t i = 3; i < posts.size(); ++i) {
        EXPECT_GE(posts[i].tick - previous, 6) << i;
        EXPECT_LE(posts[i].tick - previous, 7) << i;
        previous = posts[i].tick;
    }
    Post(kNotificationPlaySpeedValue, CCInteger::create(4));
    Post(kNotificationPlayOrPause);
    const std::string working = session.GetWorkingPath();
    const std::string copy = session.GetSourcePath();
    posts.clear();
    Post(kNotificationPlayAgain);
    EXPECT_NE(session.GetWorkingPath(), working);
    EXPECT_FALSE(std::filesystem::exists(working));
    EXPECT_EQ(session.GetSourcePath(), copy) << "the same copy again";
    EXPECT_EQ(bridge.callsTo("copyDocument").size(), 1u);
    EXPECT_FALSE(session.IsPaused());
    EXPECT_EQ(session.GetSpeed(), 4);
    EXPECT_EQ(session.GetEventCursor(), 0);
    Ticks(6);
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts[0].percent, static_cast<int>(2.0f / session.GetMaxEventIndex() * 100));
    // SQLite's rollback journal comes and goes while the replay writes the working document.
    std::set<std::string> documents = TempFiles();
    std::erase_if(documents, [](const std::string& file) { return file.ends_with("-journal"); });
    EXPECT_EQ(documents, (std::set<std::string>{copy, session.GetWorkingPath()}));
    view->removeFromParent(); // the last reference: the view goes with its files
    EXPECT_TRUE(TempFiles().empty());
}

// Content taller or wider than the visible area fills its height or width; content that fits stays at
// 100 %.
TEST_F(PlaybackTest, ViewFitsTheContent) {
    const struct {
        VL_RECT bounds;
        VL_RECT view;
    } cases[] = {
        {{0, 0, 100, 600}, {50 - 2048, 300 - 2048, 4096, 4096}},    // ceil(600 * 2048 / 300)
        {{-400, 0, 1200, 30}, {200 - 3072, 15 - 3072, 6144, 6144}}, // ceil(1200 * 2048 / 400)
        {{-128, -128, 256, 256}, {-1024, -1024, 2048, 2048}},       // fits
        {{0, 0, 0, 0}, {-1024, -1024, 2048, 2048}},                 // empty
    };
    for (const auto& c : cases) {
        PlayView* view = MakeView(c.bounds);
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(0, VLD_GetPos(view->session().GetHandle(), &x, &y, &w, &h));
        EXPECT_EQ(std::make_tuple(x, y, w, h),
                  std::make_tuple(c.view.x, c.view.y, c.view.width, c.view.height));
        view->removeFromParent();
    }
}

// Touches on the view never reach what lies beneath; its own buttons' priority (-10) goes before the
// canvas and the bars.
TEST_F(PlaybackTest, ViewClaimsEveryTouchInside) {
    test_support::TouchCatcher* canvas = test_support::TouchCatcher::create(0);
    harness.scene()->addChild(canvas, 0);
    test_support::TouchCatcher* bar = test_support::TouchCatcher::create(-1);
    harness.scene()->addChild(bar, 2);
    MakeView();
    for (const CCPoint& point : {CCPoint(1, 1), CCPoint(200, 150), CCPoint(399, 299)})
        harness.touches().tap(point);
    EXPECT_EQ(canvas->touches, 0);
    EXPECT_EQ(bar->touches, 0);
}

// A playback that cannot open (the copy refused, no temporary folder) takes no steps, posts nothing and
// hands nothing over; the root layer then keeps its document.
TEST_F(PlaybackTest, AViewThatCannotOpenDoesNothing) {
    for (const bool noFolder : {false, true}) {
        SCOPED_TRACE(noFolder ? "no temporary folder" : "the copy refused");
        bridge.copySucceeds = noFolder;
        bridge.temp = noFolder ? "" : temp.File("tmp");
        PlayView* view = MakeView();
        EXPECT_EQ(view->session().GetHandle(), nullptr);
        Ticks(5);
        EXPECT_TRUE(posts.empty());
        const char* path = "unchanged";
        VL_RECT rect{1, 2, 3, 4};
        view->playEdit(&path, &rect, nullptr);
        EXPECT_STREQ(path, "");
        EXPECT_EQ(rect.x, 1);
        view->removeFromParent();
        EXPECT_TRUE(TempFiles().empty());
    }
}

// The panel replays the document where it lies, at speed 1 on every start; play again replaces the
// working document and keeps the document.
TEST_F(PlaybackTest, PanelPlaysInPlaceAtSpeedOne) {
    PlayPanel* panel = PlayPanel::create(s_document.c_str());
    harness.scene()->addChild(panel, 1);
    EXPECT_EQ(panel->getClassName(), "PlayPanel");
    const PlaybackSession& session = panel->session();
    ASSERT_NE(session.GetHandle(), nullptr);
    EXPECT_EQ(session.GetSourcePath(), s_document);
    EXPECT_TRUE(bridge.callsTo("copyDocument").empty()) << "no copy";
    EXPECT_EQ(session.GetSpeed(), 1);
    Ticks(15);
    EXPECT_EQ(posts.size(), 2u) << "a step every 0.2 s";
    Post(kNotificationPlaySpeedValue, CCInteger::create(16));
    EXPECT_EQ(session.GetSpeed(), 16);
    const std::string working = session.GetWorkingPath();
    Post(kNotificationPlayAgain);
    EXPECT_EQ(session.GetSpeed(), 1) << "every start at speed 1";
    EXPECT_FLOAT_EQ(session.GetInterval(), 0.2f);
    EXPECT_NE(session.GetWorkingPath(), working);
    EXPECT_FALSE(std::filesystem::exists(working));
    EXPECT_EQ(session.GetSourcePath(), s_document);
    panel->removeFromParent();
    Ticks(1); // the panel was autoreleased: it goes when the pool is drained
    EXPECT_TRUE(std::filesystem::exists(s_document)) << "the document played stays";
    EXPECT_TRUE(TempFiles().empty());
}

} // namespace
