// The real program's start as a user makes it, on an X server of the test's own, with the tutorial
// switched off: a second start that sees another runtime folder (or none) hands its photo to the running
// program and leaves its live document alone; a start made while the running program ends runs the
// program itself and opens its photo; one made while the quit question is up cancels the quit and opens
// its photo; one made while another start's launch runs and then fails is not told that its photo was
// taken; a quit during the start ends the program; a file-size limit is told in the start's alert, alone,
// instead of ending the program without a word or calling its photo damaged.
#include "program_process.h"
#include "x_driver.h"

#include "support/image_codecs.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using end_to_end::environmentWith;
using end_to_end::Program;
using end_to_end::TopLevel;
using end_to_end::XDriver;

constexpr double kStartSeconds = 90;

std::vector<std::string> without(std::vector<std::string> environment, const std::string& name) {
    std::erase_if(environment,
                  [&](const std::string& variable) { return variable.rfind(name + "=", 0) == 0; });
    return environment;
}

// How many of the system's sockets are bound in `folder`: a listening one, and one for each connection made
// to it, accepted or still waiting in its queue. (The toolkit binds its socket under a hidden folder beside
// the socket's place and then moves it there.)
int socketsIn(const std::string& folder) {
    std::ifstream table("/proc/net/unix");
    int count = 0;
    for (std::string line; std::getline(table, line);)
        if (line.find(" " + folder + "/") != std::string::npos) ++count;
    return count;
}

// In the program's process before it starts: past 16 KiB its writes fail (the GL driver's cache, the live
// document), and the signal that would end it has its default action: it is the program that sets it aside.
void limitFileSize() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGXFSZ, &action, nullptr);
    const rlimit limit{16 * 1024, 16 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

class ProgramStarts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
        driver = std::make_unique<XDriver>();
        ASSERT_TRUE(driver->connected()) << driver->error();
        environment = environmentWith(end_to_end::privateFolders(files.Path(), xvfb.display()));
        end_to_end::switchTutorialOff(files.Path());
        for (const char* name : {"one", "two"})
            ASSERT_TRUE(
                test_support::imwrite(photo(name), cv::Mat(120, 160, CV_8UC3, cv::Scalar(40, 160, 90))));
    }

    std::string photo(const std::string& name) const { return files.File("out/" + name + ".png"); }
    std::unique_ptr<Program> start(const std::string& name, const std::vector<std::string>& photos,
                                   const std::vector<std::string>& variables,
                                   const std::function<void()>& inChild = {}) {
        return std::make_unique<Program>(PHOTOCUTOUT_PATH, photos, variables, files.File("out"),
                                         files.File(name + ".log"), inChild);
    }
    std::string runtimeFolder() const {
        return files.File("runtime/photocutout-" + std::to_string(::getuid()));
    }
    std::optional<TopLevel> windowTitled(const std::string& part) {
        for (const TopLevel& window : driver->topLevels())
            if (window.title.find(part) != std::string::npos) return window;
        return std::nullopt;
    }
    // Presses Return in the window titled with `title` whenever it shows, as its default button's answer
    // (it may show before it takes keys), until `program` ends or its deadline passes.
    void answerUntilItEnds(Program& program, const std::string& title) {
        program.waitFor(
            [&] {
                if (const std::optional<TopLevel> window = windowTitled(title)) {
                    driver->focus(window->id);
                    driver->key("Return");
                }
                return false;
            },
            kStartSeconds);
    }
    // Whether a window shows the photo `name`.
    bool shows(const std::string& name) { return windowTitled(" - " + name + ".png").has_value(); }

    test_support::XvfbServer xvfb{"1280x1024x24"};
    test_support::TempDir files{"program-starts"};
    std::unique_ptr<XDriver> driver;
    std::vector<std::string> environment;
};

