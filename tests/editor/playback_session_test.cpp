// The playback session over a real document (strokes, an image layer, a text layer, a filter): driven by
// the scene's scheduler on 1/30 s ticks it replays one event per tick at full speed, its progress rises to
// 100 and stops; pause, speed changes, play again in a new working file; the replayed document exports
// the original's picture and is handed over whole; the fit of the view; the temporary files; histories
// without events and documents that cannot be played.
#include "support/playback_support.h"

#include "canvas/CPlayBackPaintCanvas.h"
#include "editor/panels/PlaybackSession.h"
#include "platform/scene/CCScheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <set>

namespace {

using namespace canvas_test;
using namespace paint_test;
using namespace playback_test;

constexpr float kTick = 1.0f / 30;

bool CopyClosedDocument(const std::string& from, const std::string& to) {
    return CopyFile(from.c_str(), to.c_str()) == 1;
}

// The timer target: each firing is one step of the session, recorded with the tick it came in.
struct Stepper : cocos2d::CCObject {
    struct Firing {
        int tick;
        int percent;
        int cursor;
    };
    PlaybackSession* session = nullptr;
    int tick = 0;
    std::vector<Firing> firings;

    void Step(float) { firings.push_back({tick, session->Step(), session->GetEventCursor()}); }
    // The firings that replayed an event.
    std::vector<Firing> Steps() const {
        std::vector<Firing> steps;
        for (const Firing& f : firings)
            if (f.percent >= 0) steps.push_back(f);
        return steps;
    }
};

// A session driven as the playback view drives it: `play` scheduled every interval, forever.
struct Driven {
    Stepper stepper;
    cocos2d::CCScheduler scheduler;

    explicit Driven(PlaybackSession& session) {
        stepper.session = &session;
        Schedule();
    }
    ~Driven() { scheduler.unscheduleAll(); }
    void Schedule() {
        scheduler.scheduleSelector(schedule_selector(Stepper::Step), &stepper, stepper.session->GetInterval(),
                                   false);
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            ++stepper.tick;
            scheduler.update(kTick);
        }
    }
};

struct Session : CanvasFixture {
    SourceDocument source;
    TempDir temp{"playback-temp"};

    void SetUp() override {
        CanvasFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(CopyRecordedSource(source, Path("source.dwdb")));
    }
    // The files of the temporary folder.
    std::set<std::string> TempFiles() const {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
            files.insert(entry.path().string());
        return files;
    }
    // The same while a session lives, without SQLite's rollback journal, which comes and goes as the
    // working document is written.
    std::set<std::string> DocumentFiles() const {
        std::set<std::string> files = TempFiles();
        std::erase_if(files, [](const std::string& file) { return file.ends_with("-journal"); });
        return files;
    }
};

