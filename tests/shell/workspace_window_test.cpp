// What a user meets in the workspace's window, driven with synthetic input: the target rectangle moved
// toward the photo's corner stays on the photo; a photo too small to frame and cut out is refused with an
// alert and the open photo stays; the menu's shortcuts reach the menu whatever was clicked last in the
// window, and once a panel or an alert of the window closes; a standard output that nobody reads holds
// neither the cut-out nor a save up; a start with a closed standard stream shows its photo and saves it.
//
// The real program on an X server of the test's own, the tutorial switched off, with a plain orange photo,
// which nothing else in the window shows.
#include "workspace_window.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

// Named apart: the end-to-end files share one unity batch, and their file-local helpers have the same names.
namespace workspace_window {
namespace {

using end_to_end::boundingBox;
using end_to_end::countPixels;
using end_to_end::nearColour;
using end_to_end::scribblePaneOf;
using end_to_end::TopLevel;
using end_to_end::WorkspaceWindow;

const cv::Vec3b kOrange(0, 140, 255); // BGR

bool isPhoto(const cv::Vec3b& bgr) { return nearColour(bgr, kOrange, 40); }
// The blue (0.23, 0.604, 0.992) of the target rectangle's band and of the sliders' filled part.
bool isBlue(const cv::Vec3b& bgr) { return nearColour(bgr, cv::Vec3b(253, 154, 59), 40); }
// The tool column's keep brush: a green dot.
bool isGreenDot(const cv::Vec3b& bgr) { return bgr[1] > 150 && bgr[2] < 100 && bgr[0] < 100; }
// A keep scribble's green laid half-transparent over the orange photo.
bool isKeepStroke(const cv::Vec3b& bgr) { return bgr[1] > 170 && bgr[2] + 40 < bgr[1] && bgr[0] < 60; }
// Text: the instruction's dark letters.
bool isText(const cv::Vec3b& bgr) { return bgr[0] < 90 && bgr[1] < 90 && bgr[2] < 90; }

cv::Point centre(const cv::Rect& r) { return (r.tl() + r.br()) / 2; }

// The tool column's buttons stand this far apart in a window as high as these tests': the move toggle is
// the fourth below the keep brush.
constexpr int kToolPitch = 40;
constexpr int kKeepToMove = 4;

class WorkspaceWindowTest : public ::testing::Test {
protected:
    // Starts the program with an orange photo of `size` and waits for its first cut-out.
    void open(cv::Size size, const std::function<void()>& inChild = {}) {
        ASSERT_EQ(program.start("photo.png", cv::Mat(size, CV_8UC3, cv::Scalar(kOrange)), inChild), "");
        ASSERT_TRUE(program.waitFor([&] { return program.mainWindow().has_value(); }))
            << "the photo opens; " << program.why();
        rest = program.settledCutOut(isPhoto);
        ASSERT_FALSE(rest.empty()) << "the window settles; " << program.why();
        photo = boundingBox(rest, scribblePaneOf(rest), isPhoto);
        ASSERT_GT(photo.area(), 10000) << "the scribble pane shows the photo";
    }
    // The keep brush's dot in the tool column, left of the photo.
    cv::Rect keepBrush() {
        const cv::Rect dot = boundingBox(rest, cv::Rect(0, 0, photo.x, rest.rows), isGreenDot);
        EXPECT_FALSE(dot.empty()) << "the tool column shows the keep brush";
        return dot;
    }
    void click(cv::Point inWindow) { program.driver->click(program.onScreen(inWindow)); }
    // Chooses the photo at `path` in the open panel (File > Open...), `panel`: its name typed (the panel's
    // completion list shows it) and Return.
    void chooseInOpenPanel(const std::string& path, std::optional<TopLevel>& panel) {
        program.keyToMain("o", {"Control_L"});
        ASSERT_TRUE(program.waitFor([&] { return (panel = program.otherWindow()).has_value(); }))
            << "the open panel opens; " << program.why();
        program.driver->focus(panel->id);
        program.driver->key("a", {"Control_L"});
        program.driver->type(path);
        program.driver->key("Return");
    }
    // Chooses the photo at `path` in the open panel, which the program refuses: `alert` is the alert that
    // tells so.
    void openRefused(const std::string& path, std::optional<TopLevel>& alert) {
        std::optional<TopLevel> panel;
        ASSERT_NO_FATAL_FAILURE(chooseInOpenPanel(path, panel));
        ASSERT_TRUE(program.waitFor([&] {
            alert = program.otherWindow();
            return alert && alert->id != panel->id;
        })) << "an alert; "
            << program.why();
    }
    cv::Mat settled() { return program.settledCutOut(isPhoto); }
    // Whether the main window gets the keyboard (by itself: nothing here gives it). A key pressed before
    // it does would go nowhere, however long one waited for its effect.
    bool keyboardComesBack() {
        return program.waitFor([&] {
            const std::optional<TopLevel> main = program.mainWindow();
            return main && program.driver->focusedTopLevel() == main->id;
        });
    }
    // Ctrl+`key`, to whichever window has the keyboard: whether a panel titled with `title` opens (and not
    // an alert, as Ctrl+S meets while a cut-out is under way). The panel is closed again.
    bool panelOpens(const std::string& key, const std::string& title) {
        program.driver->key(key, {"Control_L"});
        std::optional<TopLevel> panel;
        if (!program.waitFor([&] { return (panel = program.otherWindow()).has_value(); })) return false;
        const bool titled = panel->title.find(title) != std::string::npos;
        program.driver->focus(panel->id);
        program.driver->key("Escape");
        return program.waitFor([&] { return !program.otherWindow(); }) && titled;
    }
    bool savePanelOpens() { return panelOpens("s", "Save"); }

