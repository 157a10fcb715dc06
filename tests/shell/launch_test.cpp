// The launch's open-file requests (which files are taken, when "openImage" follows, requests held until the
// workspace is ready, a hand-over's refused files named together) and the hand-over of a second start's
// files to the running one, also when the socket is abused.
#include "shell/application/AppController.h"
#include "shell/application/OpenFileRequests.h"
#include "shell/application/SingleInstance.h"
#include "shell/application/Startup.h"

#include "platform/ui/folders.h"
#include "platform/ui/notification_center.h"
#include "support/env_guard.h"
#include "support/event_loop.h"
#include "support/message_box_recorder.h"
#include "support/notification_capture.h"
#include "support/temp_dir.h"
#include "workspace/workspace_notifications.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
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
        test_support::NotificationCapture prepared({workspace::kPrepareImageNotification});
        FakeScheduler clock;
        shell::OpenFileRequests requests(kReady, clock.scheduler());
        ui::NotificationCenter::defaultCenter().postNotification(kReady);
        const QString path = c.name.empty() ? QString() : QString::fromStdString(dir.File(c.name));
        EXPECT_EQ(requests.openFile(path), c.taken);
        // The workspace may prepare a taken file during the delay.
        EXPECT_EQ(openedPaths(prepared), c.taken ? QStringList{path} : QStringList{});
        ASSERT_EQ(clock.calls.size(), c.taken ? 1u : 0u);
        if (c.taken) {
            EXPECT_EQ(clock.calls[0].seconds, 1.0);
        }
        EXPECT_TRUE(capture.received().empty()) << "nothing before the delay";
        clock.runAll();
        EXPECT_EQ(openedPaths(capture), c.taken ? QStringList{path} : QStringList{});
        EXPECT_EQ(prepared.received().size(), c.taken ? 1u : 0u) << "once, when the request is taken";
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

// One hand-over's files are checked by the decoder before they are requested: the refused ones come back
// together, each with its reason, and only the pictures are requested.
TEST(OpenFileRequests, AHandOverNamesItsRefusedFilesTogether) {
    test_support::TempDir dir("open-file");
    const std::string good = dir.File("good.png");
    std::ofstream(good, std::ios::binary)
        .write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x02\x08\x02\0\0\0", 29);
    QStringList bad;
    const auto add = [&](const std::string& name) {
        bad << QString::fromStdString(dir.File(name));
        return dir.File(name);
    };
    for (int i = 0; i < 14; ++i) add("missing" + std::to_string(i) + ".png");
    std::ofstream(add("text.png")) << "not a picture";
    std::ofstream(add("empty.jpg"));
    std::filesystem::create_directory(add("folder.png"));
    ASSERT_EQ(mkfifo(add("pipe.png").c_str(), 0600), 0);
    std::ofstream(add("tiny.gif"), std::ios::binary)
        .write(
            "GIF89a\x00\x80\x00\x20\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\x00\x80\x00\x20\0\x02\x02\x44\x01\0;",
            35);
    bad << QString(); // an empty argument
    ASSERT_EQ(bad.size(), 20);

    FakeScheduler clock;
    shell::OpenFileRequests requests(kReady, clock.scheduler());
    QStringList paths = bad;
    paths.insert(7, QString::fromStdString(good));
    const QStringList refused = requests.openFiles(paths);
    ASSERT_EQ(refused.size(), 20);
    for (qsizetype i = 0; i < bad.size(); ++i) {
        EXPECT_TRUE(refused[i].startsWith(bad[i] + ": ")) << refused[i].toStdString();
        EXPECT_GT(refused[i].size(), bad[i].size() + 2) << "a reason follows";
    }
    EXPECT_TRUE(refused[0].contains("does not exist")) << refused[0].toStdString();
    ASSERT_EQ(clock.calls.size(), 1u) << "only the picture is requested";
}