// At full speed every tick replays the next event; the progress rises with the cursor to 100, where the
// steps stop. The replayed document exports the original's picture, and so does the working document
// handed over for editing.
TEST_F(Session, FullSpeedReplaysOneEventPerTickUntil100) {
    PlaybackSession session(temp.File(""), CopyClosedDocument);
    ASSERT_TRUE(session.Open(Path("source.dwdb").c_str()));
    EXPECT_EQ(source.events, session.GetMaxEventIndex());
    EXPECT_EQ(PlaybackSession::kFullSpeed, session.GetSpeed());
    EXPECT_FLOAT_EQ(0.00625f, session.GetInterval());
    Driven driven(session);
    const int ticks = source.events + 20;
    driven.Ticks(ticks);
    const std::vector<Stepper::Firing>& firings = driven.stepper.firings;
    ASSERT_EQ(static_cast<size_t>(ticks), firings.size()) << "one firing per tick";
    const std::vector<Stepper::Firing> steps = driven.stepper.Steps();
    // The playback starts on the source's first event (its first layer): each step replays the next one.
    ASSERT_EQ(static_cast<size_t>(source.events - 1), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(static_cast<int>(i) + 1, steps[i].tick);
        EXPECT_EQ(static_cast<int>(i) + 2, steps[i].cursor);
        EXPECT_EQ(static_cast<int>(static_cast<float>(steps[i].cursor) / source.events * 100),
                  steps[i].percent);
    }
    EXPECT_EQ(100, steps.back().percent);
    EXPECT_EQ(1.0f, session.GetProgress());
    for (size_t i = steps.size(); i < firings.size(); ++i) EXPECT_EQ(-1, firings[i].percent) << "after 100";

    const Difference exported = Compare(source.exported, ExportAll(session.GetHandle()));
    EXPECT_LE(exported.largest, 2) << exported.differing << " pixels differ";

    VL_RECT view{};
    char brush[512];
    float settings[5];
    const std::string working = session.Edit(&view, brush, settings);
    EXPECT_EQ(session.GetWorkingPath(), working);
    EXPECT_EQ((std::make_tuple(-1024, -1024, 2048, 2048)),
              std::make_tuple(view.x, view.y, view.width, view.height));
    EXPECT_STREQ("pen_1.bru", brush);
    EXPECT_EQ(nullptr, session.GetHandle()) << "closed: everything replayed is in the file";
    EXPECT_EQ(-1, session.Step());
    // The canvas view opens its copy of the working document.
    ASSERT_TRUE(CopyClosedDocument(working, Path("edited.dwdb")));
    Document edited(Path("edited.dwdb"), kView, kSize);
    // Drawn once, as the canvas view draws it before anything else (a text layer knows its bounds then).
    ASSERT_EQ(0, VLD_StartRefreshing(edited.handle()));
    ASSERT_TRUE(TickUntilRefreshed(edited.canvas()));
    const Difference handedOver = Compare(source.exported, ExportAll(edited.handle()));
    EXPECT_LE(handedOver.largest, 2) << handedOver.differing << " pixels differ in the document handed over";
}

// Paused, the timer's firings replay nothing; at speed 1 the steps come every 0.2 s (six or seven ticks,
// as the tick times add up), never sooner, also just after the change.
TEST_F(Session, PauseAndSpeedChanges) {
    PlaybackSession session(temp.File(""), CopyClosedDocument);
    ASSERT_TRUE(session.Open(Path("source.dwdb").c_str()));
    Driven driven(session);
    driven.Ticks(3);
    ASSERT_EQ(3u, driven.stepper.Steps().size());
    session.TogglePause();
    EXPECT_TRUE(session.IsPaused());
    driven.Ticks(10);
    EXPECT_EQ(3u, driven.stepper.Steps().size());
    EXPECT_EQ(4, session.GetEventCursor());
    session.TogglePause();
    session.SetSpeed(0);
    EXPECT_EQ(PlaybackSession::kFullSpeed, session.GetSpeed()) << "a speed below 1 is ignored";
    session.SetSpeed(16);
    EXPECT_FLOAT_EQ(0.0125f, session.GetInterval());
    session.SetSpeed(1);
    EXPECT_FLOAT_EQ(0.2f, session.GetInterval());
    driven.Schedule();
    const int rescheduled = driven.stepper.tick;
    driven.Ticks(60);
    const std::vector<Stepper::Firing> steps = driven.stepper.Steps();
    ASSERT_GE(steps.size(), 3u + 8u);
    int previous = rescheduled;
    for (size_t i = 3; i < steps.size(); ++i) {
        EXPECT_GE(steps[i].tick - previous, 6) << "step " << i;
        EXPECT_LE(steps[i].tick - previous, 7) << "step " << i;
        previous = steps[i].tick;
    }
}

