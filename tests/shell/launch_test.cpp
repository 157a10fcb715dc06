// The launch's open-file requests (which files are taken, when "openImage" follows, requests held until the
// workspace is ready) and the hand-over of a second start's files to the running one.
#include "shell/OpenFileRequests.h"
#include "shell/SingleInstance.h"

#include "platform/ui/notification_center.h"
#include "support/event_loop.h"
#include "support/notification_capture.h"
#include "support/temp_dir.h"
#include "workspace/workspace_notifications.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

namespace {

constexpr const char* kReady = "testWorkspaceReady";

// Delayed calls kept until the test runs them: the clock is the test's.
struct FakeScheduler {
    struct Call {
        double seconds;
        std::function<void()> fn;
    };
    std::vector<Call> calls;
    shell::OpenFileRequests::Scheduler scheduler() {
        return [this](double seconds, std::function<void()> fn) {
            calls.push_back({seconds, std::move(fn)});
        };
    }
    void runAll() {
        std::vector<Call> due = std::exchange(calls, {});
        for (Call& call : due) call.fn();
    }
};

void touch(const std::string& path) { std::ofstream(path) << "x"; }

QStringList openedPaths(const test_support::NotificationCapture& capture) {
    QStringList paths;
    for (const ui::Notification& n : capture.received()) {
        EXPECT_EQ(n.object, nullptr);
        EXPECT_FALSE(n.value.isValid()) << "the paths travel in user info, not as the object";
        paths += n.userInfo.value(workspace::kFileNamesKey).toStringList();
    }
    return paths;
}

// Images by their names, and missing files (the workspace tells the user that they do not exist), are
// taken; an existing file of another type is not.
TEST(OpenFileRequests, TakesImagesAndMissingFilesAndPostsOneSecondLater) {
    test_support::TempDir dir("open-file");
    touch(dir.File("Photo.JPG"));
    touch(dir.File("notes.txt"));
    struct Case {
        std::string name;
        bool taken;
    };
    const Case cases[] = {
        {"Photo.JPG", true}, {"notes.txt", false}, {"missing.png", true}, {"missing", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::NotificationCapture capture({workspace::kOpenImageNotification});
        FakeScheduler clock;
        shell::OpenFileRequests requests(kReady, clock.scheduler());
        ui::NotificationCenter::defaultCenter().postNotification(kReady);
        const QString path = c.name.empty() ? QString() : QString::fromStdString(dir.File(c.name));
        EXPECT_EQ(requests.openFile(path), c.taken);
        ASSERT_EQ(clock.calls.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(clock.calls[0].seconds, 1.0);
        }
        EXPECT_TRUE(capture.received().empty()) << "nothing before the delay";
        clock.runAll();
        EXPECT_EQ(openedPaths(capture), c.taken ? QStringList{path} : QStringList{});
    }
}

TEST(OpenFileRequests, EachRequestPostsOnce) {
    test_support::TempDir dir("open-file");
    touch(dir.File("a.png"));
    touch(dir.File("b.tiff"));
    test_support::NotificationCapture capture({workspace::kOpenImageNotification});
    FakeScheduler clock;
    shell::OpenFileRequests requests(kReady, clock.scheduler());
    ui::NotificationCenter::defaultCenter().postNotification(kReady);
    const QString a = QString::fromStdString(dir.File("a.png")),
                  b = QString::fromStdString(dir.File("b.tiff"));
    EXPECT_TRUE(requests.openFile(a));
    EXPECT_TRUE(requests.openFile(b));
    ASSERT_EQ(clock.calls.size(), 2u);
    EXPECT_EQ(clock.calls[1].seconds, 1.0) << "the delay is per request";
    clock.runAll();
    EXPECT_EQ(openedPaths(capture), (QStringList{a, b}));
}

// A photo named at launch falls due before a slow workspace listens: it waits and is opened, once.
TEST(OpenFileRequests, HeldUntilTheWorkspaceIsReady) {
    test_support::TempDir dir("open-file");
    touch(dir.File("photo.jpg"));
    const QString path = QString::fromStdString(dir.File("photo.jpg"));
    test_support::NotificationCapture capture({workspace::kOpenImageNotification});
    FakeScheduler clock;
    shell::OpenFileRequests requests(kReady, clock.scheduler());
    ASSERT_TRUE(requests.openFile(path));
    clock.runAll();
    EXPECT_TRUE(capture.received().empty());
    EXPECT_EQ(requests.heldPaths(), QStringList{path});

    ui::NotificationCenter::defaultCenter().postNotification(kReady);
    EXPECT_EQ(openedPaths(capture), QStringList{path});
    EXPECT_TRUE(requests.heldPaths().isEmpty());
    ui::NotificationCenter::defaultCenter().postNotification(kReady);
    EXPECT_EQ(capture.received().size(), 1u) << "a second announcement re-posts nothing";
}

TEST(SingleInstance, ASecondStartHandsItsFilesToTheFirst) {
    test_support::TempDir dir("instance");
    const QString folder = QString::fromStdString(dir.Path());
    shell::SingleInstance first(folder);
    QStringList received;
    first.setReceiver([&](const QString& path) { received += path; });
    ASSERT_EQ(first.claim({}), shell::SingleInstance::Role::Primary) << first.error().toStdString();

    const QStringList files = {"/photos/one.jpg", "/photos/two words.png"};
    {
        shell::SingleInstance second(folder);
        EXPECT_EQ(second.claim(files), shell::SingleInstance::Role::HandedOver)
            << second.error().toStdString();
    }
    EXPECT_TRUE(test_support::spinUntil([&] { return received.size() == files.size(); }));
    EXPECT_EQ(received, files);
}

// A socket file left by a program that crashed does not stop the next start; the lock goes with its owner.
TEST(SingleInstance, StaleSocketAndReleasedLock) {
    test_support::TempDir dir("instance");
    const QString folder = QString::fromStdString(dir.Path());
    touch(dir.File("instance.socket"));
    {
        shell::SingleInstance first(folder);
        ASSERT_EQ(first.claim({}), shell::SingleInstance::Role::Primary) << first.error().toStdString();
    }
    shell::SingleInstance next(folder);
    EXPECT_EQ(next.claim({}), shell::SingleInstance::Role::Primary) << next.error().toStdString();
    EXPECT_EQ(shell::SingleInstance(QString()).claim({}), shell::SingleInstance::Role::Failed);
}

} // namespace