// Two starts of one user that see different runtime folders (a desktop's, and none from a terminal of
// another session) share the cache folder: the second hands its photo to the running program and ends,
// and the running program's live document stays the same file while it runs.
TEST_F(ProgramStarts, AStartWithoutTheRuntimeFolderHandsItsPhotoToTheRunningProgram) {
    const std::string live = files.File("cache/photocutout/1374142160.064110.dwdb");
    struct stat before {};
    const auto first = start("first", {photo("one")}, environment);
    ASSERT_TRUE(
        first->waitFor([&] { return shows("one") && ::stat(live.c_str(), &before) == 0; }, kStartSeconds))
        << first->why();

    const auto second = start("second", {photo("two")}, without(environment, "XDG_RUNTIME_DIR"));
    // The running program shows the photo a second after it took it, by when the second start has ended;
    // a second program would show it in a window of its own.
    EXPECT_TRUE(first->waitFor([&] { return shows("two"); }, kStartSeconds)) << first->why();
    EXPECT_TRUE(first->waitFor([&] { return !second->running(); }, 30)) << "it handed over and ended";
    EXPECT_TRUE(second->exitedCleanly()) << second->why();
    struct stat after {};
    EXPECT_EQ(::stat(live.c_str(), &after), 0) << "the live document is where it was";
    EXPECT_EQ(after.st_ino, before.st_ino) << "and the same file";
    EXPECT_TRUE(first->running()) << first->why();
}

// A start made while the running program ends: it connected and got no answer (the running program,
// stopped, took nothing), and then the program ended. The start runs the program and opens its photo.
TEST_F(ProgramStarts, AStartMadeWhileTheRunningProgramEndsOpensItsPhoto) {
    const std::string runtime = runtimeFolder();
    auto first = start("first", {}, environment);
    ASSERT_TRUE(first->waitFor([&] { return socketsIn(runtime) == 1 && !driver->topLevels().empty(); },
                               kStartSeconds))
        << first->why();
    first->pause(true);
    const auto second = start("second", {photo("two")}, environment);
    ASSERT_TRUE(second->waitFor([&] { return socketsIn(runtime) == 2; }, kStartSeconds))
        << "its connection waits for the stopped program; " << second->why();
    first.reset(); // the program ends, and its locks with it
    EXPECT_TRUE(second->waitFor(
        [&] { return shows("two") || second->output().find("Cannot start") != std::string::npos; },
        kStartSeconds));
    EXPECT_TRUE(shows("two")) << second->why();
}

// The user asks to quit and, while the quit question is up, opens a photo from elsewhere (a second start
// with it), then presses Quit. The photo is the later request: the quit question goes, the running program
// shows the photo and goes on running, and the second start, whose photo was taken, has ended.
TEST_F(ProgramStarts, AStartMadeWhileTheQuitQuestionIsUpCancelsTheQuitAndOpensItsPhoto) {
    const auto first = start("first", {photo("one")}, environment);
    std::optional<TopLevel> main;
    ASSERT_TRUE(
        first->waitFor([&] { return (main = windowTitled(" - one.png")).has_value(); }, kStartSeconds))
        << first->why();
    std::optional<TopLevel> question;
    // Ctrl+Q, pressed again until the window has taken it (it may show before it takes keys).
    ASSERT_TRUE(first->waitFor(
        [&] {
            if ((question = windowTitled("Quit the app?"))) return true;
            driver->focus(main->id);
            driver->key("q", {"Control_L"});
            return false;
        },
        kStartSeconds))
        << "the quit question; " << first->why();

    const auto second = start("second", {photo("two")}, environment);
    second->waitFor([] { return false; }, kStartSeconds); // until it ends
    EXPECT_TRUE(second->exitedCleanly()) << "its photo was taken; " << second->why();
    // Quit, pressed on the question if it still shows.
    if ((question = windowTitled("Quit the app?"))) {
        driver->focus(question->id);
        driver->key("Return");
    }
    EXPECT_TRUE(first->waitFor([&] { return shows("two") && !windowTitled("Quit the app?"); }, kStartSeconds))
        << first->why();
    EXPECT_TRUE(first->running()) << first->why();
}

