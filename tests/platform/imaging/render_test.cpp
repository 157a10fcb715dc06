// Drawing part of an image into a canvas: the rectangles' mapping (origin at the bottom left), scaling,
// and compositing over what the canvas holds.
#include "platform/imaging/image_render.h"

#include "support/rgba_fixture.h"

#include <gtest/gtest.h>

namespace {

using imaging::FilterImage;
using imaging::RectF;

// A 4 x 4 image whose pixel (x, y), rows top first, is (10x + 1, 10y + 1, 0, 255).
cv::Mat numbered() {
    cv::Mat image(4, 4, CV_8UC4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.at<cv::Vec4b>(y, x) = cv::Vec4b(10 * x + 1, 10 * y + 1, 0, 255);
    return image;
}

TEST(DrawImage, MapsFromRectOntoInRect) {
    struct Case {
        RectF in, from;
        cv::Rect canvasPart; // rows top first
        cv::Rect imagePart;
    } cases[] = {
        // The image's bottom-right quarter into the canvas's top-left quarter.
        {{0, 2, 2, 2}, {2, 0, 2, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}},
        // The whole image, unmoved.
        {{0, 0, 4, 4}, {0, 0, 4, 4}, {0, 0, 4, 4}, {0, 0, 4, 4}},
        // The top row into the bottom row.
        {{0, 0, 4, 1}, {0, 3, 4, 1}, {0, 3, 4, 1}, {0, 0, 4, 1}},
        // Partly outside the canvas: only the inside is drawn.
        {{-1, 0, 2, 2}, {0, 0, 2, 2}, {0, 2, 1, 2}, {1, 2, 1, 2}},
    };
    const cv::Mat image = numbered();
    for (const Case& k : cases) {
        cv::Mat canvas = rgba_fixture::flat(4, 4, {0, 0, 0, 0});
        imaging::drawImage(canvas, FilterImage(image), k.in, k.from);
        cv::Mat expected = rgba_fixture::flat(4, 4, {0, 0, 0, 0});
        image(k.imagePart).copyTo(expected(k.canvasPart));
        EXPECT_EQ(rgba_fixture::maxDifference(canvas, expected), 0)
            << "at " << rgba_fixture::firstDifference(canvas, expected) << " for in (" << k.in.x << ","
            << k.in.y << ")";
    }
}

TEST(DrawImage, ScalesUpAndDown) {
    cv::Mat image = rgba_fixture::flat(4, 4, {0, 0, 200, 255});
    image(cv::Rect(0, 0, 2, 4)).setTo(cv::Scalar(200, 0, 0, 255)); // left half red, right half blue
    cv::Mat big = rgba_fixture::flat(8, 8, {0, 0, 0, 0});
    imaging::drawImage(big, FilterImage(image), {0, 0, 8, 8}, {0, 0, 4, 4});
    EXPECT_EQ(big.at<cv::Vec4b>(3, 0), cv::Vec4b(200, 0, 0, 255));
    EXPECT_EQ(big.at<cv::Vec4b>(3, 7), cv::Vec4b(0, 0, 200, 255));
    EXPECT_EQ(big.at<cv::Vec4b>(0, 2), cv::Vec4b(200, 0, 0, 255));
    const cv::Vec4b seam = big.at<cv::Vec4b>(3, 4);
    EXPECT_GT(seam[0], 0);
    EXPECT_GT(seam[2], 0);

    const cv::Mat stripes = [] {
        cv::Mat s = rgba_fixture::flat(16, 16, {0, 0, 0, 255});
        for (int x = 0; x < 16; x += 2) s.col(x).setTo(cv::Scalar(255, 255, 255, 255));
        return s;
    }();
    cv::Mat small = rgba_fixture::flat(4, 4, {0, 0, 0, 0});
    imaging::drawImage(small, FilterImage(stripes), {0, 0, 4, 4}, {0, 0, 16, 16});
    for (int x = 0; x < 4; ++x) // shrinking averages the stripes to grey instead of picking some
        EXPECT_NEAR(small.at<cv::Vec4b>(1, x)[0], 128, 2) << x;
}

TEST(DrawImage, CompositesOverTheCanvas) {
    cv::Mat canvas = rgba_fixture::flat(2, 2, {0, 0, 200, 255});
    const cv::Mat halfRed = rgba_fixture::flat(2, 2, {100, 0, 0, 128});
    imaging::drawImage(canvas, FilterImage(halfRed), {0, 0, 2, 2}, {0, 0, 2, 2});
    const cv::Vec4b p = canvas.at<cv::Vec4b>(0, 0);
    EXPECT_EQ(p[0], 100);
    EXPECT_NEAR(p[2], 200 * 127 / 255.0, 1);
    EXPECT_EQ(p[3], 255);

    cv::Mat untouched = canvas.clone();
    imaging::drawImage(canvas, FilterImage(), {0, 0, 2, 2}, {0, 0, 2, 2});
    imaging::drawImage(canvas, FilterImage(halfRed), {0, 0, 0, 2}, {0, 0, 2, 2});
    imaging::drawImage(canvas, FilterImage(halfRed), {5, 5, 2, 2}, {0, 0, 2, 2});
    EXPECT_EQ(rgba_fixture::maxDifference(canvas, untouched), 0);
}

} // namespace
