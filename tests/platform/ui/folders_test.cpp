// The private temporary folder and the cache folder: where they are made, their mode, the refusal of an
// entry under the temporary folder's name that is not the user's own real folder, the fallback, and the
// reasons given when there is no folder.
#include "platform/ui/folders.h"

#include "support/env_guard.h"
#include "support/private_mounts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::EnvGuard;

const std::string kFolderName = "photocutout-" + std::to_string(::getuid());

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// An entry under the runtime folder that is not the user's own real folder (another user may have made it
// first) is never used: the start falls back to the one place under the user's cache folder, the same
// every time, which no other user can take.
TEST(TemporaryFolder, IsMadePrivateOrFallsBackToTheCacheFolder) {
    struct Case {
        const char* what;
        std::function<void(const std::string& entry)> prepare;
        bool usable;
    } cases[] = {
        {"missing", [](const std::string&) {}, true},
        {"own folder, too open",
         [](const std::string& e) {
             ASSERT_EQ(::mkdir(e.c_str(), 0700), 0);
             ASSERT_EQ(::chmod(e.c_str(), 0777), 0);
         },
         true},
        {"link to a folder",
         [](const std::string& e) {
             ::mkdir((e + ".real").c_str(), 0700);
             ASSERT_EQ(::symlink((e + ".real").c_str(), e.c_str()), 0);
         },
         false},
        {"regular file",
         [](const std::string& e) {
             QFile f(QString::fromStdString(e));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         false},
        {"another user's folder",
         [](const std::string& e) {
             ASSERT_EQ(::mkdir(e.c_str(), 0777), 0);
             // Only the superuser can give a folder away; others see the case as a folder of their own.
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(e.c_str(), 4242, 4242), 0);
             }
         },
         ::geteuid() != 0},
    };
    for (const Case& k : cases) {
        QTemporaryDir runtime, cache;
        const std::string entry = runtime.path().toStdString() + "/" + kFolderName;
        k.prepare(entry);
        const EnvGuard env("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData());
        const EnvGuard cacheEnv("XDG_CACHE_HOME", cache.path().toUtf8().constData());
        const std::string expected = k.usable ? entry : cache.path().toStdString() + "/photocutout/runtime";
        QString why;
        const QString folder = ui::temporaryFolder(&why);
        EXPECT_EQ(folder.toStdString(), expected) << k.what << ": " << why.toStdString();
        EXPECT_EQ(modeOf(expected), 0700u) << k.what;
        EXPECT_EQ(ui::temporaryFolder(), folder) << k.what; // stable across calls
    }
}

const char* const kReadOnlyChild = "TEMPORARY_FOLDER_READ_ONLY_CHILD";

// A runtime folder of the right owner and mode on a read-only file system (a mount, which only a child
// with mounts of its own can make) holds no lock or socket: it is passed over for the cache folder's.
TEST(TemporaryFolder, AReadOnlyRuntimeFolderIsPassedOver) {
    if (!test_support::runTestInChild("TemporaryFolderChild.ReadOnlyRuntime", kReadOnlyChild, "1",
                                      test_support::ChildMounts::Private))
        GTEST_SKIP() << "a read-only folder needs a mount: " << test_support::privateMountsUnavailable();
}

TEST(TemporaryFolderChild, ReadOnlyRuntime) {
    if (!std::getenv(kReadOnlyChild)) GTEST_SKIP() << "run by AReadOnlyRuntimeFolderIsPassedOver";
    QTemporaryDir runtime, cache;
    const std::string entry = runtime.path().toStdString() + "/" + kFolderName;
    ASSERT_EQ(::mkdir(entry.c_str(), 0700), 0);
    const test_support::MountsAt mounts(runtime.path().toStdString());
    ASSERT_TRUE(test_support::mountReadOnly(runtime.path().toStdString()));
    const EnvGuard env("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData());
    const EnvGuard cacheEnv("XDG_CACHE_HOME", cache.path().toUtf8().constData());
    EXPECT_EQ(ui::temporaryFolder(), cache.path() + "/photocutout/runtime");
}

TEST(TemporaryFolder, WithoutARuntimeFolderFallsBackToTheCacheFolderNotTmpdir) {
    QTemporaryDir tmp, cache;
    const EnvGuard runtime("XDG_RUNTIME_DIR", "/nonexistent-runtime-folder");
    const EnvGuard tmpdir("TMPDIR", (tmp.path() + "/").toUtf8().constData());
    const EnvGuard cacheEnv("XDG_CACHE_HOME", (cache.path() + "/").toUtf8().constData());
    EXPECT_EQ(ui::temporaryFolder(), cache.path() + "/photocutout/runtime");
    const EnvGuard unset("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(ui::temporaryFolder(), cache.path() + "/photocutout/runtime");
}

// Neither place usable: no folder, and the reason names each place tried with its own reason.
TEST(TemporaryFolder, NoFolderNamesEachPlaceAndItsReason) {
    QTemporaryDir runtime, home;
    const std::string entry = runtime.path().toStdString() + "/" + kFolderName;
    QFile(QString::fromStdString(entry)).open(QIODevice::WriteOnly);
    const std::string blocker = home.path().toStdString() + "/file";
    QFile(QString::fromStdString(blocker)).open(QIODevice::WriteOnly);
    const EnvGuard env("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData());
    const EnvGuard cacheEnv("XDG_CACHE_HOME", (blocker + "/cache").c_str());
    QString why;
    EXPECT_TRUE(ui::temporaryFolder(&why).isEmpty());
    EXPECT_TRUE(why.contains(QString::fromStdString("\"" + entry + "\" cannot be used: it is not a folder")))
        << why.toStdString();
    EXPECT_TRUE(
        why.contains(QString::fromStdString("\"" + blocker + "/cache/photocutout\" cannot be made: ")))
        << why.toStdString();
}

TEST(CacheFolder, FollowsXdgCacheHomeElseHome) {
    QTemporaryDir cache, home;
    {
        const EnvGuard env("XDG_CACHE_HOME", (cache.path() + "/deeper").toUtf8().constData());
        const QString folder = ui::cacheFolder();
        EXPECT_EQ(folder, cache.path() + "/deeper/photocutout");
        EXPECT_TRUE(QDir(folder).exists());
    }
    const EnvGuard relative("XDG_CACHE_HOME", "relative/cache"); // not absolute: ignored
    const EnvGuard homeEnv("HOME", home.path().toUtf8().constData());
    EXPECT_EQ(ui::cacheFolder(), home.path() + "/.cache/photocutout");

    QFile blocker(home.path() + "/.cache");
    ASSERT_TRUE(QDir(home.path() + "/.cache").removeRecursively());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    QString why;
    EXPECT_TRUE(ui::cacheFolder(&why).isEmpty());
    EXPECT_TRUE(why.contains(home.path() + "/.cache/photocutout")) << why.toStdString();
}

} // namespace