    WorkspaceWindow program{"1200x900x24", "workspace-window"};
    cv::Mat rest;   // the window with the photo open and its first cut-out
    cv::Rect photo; // where the scribble pane shows the photo
};

// In the move mode a drag of (+300, +200) toward the photo's bottom-right corner leaves the rectangle on
// the photo: its right and bottom edges on the photo's, its size as it was.
TEST_F(WorkspaceWindowTest, TheRectangleMovedTowardTheCornerStaysOnThePhoto) {
    ASSERT_NO_FATAL_FAILURE(open({400, 600}));
    // Around the photo, clear of the zoom slider's blue in the status line.
    const cv::Rect around =
        cv::Rect(photo.x - 16, photo.y - 16, photo.width + 32, photo.height + 32) & scribblePaneOf(rest);
    // The blue of the band and the handles reaches this far past the preset rectangle, the photo's middle
    // two thirds.
    const cv::Rect before = boundingBox(rest, around, isBlue);
    const cv::Point reach = before.br() - (photo.tl() + cv::Point(photo.width * 5 / 6, photo.height * 5 / 6));
    ASSERT_LT(std::max(reach.x, reach.y), 16) << before << " around the middle of " << photo;

    click(centre(keepBrush()) + cv::Point(0, kKeepToMove * kToolPitch));
    const cv::Point from = centre(before);
    program.driver->drag({program.onScreen(from), program.onScreen(from + cv::Point(300, 200))});
    const cv::Mat moved = settled();
    ASSERT_FALSE(moved.empty()) << program.why();
    test_support::imwrite(std::string(SCREEN_PICTURE_DIR) + "/rectangle_moved.png", moved);
    const cv::Rect band = boundingBox(moved, around, isBlue);
    ASSERT_GT(band.x, before.x + 20) << "the rectangle moved: " << band;
    EXPECT_NEAR(band.br().x - reach.x, photo.br().x, 2) << band << " on " << photo;
    EXPECT_NEAR(band.br().y - reach.y, photo.br().y, 2) << band << " on " << photo;
    EXPECT_NEAR(band.width, before.width, 1) << "the rectangle keeps its size";
    EXPECT_NEAR(band.height, before.height, 1) << "the rectangle keeps its size";
    EXPECT_EQ(boundingBox(moved, scribblePaneOf(moved), isPhoto), photo) << "the photo stays where it was";
}

// A 2 x 2 photo opened over the open one (File > Open...): an alert, and the open photo stays as it was,
// its picture, title and cut-out; the small photo shows nowhere.
TEST_F(WorkspaceWindowTest, APhotoTooSmallIsRefusedAndTheOpenPhotoStays) {
    ASSERT_NO_FATAL_FAILURE(open({400, 300}));
    const cv::Vec3b magenta(255, 0, 255);
    const std::string tiny = program.writePhoto("tiny.png", cv::Mat(2, 2, CV_8UC3, cv::Scalar(magenta)));
    ASSERT_FALSE(tiny.empty());
    const auto isTiny = [](const cv::Vec3b& bgr) { return nearColour(bgr, cv::Vec3b(255, 0, 255), 40); };

    std::optional<TopLevel> alert;
    ASSERT_NO_FATAL_FAILURE(openRefused(tiny, alert));
    const cv::Mat refused = settled();
    ASSERT_FALSE(refused.empty()) << "the photo's window stays; " << program.why();
    EXPECT_EQ(countPixels(refused, cv::Rect(0, 0, refused.cols, refused.rows), isTiny), 0);
    EXPECT_EQ(boundingBox(refused, scribblePaneOf(refused), isPhoto), photo);

    program.driver->focus(alert->id);
    program.driver->key("Return");
    ASSERT_TRUE(program.waitFor([&] { return !program.otherWindow(); })) << "the alert closes";
    const cv::Mat after = settled();
    ASSERT_FALSE(after.empty()) << program.why();
    EXPECT_EQ(cv::norm(after, rest, cv::NORM_INF), 0) << "the window shows the open work as before";
}

// After a click on the instruction text above the photo, Ctrl+Z takes the keep stroke back and
// Shift+Ctrl+Z brings it back; so too after a click on the zoom slider, which takes the keyboard focus. The
// View menu's Normal View (Ctrl+1) and Zoom to Fit (Ctrl+0) and the File menu's Save... (Ctrl+S) answer
// there too.
TEST_F(WorkspaceWindowTest, TheMenusShortcutsWorkAfterAClickOnTheInstructionOrAControl) {
    ASSERT_NO_FATAL_FAILURE(open({400, 300}));
    click(centre(keepBrush()));
    const std::vector<cv::Point> stroke = {photo.tl() + cv::Point(photo.width / 4, photo.height / 2),
                                           photo.tl() + cv::Point(photo.width * 3 / 4, photo.height / 2)};
    program.driver->drag({program.onScreen(stroke[0]), program.onScreen(stroke[1])});
    const auto strokeShown = [](const cv::Mat& window) {
        return countPixels(window, scribblePaneOf(window), isKeepStroke) > 200;
    };
    const auto strokeGone = [](const cv::Mat& window) {
        return countPixels(window, scribblePaneOf(window), isKeepStroke) == 0;
    };
    ASSERT_TRUE(program.shows(strokeShown)) << "the keep stroke shows; " << program.why();

    // The instruction's letters right of the menu bar's titles, which end left of the photo; the zoom
    // slider's blue in the status line, under the photo.
    const cv::Rect pane = scribblePaneOf(rest);
    const cv::Rect text = boundingBox(rest, cv::Rect(photo.x, 0, pane.br().x - photo.x, photo.y), isText);
    const cv::Rect slider =
        boundingBox(rest, cv::Rect(pane.x, photo.br().y, pane.width, rest.rows - photo.br().y), isBlue);
    ASSERT_FALSE(text.empty()) << "the instruction shows above the photo";
    ASSERT_FALSE(slider.empty()) << "the zoom slider shows under the photo";
    const struct {
        const char* what;
        cv::Point at;
    } places[] = {{"the instruction", centre(text)}, {"the zoom slider", centre(slider)}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        click(place.at);
        program.keyToMain("z", {"Control_L"});
        EXPECT_TRUE(program.shows(strokeGone)) << "Ctrl+Z takes the stroke back";
        program.keyToMain("z", {"Control_L", "Shift_L"});
        EXPECT_TRUE(program.shows(strokeShown)) << "Shift+Ctrl+Z brings it back";
    }

    const auto photoShown = [](const cv::Mat& window) {
        return boundingBox(window, scribblePaneOf(window), isPhoto);
    };
    program.keyToMain("1", {"Control_L"});
    EXPECT_TRUE(program.shows([&](const cv::Mat& window) {
        return std::abs(photoShown(window).width - 400) <= 2;
    })) << "Ctrl+1: normal view";
    program.keyToMain("0", {"Control_L"});
    EXPECT_TRUE(program.shows([&](const cv::Mat& window) { return photoShown(window) == photo; }))
        << "Ctrl+0: zoom to fit";

    program.keyToMain("s", {"Control_L"});
    std::optional<TopLevel> panel;
    ASSERT_TRUE(program.waitFor([&] { return (panel = program.otherWindow()).has_value(); }))
        << "Ctrl+S: the save panel; " << program.why();
    EXPECT_NE(panel->title.find("Save"), std::string::npos) << panel->title;
}

// The keyboard comes back to the window when its save panel, an alert or its open panel closes: Ctrl+S (or
// Ctrl+O), pressed without anything clicked or focused, opens the panel again. There is no window manager
// here to hand it back. The open panel is closed on a photo whose name was typed: the completion list
// that showed the name closes with the panel, instead of staying on the window with the keyboard.
TEST_F(WorkspaceWindowTest, TheKeyboardComesBackToTheWindowWhenItsPanelOrAlertCloses) {
    ASSERT_NO_FATAL_FAILURE(open({400, 300}));
    const std::string tiny = program.writePhoto("tiny.png", cv::Mat(2, 2, CV_8UC3, cv::Scalar(255, 0, 255)));
    ASSERT_FALSE(tiny.empty());
    program.keyToMain("s", {"Control_L"});
    std::optional<TopLevel> panel;
    ASSERT_TRUE(program.waitFor([&] { return (panel = program.otherWindow()).has_value(); }))
        << "Ctrl+S: the save panel; " << program.why();
    program.driver->focus(panel->id);
    program.driver->key("Escape");
    ASSERT_TRUE(program.waitFor([&] { return !program.otherWindow(); })) << "Escape closes the panel";
    EXPECT_TRUE(keyboardComesBack()) << "after the save panel closed; " << program.why();
    EXPECT_TRUE(savePanelOpens()) << "after the save panel closed; " << program.why();

    // An alert: a photo too small to cut out.
    std::optional<TopLevel> alert;
    ASSERT_NO_FATAL_FAILURE(openRefused(tiny, alert));
    program.driver->focus(alert->id);
    program.driver->key("Return");
    ASSERT_TRUE(program.waitFor([&] { return !program.otherWindow(); })) << "the alert closes";
    EXPECT_TRUE(keyboardComesBack()) << "after the alert closed; " << program.why();
    EXPECT_TRUE(savePanelOpens()) << "after the alert closed; " << program.why();

    // The open panel, on the photo itself, which opens anew.
    ASSERT_NO_FATAL_FAILURE(chooseInOpenPanel(program.outFile("photo.png"), panel));
    ASSERT_TRUE(program.waitFor([&] { return !program.otherWindow(); })) << "the open panel closes";
    EXPECT_TRUE(keyboardComesBack()) << "after the open panel closed; " << program.why();
    EXPECT_TRUE(panelOpens("o", "Open")) << "after the open panel closed; " << program.why();
}

// Two alerts at once: a start beside the running program hands it a damaged photo (a JPEG cut short) and a
// missing one. The missing one's alert shows at once, the damaged one's a second later over it, and the
// window they block does not take the keyboard from them: each Return closes the topmost alert, the
// keyboard goes to the one under it and after the last to the window, where Ctrl+S opens the save panel.
// Nothing here focuses a window: there is no window manager to do it, so the program must.
TEST_F(WorkspaceWindowTest, TwoAlertsAtOnceKeepTheKeyboardAndHandItOnAsEachCloses) {
    ASSERT_NO_FATAL_FAILURE(open({400, 300}));
    cv::Mat noise(300, 400, CV_8UC3);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    std::vector<uchar> jpeg;
    ASSERT_TRUE(test_support::imencode(".jpg", noise, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95}));
    ASSERT_GT(jpeg.size(), 20000u);
    const std::string broken = program.outFile("broken.jpg");
    std::ofstream(broken, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), 20000);
    const auto second = program.startAgain({broken, program.outFile("nothere.jpg")}, "second");
    ASSERT_TRUE(program.waitFor([&] { return !second->running(); })) << "the second start hands over";
    EXPECT_TRUE(second->exitedCleanly()) << second->why();