// Play again: the same source replayed from 0 % in a new working file, the old one removed; unpaused, at
// the speed it had. A new document replaces the copy of the old one.
TEST_F(Session, PlayAgainUsesANewWorkingFile) {
    PlaybackSession session(temp.File(""), CopyClosedDocument);
    ASSERT_TRUE(session.Open(Path("source.dwdb").c_str()));
    const std::string copy = session.GetSourcePath();
    EXPECT_EQ(temp.File(""), std::filesystem::path(copy).parent_path().string() + "/");
    for (int i = 0; i < 5; ++i) session.Step();
    session.TogglePause();
    session.SetSpeed(4);
    const std::string before = session.GetWorkingPath();
    ASSERT_TRUE(std::filesystem::exists(before));
    ASSERT_TRUE(session.Open(nullptr));
    EXPECT_NE(before, session.GetWorkingPath());
    EXPECT_FALSE(std::filesystem::exists(before));
    EXPECT_TRUE(std::filesystem::exists(session.GetWorkingPath()));
    EXPECT_EQ(copy, session.GetSourcePath());
    EXPECT_EQ(0, session.GetEventCursor());
    EXPECT_EQ(0.0f, session.GetProgress());
    EXPECT_FALSE(session.IsPaused());
    EXPECT_EQ(4, session.GetSpeed());
    EXPECT_EQ(static_cast<int>(2.0f / source.events * 100), session.Step());
    // Another document: its copy replaces the old copy.
    ASSERT_TRUE(session.Open(Path("source.dwdb").c_str()));
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(2u, DocumentFiles().size()) << "the copy and the working document";
}

// The session's files are new names in the temporary folder, never the same twice in a row nor the
// source's, and go with it; a document played where it lies stays.
TEST_F(Session, TemporaryFilesAreNamedApartAndRemoved) {
    const std::string inPlace = temp.File("document.dwdb");
    ASSERT_TRUE(CopyClosedDocument(Path("source.dwdb"), inPlace));
    {
        PlaybackSession session(temp.File(""), nullptr);
        ASSERT_TRUE(session.Open(inPlace.c_str()));
        EXPECT_EQ(inPlace, session.GetSourcePath());
        std::string previous = session.GetWorkingPath();
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(session.Open(nullptr));
            EXPECT_NE(previous, session.GetWorkingPath());
            EXPECT_NE(inPlace, session.GetWorkingPath());
            previous = session.GetWorkingPath();
        }
        EXPECT_EQ((std::set<std::string>{inPlace, previous}), DocumentFiles());
    }
    EXPECT_EQ(std::set<std::string>{inPlace}, TempFiles()) << "the working document went, the document stays";
    {
        PlaybackSession session(temp.File(""), CopyClosedDocument);
        ASSERT_TRUE(session.Open(inPlace.c_str()));
        EXPECT_EQ(3u, DocumentFiles().size());
        EXPECT_NE(session.GetSourcePath(), session.GetWorkingPath());
    }
    EXPECT_EQ(std::set<std::string>{inPlace}, TempFiles()) << "the copy and the working document went";
}

// A history without events is complete at once: one step shows 100 and replays nothing.
TEST_F(Session, AHistoryWithoutEventsShows100AtOnce) {
    {
        CDatabase empty(Path("empty.dwdb").c_str(), 100);
        ASSERT_TRUE(empty.IsOpen());
    }
    PlaybackSession session(temp.File(""), CopyClosedDocument);
    ASSERT_TRUE(session.Open(Path("empty.dwdb").c_str()));
    EXPECT_EQ(0, session.GetMaxEventIndex());
    EXPECT_EQ(100, session.Step());
    EXPECT_EQ(1.0f, session.GetProgress());
    EXPECT_EQ(-1, session.Step());
    EXPECT_EQ(0, session.GetEventCursor());
}

