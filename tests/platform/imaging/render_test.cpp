// Drawing part of an image into a canvas: the rectangles' mapping (origin at the bottom left), scaling,
// and compositing over what the canvas holds.
#include "platform/imaging/image_render.h"

#include "support/rgba_fixture.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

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

// Source over with runs of transparent, opaque and partly covered pixels, drawn one to one (the way tiles
// and full-size layers are drawn), equals the premultiplied formula pixel by pixel, wherever the part of
// the image lands.
TEST(DrawImage, OneToOneDrawingIsSourceOverPixelByPixel) {
    cv::Mat source = rgba_fixture::noise(50, 40, 3);
    source(cv::Rect(0, 0, 50, 10)).setTo(cv::Scalar::all(0));           // transparent rows
    source(cv::Rect(5, 12, 30, 8)).setTo(cv::Scalar(10, 200, 30, 255)); // an opaque block
    source(cv::Rect(20, 30, 25, 3)).setTo(cv::Scalar(0, 0, 0, 255));    // opaque black
    const cv::Mat background = rgba_fixture::noise(70, 60, 4);
    const struct {
        RectF in, from;
    } cases[] = {{{0, 0, 50, 40}, {0, 0, 50, 40}},    // the whole image at the origin
                 {{13, 7, 50, 40}, {0, 0, 50, 40}},   // moved by whole pixels
                 {{30, 25, 20, 12}, {11, 9, 20, 12}}, // a part of the image
                 {{40, 40, 50, 40}, {0, 0, 50, 40}}}; // partly outside the canvas
    for (const auto& [in, from] : cases) {
        cv::Mat canvas = background.clone();
        imaging::drawImage(canvas, FilterImage(source), in, from);
        cv::Mat expected = background.clone();
        for (int y = 0; y < canvas.rows; ++y)
            for (int x = 0; x < canvas.cols; ++x) {
                // Canvas pixel (x, y), rows top first, and the image pixel that lands on it.
                const double cx = x + 0.5, cy = canvas.rows - y - 0.5;
                if (cx < in.x || cx >= in.x + in.width || cy < in.y || cy >= in.y + in.height) continue;
                const int ix = int(from.x + (cx - in.x)), iy = source.rows - 1 - int(from.y + (cy - in.y));
                const cv::Vec4b s = source.at<cv::Vec4b>(iy, ix);
                cv::Vec4b& d = expected.at<cv::Vec4b>(y, x);
                for (int c = 0; c < 4; ++c)
                    d[c] = cv::saturate_cast<uchar>(s[c] + (d[c] * (255 - s[3]) + 127) / 255);
            }
        EXPECT_EQ(rgba_fixture::firstDifference(canvas, expected), "none") << in.x << "," << in.y;
    }
}

// The area averaging band by band is cv::resize's, byte for byte, whatever the bands; and drawing a large
// layer shrunk or enlarged in bands is the drawing through whole images (cv::resize, then one warp).
TEST(DrawImage, BandsAreTheWholeImagesDrawing) {
    const cv::Mat source = rgba_fixture::noise(1003, 757);
    for (const cv::Size size : {cv::Size(640, 481), cv::Size(1002, 700), cv::Size(333, 757)}) {
        SCOPED_TRACE(testing::Message() << size);
        ASSERT_TRUE(imaging::AreaShrink::applies(source, size));
        cv::Mat whole;
        cv::resize(source, whole, size, 0, 0, cv::INTER_AREA);
        const imaging::AreaShrink shrink(source, size);
        EXPECT_EQ(rgba_fixture::maxDifference(shrink.rows(0, size.height), whole), 0);
        for (int first = 0; first < size.height; first += 97)
            EXPECT_EQ(rgba_fixture::maxDifference(shrink.rows(first, std::min(size.height, first + 97)),
                                                  whole.rowRange(first, std::min(size.height, first + 97))),
                      0);
    }
    EXPECT_FALSE(imaging::AreaShrink::applies(source, cv::Size(1003, 757)));

    // A layer larger than a band (8 MB of canvas rows), drawn smaller and larger.
    const cv::Mat layer = rgba_fixture::noise(2300, 1900);
    for (const double scale : {0.83, 1.17}) {
        SCOPED_TRACE(scale);
        const cv::Size canvasSize(int(2300 * scale) + 10, int(1900 * scale) + 10);
        const RectF in{3.25, 4.5, 2300 * scale, 1900 * scale}, from{0, 0, 2300, 1900};
        cv::Mat banded(canvasSize, CV_8UC4, cv::Scalar::all(0));
        imaging::drawImage(banded, FilterImage(layer), in, from);
        // Through whole images, as drawImage did before it drew in bands.
        cv::Mat source = layer;
        double sx = from.width / in.width, sy = from.height / in.height;
        double bx = from.x + (0.5 - in.x) * sx - 0.5,
               by = source.rows - from.y - (canvasSize.height - 0.5 - in.y) * sy - 0.5;
        if (sx > 1) {
            const cv::Size smaller(int(std::lround(source.cols / sx)), int(std::lround(source.rows / sy)));
            const double fx = double(smaller.width) / source.cols, fy = double(smaller.height) / source.rows;
            cv::resize(source, source, smaller, 0, 0, cv::INTER_AREA);
            sx *= fx, bx = (bx + 0.5) * fx - 0.5;
            sy *= fy, by = (by + 0.5) * fy - 0.5;
        }
        const int c0 = int(std::ceil(in.x - 0.5)),
                  r0 = int(std::ceil(canvasSize.height - in.y - in.height - 0.5));
        const int c1 = std::min(canvasSize.width, int(std::ceil(in.x + in.width - 0.5)));
        const int r1 = std::min(canvasSize.height, int(std::ceil(canvasSize.height - in.y - 0.5)));
        cv::Mat drawn;
        cv::warpAffine(source, drawn, cv::Matx23d(sx, 0, sx * c0 + bx, 0, sy, sy * r0 + by),
                       cv::Size(c1 - c0, r1 - r0), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REPLICATE);
        cv::Mat expected(canvasSize, CV_8UC4, cv::Scalar::all(0));
        drawn.copyTo(expected(cv::Range(r0, r1), cv::Range(c0, c1))); // over a clear canvas
        EXPECT_LE(rgba_fixture::maxDifference(banded, expected), 1);
        cv::Mat differs;
        cv::compare(banded.reshape(1), expected.reshape(1), differs, cv::CMP_NE);
        EXPECT_LE(cv::countNonZero(differs), int(differs.total() / 10000));
    }
}

} // namespace