    ASSERT_TRUE(program.waitFor([&] { return program.otherWindows().size() == 2; }))
        << "both alerts show; " << program.why();
    const auto focusedOnTop = [&] {
        const std::vector<TopLevel> shown = program.otherWindows();
        return !shown.empty() && program.driver->focusedTopLevel() == shown.back().id;
    };
    // Whatever the program still does with the two files meanwhile, the keyboard ends on the topmost alert
    // (it may pass the window on the way: nothing here presses a key until it has settled).
    program.program->waitFor([] { return false; }, 3.0);
    ASSERT_TRUE(program.waitFor(focusedOnTop)) << "the topmost alert has the keyboard; " << program.why();

    for (const std::size_t left : {std::size_t(1), std::size_t(0)}) {
        program.driver->key("Return");
        ASSERT_TRUE(program.waitFor([&] { return program.otherWindows().size() == left; }))
            << "Return closes the topmost alert; " << program.why();
        if (left > 0) {
            EXPECT_TRUE(program.waitFor(focusedOnTop))
                << "the alert under it takes the keyboard; " << program.why();
        }
    }
    EXPECT_TRUE(keyboardComesBack()) << "after the last alert; " << program.why();
    EXPECT_TRUE(savePanelOpens()) << "after the last alert; " << program.why();
}