// One hand-over of 5,000 photos (a folder's "*.jpg") with refused files among them: each picture would
// replace the one before it, so only the last is prepared and opened, while every refused file is still
// named. So at most one prepared photo is alive on the workspace's side, not thousands.
TEST(OpenFileRequests, AFloodOfPhotosPreparesAndOpensOnlyTheLast) {
    test_support::TempDir dir("open-file");
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x02\x08\x02\0\0\0", 29);
    QStringList paths, refused;
    for (int i = 0; i < 5000; ++i) {
        const std::string path = dir.File("photo" + std::to_string(i) + ".jpg");
        if (i % 500 == 7) {
            refused << QString::fromStdString(path); // missing
        } else if (i % 500 == 9) {
            std::ofstream(path) << "not a picture";
            refused << QString::fromStdString(path);
        } else {
            std::ofstream(path, std::ios::binary) << png;
        }
        paths << QString::fromStdString(path);
    }
    paths << QString::fromStdString(dir.File("gone.png")); // the last path of all is refused
    refused << paths.last();
    const QString last = paths[4999];

    test_support::NotificationCapture prepared({workspace::kPrepareImageNotification});
    test_support::NotificationCapture opened({workspace::kOpenImageNotification});
    FakeScheduler clock;
    shell::OpenFileRequests requests(kReady, clock.scheduler());
    ui::NotificationCenter::defaultCenter().postNotification(kReady);
    const QStringList answer = requests.openFiles(paths);
    ASSERT_EQ(answer.size(), refused.size());
    for (qsizetype i = 0; i < refused.size(); ++i)
        EXPECT_TRUE(answer[i].startsWith(refused[i] + ": ")) << answer[i].toStdString();
    const QStringList preparations = openedPaths(prepared);
    ASSERT_EQ(preparations.size(), 1) << "one preparation";
    EXPECT_EQ(preparations[0], last) << "of the photo that is shown";
    ASSERT_EQ(clock.calls.size(), 1u) << "one open scheduled";
    clock.runAll();
    EXPECT_EQ(openedPaths(opened), QStringList{last});
}

// A later start as another process makes it: on a thread of its own, while the running program's main
// loop goes on here.
struct LaterStart {
    shell::SingleInstance::Role role = shell::SingleInstance::Role::Failed;
    QString error;
    double seconds = 0; // how long its claim took
};

// The program's limits with a later start's deadline of `handOverMs`.
shell::SingleInstance::Limits withDeadline(int handOverMs) {
    shell::SingleInstance::Limits limits;
    limits.handOverMs = handOverMs;
    return limits;
}

LaterStart startElsewhere(const QString& folder, const QStringList& files, int handOverMs = 10000) {
    LaterStart start;
    std::atomic<bool> done{false};
    std::thread thread([&] {
        QElapsedTimer clock;
        clock.start();
        shell::SingleInstance second(folder);
        second.setLimits(withDeadline(handOverMs));
        start.role = second.claim(files);
        start.error = second.error();
        start.seconds = clock.elapsed() / 1000.0;
        done = true;
    });
    EXPECT_TRUE(test_support::spinUntil([&] { return done.load(); }, handOverMs / 1000.0 + 60));
    thread.join();
    return start;
}

TEST(SingleInstance, ASecondStartHandsItsFilesToTheFirstAndKnowsTheyWereTaken) {
    test_support::TempDir dir("instance");
    const QString folder = QString::fromStdString(dir.Path());
    shell::SingleInstance first(folder);
    std::vector<QStringList> received;
    first.setReceiver([&](const QStringList& paths) { received.push_back(paths); });
    ASSERT_EQ(first.claim({}), shell::SingleInstance::Role::Primary) << first.error().toStdString();

    const QStringList files = {"/photos/one.jpg", "/photos/two words.png"};
    const LaterStart second = startElsewhere(folder, files);
    EXPECT_EQ(second.role, shell::SingleInstance::Role::HandedOver) << second.error.toStdString();
    EXPECT_EQ(received, std::vector<QStringList>{files}) << "taken before the answer, in one call";
}

