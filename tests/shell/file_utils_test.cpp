// The file utilities: which folders end with "/", the favourite-brush list copied once and never over the
// user's own, and the title-bar accessory's geometry.
#include "shell/bridges/title_bar_accessory.h"

#include "editor/host/file_utils.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Returns the whole file as one string, or an empty string when nothing can be read, which is why
// the favourite-list test asserts the bundled copy is non-empty before comparing.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FileUtilsTest : public ::testing::Test {
protected:
    // Must stay above the guards: members are built in declaration order, and the guards read this
    // folder's path.
    test_support::TempDir home{"shell_home"};
    test_support::EnvGuard homeGuard{"HOME", home.Path().c_str()};
    test_support::EnvGuard configGuard{"XDG_CONFIG_HOME", home.File("config").c_str()};
    test_support::EnvGuard cacheGuard{"XDG_CACHE_HOME", home.File("cache").c_str()};
};

TEST_F(FileUtilsTest, OnlyTheTemporaryFolderEndsWithASlash) {
    const std::string temp = getTempPath();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '/');
    EXPECT_EQ(getDocumentPath(), home.File("Documents"));
    // rfind with start 0 is a starts-with test: the caches folder must lie inside the redirected
    // cache folder.
    EXPECT_EQ(getCachesPath().rfind(home.File("cache"), 0), 0u);
    EXPECT_NE(getCachesPath().back(), '/');
    EXPECT_FALSE(getPathForResource("favouritebrushconfig", "txt").empty());
    EXPECT_EQ(getPathForResource("no such resource", "txt"), "");
    const double now = getTimeSince1970();
    EXPECT_GT(now, 1.7e9);
    // A whole-second value equals its own truncation, so this checks that sub-second precision is
    // kept.
    EXPECT_NE(now, double(long(now))); // with fractions (almost surely)
}

TEST_F(FileUtilsTest, TheFavouriteListIsCopiedOnceAndTheUsersEditsStay) {
    const std::string path = configFavouriteBrushFile();
    EXPECT_EQ(path, home.File("Documents/favouritebrushconfig.txt"));
    const std::string initial = ReadAll(getPathForResource("favouritebrushconfig", "txt"));
    ASSERT_FALSE(initial.empty());
    EXPECT_EQ(ReadAll(path), initial);
    // The copy must be writable by its owner, or the user's edit below could not be saved.
    EXPECT_TRUE(QFile::permissions(QString::fromStdString(path)) & QFile::WriteOwner);

    // Overwrite the copy, then ask again: a second call must not copy the bundled list back over
    // the edit.
    std::ofstream(path) << "my_brush\n";
    EXPECT_EQ(configFavouriteBrushFile(), path);
    EXPECT_EQ(ReadAll(path), "my_brush\n");
}

TEST(TitleBarAccessory, KeepsItsXSitsAboveTheContentAndAnchorsToTheNearerSide) {
    const struct {
        double x;
        int mask;
    } cases[] = {{500, kViewMinXMargin | kViewMinYMargin},
                 {20, kViewMaxXMargin | kViewMinYMargin},
                 {300, kViewMaxXMargin | kViewMinYMargin},
                 {300.5, kViewMinXMargin | kViewMinYMargin}};
    for (const auto& c : cases) {
        // A 400-high window with content up to 378 leaves 22 above it; the view goes 2 above that
        // edge at 380, with height 22 - 4 = 18.
        const TitleBarPlacement placed = placeViewInTitleBar(QSizeF(600, 400), 378, QRectF(c.x, 7, 90, 30));
        // The given y of 7 and height of 30 are dropped; only x survives.
        EXPECT_EQ(placed.frame, QRectF(c.x, 380, 90, 18)) << c.x;
        // x = 300 still gets the max-X mask, while 300.5 switches to min-X.
        EXPECT_EQ(placed.autoresizingMask, c.mask) << c.x;
    }
}

TEST(TitleBarAccessory, TheViewGoesToTheTopOfTheWindowAndKeepsItsRightMargin) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    auto* view = new QWidget;
    view->setGeometry(500, 100, 90, 30);
    addViewToTitleBar(&window, view, 0);
    EXPECT_EQ(view->parentWidget(), &window);
    EXPECT_EQ(view->x(), 500);
    EXPECT_EQ(view->y(), 2);
    // max keeps the height at zero when the title bar is under 4 high.
    EXPECT_EQ(view->height(), std::max(0, int(heightOfTitleBar(&window)) - 4));
    window.resize(700, 400);
    // 600 - 500 - 90 = 10 before the resize and 700 - 600 - 90 = 10 after it, so the right margin
    // holds.
    EXPECT_EQ(view->x(), 600);
}

} // namespace
