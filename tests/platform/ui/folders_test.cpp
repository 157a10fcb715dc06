// The private temporary folder and the cache folder: where they are made, their mode, and refusal of an
// entry under the temporary folder's name that is not the user's own real folder.
#include "platform/ui/folders.h"

#include "support/env_guard.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

TEST(TemporaryFolder, IsMadePrivateOrRefused) {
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
    };
    for (const Case& k : cases) {
        QTemporaryDir runtime;
        const std::string entry = runtime.path().toStdString() + "/" + kFolderName;
        k.prepare(entry);
        const EnvGuard env("XDG_RUNTIME_DIR", runtime.path().toUtf8().constData());
        const QString folder = ui::temporaryFolder();
        if (!k.usable) {
            EXPECT_TRUE(folder.isEmpty()) << k.what;
            continue;
        }
        EXPECT_EQ(folder.toStdString(), entry) << k.what;
        EXPECT_EQ(modeOf(entry), 0700u) << k.what;
        EXPECT_EQ(ui::temporaryFolder(), folder) << k.what; // stable across calls
    }
}

TEST(TemporaryFolder, FallsBackToTmpdirWithoutARuntimeFolder) {
    QTemporaryDir tmp;
    const EnvGuard runtime("XDG_RUNTIME_DIR", "/nonexistent-runtime-folder");
    const EnvGuard tmpdir("TMPDIR", (tmp.path() + "/").toUtf8().constData());
    EXPECT_EQ(ui::temporaryFolder().toStdString(), tmp.path().toStdString() + "/" + kFolderName);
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
    EXPECT_TRUE(ui::cacheFolder().isEmpty());
}

} // namespace
