// Photo decoding: upright photos in both loads, EXIF parsing on malformed data, and bad files.
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include "support/image_codecs.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"

namespace {

using imaging::DecodeChannels;
using imaging::decodeImageFile;
using imaging::RowOrder;
using photo_fixture::quadrantPhoto;
using test_support::TempDir;

double largestDifference(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}

TEST(DecodeImageFile, EveryExifOrientationLoadsUprightInBothLoads) {
    TempDir dir("imaging");
    const cv::Mat stored = quadrantPhoto();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string path = dir.File("o" + std::to_string(orientation) + ".jpg");
        photo_fixture::writeJpegWithOrientation(path, stored, orientation, orientation == 7);

        const cv::Mat colour = decodeImageFile(path, DecodeChannels::Colour);
        // OpenCV's own colour load turns JPEGs by their orientation: an independent reference.
        const cv::Mat reference = test_support::imread(path, cv::IMREAD_COLOR);
        ASSERT_EQ(colour.type(), CV_8UC3);
        EXPECT_EQ(largestDifference(colour, reference), 0.0);

        const cv::Mat asStored = decodeImageFile(path, DecodeChannels::AsStored);
        EXPECT_EQ(largestDifference(asStored, colour), 0.0);

        const bool swapped = orientation >= 5;
        EXPECT_EQ(colour.cols, swapped ? 32 : 48);
        EXPECT_EQ(colour.rows, swapped ? 48 : 32);
    }
}

TEST(DecodeImageFile, OrientationSixTurnsClockwise) {
    TempDir dir("imaging");
    const std::string path = dir.File("six.jpg");
    photo_fixture::writeJpegWithOrientation(path, quadrantPhoto(), 6, /*bigEndian=*/true);
    const cv::Mat upright = decodeImageFile(path, DecodeChannels::AsStored);
    ASSERT_EQ(upright.size(), cv::Size(32, 48));
    // A quarter turn clockwise brings the stored bottom-left (red) to the top left and the stored
    // top-left (blue) to the top right.
    const cv::Vec3b topLeft = upright.at<cv::Vec3b>(2, 2);
    const cv::Vec3b topRight = upright.at<cv::Vec3b>(2, 29);
    EXPECT_GT(topLeft[2], 200);
    EXPECT_LT(topLeft[0], 60);
    EXPECT_GT(topRight[0], 200);
    EXPECT_LT(topRight[2], 60);
}