// A running program that never answers (its main loop is busy), or that is at its connection limit and
// closes every connection at once: the later start tries again until its deadline, then fails saying so.
TEST(SingleInstance, AHandOverThatIsNotTakenFailsAtTheDeadline) {
    for (const bool atLimit : {false, true}) {
        SCOPED_TRACE(atLimit ? "at its limit" : "not answering");
        test_support::TempDir dir("instance");
        const QString folder = QString::fromStdString(dir.Path());
        shell::SingleInstance first(folder);
        shell::SingleInstance::Limits limits;
        limits.connections = atLimit ? 0 : 8;
        first.setLimits(limits);
        int handOvers = 0;
        first.setReceiver([&](const QStringList&) { ++handOvers; });
        ASSERT_EQ(first.claim({}), shell::SingleInstance::Role::Primary) << first.error().toStdString();

        LaterStart second;
        if (atLimit) {
            second = startElsewhere(folder, {"/photos/one.jpg"}, 600);
        } else {
            // The running program's loop never turns while the later start waits: it hears nothing.
            std::thread thread([&] {
                QElapsedTimer clock;
                clock.start();
                shell::SingleInstance later(folder);
                later.setLimits(withDeadline(600));
                second.role = later.claim({"/photos/one.jpg"});
                second.error = later.error();
                second.seconds = clock.elapsed() / 1000.0;
            });
            thread.join();
        }
        EXPECT_GE(second.seconds, 0.59) << "it tried until its deadline";
        EXPECT_EQ(second.role, shell::SingleInstance::Role::Failed);
        const std::string error = second.error.toStdString();
        EXPECT_NE(error.find("did not take the files to open within 0.6 s"), std::string::npos) << error;
        EXPECT_NE(error.find(first.socketPath().toStdString()), std::string::npos) << error;
        EXPECT_NE(error.find(atLimit ? "closed the connection unanswered" : "did not answer"),
                  std::string::npos)
            << error;
        test_support::spinFor(0.2);
        EXPECT_EQ(handOvers, 0);
    }
}

// What a local process can do to the socket: stream without end, open connections and hold them, send
// messages cut short, longer than the bound, or not a list of paths. None of it is answered or opened,
// none of it costs memory or descriptors for good, and a real hand-over afterwards still works.
TEST(SingleInstance, AbuseOfTheSocketIsRefusedAndLeavesTheHandOverWorking) {
    test_support::TempDir dir("instance");
    const QString folder = QString::fromStdString(dir.Path());
    shell::SingleInstance first(folder);
    first.setLimits({64 * 1024, 300, 4, 100});
    std::vector<QStringList> received;
    first.setReceiver([&](const QStringList& paths) { received.push_back(paths); });
    ASSERT_EQ(first.claim({}), shell::SingleInstance::Role::Primary) << first.error().toStdString();

    const auto connectClient = [&] {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(first.socketPath());
        EXPECT_TRUE(socket->waitForConnected(test_support::kDeadlineMilliseconds));
        return socket;
    };
    // A stream that never ends: dropped once it passes the message bound.
    auto stream = connectClient();
    const QByteArray chunk(16 * 1024, 'x');
    qint64 sent = 0;
    EXPECT_TRUE(test_support::spinUntil([&] {
        if (stream->state() != QLocalSocket::ConnectedState) return true;
        if (stream->bytesToWrite() < chunk.size()) sent += stream->write(chunk);
        return false;
    }));
    EXPECT_LT(sent, 4 * 1024 * 1024) << "the stream was not cut at its bound";

    // Connections held open without a byte, more than are served at once: all closed in time.
    std::vector<std::unique_ptr<QLocalSocket>> held;
    for (int i = 0; i < 20; ++i) held.push_back(connectClient());
    EXPECT_TRUE(test_support::spinUntil([&] {
        for (const auto& socket : held)
            if (socket->state() != QLocalSocket::UnconnectedState) return false;
        return true;
    }));

    const QByteArray good = shell::SingleInstance::handOverMessage({"/photos/one.jpg"});
    const auto withLength = [](quint32 length, const QByteArray& payload) {
        QByteArray message(4, '\0');
        qToBigEndian<quint32>(length, message.data());
        return message + payload;
    };
    struct Hostile {
        const char* what;
        QByteArray bytes;
        bool close; // the sender closes after its bytes (else it waits for an answer)
    };
    const Hostile hostile[] = {
        {"cut short, then closed", good.left(good.size() - 3), true},
        {"cut short, kept open", good.left(good.size() - 3), false},
        {"only part of its length", good.left(2), true},
        {"a length past the bound", withLength(64 * 1024 + 1, QByteArray(64, 'p')), false},
        {"a list claiming four billion paths", withLength(4, QByteArray("\xff\xff\xff\xf0", 4)), false},
        {"random bytes of the right length",
         withLength(22, QByteArray("\x00\x00\x00\x02garbage-garbage-!!", 22)), false},
        {"a list with bytes left over", withLength(quint32(good.size() - 4 + 3), good.mid(4) + "abc"), false},
        {"an empty message", withLength(0, {}), false},
        {"the old form without a length", good.mid(4), true},
    };
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(h.what);
        auto client = connectClient();
        client->write(h.bytes);
        client->flush();
        if (h.close) client->disconnectFromServer();
        EXPECT_TRUE(test_support::spinUntil([&] {
            return client->state() == QLocalSocket::UnconnectedState;
        })) << "the connection is closed";
        EXPECT_FALSE(client->readAll().contains(shell::SingleInstance::kTaken)) << "never answered as taken";
    }
    test_support::spinFor(0.2);
    EXPECT_TRUE(received.empty());

    const QStringList files = {"/photos/one.jpg"};
    const LaterStart second = startElsewhere(folder, files);
    EXPECT_EQ(second.role, shell::SingleInstance::Role::HandedOver) << second.error.toStdString();
    EXPECT_EQ(received, std::vector<QStringList>{files});
}