// A start made while another start's launch runs, a launch that then fails (past a file-size limit its
// live document cannot be made): the photo is not said to be taken by a program that ends without opening
// it. The later start waits; once the failed one has ended it runs the program itself and shows its photo,
// or, if that comes past its patience, it says that its photo was not taken.
TEST_F(ProgramStarts, AStartMadeWhileAnotherStartFailsIsNotToldItsPhotoWasTaken) {
    const std::string runtime = runtimeFolder();
    const std::string address = files.File("cache/photocutout/instance.address");
    const auto first = start("first", {}, environment, limitFileSize);
    // Held still as soon as it listens and has recorded where, before its launch waits on its loop, where
    // it serves hand-overs.
    ASSERT_TRUE(
        first->waitFor([&] { return socketsIn(runtime) == 1 && ::access(address.c_str(), F_OK) == 0; },
                       kStartSeconds, 0.002))
        << first->why();
    first->pause(true);
    const auto second = start("second", {photo("two")}, environment);
    ASSERT_TRUE(second->waitFor([&] { return socketsIn(runtime) == 2; }, kStartSeconds))
        << "its connection waits for the held start; " << second->why();
    first->pause(false);
    ASSERT_TRUE(first->waitFor([&] { return windowTitled("Cannot start").has_value(); }, kStartSeconds))
        << first->why();
    answerUntilItEnds(*first, "Cannot start");
    EXPECT_EQ(first->ending(), "exit code 1") << first->why();
    const std::string untaken = "Cannot start: The running program did not take the files to open";
    second->waitFor([&] { return shows("two") || second->output().find(untaken) != std::string::npos; },
                    kStartSeconds);
    EXPECT_FALSE(second->exitedCleanly()) << "its photo was not taken; " << second->why();
    EXPECT_TRUE(shows("two") || second->output().find(untaken) != std::string::npos) << second->why();
}

// The user closes the window as soon as it shows, while the start still runs (the photo not shown yet),
// and answers Quit: the program ends, rather than run on without its window and refuse every later start.
// A later start then runs the program and shows its photo.
TEST_F(ProgramStarts, AQuitDuringTheStartEndsTheProgram) {
    const auto first = start("first", {photo("one")}, environment);
    std::optional<TopLevel> window;
    // Held still the moment its window shows, and asked to close then: the close comes within the launch.
    ASSERT_TRUE(
        first->waitFor([&] { return (window = windowTitled("Kestrav")).has_value(); }, kStartSeconds, 0.002))
        << first->why();
    first->pause(true);
    driver->close(window->id);
    first->pause(false);
    ASSERT_TRUE(first->waitFor([&] { return windowTitled("Quit the app?").has_value(); }, kStartSeconds))
        << "the quit question; " << first->why();
    answerUntilItEnds(*first, "Quit the app?"); // Quit, the default
    EXPECT_EQ(first->ending(), "exit code 0") << first->why();
    const auto second = start("second", {photo("two")}, environment);
    EXPECT_TRUE(second->waitFor([&] { return shows("two"); }, kStartSeconds)) << second->why();
}

// Past a file-size limit the program's writes fail (the GL driver's cache, the live document): the start's
// alert tells it as it tells a full disk, and the program ends once the alert is read, instead of being
// ended by the signal without a word. The photo named is fine: it is not opened, and not called damaged, by
// a start that cannot work; nor is the photo named that is not there told of: the alert says only why the
// program cannot start.
TEST_F(ProgramStarts, AFileSizeLimitIsToldAsAFullDiskIs) {
    const auto program = start("program", {photo("one"), photo("missing")}, environment, limitFileSize);
    const std::string told = "Cannot start: The live document \"" +
                             files.File("cache/photocutout/1374142160.064110.dwdb") +
                             "\" cannot be made: File too large.";
    std::optional<TopLevel> alert;
    ASSERT_TRUE(program->waitFor(
        [&] {
            alert = windowTitled("Cannot start");
            return alert && program->output().find(told) != std::string::npos;
        },
        kStartSeconds))
        << program->why();
    // The photo's open would have come a second after its request, and its import a moment later: while
    // the alert waits to be read, no other alert comes.
    const auto otherDialog = [&] {
        for (const TopLevel& window : driver->topLevels())
            if (window.id != alert->id && window.title.find("Kestrav") == std::string::npos) return true;
        const std::string& output = program->output();
        return output.find("damaged") != std::string::npos || output.find("Not opened") != std::string::npos;
    };
    EXPECT_FALSE(program->waitFor(otherDialog, 8)) << program->why();
    EXPECT_FALSE(shows("one")) << "the photo is not opened";
    answerUntilItEnds(*program, "Cannot start");
    EXPECT_EQ(program->ending(), "exit code 1") << program->why();
}

} // namespace