// The program's standard output is a pipe whose reader never reads (a launcher that captures the output
// and does not read it), already full: the cut-outs, whose engine prints its stages there, still come,
// and a save is not refused as if one were under way; the program quits cleanly.
TEST_F(WorkspaceWindowTest, AStandardOutputThatNobodyReadsHoldsNothingUp) {
    ASSERT_NO_FATAL_FAILURE(open({400, 300}, [] {
        // In the child: async-signal-safe calls only. The read end stays open, unread, in the program.
        static char block[4096];
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(126);
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        while (::write(ends[1], block, sizeof block) > 0) {
        }
        ::fcntl(ends[1], F_SETFL, 0);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
    }));
    program.driver->focus(program.mainWindow()->id);
    EXPECT_TRUE(savePanelOpens()) << program.why();

    // And it quits as ever, through the quit question.
    program.keyToMain("q", {"Control_L"});
    std::optional<TopLevel> question;
    ASSERT_TRUE(program.waitFor([&] {
        question = program.windowTitled([](const std::string& t) { return t == "Quit the app?"; });
        return question.has_value();
    })) << "the quit question; "
        << program.why();
    program.driver->focus(question->id);
    program.driver->key("Return");
    program.waitFor([&] { return !program.program->running(); });
    EXPECT_TRUE(program.program->exitedCleanly()) << program.why();
}