// The runtime folder may lie deeper than a socket's path can reach (108 bytes): the socket is reached
// through the folder all the same, by the running program and by a later start.
TEST(SingleInstance, ADeepFolderStillCarriesTheHandOver) {
    test_support::TempDir dir("instance");
    const std::string deep = dir.Path() + "/" + std::string(120, 'd');
    ASSERT_TRUE(std::filesystem::create_directory(deep));
    const QString folder = QString::fromStdString(deep);
    shell::SingleInstance first(folder);
    std::vector<QStringList> received;
    first.setReceiver([&](const QStringList& paths) { received.push_back(paths); });
    ASSERT_EQ(first.claim({}), shell::SingleInstance::Role::Primary) << first.error().toStdString();
    EXPECT_GT(first.socketPath().size(), 108);
    EXPECT_TRUE(std::filesystem::is_socket(first.socketPath().toStdString()))
        << "the socket lies in the folder";

    const LaterStart second = startElsewhere(folder, {"/photos/deep.jpg"});
    EXPECT_EQ(second.role, shell::SingleInstance::Role::HandedOver) << second.error.toStdString();
    EXPECT_EQ(received, std::vector<QStringList>{{"/photos/deep.jpg"}});
}

// With no usable runtime folder (none given, or another user's name in its place under a shared one), the
// starts meet in the one place under the user's cache folder: the second still reaches the first.
TEST(SingleInstance, StartsMeetInTheFallbackFolderWhenTheRuntimeFolderIsTaken) {
    test_support::TempDir runtime("runtime"), cache("cache");
    const std::string taken = runtime.File("photocutout-" + std::to_string(::getuid()));
    // What another user can leave under our name: a link to a folder of theirs.
    ASSERT_TRUE(std::filesystem::create_directory(runtime.File("theirs")));
    std::filesystem::create_directory_symlink(runtime.File("theirs"), taken);
    const test_support::EnvGuard runtimeVar("XDG_RUNTIME_DIR", runtime.Path().c_str());
    // Deep enough that the socket's path passes 108 bytes.
    const std::string cacheHome = cache.Path() + "/" + std::string(80, 'c');
    const test_support::EnvGuard cacheVar("XDG_CACHE_HOME", cacheHome.c_str());

    const QString folder = ui::temporaryFolder();
    ASSERT_EQ(folder.toStdString(), cacheHome + "/photocutout/runtime");
    shell::SingleInstance first(folder);
    std::vector<QStringList> received;
    first.setReceiver([&](const QStringList& paths) { received.push_back(paths); });
    ASSERT_EQ(first.claim({}), shell::SingleInstance::Role::Primary) << first.error().toStdString();
    const LaterStart second = startElsewhere(ui::temporaryFolder(), {"/photos/one.jpg"});
    EXPECT_EQ(second.role, shell::SingleInstance::Role::HandedOver) << second.error.toStdString();
    EXPECT_EQ(received, std::vector<QStringList>{{"/photos/one.jpg"}});
    EXPECT_TRUE(std::filesystem::is_empty(runtime.File("theirs"))) << "nothing of ours in their folder";
}