TEST(DecodeImageFile, KeepsOrDropsAlphaAsAsked) {
    TempDir dir("imaging");
    cv::Mat bgra(10, 12, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    bgra(cv::Rect(0, 0, 4, 4)).setTo(cv::Scalar(10, 20, 30, 0));
    const std::string path = dir.File("alpha.png");
    ASSERT_TRUE(test_support::imwrite(path, bgra));

    const cv::Mat asStored = decodeImageFile(path, DecodeChannels::AsStored);
    ASSERT_EQ(asStored.type(), CV_8UC4);
    EXPECT_EQ(largestDifference(asStored, bgra), 0.0);
    const cv::Mat colour = decodeImageFile(path, DecodeChannels::Colour);
    EXPECT_EQ(colour.type(), CV_8UC3);
    EXPECT_EQ(colour.size(), bgra.size());

    cv::Mat deep(10, 12, CV_16UC4, cv::Scalar(1000, 2000, 3000, 65535));
    const std::string deepPath = dir.File("deep.png");
    ASSERT_TRUE(test_support::imwrite(deepPath, deep));
    EXPECT_EQ(decodeImageFile(deepPath, DecodeChannels::AsStored).type(), CV_16UC4);
    EXPECT_EQ(decodeImageFile(deepPath, DecodeChannels::Colour).type(), CV_8UC3);
}

TEST(DecodeImageFile, BadFilesGiveAnEmptyImageAndSayWhy) {
    using imaging::DecodeError;
    TempDir dir("imaging");
    std::vector<unsigned char> png;
    test_support::imencode(".png", quadrantPhoto(), png);
    const std::vector<unsigned char> truncated(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2));
    std::vector<unsigned char> huge = png;
    huge[16] = 0; // 40000 pixels wide
    huge[17] = 0;
    huge[18] = 0x9C;
    huge[19] = 0x40;
    const std::string text = "this is not an image\n";
    ASSERT_EQ(mkfifo(dir.File("pipe.png").c_str(), 0600), 0);

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes; // written to `name` unless it is already there
        DecodeError reason;
        bool headerReadable; // the size query, which reads the header only, succeeds
    };
    const Case cases[] = {
        {"empty.png", {}, DecodeError::NotAnImage, false},
        {"text.jpg", std::vector<unsigned char>(text.begin(), text.end()), DecodeError::NotAnImage, false},
        {"header-only.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}, DecodeError::Damaged, false},
        {"truncated.png", truncated, DecodeError::Damaged, true},
        {"huge.png", huge, DecodeError::TooLarge, false},
        {"missing.png", {}, DecodeError::NotFound, false},
        {"missing/inside.png", {}, DecodeError::NotFound, false},
        {"", {}, DecodeError::NotAFile, false},         // the folder itself
        {"pipe.png", {}, DecodeError::NotAFile, false}, // never opened for reading, so no wait
        {"deep.tif", tiff_fixture::encodeTiff({3, 1, 24, 1, {1, 2, 3}}), DecodeError::Unsupported, false},
        {"five.tif", tiff_fixture::encodeTiff({1, 1, 8, 5, {1, 2, 3, 4, 5}}), DecodeError::Unsupported,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        if (c.reason != DecodeError::NotFound && c.reason != DecodeError::NotAFile)
            photo_fixture::writeBytes(path, c.bytes);
        for (auto channels : {DecodeChannels::Colour, DecodeChannels::AsStored}) {
            DecodeError why = DecodeError::None;
            EXPECT_TRUE(decodeImageFile(path, channels, &why).empty());
            EXPECT_EQ(why, c.reason) << imaging::describeDecodeError(why);
        }
        cv::Size size(-1, -1);
        DecodeError why = DecodeError::None;
        EXPECT_EQ(imaging::readImageFileSize(path, size, &why), c.headerReadable);
        if (!c.headerReadable) {
            EXPECT_EQ(why, c.reason);
            EXPECT_EQ(size, cv::Size(-1, -1));
        }
    }
    // Each reason reads as its own sentence.
    std::set<std::string> texts;
    for (DecodeError e : {DecodeError::NotFound, DecodeError::Unreadable, DecodeError::NotAnImage,
                          DecodeError::TooLarge, DecodeError::Damaged, DecodeError::OutOfMemory,
                          DecodeError::PermissionDenied, DecodeError::NotAFile, DecodeError::Unsupported}) {
        texts.insert(imaging::describeDecodeError(e));
    }
    EXPECT_EQ(texts.size(), 9u);
}

// A file the user may not read is told apart from a damaged one. Root reads every file, so the check runs
// in a child process that gives up root first.
TEST(DecodeImageFile, AFileTheUserMayNotReadSaysSo) {
    TempDir dir("imaging");
    const std::string path = dir.File("secret.png");
    ASSERT_TRUE(test_support::imwrite(path, quadrantPhoto()));
    const auto refusedAsDenied = [&] {
        if (::geteuid() == 0) {
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) return false;
        } else {
            ::chmod(path.c_str(), 0);
        }
        imaging::DecodeError decoded = imaging::DecodeError::None;
        imaging::DecodeError sized = imaging::DecodeError::None;
        cv::Size size;
        return decodeImageFile(path, DecodeChannels::AsStored, &decoded).empty() &&
               !imaging::readImageFileSize(path, size, &sized) &&
               decoded == imaging::DecodeError::PermissionDenied && sized == decoded;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(refusedAsDenied() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// What OpenCV's TIFF codec refuses is told from the header as unsupported; what it reads still decodes.
TEST(DecodeImage, TiffVariantsTheCodecRefusesAreUnsupported) {
    struct Case {
        int bits, samples;
        bool decodes;
    };
    for (const Case& c :
         {Case{2, 1, false}, Case{4, 1, false}, Case{24, 1, false}, Case{32, 1, false}, Case{8, 6, false},
          Case{1, 3, false}, Case{1, 1, true}, Case{12, 1, true}, Case{16, 3, true}, Case{8, 4, true}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.samples) + " samples");
        const std::vector<unsigned> samples(std::size_t(4) * c.samples, 1);
        const std::vector<unsigned char> tiff = tiff_fixture::encodeTiff({4, 1, c.bits, c.samples, samples});
        imaging::DecodeError why = imaging::DecodeError::None;
        EXPECT_EQ(imaging::decodeImage(tiff, DecodeChannels::AsStored, &why).empty(), !c.decodes);
        EXPECT_EQ(why, c.decodes ? imaging::DecodeError::None : imaging::DecodeError::Unsupported);
        // Straight from OpenCV, for the cases it reads.
        if (c.decodes) {
            EXPECT_FALSE(test_support::imdecode(tiff, cv::IMREAD_UNCHANGED).empty());
        }
    }
}

// A photo wanted at a smaller size: a JPEG decoded by libjpeg at the largest reduction that still covers
// that size, in either orientation, close to the full decode scaled down; other formats at their own size.
TEST(DecodeImageFileForSize, AJpegIsReducedByTheCodecAsFarAsTheSizeAllows) {
    TempDir dir("imaging");
    // Smooth colours with a fine texture, as a photo has.
    cv::Mat stored(800, 1200, CV_8UC3);
    for (int y = 0; y < stored.rows; ++y)
        for (int x = 0; x < stored.cols; ++x)
            stored.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(x / 5 + (x * 7 + y * 3) % 11),
                                                   cv::saturate_cast<uchar>(y / 4), 120 + (x + y) % 9);
    struct Case {
        cv::Size wanted; // upright
        int orientation;
        cv::Size decoded; // upright
    };
    for (const Case& c :
         {Case{{600, 400}, 1, {600, 400}}, Case{{599, 399}, 1, {600, 400}}, Case{{601, 300}, 1, {1200, 800}},
          Case{{300, 200}, 1, {300, 200}}, Case{{100, 50}, 1, {150, 100}}, Case{{200, 300}, 6, {200, 300}},
          Case{{1200, 800}, 1, {1200, 800}}}) {
        SCOPED_TRACE(std::to_string(c.wanted.width) + "x" + std::to_string(c.wanted.height) +
                     " orientation " + std::to_string(c.orientation));
        const std::string path = dir.File("photo.jpg");
        photo_fixture::writeJpegWithOrientation(path, stored, c.orientation);
        const cv::Mat reduced = imaging::decodeImageFileForSize(path, c.wanted);
        ASSERT_EQ(reduced.size(), c.decoded);
        // Scaled to the wanted size, it differs from the full decode scaled down by little more than
        // the rounding of two decodes.
        const cv::Mat full = decodeImageFile(path, DecodeChannels::AsStored);
        cv::Mat a, b;
        cv::resize(full, a, c.wanted, 0, 0, cv::INTER_AREA);
        cv::resize(reduced, b, c.wanted, 0, 0, cv::INTER_AREA);
        cv::Mat difference;
        cv::absdiff(a, b, difference);
        EXPECT_LT(cv::mean(difference)[0], 2.0);
        EXPECT_LE(cv::norm(difference, cv::NORM_INF), 24);
    }
    // A PNG has no reduced decode; a damaged JPEG is still refused as damaged.
    const std::string png = dir.File("photo.png");
    ASSERT_TRUE(test_support::imwrite(png, stored));
    EXPECT_EQ(imaging::decodeImageFileForSize(png, {100, 50}).size(), stored.size());
    std::vector<unsigned char> jpeg = photo_fixture::encodeJpeg(stored);
    jpeg.resize(jpeg.size() * 2 / 3);
    imaging::DecodeError why = imaging::DecodeError::None;
    EXPECT_TRUE(imaging::decodeImageForSize(jpeg, {100, 50}, &why).empty());
    EXPECT_EQ(why, imaging::DecodeError::Damaged);
}

// resizeImage makes what toPremultipliedRGBA makes, in the engines' channel order with straight colour,
// so that our premultiplication of its result gives toPremultipliedRGBA's pixels back exactly.
TEST(ResizeImage, IsToPremultipliedRGBAWithStraightColour) {
    cv::Mat bgra(60, 90, CV_8UC4);
    cv::randu(bgra, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::Mat bgr(60, 90, CV_8UC3);
    cv::randu(bgr, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::Mat deep(60, 90, CV_16UC1);
    cv::randu(deep, cv::Scalar::all(0), cv::Scalar::all(65536));
    for (const cv::Mat& image : {bgra, bgr, deep}) {
        SCOPED_TRACE(image.type());
        EXPECT_EQ(imaging::resizeImage(image, image.size()).data, image.data); // its own size: itself
        const cv::Size size(37, 23);
        const cv::Mat resized = imaging::resizeImage(image, size);
        ASSERT_EQ(resized.size(), size);
        ASSERT_EQ(resized.depth(), CV_8U);
        EXPECT_EQ(resized.channels(), image.channels() == 4 ? 4 : image.channels());
        cv::Mat expected(size, CV_8UC4), again(size, CV_8UC4);
        ASSERT_TRUE(
            imaging::toPremultipliedRGBA(image, size.width, size.height, RowOrder::TopFirst, expected.data));
        ASSERT_TRUE(
            imaging::toPremultipliedRGBA(resized, size.width, size.height, RowOrder::TopFirst, again.data));
        EXPECT_EQ(cv::norm(expected, again, cv::NORM_INF), 0);
    }
    EXPECT_TRUE(imaging::resizeImage(bgr, {0, 5}).empty());
}

TEST(ReadExifOrientation, MalformedDataReadsAsUpright) {
    const std::vector<unsigned char> jpeg = photo_fixture::encodeJpeg(quadrantPhoto());
    auto withSegment = [&](std::vector<unsigned char> segment) {
        return photo_fixture::spliceAfterSoi(jpeg, segment);
    };
    // The file ends inside the EXIF block while its length field claims more.
    std::vector<unsigned char> cutShort = withSegment(photo_fixture::app1Segment(6));
    cutShort.resize(16);
    std::vector<unsigned char> farIfd = photo_fixture::app1Segment(6);
    farIfd[14] = 0xF0; // IFD0 offset far beyond the segment
    std::vector<unsigned char> badMagic = photo_fixture::app1Segment(6);
    badMagic[12] = 43;

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        int expected;
    };
    const Case cases[] = {
        {"tagged", withSegment(photo_fixture::app1Segment(8)), 8},
        {"big endian", withSegment(photo_fixture::app1Segment(3, true)), 3},
        {"no exif", jpeg, 1},
        {"value out of range", withSegment(photo_fixture::app1Segment(9)), 1},
        {"not a short", withSegment(photo_fixture::app1Segment(6, false, 4)), 1},
        {"segment runs past the end", cutShort, 1},
        {"ifd beyond the segment", withSegment(farIfd), 1},
        {"bad tiff magic", withSegment(badMagic), 1},
        {"not a jpeg", {0x89, 'P', 'N', 'G'}, 1},
        {"empty", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imaging::readExifOrientation(c.bytes), c.expected);
    }
}

} // namespace

namespace {

TEST(ImageFileTypes, NamesAreMatchedBySuffixWhateverTheCase) {
    const std::pair<const char*, bool> cases[] = {
        {"/photos/a.png", true}, {"/photos/A.PNG", true}, {"b.JpEg", true},     {"c.tif", true},
        {"d.TIFF", true},        {"e.jp2", true},         {"f.webp", true},     {"g.gif", true},
        {"h.bmp", true},         {"notes.txt", false},    {"i.png.bak", false}, {"", false},
        {"/photos/jpg", true}, // a plain suffix test: no dot needed
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(imaging::hasImageFileType(path), expected) << path;
}

TEST(ImageFileTypes, EveryListedFormatThatOpenCVWritesIsDecoded) {
    TempDir dir("types");
    const cv::Mat image = photo_fixture::quadrantPhoto();
    for (const char* type : {"png", "jpg", "jpeg", "bmp", "tif", "tiff", "webp", "jp2"}) {
        const std::string path = dir.File(std::string("photo.") + type);
        ASSERT_TRUE(test_support::imwrite(path, image)) << type;
        EXPECT_TRUE(imaging::hasImageFileType(path)) << type;
        EXPECT_FALSE(decodeImageFile(path, DecodeChannels::Colour).empty()) << type;
    }
}

} // namespace
