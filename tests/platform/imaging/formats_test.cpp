// Format detection and header sizes, the size limits, GIF's first frame and the premultiplied RGBA
// output of the decoder.
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "support/format_fixture.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"

namespace {

using imaging::DecodeChannels;
using imaging::RowOrder;
using test_support::TempDir;

std::vector<unsigned char> encode(const char* extension, const cv::Mat& image,
                                  const std::vector<int>& params = {}) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(cv::imencode(extension, image, bytes, params)) << extension;
    return bytes;
}

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

cv::Mat gradient(int width, int height, int type) {
    cv::Mat image(height, width, type);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < image.channels(); ++c)
                image.ptr<unsigned char>(y)[x * image.channels() + c] =
                    static_cast<unsigned char>(x * 7 + y * 13 + c * 50);
    return image;
}

// 5 x 3 with two frames on a 6 x 4 screen; the first frame sits at (1, 1), is 4 x 2 and has a
// transparent colour; the second would paint everything red.
std::vector<unsigned char> twoFrameGif(const std::string& path, bool interlaced) {
    const std::vector<unsigned char> palette = {0, 0, 255, 0, 255, 0, 255, 0, 0, 9, 9, 9};
    format_fixture::GifFrame first{1, 1, 4, 2, {0, 1, 3, 0, 1, 3, 0, 1}, 3, interlaced};
    format_fixture::GifFrame second{0, 0, 6, 4, std::vector<unsigned char>(24, 2), -1, false};
    EXPECT_TRUE(format_fixture::writeGif(path, 6, 4, palette, {first, second}));
    return readFile(path);
}

TEST(ReadImageSize, HeaderSizeMatchesTheDecodedImageInEveryFormat) {
    TempDir dir("formats");
    const cv::Mat bgr = gradient(23, 11, CV_8UC3);
    const cv::Mat bgra = gradient(23, 11, CV_8UC4);
    format_fixture::PngImage palette{
        23, 11, 3, 8, std::vector<unsigned char>(23 * 11, 1), {0, 0, 0, 255, 0, 0}, {0, 128}};
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"png", encode(".png", bgra)},
        {"png 16-bit", encode(".png", cv::Mat(11, 23, CV_16UC3, cv::Scalar(1000, 20000, 65535)))},
        {"png palette", format_fixture::encodePng(palette)},
        {"jpeg", encode(".jpg", bgr)},
        {"jpeg turned", photo_fixture::spliceAfterSoi(encode(".jpg", bgr), photo_fixture::app1Segment(6))},
        {"bmp", encode(".bmp", bgr)},
        {"bmp with alpha", encode(".bmp", bgra)},
        {"tiff", encode(".tiff", bgra)},
        {"webp lossy", encode(".webp", bgr, {cv::IMWRITE_WEBP_QUALITY, 50})},
        {"webp lossless", encode(".webp", bgra, {cv::IMWRITE_WEBP_QUALITY, 101})},
        {"jpeg 2000", encode(".jp2", gradient(70, 40, CV_8UC3))},
        {"gif", twoFrameGif(dir.File("a.gif"), false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Size header;
        ASSERT_TRUE(imaging::readImageSize(c.bytes, header));
        const cv::Mat decoded = imaging::decodeImage(c.bytes, DecodeChannels::AsStored);
        ASSERT_FALSE(decoded.empty());
        EXPECT_EQ(header, decoded.size());
        EXPECT_EQ(imaging::decodeImage(c.bytes, DecodeChannels::Colour).size(), decoded.size());

        // The file path reads only the header, the same way.
        const std::string path = dir.File("image.bin");
        photo_fixture::writeBytes(path, c.bytes);
        cv::Size fromFile;
        ASSERT_TRUE(imaging::readImageFileSize(path, fromFile));
        EXPECT_EQ(fromFile, header);
    }
}

