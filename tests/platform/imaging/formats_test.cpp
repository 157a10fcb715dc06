// Format detection and header sizes, the size limits, GIF's first frame and the premultiplied RGBA
// output of the decoder.
#include "platform/imaging/image_encoder.h"
#include "platform/imaging/imaging.h"

#include "support/image_codecs.h"
#include "support/rgba_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <sys/resource.h>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "support/failing_allocator.h"
#include "support/format_fixture.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"

namespace {

using imaging::DecodeChannels;
using imaging::EncodedFormat;
using imaging::RowOrder;
using test_support::TempDir;

std::vector<unsigned char> encode(const char* extension, const cv::Mat& image,
                                  const std::vector<int>& params = {}) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(test_support::imencode(extension, image, bytes, params)) << extension;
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

// The offset of the first image descriptor (0x2C) of a GIF, after its colour table and extensions.
std::size_t firstGifFrame(const std::vector<unsigned char>& gif) {
    std::size_t pos = 13;
    if (gif[10] & 0x80) pos += std::size_t(3) << ((gif[10] & 7) + 1);
    while (gif[pos] == 0x21) {
        pos += 2;
        while (gif[pos] != 0) pos += 1 + gif[pos];
        ++pos;
    }
    return pos;
}

// A photo-like image with texture, so that every codec writes real entropy data.
cv::Mat texturedPhoto(int width, int height, int type) {
    cv::Mat image = gradient(width, height, type);
    cv::Mat noise(height, width, type);
    cv::RNG rng(5);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 40);
    return image + noise;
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
        {"gif 65535 square, frame too",
         patched(patched(twoFrameGif(TempDir("formats").File("g.gif"), false), 6, {0xFF, 0xFF, 0xFF, 0xFF}),
                 firstGifFrame(twoFrameGif(TempDir("formats").File("g.gif"), false)) + 5,
                 {0xFF, 0xFF, 0xFF, 0xFF})},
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

// Runs `body` in a child process whose address space may grow by `bytes` at most, and expects it to pass.
// Under the sanitizers, whose shadow memory does not fit under such a limit, it runs unbounded.
void withinAddressSpace(std::size_t bytes, const std::function<void()>& body) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)bytes;
    body();
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cv::setNumThreads(0); // no worker threads, whose memory arenas would take the room
            std::ifstream status("/proc/self/status");
            std::string line;
            rlim_t used = 0;
            while (std::getline(status, line))
                if (line.rfind("VmSize:", 0) == 0) used = rlim_t(std::stoull(line.substr(7))) * 1024;
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = used + bytes;
            if (used == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

// GIF bytes with a 32768 x 8192 screen whose first frame is `frame`, written with a 2-colour table.
std::vector<unsigned char> hugeScreenGif(const std::string& path, format_fixture::GifFrame frame) {
    EXPECT_TRUE(format_fixture::writeGif(path, 32768, 8192, {0, 0, 0, 255, 255, 255}, {frame}));
    return readFile(path);
}

// A GIF declares its screen and frame sizes in a few bytes; the decoder must not take them at their word
// before the pixels arrive.
TEST(GifMemoryDeathTest, AGifDeclaringAHugePictureCostsOnlyWhatItsDataHolds) {
    TempDir dir("formats");
    // 35 bytes: a 32768 x 8192 screen and frame, and two bytes of image data.
    const std::vector<unsigned char> tiny = {
        'G',  'I', 'F',  '8',  '9', 'a',  0x00, 0x80, 0x00, 0x20, 0x80, 0, 0, // screen, 2-colour table
        0,    0,   0,    255,  255, 255,                                      // the table
        0x2C, 0,   0,    0,    0,   0x00, 0x80, 0x00, 0x20, 0x00,             // the frame: 32768 x 8192
        2,    2,   0x44, 0x01, 0,   0x3B};                                    // code size, data, trailer
    ASSERT_EQ(tiny.size(), 35u);
    // A real frame of a quarter of that screen (so the whole screen is the picture), cut in half.
    std::vector<unsigned char> cut = hugeScreenGif(
        dir.File("quarter.gif"), {0, 0, 32768, 2048, std::vector<unsigned char>(32768 * 2048, 1)});
    cut.resize(cut.size() / 2);
    // A real picture of 4096 x 4096, whole.
    format_fixture::GifFrame whole{0, 0, 4096, 4096, std::vector<unsigned char>(4096 * 4096, 1), -1, false};
    ASSERT_TRUE(format_fixture::writeGif(dir.File("whole.gif"), 4096, 4096, {0, 0, 0, 10, 20, 30}, {whole}));
    const std::vector<unsigned char> real = readFile(dir.File("whole.gif"));

    withinAddressSpace(std::size_t(768) << 20, [&] {
        // Too few bytes for the picture it declares: refused from the header, as damaged.
        cv::Size size(-1, -1);
        imaging::DecodeError why = imaging::DecodeError::None;
        EXPECT_FALSE(imaging::readImageSize(tiny, size, &why));
        EXPECT_EQ(why, imaging::DecodeError::Damaged);
        why = imaging::DecodeError::None;
        EXPECT_TRUE(imaging::decodeImage(tiny, DecodeChannels::AsStored, &why).empty());
        EXPECT_EQ(why, imaging::DecodeError::Damaged);

        // Enough bytes to be real, but they break off: damaged, found without making the 1 GiB picture.
        ASSERT_TRUE(imaging::readImageSize(cut, size));
        EXPECT_EQ(size, cv::Size(32768, 8192));
        why = imaging::DecodeError::None;
        EXPECT_TRUE(imaging::decodeImage(cut, DecodeChannels::AsStored, &why).empty());
        EXPECT_EQ(why, imaging::DecodeError::Damaged) << imaging::describeDecodeError(why);

        const cv::Mat decoded = imaging::decodeImage(real, DecodeChannels::AsStored);
        ASSERT_EQ(decoded.size(), cv::Size(4096, 4096));
        EXPECT_EQ(decoded.at<cv::Vec3b>(4095, 4095), cv::Vec3b(30, 20, 10));
    });
}

TEST(DecodeImage, AGifFrameFarSmallerThanItsScreenIsDecodedAlone) {
    // A frame covering a quarter of the screen or more is drawn on the screen; a smaller one is the
    // image by itself, so a few bytes declaring a huge screen never make the decoder fill it.
    TempDir dir("formats");
    const std::vector<unsigned char> palette = {0, 0, 255, 0, 255, 0};
    struct Case {
        const char* name;
        int screenWidth, screenHeight;
        format_fixture::GifFrame frame;
        cv::Size size;
        cv::Point frameAt; // where the frame's top left lands in the image
    };
    const Case cases[] = {
        {"a quarter of the screen",
         8,
         8,
         {4, 4, 4, 4, std::vector<unsigned char>(16, 1), -1, false},
         {8, 8},
         {4, 4}},
        {"less than a quarter",
         9,
         8,
         {4, 4, 4, 4, std::vector<unsigned char>(16, 1), -1, false},
         {4, 4},
         {0, 0}},
        {"one pixel on a 65535 x 65535 screen", 65535, 65535, {7, 9, 1, 1, {1}, -1, false}, {1, 1}, {0, 0}},
        {"a small frame partly off the screen",
         100,
         100,
         {96, 90, 8, 8, std::vector<unsigned char>(64, 1), -1, false},
         {4, 8},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(
            format_fixture::writeGif(dir.File("s.gif"), c.screenWidth, c.screenHeight, palette, {c.frame}));
        const std::vector<unsigned char> gif = readFile(dir.File("s.gif"));
        cv::Size header;
        ASSERT_TRUE(imaging::readImageSize(gif, header));
        EXPECT_EQ(header, c.size);
        const cv::Mat image = imaging::decodeImage(gif, DecodeChannels::AsStored);
        ASSERT_EQ(image.size(), c.size);
        const cv::Vec3b green(0, 255, 0);
        if (image.channels() == 4) {
            EXPECT_EQ(image.at<cv::Vec4b>(c.frameAt), cv::Vec4b(0, 255, 0, 255));
            EXPECT_EQ(image.at<cv::Vec4b>(0, 0)[3], c.frameAt == cv::Point(0, 0) ? 255 : 0);
        } else {
            EXPECT_EQ(image.at<cv::Vec3b>(c.frameAt), green);
        }
    }
}

// Every format the decoder reads, cut short at several points or damaged where the format can tell:
// nothing comes back, with "damaged" as the reason, and a caller's buffer stays untouched.
TEST(DecodeImage, CutOrDamagedFilesOfEveryFormatGiveNothing) {
    TempDir dir("formats");
    const cv::Mat bgr = texturedPhoto(120, 90, CV_8UC3);
    const cv::Mat bgra = texturedPhoto(120, 90, CV_8UC4);
    format_fixture::GifFrame frame{0, 0, 60, 40, std::vector<unsigned char>(2400), -1, false};
    for (std::size_t i = 0; i < frame.indices.size(); ++i) frame.indices[i] = (i * 7 + i / 60 * 3) % 16;
    std::vector<unsigned char> palette(48);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<unsigned char>(i * 5);
    ASSERT_TRUE(format_fixture::writeGif(dir.File("one.gif"), 60, 40, palette, {frame}));
    ASSERT_TRUE(format_fixture::writeGif(dir.File("two.gif"), 60, 40, palette, {frame, frame}));
    tiff_fixture::TiffImage twelve{64, 40, 12, 3, std::vector<unsigned>(64 * 40 * 3)};
    for (std::size_t i = 0; i < twelve.samples.size(); ++i) twelve.samples[i] = unsigned(i * 37 % 4096);
    auto encodeAsSaved = [](EncodedFormat format) {
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(imaging::encodeImage(rgba_fixture::photo(120, 90), format, bytes));
        return bytes;
    };

    struct Format {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Format formats[] = {
        {"png", encode(".png", bgra)},
        {"png 16-bit", encode(".png", cv::Mat(40, 60, CV_16UC3, cv::Scalar(1000, 20000, 65535)))},
        {"jpeg", encode(".jpg", bgr)},
        {"jpeg progressive", encode(".jpg", bgr, {cv::IMWRITE_JPEG_PROGRESSIVE, 1})},
        {"jpeg grey", encode(".jpg", texturedPhoto(120, 90, CV_8UC1))},
        {"bmp", encode(".bmp", bgr)},
        {"bmp with alpha", encode(".bmp", bgra)},
        {"tiff", encode(".tiff", bgr)},
        {"tiff uncompressed", encode(".tiff", bgr, {cv::IMWRITE_TIFF_COMPRESSION, 1})},
        {"tiff 12-bit", tiff_fixture::encodeTiff(twelve)},
        {"tiff with straight alpha, as the program writes it", encodeAsSaved(EncodedFormat::Tiff)},
        {"webp lossy", encode(".webp", bgr, {cv::IMWRITE_WEBP_QUALITY, 60})},
        {"webp lossless", encode(".webp", bgra, {cv::IMWRITE_WEBP_QUALITY, 101})},
        {"jpeg 2000", encode(".jp2", bgr)},
        {"gif", readFile(dir.File("one.gif"))},
        {"gif, two frames", readFile(dir.File("two.gif"))},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(imaging::decodeImage(f.bytes, DecodeChannels::AsStored).empty()) << "the whole file";
        for (double share : {0.1, 0.6, 0.9, -1.0}) {
            const std::size_t keep =
                share < 0 ? f.bytes.size() - 1 : std::size_t(double(f.bytes.size()) * share);
            SCOPED_TRACE(share < 0 ? std::string("last byte missing") : "cut at " + std::to_string(share));
            const std::vector<unsigned char> cut(f.bytes.begin(), f.bytes.begin() + std::ptrdiff_t(keep));
            for (auto channels : {DecodeChannels::AsStored, DecodeChannels::Colour}) {
                imaging::DecodeError why = imaging::DecodeError::None;
                EXPECT_TRUE(imaging::decodeImage(cut, channels, &why).empty());
                EXPECT_EQ(why, imaging::DecodeError::Damaged);
            }
        }
    }

    // Damage inside a file that its format can tell: a checksum, a marker in the entropy data, a GIF
    // record, pixel data or a chunk beyond the end.
    auto damaged = [](std::vector<unsigned char> bytes, std::size_t at, std::vector<unsigned char> with) {
        std::copy(with.begin(), with.end(), bytes.begin() + std::ptrdiff_t(at));
        return bytes;
    };
    const std::vector<unsigned char> png = encode(".png", bgr), jpeg = encode(".jpg", bgr);
    const std::vector<unsigned char> gif = readFile(dir.File("one.gif")), bmp = encode(".bmp", bgr);
    const std::vector<unsigned char> webp = encode(".webp", bgr, {cv::IMWRITE_WEBP_QUALITY, 60});
    const Format damages[] = {
        {"png, a bit flipped in the pixel data",
         damaged(png, png.size() / 2, {static_cast<unsigned char>(png[png.size() / 2] ^ 1u)})},
        {"jpeg, an end marker inside the entropy data", damaged(jpeg, jpeg.size() / 2, {0xFF, 0xD9})},
        {"gif, bytes overwritten in the frame",
         damaged(gif, gif.size() / 3, std::vector<unsigned char>(8, 0xFF))},
        {"bmp, pixel data said to start beyond the end", damaged(bmp, 10, {0xFF, 0xFF, 0x0F, 0})},
        {"webp, a chunk longer than the file", damaged(webp, 16, {0xFF, 0xFF})},
    };
    for (const Format& f : damages) {
        SCOPED_TRACE(f.name);
        imaging::DecodeError why = imaging::DecodeError::None;
        EXPECT_TRUE(imaging::decodeImage(f.bytes, DecodeChannels::AsStored, &why).empty());
        EXPECT_EQ(why, imaging::DecodeError::Damaged);
    }
}

// Bit depths the colour load of OpenCV refuses (10, 12 and 14 bits) are read through the stored load
// by both loads, so every caller accepts the same files.
TEST(DecodeImage, TiffsOfEveryBitDepthLoadTheSameInBothLoads) {
    struct Case {
        int bits;
        std::vector<unsigned> samples; // three grey pixels
        cv::Vec3b colours;             // their colour load
    };
    const Case cases[] = {
        {1, {0, 1, 1}, {0, 255, 255}},         {8, {0, 128, 255}, {0, 128, 255}},
        {10, {0, 512, 1023}, {0, 128, 255}},   {12, {0, 2048, 4095}, {0, 128, 255}},
        {14, {0, 8192, 16383}, {0, 128, 255}}, {16, {0, 32896, 65535}, {0, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits");
        const std::vector<unsigned char> tiff = tiff_fixture::encodeTiff({3, 1, c.bits, 1, c.samples});
        const cv::Mat stored = imaging::decodeImage(tiff, DecodeChannels::AsStored);
        const cv::Mat colour = imaging::decodeImage(tiff, DecodeChannels::Colour);
        ASSERT_EQ(stored.size(), cv::Size(3, 1));
        ASSERT_EQ(colour.type(), CV_8UC3);
        for (int x = 0; x < 3; ++x) {
            EXPECT_NEAR(colour.at<cv::Vec3b>(0, x)[0], c.colours[x], 1) << x;
            EXPECT_EQ(colour.at<cv::Vec3b>(0, x)[0], colour.at<cv::Vec3b>(0, x)[2]) << x;
        }
        std::vector<unsigned char> rgba(3 * 4);
        ASSERT_TRUE(imaging::toPremultipliedRGBA(stored, 3, 1, RowOrder::TopFirst, rgba.data()));
        for (int x = 0; x < 3; ++x) EXPECT_EQ(rgba[std::size_t(4 * x)], colour.at<cv::Vec3b>(0, x)[0]) << x;
    }
}

// A CMYK JPEG as image editors write it (Adobe's inverted CMYK), through libjpeg.
std::vector<unsigned char> cmykJpeg(int width, int height, const unsigned char cmyk[4]) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t(width) * 4);
    for (int x = 0; x < width; ++x) std::copy(cmyk, cmyk + 4, row.begin() + 4 * x);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

TEST(DecodeImage, JpegColourSpacesMatchOpenCvsOwnReading) {
    TempDir dir("formats");
    const unsigned char cmyk[4] = {200, 120, 40, 230};
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        int storedChannels;
    };
    const Case cases[] = {
        {"colour", encode(".jpg", texturedPhoto(40, 30, CV_8UC3)), 3},
        {"progressive", encode(".jpg", texturedPhoto(40, 30, CV_8UC3), {cv::IMWRITE_JPEG_PROGRESSIVE, 1}), 3},
        {"grey", encode(".jpg", texturedPhoto(40, 30, CV_8UC1)), 1},
        {"cmyk", cmykJpeg(16, 8, cmyk), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        photo_fixture::writeBytes(dir.File("c.jpg"), c.bytes);
        const cv::Mat reference = test_support::imread(dir.File("c.jpg"), cv::IMREAD_COLOR);
        const cv::Mat colour = imaging::decodeImage(c.bytes, DecodeChannels::Colour);
        ASSERT_EQ(colour.type(), CV_8UC3);
        ASSERT_EQ(colour.size(), reference.size());
        EXPECT_LE(cv::norm(colour, reference, cv::NORM_INF), 1.0);
        EXPECT_EQ(imaging::decodeImage(c.bytes, DecodeChannels::AsStored).channels(), c.storedChannels);
    }
}

// The export's load of a photo at its own size: a colour JPEG is decoded straight into RGBA, every other
// file is converted from the stored load; either way the same pixels, turned upright, and the same failures.
TEST(DecodeImageFile, PremultipliedLoadEqualsTheConvertedStoredLoad) {
    TempDir dir("formats");
    const unsigned char cmyk[4] = {200, 120, 40, 230};
    cv::Mat soft = texturedPhoto(40, 30, CV_8UC3);
    cv::cvtColor(soft, soft, cv::COLOR_BGR2BGRA);
    for (int y = 0; y < soft.rows; ++y) soft.row(y).reshape(1, soft.cols).col(3).setTo(y * 8);
    cv::Mat deep;
    texturedPhoto(20, 10, CV_8UC3).convertTo(deep, CV_16U, 257);
    const std::vector<unsigned char> jpeg = encode(".jpg", texturedPhoto(41, 29, CV_8UC3));
    const struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"colour.jpg", jpeg},
        {"progressive.jpg",
         encode(".jpg", texturedPhoto(40, 30, CV_8UC3), {cv::IMWRITE_JPEG_PROGRESSIVE, 1})},
        {"turned6.jpg", photo_fixture::spliceAfterSoi(jpeg, photo_fixture::app1Segment(6))},
        {"turned7.jpg", photo_fixture::spliceAfterSoi(jpeg, photo_fixture::app1Segment(7, true))},
        {"grey.jpg", encode(".jpg", texturedPhoto(40, 30, CV_8UC1))},
        {"cmyk.jpg", cmykJpeg(16, 8, cmyk)},
        {"soft.png", encode(".png", soft)},
        {"deep.png", encode(".png", deep)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        photo_fixture::writeBytes(path, c.bytes);
        const cv::Mat stored = imaging::decodeImageFile(path, DecodeChannels::AsStored);
        ASSERT_FALSE(stored.empty());
        cv::Mat expected(stored.size(), CV_8UC4);
        ASSERT_TRUE(imaging::toPremultipliedRGBA(stored, stored.cols, stored.rows, RowOrder::TopFirst,
                                                 expected.data));
        imaging::DecodeError why = imaging::DecodeError::Damaged;
        const cv::Mat loaded = imaging::decodeImageFileAsPremultipliedRGBA(path, &why);
        EXPECT_EQ(why, imaging::DecodeError::None);
        ASSERT_EQ(loaded.type(), CV_8UC4);
        EXPECT_EQ(rgba_fixture::firstDifference(loaded, expected), "none");
    }
    const std::pair<std::vector<unsigned char>, imaging::DecodeError> bad[] = {
        {std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2)),
         imaging::DecodeError::Damaged},
        {{'n', 'o', 't'}, imaging::DecodeError::NotAnImage},
    };
    for (const auto& [bytes, reason] : bad) {
        photo_fixture::writeBytes(dir.File("bad.jpg"), bytes);
        imaging::DecodeError why = imaging::DecodeError::None;
        EXPECT_TRUE(imaging::decodeImageFileAsPremultipliedRGBA(dir.File("bad.jpg"), &why).empty());
        EXPECT_EQ(why, reason);
    }
    imaging::DecodeError why = imaging::DecodeError::None;
    EXPECT_TRUE(imaging::decodeImageFileAsPremultipliedRGBA(dir.File("missing.jpg"), &why).empty());
    EXPECT_EQ(why, imaging::DecodeError::NotFound);
}

// Memory that runs out inside the decoder, whether OpenCV raises it or the standard library does, is a
// failure with its reason; nothing is thrown.
TEST(DecodeImage, RunningOutOfMemoryIsAFailureNotAnException) {
    TempDir dir("formats");
    const cv::Mat bgr = texturedPhoto(120, 90, CV_8UC3);
    format_fixture::GifFrame frame{0, 0, 120, 90, std::vector<unsigned char>(120 * 90, 1), -1, false};
    ASSERT_TRUE(format_fixture::writeGif(dir.File("m.gif"), 120, 90, {0, 0, 0, 9, 9, 9}, {frame}));
    struct Format {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    const Format formats[] = {
        {"png", encode(".png", bgr)},
        {"jpeg", encode(".jpg", bgr)},
        {"gif", readFile(dir.File("m.gif"))},
        {"tiff", encode(".tiff", bgr)},
    };
    using Failure = test_support::FailingMatAllocator::Failure;
    for (Failure failure : {Failure::OpenCvException, Failure::BadAlloc}) {
        cv::Mat turned = bgr.clone();
        {
            test_support::FailingMatAllocator turning(4096, failure);
            EXPECT_FALSE(imaging::applyExifOrientation(turned, 6)) << "turning needs a new image";
        }
        EXPECT_EQ(cv::norm(turned, bgr, cv::NORM_INF), 0.0) << "and the photo stays as it was";
        for (const Format& f : formats) {
            SCOPED_TRACE(std::string(f.name) + (failure == Failure::BadAlloc ? ", bad_alloc" : ", OpenCV"));
            test_support::FailingMatAllocator pressure(4096, failure);
            imaging::DecodeError why = imaging::DecodeError::None;
            cv::Mat image;
            EXPECT_NO_THROW(image = imaging::decodeImage(f.bytes, DecodeChannels::Colour, &why));
            EXPECT_TRUE(image.empty());
            EXPECT_GT(pressure.failures(), 0);
            EXPECT_EQ(why, imaging::DecodeError::OutOfMemory) << imaging::describeDecodeError(why);
            // Half the size: the scaled picture alone needs more than the allocator gives.
            std::vector<unsigned char> out(60 * 45 * 4, 0xAB);
            EXPECT_NO_THROW(
                EXPECT_FALSE(imaging::toPremultipliedRGBA(bgr, 60, 45, RowOrder::TopFirst, out.data())));
            EXPECT_EQ(out, std::vector<unsigned char>(60 * 45 * 4, 0xAB));
        }
    }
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

    // At the image's own size, each channel count and row order gives the conversion done step by step.
    const cv::Mat noise = rgba_fixture::noise(37, 23, 9);
    cv::Mat grey, bgr, bgraNoise;
    cv::cvtColor(noise, grey, cv::COLOR_RGBA2GRAY);
    cv::cvtColor(noise, bgr, cv::COLOR_RGBA2BGR);
    cv::cvtColor(noise, bgraNoise, cv::COLOR_RGBA2BGRA);
    for (const auto& [stored, code] :
         {std::pair{grey, cv::COLOR_GRAY2RGBA}, std::pair{bgr, cv::COLOR_BGR2RGBA},
          std::pair{bgraNoise, cv::COLOR_BGRA2RGBA}}) {
        cv::Mat expected;
        cv::cvtColor(stored, expected, code);
        cv::cvtColor(expected, expected, cv::COLOR_RGBA2mRGBA);
        for (const RowOrder order : {RowOrder::TopFirst, RowOrder::BottomFirst}) {
            cv::Mat out(stored.size(), CV_8UC4);
            ASSERT_TRUE(imaging::toPremultipliedRGBA(stored, stored.cols, stored.rows, order, out.data));
            cv::Mat want = expected.clone();
            if (order == RowOrder::BottomFirst) cv::flip(want, want, 0);
            EXPECT_EQ(rgba_fixture::firstDifference(out, want), "none") << stored.channels() << " channels";
        }
    }

    // Refusals leave the buffer untouched.
    std::vector<unsigned char> untouched(16, 0xAB);
    EXPECT_FALSE(imaging::toPremultipliedRGBA(cv::Mat(), 2, 2, RowOrder::TopFirst, untouched.data()));
    EXPECT_FALSE(imaging::toPremultipliedRGBA(bgra, 0, 2, RowOrder::TopFirst, untouched.data()));
    EXPECT_FALSE(imaging::toPremultipliedRGBA(bgra, 2, imaging::kMaxImageSide + 1, RowOrder::TopFirst,
                                              untouched.data()));
    EXPECT_EQ(untouched, std::vector<unsigned char>(16, 0xAB));
}

TEST(ToPremultipliedRGBA, ScaledOpaqueImagesMatchScalingTheirRGBA) {
    // Grey and BGR images are scaled in their own channels; each result must equal scaling the whole
    // image as premultiplied RGBA, whichever the direction, the factor and the row order.
    const struct {
        cv::Size from, to;
        int interpolation;
    } cases[] = {
        {{401, 301}, {147, 110}, cv::INTER_AREA}, // a photo brought to its working size
        {{400, 300}, {200, 150}, cv::INTER_AREA}, // an integer factor
        {{37, 23}, {80, 50}, cv::INTER_LINEAR},   // enlarged
        {{60, 40}, {30, 60}, cv::INTER_LINEAR},   // narrower but taller
        {{1, 1}, {3, 2}, cv::INTER_LINEAR},       // a single pixel
    };
    for (const auto& c : cases) {
        const cv::Mat noise = rgba_fixture::noise(c.from.width, c.from.height, 11);
        cv::Mat grey, bgr;
        cv::cvtColor(noise, grey, cv::COLOR_RGBA2GRAY);
        cv::cvtColor(noise, bgr, cv::COLOR_RGBA2BGR);
        for (const auto& [stored, code] :
             {std::pair{grey, cv::COLOR_GRAY2RGBA}, std::pair{bgr, cv::COLOR_BGR2RGBA}})
            for (const RowOrder order : {RowOrder::TopFirst, RowOrder::BottomFirst}) {
                SCOPED_TRACE(testing::Message()
                             << c.from << " to " << c.to << ", " << stored.channels() << " channels, "
                             << (order == RowOrder::TopFirst ? "top" : "bottom") << " row first");
                cv::Mat want;
                cv::cvtColor(stored, want, code);
                cv::cvtColor(want, want, cv::COLOR_RGBA2mRGBA);
                if (order == RowOrder::BottomFirst) cv::flip(want, want, 0);
                cv::resize(want, want, c.to, 0, 0, c.interpolation);
                cv::Mat out(c.to, CV_8UC4, cv::Scalar::all(0xAB));
                ASSERT_TRUE(imaging::toPremultipliedRGBA(stored, c.to.width, c.to.height, order, out.data));
                EXPECT_EQ(rgba_fixture::firstDifference(out, want), "none");
            }
    }
}

} // namespace
