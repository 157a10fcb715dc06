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
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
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

// The launch holds a photo named at its start until the live document is open as well as the workspace
// ready, in either order: a launch whose document cannot be made opens none.
TEST(OpenFileRequests, HeldUntilTheLiveDocumentIsOpenToo) {
    test_support::TempDir dir("open-file");
    touch(dir.File("photo.jpg"));
    const QString path = QString::fromStdString(dir.File("photo.jpg"));
    for (const bool documentFirst : {false, true}) {
        SCOPED_TRACE(documentFirst ? "the document opens first" : "the workspace is ready first");
        test_support::NotificationCapture capture({workspace::kOpenImageNotification});
        FakeScheduler clock;
        shell::OpenFileRequests requests(kReady, clock.scheduler());
        requests.holdUntilDocumentOpens();
        ASSERT_TRUE(requests.openFile(path));
        clock.runAll();
        if (documentFirst)
            requests.documentOpened();
        else
            ui::NotificationCenter::defaultCenter().postNotification(kReady);
        EXPECT_TRUE(capture.received().empty()) << "one of the two is not enough";
        if (documentFirst)
            ui::NotificationCenter::defaultCenter().postNotification(kReady);
        else
            requests.documentOpened();
        EXPECT_EQ(openedPaths(capture), QStringList{path});
    }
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

// A start whose lock and socket lie in one folder.
shell::SingleInstance::Folders foldersIn(const QString& folder) { return {folder, folder, {}}; }
shell::SingleInstance::Folders foldersIn(const std::string& folder) {
    return foldersIn(QString::fromStdString(folder));
}

// The program's limits with a later start's deadline of `handOverMs`.
shell::SingleInstance::Limits withDeadline(int handOverMs) {
    shell::SingleInstance::Limits limits;
    limits.handOverMs = handOverMs;
    return limits;
}

// The running program's side: what it was handed, and how many connections it is done with.
struct Running {
    explicit Running(shell::SingleInstance::Folders folders, const shell::SingleInstance::Limits& limits = {})
        : instance(std::move(folders)) {
        instance.setLimits(limits);
        instance.setReceiver([this](const QStringList& paths, qsizetype beyond) {
            received.push_back(paths);
            pathsBeyond.push_back(beyond);
        });
        QObject::connect(&instance, &shell::SingleInstance::connectionEnded, [this](bool) { ++ended; });
    }
    shell::SingleInstance::Role claim() { return instance.claim({}); }

    shell::SingleInstance instance;
    std::vector<QStringList> received;
    std::vector<qsizetype> pathsBeyond;
    int ended = 0;
};

LaterStart startElsewhere(const shell::SingleInstance::Folders& folders, const QStringList& files,
                          int handOverMs = 10000) {
    LaterStart start;
    std::atomic<bool> done{false};
    std::thread thread([&] {
        QElapsedTimer clock;
        clock.start();
        shell::SingleInstance second(folders);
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

// Sends `bytes` to the running program from this thread (whose loop serves it) and returns what came back
// before it closed the connection.
QByteArray sendToRunning(const shell::SingleInstance& running, const QByteArray& bytes) {
    QLocalSocket client;
    client.connectToServer(running.socketAddress());
    EXPECT_TRUE(client.waitForConnected(test_support::kDeadlineMilliseconds));
    client.write(bytes);
    QByteArray answer;
    EXPECT_TRUE(test_support::spinUntil([&] {
        answer += client.readAll();
        return client.state() == QLocalSocket::UnconnectedState;
    }));
    return answer + client.readAll();
}

// The address of a socket at `path` (short enough), for the system's calls.
sockaddr_un socketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    EXPECT_LT(path.size(), sizeof address.sun_path) << path;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SingleInstance, ASecondStartHandsItsFilesToTheFirstAndKnowsTheyWereTaken) {
    test_support::TempDir dir("instance");
    Running first(foldersIn(dir.Path()));
    ASSERT_EQ(first.claim(), shell::SingleInstance::Role::Primary) << first.instance.error().toStdString();

    const QStringList files = {"/photos/one.jpg", "/photos/two words.png"};
    const LaterStart second = startElsewhere(foldersIn(dir.Path()), files);
    EXPECT_EQ(second.role, shell::SingleInstance::Role::HandedOver) << second.error.toStdString();
    EXPECT_EQ(first.received, std::vector<QStringList>{files}) << "taken before the answer, in one call";
    // A start without files is taken and heard too: the running program raises its window for it.
    const LaterStart third = startElsewhere(foldersIn(dir.Path()), {});
    EXPECT_EQ(third.role, shell::SingleInstance::Role::HandedOver) << third.error.toStdString();
    EXPECT_EQ(first.received, (std::vector<QStringList>{files, {}}));
}

// Whatever runtime folder two starts see (another one, or none, as a start from a terminal of another
// session), they meet beside the live document, in the one cache folder: the later start hands its files
// to the running program through the socket's path that the program recorded there, and never runs a
// second program on the same document. Two starts of different cache folders that share a runtime folder
// meet at its socket, so that its temporary files are never shared either.
TEST(SingleInstance, StartsThatSeeAnotherRuntimeFolderMeetBesideTheDocument) {
    struct Start {
        const char* cache;
        const char* runtime; // nullptr: XDG_RUNTIME_DIR unset
    };
    struct Case {
        const char* what;
        Start first, second;
    };
    const Case cases[] = {
        {"a runtime folder, then none", {"cache", "runtime-a"}, {"cache", nullptr}},
        {"none, then a runtime folder", {"cache", nullptr}, {"cache", "runtime-a"}},
        {"two runtime folders", {"cache", "runtime-a"}, {"cache", "runtime-b"}},
        {"two cache folders, one runtime folder", {"cache", "runtime-a"}, {"cache-b", "runtime-a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir("instance");
        for (const char* name : {"runtime-a", "runtime-b"}) std::filesystem::create_directory(dir.File(name));
        const auto foldersOf = [&](const Start& start) {
            const test_support::EnvGuard cache("XDG_CACHE_HOME", dir.File(start.cache).c_str());
            const test_support::EnvGuard runtime("XDG_RUNTIME_DIR",
                                                 start.runtime ? dir.File(start.runtime).c_str() : nullptr);
            return shell::SingleInstance::userFolders();
        };
        Running first(foldersOf(c.first));
        ASSERT_EQ(first.claim(), shell::SingleInstance::Role::Primary)
            << first.instance.error().toStdString();
        const shell::SingleInstance::Folders second = foldersOf(c.second);
        EXPECT_NE(second.document == first.instance.folders().document,
                  second.runtime == first.instance.folders().runtime)
            << "one folder shared, the other not";

        const LaterStart later = startElsewhere(second, {"/photos/one.jpg"});
        EXPECT_EQ(later.role, shell::SingleInstance::Role::HandedOver) << later.error.toStdString();
        EXPECT_EQ(first.received, std::vector<QStringList>{{"/photos/one.jpg"}});
    }
}

// What a later start finds beside the lock is taken as untrusted: it connects only to a socket of the
// user's, named by a short file of the user's holding one absolute path; anything else fails the start at
// its deadline, naming what it found. The record is made when the program listens and is whole.
TEST(SingleInstance, TheRecordedSocketIsTakenAsUntrusted) {
    test_support::TempDir dir("instance");
    for (const char* name : {"document", "runtime-a", "runtime-b"})
        std::filesystem::create_directory(dir.File(name));
    Running first(
        {QString::fromStdString(dir.File("document")), QString::fromStdString(dir.File("runtime-a")), {}});
    ASSERT_EQ(first.claim(), shell::SingleInstance::Role::Primary) << first.instance.error().toStdString();
    const std::string address = first.instance.addressPath().toStdString();
    const std::string socket = first.instance.socketPath().toStdString();
    ASSERT_EQ(fileText(address), socket) << "recorded once it listens";

    const auto record = [&](const std::string& text) {
        std::ofstream(address + ".test", std::ios::binary) << text;
        std::filesystem::rename(address + ".test", address);
    };
    const std::string plain = dir.File("plain");
    touch(plain);
    const std::string theirs = dir.File("theirs.socket");
    struct Case {
        const char* what;
        bool applies;
        std::function<void()> plant;
        std::string named;
    };
    const Case cases[] = {
        {"a file that is no socket", true, [&] { record(plain); },
         "\"" + plain + "\" is not a socket of this user"},
        {"a relative path", true, [&] { record("runtime-a/instance.socket"); },
         "\"" + address + "\" does not name where it listens"},
        {"a path past the bound", true, [&] { record("/" + std::string(5000, 's')); },
         "\"" + address + "\" does not name where it listens"},
        {"two lines", true, [&] { record(socket + "\n" + plain); },
         "\"" + address + "\" does not name where it listens"},
        {"a link to a good record", true,
         [&] {
             std::ofstream(dir.File("good")) << socket;
             std::filesystem::remove(address);
             std::filesystem::create_symlink(dir.File("good"), address);
         },
         "\"" + address + "\", where it records where it listens, cannot be read: "},
        {"nothing", true, [&] { std::filesystem::remove(address); },
         "it has not recorded where it listens (\"" + address + "\" is missing)"},
        // Only the superuser can give a socket to another user.
        {"another user's socket", ::geteuid() == 0,
         [&] {
             const sockaddr_un bound = socketAddress(theirs);
             const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&bound), sizeof bound), 0);
             ::close(fd);
             ASSERT_EQ(::chown(theirs.c_str(), 4321, 4321), 0);
             record(theirs);
         },
         "\"" + theirs + "\" is not a socket of this user"},
    };
    for (const Case& c : cases) {
        if (!c.applies) continue;
        SCOPED_TRACE(c.what);
        c.plant();
        shell::SingleInstance later({QString::fromStdString(dir.File("document")),
                                     QString::fromStdString(dir.File("runtime-b")),
                                     {}});
        later.setLimits(withDeadline(300));
        EXPECT_EQ(later.claim({"/photos/one.jpg"}), shell::SingleInstance::Role::Failed);
        EXPECT_NE(later.error().toStdString().find(c.named), std::string::npos)
            << later.error().toStdString();
    }
    record(socket);
    const LaterStart later = startElsewhere(
        {QString::fromStdString(dir.File("document")), QString::fromStdString(dir.File("runtime-b")), {}},
        {"/photos/one.jpg"});
    EXPECT_EQ(later.role, shell::SingleInstance::Role::HandedOver) << later.error.toStdString();
    EXPECT_EQ(first.received, std::vector<QStringList>{{"/photos/one.jpg"}}) << "only the real hand-over";
}

// A running program that takes no hand-overs for now (its launch failed, or its quit is decided) closes a
// whole message unanswered and hands nothing on, though its loop turns; the same message is taken once it
// takes hand-overs again.
TEST(SingleInstance, AHandOverIsLeftUnansweredWhileTheProgramTakesNone) {
    test_support::TempDir dir("instance");
    Running first(foldersIn(dir.Path()));
    ASSERT_EQ(first.claim(), shell::SingleInstance::Role::Primary) << first.instance.error().toStdString();
    bool taking = false;
    first.instance.setTaking([&taking] { return taking; });
    const QByteArray message = shell::SingleInstance::handOverMessage({"/photos/one.jpg"});
    EXPECT_EQ(sendToRunning(first.instance, message), QByteArray());
    EXPECT_TRUE(first.received.empty());
    taking = true;
    EXPECT_EQ(sendToRunning(first.instance, message), QByteArray(shell::SingleInstance::kTaken));
    EXPECT_EQ(first.received, std::vector<QStringList>{{"/photos/one.jpg"}});
}

// A later start that connected while the running program had left its main loop (it was quitting) gets
// no answer; the program then ends, and its socket goes. The later start runs the program itself, long
// before its deadline, rather than trying a socket that no longer exists.
TEST(SingleInstance, AStartMadeWhileTheRunningProgramQuitsRunsTheProgram) {
    test_support::TempDir dir("instance");
    auto first = std::make_unique<shell::SingleInstance>(foldersIn(dir.Path()));
    ASSERT_EQ(first->claim({}), shell::SingleInstance::Role::Primary) << first->error().toStdString();

    std::atomic<bool> begun{false}, done{false};
    LaterStart later;
    bool listening = false;
    // A thread of the toolkit's, as the start that becomes the running program listens on it.
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        QElapsedTimer clock;
        clock.start();
        shell::SingleInstance second(foldersIn(dir.Path()));
        begun = true;
        later.role = second.claim({"/photos/one.jpg"});
        later.error = second.error();
        later.seconds = clock.elapsed() / 1000.0;
        listening = second.isListening();
        done = true;
    }));
    thread->start();
    // This thread's loop does not turn from here on: the running program takes no connection.
    EXPECT_TRUE(test_support::pollUntil([&] { return begun.load(); }));
    // The program ends 0.3 s after the later start began, which has connected meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    first.reset();
    EXPECT_TRUE(test_support::pollUntil([&] { return done.load(); }));
    thread->wait();
    EXPECT_EQ(later.role, shell::SingleInstance::Role::Primary) << later.error.toStdString();
    EXPECT_LT(later.seconds, 5.0) << "long before its deadline of 10 s";
    EXPECT_TRUE(listening) << "it takes the hand-overs of the starts after it";
}