// Saves the cut-out as `path` through the save panel (Ctrl+S); a save asked for while a cut-out still
// runs is refused with an alert, which is answered before asking again. Whether the file came.
bool saveCutOut(WorkspaceWindow& program, const std::string& path) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        program.keyToMain("s", {"Control_L"});
        std::optional<TopLevel> dialog;
        if (!program.waitFor([&] { return (dialog = program.otherWindow()).has_value(); })) return false;
        program.driver->focus(dialog->id);
        if (dialog->title.find("Save") == std::string::npos) {
            program.driver->key("Return");
            if (!program.waitFor([&] { return !program.otherWindow(); })) return false;
            continue;
        }
        program.driver->key("a", {"Control_L"});
        program.driver->type(path);
        program.driver->key("Return");
        return program.waitFor([&] {
            return !program.otherWindow() && std::filesystem::exists(path) &&
                   !test_support::imread(path, cv::IMREAD_UNCHANGED).empty();
        });
    }
    return false;
}

// What descriptor `fd` of process `pid` is open on, "" when it is closed.
std::string descriptorTarget(pid_t pid, int fd) {
    char target[PATH_MAX] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, std::size_t(length)) : std::string();
}

// A launcher or a script that closed one of the program's standard streams: the stream is the null device
// in the program (the next file it opened, the X connection, would have taken its place), and the program
// shows its photo and saves the cut-out, whichever stream it was.
TEST(WorkspaceWindowStreams, AStartWithAClosedStandardStreamShowsItsPhotoAndSavesIt) {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE("descriptor " + std::to_string(stream) + " closed");
        WorkspaceWindow program("1200x900x24", "closed-stream");
        ASSERT_EQ(program.start("photo.png", cv::Mat(300, 400, CV_8UC3, cv::Scalar(kOrange)),
                                [stream] { ::close(stream); }),
                  "");
        ASSERT_TRUE(program.waitFor([&] { return program.mainWindow().has_value(); }))
            << "the photo opens; " << program.why();
        EXPECT_EQ(descriptorTarget(program.program->pid(), stream), "/dev/null");
        ASSERT_FALSE(program.settledCutOut(isPhoto).empty()) << "the window settles; " << program.why();
        const std::string saved = program.outFile("cut-out.png");
        EXPECT_TRUE(saveCutOut(program, saved)) << "the cut-out is saved; " << program.why();
    }
}

} // namespace
} // namespace workspace_window
