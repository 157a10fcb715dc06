// User defaults kept in a private settings file: values survive into a new object, missing keys read as
// false, a file that cannot be written is reported, and the program's own file follows $XDG_CONFIG_HOME.
#include "platform/ui/user_defaults.h"

#include "support/env_guard.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using test_support::EnvGuard;

TEST(UserDefaults, ValuesPersistAndMissingKeysReadFalse) {
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.conf");
    {
        ui::UserDefaults defaults(path);
        EXPECT_FALSE(defaults.boolForKey("hideHelpWindow"));
        EXPECT_FALSE(defaults.value("hideHelpWindow").isValid());
        defaults.setBool("hideHelpWindow", true);
        defaults.setBool("NoRate", false);
        defaults.setValue("Rate1.01", 3);
        EXPECT_TRUE(defaults.synchronize());
    }
    const ui::UserDefaults reread(path);
    EXPECT_TRUE(reread.boolForKey("hideHelpWindow"));
    EXPECT_FALSE(reread.boolForKey("NoRate"));
    EXPECT_TRUE(reread.value("NoRate").isValid());
    EXPECT_EQ(reread.value("Rate1.01").toInt(), 3);
    EXPECT_TRUE(QFileInfo(path).isFile());
}

TEST(UserDefaults, AnUnwritableFileIsReported) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui::UserDefaults defaults(dir.filePath("file/defaults.conf")); // a file where the folder should be
    defaults.setBool("hideHelpWindow", true);
    EXPECT_FALSE(defaults.synchronize());
}

TEST(UserDefaults, StandardFileFollowsTheConfigHome) {
    QTemporaryDir dir;
    const EnvGuard config("XDG_CONFIG_HOME", dir.path().toUtf8().constData());
    ui::UserDefaults& defaults = ui::UserDefaults::standard();
    EXPECT_EQ(defaults.filePath(), dir.filePath("photocutout/settings.conf"));
    defaults.setBool("hideHelpWindow", true);
    EXPECT_TRUE(ui::UserDefaults(dir.filePath("photocutout/settings.conf")).boolForKey("hideHelpWindow"));
}

} // namespace
