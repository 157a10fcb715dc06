// The workspace's resource helpers: pictures read from the resource folder, anew each time, and
// localised texts that default to their keys.
#include "library_resources.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QUuid>

namespace {

TEST(LibraryResources, PicturesAreReadAnewAndMissingOnesAreNull) {
    const QString folder = myLibraryResourcesBundle();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(myLibraryImageNamed("no-such-picture.png").isNull());
    EXPECT_TRUE(myLibraryImageNamed("").isNull());
    EXPECT_TRUE(myLibraryImageNamed("shaders").isNull()); // a folder, not a picture

    // A picture put into the resource folder for this test, then changed: the second read sees the change.
    const QString name = "test-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png";
    const QString path = QDir(folder).filePath(name);
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(QColor(255, 0, 0));
    ASSERT_TRUE(picture.save(path));
    const QImage first = myLibraryImageNamed(name);
    picture.fill(QColor(0, 0, 255));
    ASSERT_TRUE(picture.save(path));
    const QImage second = myLibraryImageNamed(name);
    QFile::remove(path);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(3, 2));
    EXPECT_EQ(first.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(second.pixelColor(0, 0), QColor(0, 0, 255));

    QFile text(QDir(folder).filePath(name + ".txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_TRUE(myLibraryImageNamed(name + ".txt").isNull());
    text.remove();
}

TEST(LibraryResources, LocalizedStringDefaultsToTheKey) {
    EXPECT_EQ(myLibraryLocalizedString("CFBundleName"), "CFBundleName");
    EXPECT_EQ(myLibraryLocalizedString("Öffnen"), "Öffnen");
}

} // namespace