// Out of file descriptors, an accept fails and the toolkit closes the server and removes its socket file;
// the running program opens it again once descriptors are free, so later starts still reach it.
TEST(SingleInstance, ListensAgainAfterAFailedAccept) {
    test_support::TempDir dir("instance");
    const QString folder = QString::fromStdString(dir.Path());
    shell::SingleInstance first(folder);
    first.setLimits({64 * 1024, 60000, 1000, 50});
    int handOvers = 0;
    first.setReceiver([&](const QStringList&) { ++handOvers; });
    ASSERT_EQ(first.claim({}), shell::SingleInstance::Role::Primary) << first.error().toStdString();

    // Every descriptor but one taken; a client takes that one, and the server's accept has none.
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
    ::close(taken.back());
    taken.pop_back();
    QLocalSocket client;
    client.connectToServer(first.socketPath());
    const bool refused = test_support::spinUntil([&] { return !first.isListening(); });
    client.abort();
    for (const int fd : taken) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(refused) << "the accept never failed";

    EXPECT_TRUE(test_support::spinUntil([&] { return first.isListening(); }));
    const LaterStart second = startElsewhere(folder, {"/photos/one.jpg"});
    EXPECT_EQ(second.role, shell::SingleInstance::Role::HandedOver) << second.error.toStdString();
    EXPECT_EQ(handOvers, 1);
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

// Every way the first step of a start can fail ends the start with an alert that names the folder (or
// the socket) and the reason; nothing else is shown and the program is not launched.
TEST(StartFailures, EachIsShownNamingTheFolderAndTheReason) {
    test_support::TempDir dir("start");
    const std::string notAFolder = dir.File("file");
    touch(notAFolder);
    const std::string lockInTheWay = dir.File("lock-in-the-way");
    std::filesystem::create_directories(lockInTheWay + "/instance.lock/x");
    const std::string socketInTheWay = dir.File("socket-in-the-way");
    std::filesystem::create_directories(socketInTheWay + "/instance.socket/x");
    const std::string running = dir.File("running");
    std::filesystem::create_directory(running);
    shell::SingleInstance first(QString::fromStdString(running));
    ASSERT_EQ(first.claim({}), shell::SingleInstance::Role::Primary) << first.error().toStdString();

    struct Case {
        const char* what;
        std::function<std::unique_ptr<shell::SingleInstance>()> instance;
        std::vector<std::string> named; // each in the alert's text
    };
    const auto in = [](const std::string& folder) {
        auto instance = std::make_unique<shell::SingleInstance>(QString::fromStdString(folder));
        instance->setLimits(withDeadline(500)); // the running program below never answers
        return instance;
    };
    const Case cases[] = {
        {"no private runtime folder",
         [&] {
             test_support::TempDir runtime("runtime");
             touch(runtime.File("photocutout-" + std::to_string(::getuid())));
             const test_support::EnvGuard runtimeVar("XDG_RUNTIME_DIR", runtime.Path().c_str());
             const test_support::EnvGuard cacheVar("XDG_CACHE_HOME", (notAFolder + "/cache").c_str());
             QString why;
             const QString folder = ui::temporaryFolder(&why);
             return std::make_unique<shell::SingleInstance>(folder, why);
         },
         {"There is no private runtime folder: ",
          "photocutout-" + std::to_string(::getuid()) + "\" cannot be used: it is not a folder",
          notAFolder + "/cache/photocutout\" cannot be made: "}},
        {"the folder is a file",
         [&] { return in(notAFolder); },
         {"The runtime folder \"" + notAFolder + "\" cannot be opened: Not a directory."}},
        {"a folder where the lock goes",
         [&] { return in(lockInTheWay); },
         {"The lock \"" + lockInTheWay + "/instance.lock\" cannot be opened: Is a directory."}},
        {"a folder where the socket goes",
         [&] { return in(socketInTheWay); },
         {"The program cannot listen on \"" + socketInTheWay + "/instance.socket\": "}},
        {"the running program does not take the files",
         [&] { return in(running); },
         {"The running program did not take the files to open within 0.5 s (through \"" + running +
          "/instance.socket\"): it did not answer."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::MessageBoxRecorder alerts;
        const std::unique_ptr<shell::SingleInstance> instance = c.instance();
        AppController controller({});
        EXPECT_EQ(shell::startProgram(*instance, controller, {"/photos/one.jpg"}, {0, 0, 800, 600}),
                  std::optional<int>(1));
        EXPECT_EQ(controller.window(), nullptr) << "not launched";
        ASSERT_EQ(alerts.received().size(), 1u);
        EXPECT_EQ(alerts.received()[0].title, shell::kStartFailureTitle);
        for (const std::string& part : c.named)
            EXPECT_NE(alerts.received()[0].text.find(part), std::string::npos) << alerts.received()[0].text;
    }
}

} // namespace
