// The bundle's information values and resource lookups.
#include "platform/ui/bundle.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>

namespace {

TEST(Bundle, InformationValues) {
    EXPECT_EQ(ui::infoValue("CFBundleName"), "Kestrav");
    EXPECT_TRUE(
        QRegularExpression("^\\d+\\.\\d+(\\.\\d+)?$").match(ui::infoValue("CFBundleVersion")).hasMatch())
        << ui::infoValue("CFBundleVersion").toStdString();
    EXPECT_TRUE(ui::infoValue("CFBundleIdentifier").isEmpty());
}

TEST(Bundle, ResourceLookups) {
    const QString folder = ui::resourceFolder();
    ASSERT_FALSE(folder.isEmpty()) << "the build tree keeps a copy of the resources";
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A shader lies in the "shaders" subfolder and is found with or without a separate type.
    const QString shader = ui::pathForResource("ColorInvertFilter", "fsh");
    EXPECT_EQ(shader, folder + "/shaders/ColorInvertFilter.fsh");
    EXPECT_EQ(ui::pathForResource("ColorInvertFilter.fsh", ""), shader);

    EXPECT_TRUE(ui::pathForResource("no-such-picture", "png").isEmpty());
    EXPECT_TRUE(ui::pathForResource("", "fsh").isEmpty());
    EXPECT_TRUE(ui::pathForResource("../resources/shaders/ColorInvertFilter", "fsh").isEmpty());
}

} // namespace