// A playback that could not open takes no steps, draws nothing and hands nothing over.
TEST_F(Session, APlaybackThatCannotOpenDoesNothing) {
    const struct {
        const char* name;
        PlaybackSession::CopyDocument copy;
        std::string document;
        std::string tempFolder;
    } cases[] = {
        {"a copy that fails", [](const std::string&, const std::string&) { return false; },
         Path("source.dwdb"), temp.File("")},
        {"a document that does not exist", nullptr, Path("missing.dwdb"), temp.File("")},
        {"a file that is no document", nullptr, PEN_BRUSH_FILE, temp.File("")},
        {"no temporary folder", CopyClosedDocument, Path("source.dwdb"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackSession session(c.tempFolder, c.copy);
        EXPECT_FALSE(session.Open(c.document.c_str()));
        EXPECT_EQ(nullptr, session.GetHandle());
        EXPECT_FALSE(session.Open(nullptr));
        EXPECT_EQ(-1, session.Step());
        EXPECT_EQ(0.0f, session.GetProgress());
        EXPECT_FALSE(session.FitContent(VL_RECT{0, 0, 4096, 4096}, 64, 64));
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        session.Draw(64, 64, 64, 64);
        EXPECT_EQ(0, Inked(gpu_test::ReadScreen()));
        VL_RECT view{1, 2, 3, 4};
        EXPECT_EQ("", session.Edit(&view, nullptr, nullptr));
        EXPECT_EQ(1, view.x);
    }
    EXPECT_TRUE(TempFiles().empty());
}

// Content taller or wider than the visible area (for their shapes) fills its height or width; content
// that fits, empty content and an empty area leave the view as it opened.
TEST_F(Session, TheViewIsFittedToTheContent) {
    const VL_RECT opened{-1024, -1024, 2048, 2048};
    const struct {
        const char* name;
        VL_RECT content;
        float visibleWidth, visibleHeight;
        VL_RECT view;
    } cases[] = {
        {"4096 high in 1024 high", {0, 0, 100, 4096}, 1024, 1024, {-4046, -2048, 8192, 8192}},
        {"6000 wide in 1024 wide", {-3000, 0, 6000, 100}, 1024, 768, {-6000, -5950, 12000, 12000}},
        {"fits", {0, 0, 500, 500}, 1024, 768, opened},
        {"empty document", {0, 0, 0, 0}, 1024, 768, opened},
        {"no height", {0, 0, 5000, 0}, 1024, 768, opened},
        {"empty area", {0, 0, 5000, 5000}, 0, 0, opened},
        {"beyond the int range",
         {-1000000000, -1000000000, 2000000000, 2000000000},
         1,
         1,
         {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlaybackSession session(temp.File(""), CopyClosedDocument);
        ASSERT_TRUE(session.Open(Path("source.dwdb").c_str()));
        const bool moves = c.view.width != opened.width;
        EXPECT_EQ(moves, session.FitContent(c.content, c.visibleWidth, c.visibleHeight));
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(0, VLD_GetPos(session.GetHandle(), &x, &y, &w, &h));
        EXPECT_EQ(std::make_tuple(c.view.x, c.view.y, c.view.width, c.view.height),
                  std::make_tuple(x, y, w, h));
    }
}

// Drawn after a few steps, the middle of the playback canvas shows the replayed strokes on the screen.
TEST_F(Session, DrawsTheReplayOnTheScreen) {
    PlaybackSession session(temp.File(""), CopyClosedDocument);
    ASSERT_TRUE(session.Open(Path("source.dwdb").c_str()));
    // On to the end of the green stroke through the origin.
    int greenEnd = 0, ends = 0;
    for (const myeventinfo& e :
         EventsOf(*dynamic_cast<CPlayBackPaintCanvas&>(*CanvasOf(session.GetHandle())).GetSourceDatabase()))
        if (e.EventClass == EVENT_STROKE_END && ++ends == 2) greenEnd = e.EventIndex;
    while (session.GetEventCursor() < greenEnd) ASSERT_GE(session.Step(), 0);
    ASSERT_TRUE(TickUntilRefreshed(*CanvasOf(session.GetHandle())));
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    session.Draw(64, 64, 64, 64);
    const Picture screen = gpu_test::ReadScreen();
    // The paper in the corners, the green stroke (through the layer's filter) across the middle rows.
    const Rgba paper = screen.at(0, 0);
    EXPECT_EQ(255, paper.a) << "the paper is drawn";
    int inked = 0;
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const Rgba p = screen.at(x, y);
            inked +=
                std::max({std::abs(p.r - paper.r), std::abs(p.g - paper.g), std::abs(p.b - paper.b)}) > 60;
        }
    EXPECT_GT(inked, 64);
    EXPECT_EQ(paper, screen.at(63, 63));
}

} // namespace