// Empty paths are dropped as the message is read, and one hand-over keeps at most kHandOverPaths paths,
// counting the rest for the alert that names the refused files. A message of nothing but empty paths
// (millions within the byte bound) makes no string of any.
TEST(SingleInstance, AHandOverKeepsItsNamedPathsUpToItsBound) {
    test_support::TempDir dir("instance");
    // Time enough for 64 MiB under a sanitizer.
    shell::SingleInstance::Limits limits;
    limits.connectionMs = test_support::kDeadlineMilliseconds;
    Running first(foldersIn(dir.Path()), limits);
    ASSERT_EQ(first.claim(), shell::SingleInstance::Role::Primary) << first.instance.error().toStdString();

    const qsizetype bound = shell::SingleInstance::kHandOverPaths;
    QStringList named, kept;
    for (qsizetype i = 0; i < bound + 7; ++i) {
        if (i % 1000 == 0) named << QString() << QString("");
        named << QString("/photos/%1.jpg").arg(i);
        if (i < bound) kept << named.last();
    }
    const LaterStart second = startElsewhere(foldersIn(dir.Path()), named);
    EXPECT_EQ(second.role, shell::SingleInstance::Role::HandedOver) << second.error.toStdString();
    ASSERT_EQ(first.received.size(), 1u);
    EXPECT_TRUE(first.received[0] == kept)
        << first.received[0].size() << " paths, the first " << first.received[0].value(0).toStdString();
    EXPECT_EQ(first.pathsBeyond[0], 7);

    // The largest message there is, of empty paths only.
    const qint64 bytes = shell::SingleInstance::Limits{}.messageBytes;
    QByteArray empties(4 + bytes, '\0');
    qToBigEndian<quint32>(quint32(bytes), empties.data());
    qToBigEndian<quint32>(quint32(bytes / 4 - 1), empties.data() + 4);
    EXPECT_EQ(sendToRunning(first.instance, empties), QByteArray(shell::SingleInstance::kTaken));
    ASSERT_EQ(first.received.size(), 2u);
    EXPECT_TRUE(first.received[1].isEmpty()) << first.received[1].size() << " paths";
    EXPECT_EQ(first.pathsBeyond[1], 0);
}