TEST(ReadImageSize, ImagesBeyondTheLimitsAreRefusedBeforeDecoding) {
    EXPECT_TRUE(imaging::imageSizeAllowed(1, 1));
    EXPECT_TRUE(
        imaging::imageSizeAllowed(imaging::kMaxImageSide, imaging::kMaxImagePixels / imaging::kMaxImageSide));
    EXPECT_FALSE(imaging::imageSizeAllowed(imaging::kMaxImageSide + 1, 1));
    EXPECT_FALSE(imaging::imageSizeAllowed(1, 0));
    EXPECT_FALSE(imaging::imageSizeAllowed(-4, -4));
    EXPECT_FALSE(imaging::imageSizeAllowed(20000, 20000)); // sides allowed, too many pixels

    auto patched = [](std::vector<unsigned char> bytes, std::size_t at, std::vector<unsigned char> value) {
        std::copy(value.begin(), value.end(), bytes.begin() + std::ptrdiff_t(at));
        return bytes;
    };
    const cv::Mat small = gradient(4, 4, CV_8UC3);
    std::vector<unsigned char> jpeg = encode(".jpg", small);
    std::size_t sof = 2;
    while (!(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"png 40000 wide", patched(encode(".png", small), 16, {0, 0, 0x9C, 0x40})},
        {"png 2^31 high", patched(encode(".png", small), 20, {0x80, 0, 0, 0})},
        {"jpeg 65535 square", patched(jpeg, sof + 5, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"bmp 2^31 high", patched(encode(".bmp", small), 22, {0, 0, 0, 0x80})},
        {"gif 65535 square",
         patched(twoFrameGif(TempDir("formats").File("g.gif"), false), 6, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"png 0 wide", patched(encode(".png", small), 16, {0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Size size(-1, -1);
        EXPECT_FALSE(imaging::readImageSize(c.bytes, size));
        EXPECT_EQ(size, cv::Size(-1, -1));
        EXPECT_TRUE(imaging::decodeImage(c.bytes, DecodeChannels::AsStored).empty());
    }
}

TEST(DecodeImage, GifGivesItsFirstFrameOnTheScreenWithTransparency) {
    TempDir dir("formats");
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
        const std::vector<unsigned char> gif = twoFrameGif(dir.File("t.gif"), interlaced);
        const cv::Mat image = imaging::decodeImage(gif, DecodeChannels::AsStored);
        ASSERT_EQ(image.type(), CV_8UC4);
        ASSERT_EQ(image.size(), cv::Size(6, 4));
        // Off the frame and the transparent colour: clear; indices 0 and 1: blue and green, opaque.
        EXPECT_EQ(image.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 0));
        EXPECT_EQ(image.at<cv::Vec4b>(1, 1), cv::Vec4b(255, 0, 0, 255));
        EXPECT_EQ(image.at<cv::Vec4b>(1, 2), cv::Vec4b(0, 255, 0, 255));
        EXPECT_EQ(image.at<cv::Vec4b>(1, 3), cv::Vec4b(0, 0, 0, 0));
        EXPECT_EQ(image.at<cv::Vec4b>(2, 1), cv::Vec4b(0, 255, 0, 255)); // second row of the frame
        EXPECT_EQ(image.at<cv::Vec4b>(3, 5), cv::Vec4b(0, 0, 0, 0));
        EXPECT_EQ(imaging::decodeImage(gif, DecodeChannels::Colour).type(), CV_8UC3);

        // Cut inside the first frame's pixels: a damaged file, not a partial image.
        const std::vector<unsigned char> cut(gif.begin(), gif.begin() + std::ptrdiff_t(gif.size() / 2));
        EXPECT_TRUE(imaging::decodeImage(cut, DecodeChannels::AsStored).empty());
    }
    // An opaque GIF loads as colour only.
    format_fixture::GifFrame full{0, 0, 2, 2, {0, 1, 1, 0}, -1, false};
    ASSERT_TRUE(format_fixture::writeGif(dir.File("o.gif"), 2, 2, {10, 20, 30, 40, 50, 60}, {full}));
    const cv::Mat opaque = imaging::decodeImage(readFile(dir.File("o.gif")), DecodeChannels::AsStored);
    ASSERT_EQ(opaque.type(), CV_8UC3);
    EXPECT_EQ(opaque.at<cv::Vec3b>(0, 1), cv::Vec3b(60, 50, 40));
}

TEST(ToPremultipliedRGBA, RowOrderPremultiplicationAndScaling) {
    // Top row red, bottom row blue, one half-transparent white pixel at the top left.
    cv::Mat bgra(2, 3, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    bgra.row(1).setTo(cv::Scalar(255, 0, 0, 255));
    bgra.at<cv::Vec4b>(0, 0) = cv::Vec4b(255, 255, 255, 128);

    std::vector<unsigned char> top(3 * 2 * 4), bottom(3 * 2 * 4);
    ASSERT_TRUE(imaging::toPremultipliedRGBA(bgra, 3, 2, RowOrder::TopFirst, top.data()));
    ASSERT_TRUE(imaging::toPremultipliedRGBA(bgra, 3, 2, RowOrder::BottomFirst, bottom.data()));
    const unsigned char red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(std::memcmp(top.data() + 4, red, 4), 0);
    EXPECT_EQ(std::memcmp(top.data() + 12, blue, 4), 0);
    EXPECT_EQ(std::memcmp(bottom.data(), blue, 4), 0);
    EXPECT_EQ(std::memcmp(bottom.data() + 16, red, 4), 0);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(top[std::size_t(c)], 128, 1) << c;

    // 16-bit grey with alpha, scaled down 4 times: every pixel stays premultiplied.
    cv::Mat deep(40, 60, CV_16UC4);
    cv::randu(deep, cv::Scalar::all(0), cv::Scalar::all(65536));
    std::vector<unsigned char> small(15 * 10 * 4);
    ASSERT_TRUE(imaging::toPremultipliedRGBA(deep, 15, 10, RowOrder::TopFirst, small.data()));
    for (std::size_t i = 0; i < small.size(); i += 4) {
        ASSERT_LE(small[i], small[i + 3]);
        ASSERT_LE(small[i + 1], small[i + 3]);
        ASSERT_LE(small[i + 2], small[i + 3]);
    }
    // A grey image enlarged keeps its grey.
    std::vector<unsigned char> big(8 * 8 * 4);
    ASSERT_TRUE(imaging::toPremultipliedRGBA(cv::Mat(2, 2, CV_8UC1, cv::Scalar(77)), 8, 8, RowOrder::TopFirst,
                                             big.data()));
    EXPECT_EQ(big[4 * 27], 77);
    EXPECT_EQ(big[4 * 27 + 3], 255);

    // Refusals leave the buffer untouched.
    std::vector<unsigned char> untouched(16, 0xAB);
    EXPECT_FALSE(imaging::toPremultipliedRGBA(cv::Mat(), 2, 2, RowOrder::TopFirst, untouched.data()));
    EXPECT_FALSE(imaging::toPremultipliedRGBA(bgra, 0, 2, RowOrder::TopFirst, untouched.data()));
    EXPECT_FALSE(imaging::toPremultipliedRGBA(bgra, 2, imaging::kMaxImageSide + 1, RowOrder::TopFirst,
                                              untouched.data()));
    EXPECT_EQ(untouched, std::vector<unsigned char>(16, 0xAB));
}

} // namespace
