// Background photos: the cap at 1472 pixels and the reading of files, good and bad.
#include "result/BackgroundPhoto.h"

#include "support/image_codecs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The longer side becomes 1472 and the shorter one is scaled by the same ratio, then truncated.
// For example, 2000*1472/3000 = 981.33 gives 981, 1473x1 gives 0, and 29999 gives 1471.95, which
// becomes 1471. Sizes with no side over 1472 stay as they are, and resizeImage returns false for
// them.
TEST(ResizeImage, CapsTheLongerSideAt1472) {
    struct Case {
        int width, height;
        bool changed;
        int cappedWidth, cappedHeight;
    };
    const Case cases[] = {
        {3000, 2000, true, 1472, 981},   {2000, 3000, true, 981, 1472},    {2944, 1000, true, 1472, 500},
        {1472, 1000, false, 1472, 1000}, {800, 600, false, 800, 600},      {5000, 5000, true, 1472, 1472},
        {1473, 1, true, 1472, 0},        {30000, 29999, true, 1472, 1471},
    };
    for (const Case& c : cases) {
        int w = c.width, h = c.height;
        EXPECT_EQ(resizeImage(w, h), c.changed) << c.width << "x" << c.height;
        EXPECT_EQ(w, c.cappedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(h, c.cappedHeight) << c.width << "x" << c.height;
    }
}

// The file is 3000x2000, so the held image is capped to 1472x981 while the file size is still
// reported. The scalar written as (10,20,30) reads back as (30,20,10,255): the channels reversed,
// with opaque alpha.
TEST(ReadBackgroundPhoto, LargePhotosAreHeldCappedAndBadFilesGiveNothing) {
    test_support::TempDir dir("background");
    cv::Mat big(2000, 3000, CV_8UC3, cv::Scalar(10, 20, 30));
    ASSERT_TRUE(test_support::imwrite(dir.File("big.png"), big));
    const BackgroundPhoto photo = readBackgroundPhoto(QString::fromStdString(dir.File("big.png")));
    EXPECT_EQ(photo.fileWidth, 3000);
    EXPECT_EQ(photo.fileHeight, 2000);
    EXPECT_EQ(photo.image.size(), cv::Size(1472, 981));
    EXPECT_EQ(photo.image.pixels().at<cv::Vec4b>(500, 700), cv::Vec4b(30, 20, 10, 255)); // RGBA
    EXPECT_TRUE(canReadBackgroundPhoto(QString::fromStdString(dir.File("big.png"))));

    // The file has a real PNG signature but no image behind it. Together with a missing file and
    // the folder's own path (""), both reading and the quick check must fail.
    std::ofstream(dir.File("damaged.png")) << "\x89PNG\r\n\x1a\n this is not a picture";
    for (const char* name : {"damaged.png", "missing.png", ""}) {
        const QString path = QString::fromStdString(dir.File(name));
        EXPECT_TRUE(readBackgroundPhoto(path).image.isNull()) << name;
        EXPECT_FALSE(canReadBackgroundPhoto(path)) << name;
    }
}

} // namespace
