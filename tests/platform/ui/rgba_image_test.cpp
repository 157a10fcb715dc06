// The premultiplied RGBA image: QImage and cv::Mat views share one buffer where they should, conversions
// keep the channel order and premultiplication, and a shared buffer outlives the object it came from.
#include "platform/ui/rgba_image.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

#include <vector>

namespace {

using ui::RgbaImage;

cv::Vec4b at(const RgbaImage& image, int x, int y) { return image.pixels().at<cv::Vec4b>(y, x); }

TEST(RgbaImage, QImageViewSharesThePixels) {
    QImage view;
    {
        RgbaImage image(3, 2);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(at(image, 2, 1), cv::Vec4b(0, 0, 0, 0));
        view = image.toQImage();
        EXPECT_EQ(view.format(), QImage::Format_RGBA8888_Premultiplied);
        QPainter painter(&view);
        painter.fillRect(QRect(1, 0, 1, 1), QColor(255, 0, 0, 128));
        painter.end();
        const cv::Vec4b red = at(image, 1, 0);
        EXPECT_NEAR(red[0], 128, 1);
        EXPECT_EQ(red[1], 0);
        EXPECT_EQ(red[3], 128);
        image.pixels().at<cv::Vec4b>(0, 0) = cv::Vec4b(10, 20, 30, 40);
    }
    // The image is gone; its pixels live on in the view.
    const uchar* first = view.constBits();
    EXPECT_EQ(std::vector<int>(first, first + 4), (std::vector<int>{10, 20, 30, 40}));
}

TEST(RgbaImage, FromQImageSharesOrConvertsOnce) {
    QImage source(4, 4, QImage::Format_RGBA8888_Premultiplied);
    source.fill(Qt::transparent);
    const uchar* buffer = source.constBits();

    QImage kept = source; // the caller keeps a copy: writes must not reach it
    RgbaImage shared = RgbaImage::fromQImage(std::move(source));
    EXPECT_NE(shared.pixels().data, buffer);
    shared.pixels().at<cv::Vec4b>(0, 0) = cv::Vec4b(1, 2, 3, 4);
    EXPECT_EQ(kept.pixelColor(0, 0).alpha(), 0);

    const uchar* keptBuffer = kept.constBits();
    RgbaImage moved = RgbaImage::fromQImage(std::move(kept)); // handed over: no copy
    EXPECT_EQ(moved.pixels().data, keptBuffer);
    EXPECT_EQ(moved.toQImage().constBits(), keptBuffer);

    QImage straight(1, 1, QImage::Format_ARGB32);
    straight.setPixel(0, 0, qRgba(200, 100, 50, 128));
    const cv::Vec4b p = at(RgbaImage::fromQImage(straight), 0, 0);
    EXPECT_NEAR(p[0], 100, 1);
    EXPECT_NEAR(p[1], 50, 1);
    EXPECT_NEAR(p[2], 25, 1);
    EXPECT_EQ(p[3], 128);

    EXPECT_TRUE(RgbaImage::fromQImage(QImage()).isNull());
    EXPECT_TRUE(RgbaImage().toQImage().isNull());
    EXPECT_TRUE(RgbaImage(0, 5).isNull());
}

TEST(RgbaImage, EngineBgraRoundTrip) {
    cv::Mat bgra(1, 2, CV_8UC4);
    bgra.at<cv::Vec4b>(0, 0) = cv::Vec4b(10, 20, 30, 40); // premultiplied B, G, R, A
    bgra.at<cv::Vec4b>(0, 1) = cv::Vec4b(0, 0, 0, 0);
    const RgbaImage image = RgbaImage::fromEngineBGRA(bgra);
    EXPECT_EQ(at(image, 0, 0), cv::Vec4b(30, 20, 10, 40));
    const cv::Mat back = image.toEngineBGRA();
    EXPECT_EQ(cv::norm(back, bgra, cv::NORM_INF), 0);

    cv::Mat bgr(1, 1, CV_8UC3, cv::Scalar(1, 2, 3));
    EXPECT_EQ(at(RgbaImage::fromEngineBGRA(bgr), 0, 0), cv::Vec4b(3, 2, 1, 255));

    RgbaImage copy = image.clone();
    copy.pixels().setTo(cv::Scalar::all(0));
    EXPECT_EQ(at(image, 0, 0), cv::Vec4b(30, 20, 10, 40));
}

} // namespace