// A running program that never answers (its main loop is busy), or that is at its connection limit and
// closes every connection at once: the later start tries again until its deadline, then fails saying so.
TEST(SingleInstance, AHandOverThatIsNotTakenFailsAtTheDeadline) {
    for (const bool atLimit : {false, true}) {
        SCOPED_TRACE(atLimit ? "at its limit" : "not answering");
        test_support::TempDir dir("instance");
        shell::SingleInstance::Limits limits;
        limits.connections = atLimit ? 0 : 8;
        Running first(foldersIn(dir.Path()), limits);
        ASSERT_EQ(first.claim(), shell::SingleInstance::Role::Primary)
            << first.instance.error().toStdString();

        LaterStart second;
        if (atLimit) {
            second = startElsewhere(foldersIn(dir.Path()), {"/photos/one.jpg"}, 600);
        } else {
            // The running program's loop never turns while the later start waits: it hears nothing.
            std::thread thread([&] {
                QElapsedTimer clock;
                clock.start();
                shell::SingleInstance later(foldersIn(dir.Path()));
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
        EXPECT_NE(error.find("The running program did not take the files to open: "), std::string::npos)
            << error;
        EXPECT_NE(error.find(first.instance.socketPath().toStdString()), std::string::npos) << error;
        EXPECT_NE(
            error.find(atLimit ? "it closed the connection unanswered" : "it did not answer within 0.6 s"),
            std::string::npos)
            << error;
        // The server is done with the later start's connections: the one it served late (not answering), or
        // every one it closed at once, which a connection of the test's own, closed after them, follows.
        if (atLimit) {
            QLocalSocket last;
            last.connectToServer(first.instance.socketAddress());
            EXPECT_TRUE(
                test_support::spinUntil([&] { return last.state() == QLocalSocket::UnconnectedState; }));
        } else {
            EXPECT_TRUE(test_support::spinUntil([&] { return first.ended == 1; }));
        }
        EXPECT_TRUE(first.received.empty());
    }
}

// What a local process can do to the socket: stream without end, open connections and hold them, send
// messages cut short, longer than the bound, or not a list of paths. None of it is answered or opened,
// none of it costs memory or descriptors for good, and a real hand-over afterwards still works.
TEST(SingleInstance, AbuseOfTheSocketIsRefusedAndLeavesTheHandOverWorking) {
    test_support::TempDir dir("instance");
    Running first(foldersIn(dir.Path()), {64 * 1024, 300, 4, 100});
    ASSERT_EQ(first.claim(), shell::SingleInstance::Role::Primary) << first.instance.error().toStdString();

    int connections = 0;
    const auto connectClient = [&] {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(first.instance.socketPath());
        EXPECT_TRUE(socket->waitForConnected(test_support::kDeadlineMilliseconds));
        ++connections;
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
    // The server is done with every connection made to it, then none was taken.
    EXPECT_TRUE(test_support::spinUntil([&] { return first.ended == connections; }))
        << first.ended << " of " << connections;
    EXPECT_TRUE(first.received.empty());

    const QStringList files = {"/photos/one.jpg"};
    const LaterStart second = startElsewhere(foldersIn(dir.Path()), files);
    EXPECT_EQ(second.role, shell::SingleInstance::Role::HandedOver) << second.error.toStdString();
    EXPECT_EQ(first.received, std::vector<QStringList>{files});
}

// The runtime folder may lie deeper than a socket's path can reach (108 bytes): the socket is reached
// through the folder all the same, by the running program and by a later start.
TEST(SingleInstance, ADeepFolderStillCarriesTheHandOver) {
    test_support::TempDir dir("instance");
    const std::string deep = dir.Path() + "/" + std::string(120, 'd');
    ASSERT_TRUE(std::filesystem::create_directory(deep));
    Running first(foldersIn(deep));
    ASSERT_EQ(first.claim(), shell::SingleInstance::Role::Primary) << first.instance.error().toStdString();
    EXPECT_GT(first.instance.socketPath().size(), 108);
    EXPECT_TRUE(std::filesystem::is_socket(first.instance.socketPath().toStdString()))
        << "the socket lies in the folder";

    const LaterStart second = startElsewhere(foldersIn(deep), {"/photos/deep.jpg"});
    EXPECT_EQ(second.role, shell::SingleInstance::Role::HandedOver) << second.error.toStdString();
    EXPECT_EQ(first.received, std::vector<QStringList>{{"/photos/deep.jpg"}});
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

    const shell::SingleInstance::Folders folders = shell::SingleInstance::userFolders();
    ASSERT_EQ(folders.runtime.toStdString(), cacheHome + "/photocutout/runtime");
    Running first(folders);
    ASSERT_EQ(first.claim(), shell::SingleInstance::Role::Primary) << first.instance.error().toStdString();
    const LaterStart second = startElsewhere(shell::SingleInstance::userFolders(), {"/photos/one.jpg"});
    EXPECT_EQ(second.role, shell::SingleInstance::Role::HandedOver) << second.error.toStdString();
    EXPECT_EQ(first.received, std::vector<QStringList>{{"/photos/one.jpg"}});
    EXPECT_TRUE(std::filesystem::is_empty(runtime.File("theirs"))) << "nothing of ours in their folder";
}

// Out of file descriptors, an accept fails and the toolkit closes the server and removes its socket file;
// the running program opens it again once descriptors are free, so later starts still reach it.
TEST(SingleInstance, ListensAgainAfterAFailedAccept) {
    test_support::TempDir dir("instance");
    Running first(foldersIn(dir.Path()), {64 * 1024, 60000, 1000, 50});
    ASSERT_EQ(first.claim(), shell::SingleInstance::Role::Primary) << first.instance.error().toStdString();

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
    client.connectToServer(first.instance.socketPath());
    const bool refused = test_support::spinUntil([&] { return !first.instance.isListening(); });
    client.abort();
    for (const int fd : taken) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_TRUE(refused) << "the accept never failed";

    EXPECT_TRUE(test_support::spinUntil([&] { return first.instance.isListening(); }));
    const LaterStart second = startElsewhere(foldersIn(dir.Path()), {"/photos/one.jpg"});
    EXPECT_EQ(second.role, shell::SingleInstance::Role::HandedOver) << second.error.toStdString();
    EXPECT_EQ(first.received.size(), 1u);
}

// A socket file left by a program that crashed does not stop the next start; the lock goes with its owner.
TEST(SingleInstance, StaleSocketAndReleasedLock) {
    test_support::TempDir dir("instance");
    touch(dir.File("instance.socket"));
    {
        shell::SingleInstance first(foldersIn(dir.Path()));
        ASSERT_EQ(first.claim({}), shell::SingleInstance::Role::Primary) << first.error().toStdString();
    }
    shell::SingleInstance next(foldersIn(dir.Path()));
    EXPECT_EQ(next.claim({}), shell::SingleInstance::Role::Primary) << next.error().toStdString();
    EXPECT_EQ(shell::SingleInstance(shell::SingleInstance::Folders{}).claim({}),
              shell::SingleInstance::Role::Failed);
}

// Every way the first step of a start can fail ends the start with an alert that names the folder (or
// the file, or the socket) and the reason; nothing else is shown and the program is not launched.
TEST(StartFailures, EachIsShownNamingTheFolderAndTheReason) {
    test_support::TempDir dir("start");
    const std::string notAFolder = dir.File("file");
    touch(notAFolder);
    const std::string fresh = dir.File("fresh");
    const std::string lockInTheWay = dir.File("lock-in-the-way");
    std::filesystem::create_directories(lockInTheWay + "/instance.lock/x");
    const std::string socketLockInTheWay = dir.File("socket-lock-in-the-way");
    std::filesystem::create_directories(socketLockInTheWay + "/instance.socket.lock/x");
    const std::string socketInTheWay = dir.File("socket-in-the-way");
    std::filesystem::create_directories(socketInTheWay + "/instance.socket/x");
    // Running programs that never answer: their loop does not turn here. The second's backlog is full (it
    // is stopped, say), the third's runtime folder cannot be seen from where a later start runs.
    for (const char* name : {"running", "stopped", "unseen", "unseen-runtime", "elsewhere"})
        std::filesystem::create_directory(dir.File(name));
    std::vector<std::unique_ptr<shell::SingleInstance>> running;
    for (const auto& [document, runtime] : std::vector<std::pair<std::string, std::string>>{
             {"running", "running"}, {"stopped", "stopped"}, {"unseen", "unseen-runtime"}}) {
        running.push_back(std::make_unique<shell::SingleInstance>(shell::SingleInstance::Folders{
            QString::fromStdString(dir.File(document)), QString::fromStdString(dir.File(runtime)), {}}));
        ASSERT_EQ(running.back()->claim({}), shell::SingleInstance::Role::Primary)
            << running.back()->error().toStdString();
    }
    const std::string unseenSocket = running[2]->socketPath().toStdString();
    std::filesystem::rename(dir.File("unseen-runtime"), dir.File("unseen-runtime-moved"));
    struct Backlog {
        std::vector<int> connections;
        ~Backlog() {
            for (const int fd : connections) ::close(fd);
        }
    } backlog;
    const std::string stoppedSocket = running[1]->socketPath().toStdString();
    const sockaddr_un address = socketAddress(stoppedSocket);
    for (bool full = false; !full && backlog.connections.size() < 100000;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        full = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0;
        ASSERT_TRUE(!full || errno == EAGAIN) << std::strerror(errno);
        backlog.connections.push_back(fd);
    }

    struct Case {
        const char* what;
        std::function<std::unique_ptr<shell::SingleInstance>()> instance;
        std::vector<std::string> named; // each in the alert's text
    };
    const auto at = [](const std::string& document, const std::string& runtime) {
        auto instance = std::make_unique<shell::SingleInstance>(shell::SingleInstance::Folders{
            QString::fromStdString(document), QString::fromStdString(runtime), {}});
        instance->setLimits(withDeadline(500));
        return instance;
    };
    const auto foldersWith = [&](const std::string& runtimeEntry, const std::string& cacheHome) {
        test_support::TempDir runtime("runtime");
        touch(runtime.File(runtimeEntry));
        const test_support::EnvGuard runtimeVar("XDG_RUNTIME_DIR", runtime.Path().c_str());
        const test_support::EnvGuard cacheVar("XDG_CACHE_HOME", cacheHome.c_str());
        return std::make_unique<shell::SingleInstance>(shell::SingleInstance::userFolders());
    };
    const std::string ours = "photocutout-" + std::to_string(::getuid());
    const Case cases[] = {
        {"no cache folder",
         [&] { return foldersWith(ours, notAFolder + "/cache"); },
         {"There is no folder to keep the document in: the cache folder \"" + notAFolder +
          "/cache/photocutout\" cannot be made: "}},
        {"no private runtime folder",
         [&] {
             std::filesystem::create_directories(dir.File("cache/photocutout"));
             touch(dir.File("cache/photocutout/runtime"));
             return foldersWith(ours, dir.File("cache"));
         },
         {"There is no private runtime folder: ", ours + "\" cannot be used: it is not a folder",
          dir.File("cache/photocutout/runtime") + "\" cannot be used: it is not a folder"}},
        {"the cache folder is a file",
         [&] { return at(notAFolder, fresh); },
         {"The cache folder \"" + notAFolder + "\" cannot be opened: Not a directory."}},
        {"the runtime folder is a file",
         [&] {
             std::filesystem::create_directory(fresh);
             return at(fresh, notAFolder);
         },
         {"The runtime folder \"" + notAFolder + "\" cannot be opened: Not a directory."}},
        {"a folder where the lock goes",
         [&] { return at(lockInTheWay, fresh); },
         {"The lock \"" + lockInTheWay + "/instance.lock\" cannot be opened: Is a directory."}},
        {"a folder where the socket's lock goes",
         [&] { return at(fresh, socketLockInTheWay); },
         {"The lock \"" + socketLockInTheWay + "/instance.socket.lock\" cannot be opened: Is a directory."}},
        {"a folder where the socket goes",
         [&] { return at(socketInTheWay, socketInTheWay); },
         {"The program cannot listen on \"" + socketInTheWay + "/instance.socket\": "}},
        {"the running program does not take the files",
         [&] { return at(dir.File("running"), dir.File("elsewhere")); },
         {"The running program did not take the files to open: it did not answer within 0.5 s (through \"" +
          dir.File("running") + "/instance.socket\")."}},
        {"the running program does not accept the connection",
         [&] { return at(dir.File("stopped"), dir.File("elsewhere")); },
         {"The running program did not take the files to open: it did not accept the connection within 0.5 s "
          "(through \"" +
          stoppedSocket + "\")."}},
        {"the running program cannot be reached",
         [&] { return at(dir.File("unseen"), dir.File("elsewhere")); },
         {"The running program did not take the files to open: its socket \"" + unseenSocket +
          "\" cannot be reached: No such file or directory."}},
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
