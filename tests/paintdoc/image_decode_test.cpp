// GetImageInfo over fixture files of every format: sizes, premultiplied pixels, row order, scaling,
// files told by content, bad files and sizes, and agreement with the cut-out engine's decoding.
#include "paintdoc/vld.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <string>

#include <opencv2/imgproc.hpp>

#include "platform/imaging/imaging.h"
#include "support/failing_allocator.h"
#include "support/format_fixture.h"
#include "support/image_codecs.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"
#include "support/tiff_fixture.h"

namespace {

using test_support::TempDir;
using Rgba = cv::Vec4b;

constexpr int kWidth = 64; // JPEG 2000 needs a few resolution levels
// Even, so each colour fills 16 rows; the tests sample rows 1 and kHeight - 2, well inside each
// half.
constexpr int kHeight = 32;

// A failed encode is recorded with its extension, and the empty bytes are still returned.
std::vector<unsigned char> encode(const char* extension, const cv::Mat& image,
                                  const std::vector<int>& params = {}) {
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(test_support::imencode(extension, image, bytes, params)) << extension;
    return bytes;
}

// kWidth x kHeight, the top half `top` and the bottom half `bottom` (blue, green, red, alpha), with
// `channels` channels and 8 or 16 bits.
cv::Mat halves(cv::Scalar top, cv::Scalar bottom, int channels, int depth = CV_8U) {
    // Multiplying by 257 maps 8-bit levels onto 16 bits, so 255 becomes 65535 and 128 becomes
    // 32896, which reduces back to 128.
    const double scale = depth == CV_16U ? 257.0 : 1.0;
    // The scalars are in OpenCV's blue, green, red, alpha order; any components beyond `channels`
    // are ignored.
    cv::Mat image(kHeight, kWidth, CV_MAKETYPE(depth, channels));
    image.rowRange(0, kHeight / 2).setTo(top * scale);
    image.rowRange(kHeight / 2, kHeight).setTo(bottom * scale);
    return image;
}

// A palette PNG (or GIF) of the same picture: index 0 on the top half, 1 on the bottom.
std::vector<unsigned char> paletteIndices() {
    // Row-major, so the first half of the entries covers the top 16 rows.
    std::vector<unsigned char> indices(kWidth * kHeight, 0);
    std::fill(indices.begin() + kWidth * kHeight / 2, indices.end(), 1);
    return indices;
}

struct Fixture {
    const char* name;
    std::vector<unsigned char> bytes;
    Rgba top; // expected, premultiplied R, G, B, A
    Rgba bottom;
    // Allowed difference per channel.
    int tolerance; // lossy codecs
};

// The GIF is written into `dir` and read back inside the returned list, so `dir` must still exist
// when this is called.
std::vector<Fixture> fixtures(const TempDir& dir) {
    // Inputs are BGRA scalars, while the expected values are premultiplied RGBA. Half green at
    // alpha 128 becomes (0, 128, 0, 128).
    const cv::Scalar red(0, 0, 255, 255), blue(255, 0, 0, 255), clear(0, 0, 0, 0);
    const cv::Scalar halfGreen(0, 255, 0, 128);
    const Rgba redOut(255, 0, 0, 255), blueOut(0, 0, 255, 255), clearOut(0, 0, 0, 0),
        halfGreenOut(0, 128, 0, 128);

    // Palette entries are red, then green; the transparency list leaves entry 0 opaque and gives
    // entry 1 alpha 128, so the bottom half comes out as premultiplied half green.
    format_fixture::PngImage palette{kWidth,    kHeight, 3, 8, paletteIndices(), {255, 0, 0, 0, 255, 0},
                                     {255, 128}};
    format_fixture::PngImage greyAlpha{kWidth, kHeight, 4, 8, {}, {}, {}};
    // Two interleaved samples per pixel: opaque grey 200 on top, and grey 60 with alpha 0 below,
    // which premultiplies to clear.
    for (int i = 0; i < kWidth * kHeight; ++i) {
        const bool top = i < kWidth * kHeight / 2;
        greyAlpha.pixels.push_back(top ? 200 : 60);
        greyAlpha.pixels.push_back(top ? 255 : 0);
    }
    // One frame covers the whole canvas; the bottom uses index 1, which the expected clear output
    // shows is read as transparent.
    format_fixture::GifFrame frame{0, 0, kWidth, kHeight, paletteIndices(), 1, false};
    const std::string gifPath = dir.File("fixture.gif");
    EXPECT_TRUE(format_fixture::writeGif(gifPath, kWidth, kHeight, {255, 0, 0, 0, 0, 255}, {frame}));
    std::ifstream gif(gifPath, std::ios::binary);

    // Tolerance is 0 where decoding is exact, 1 where alpha or 16-bit samples are reduced, and 12
    // to 24 for the lossy codecs.
    return {
        {"png rgb", encode(".png", halves(red, blue, 3)), redOut, blueOut, 0},
        {"png rgba", encode(".png", halves(halfGreen, clear, 4)), halfGreenOut, clearOut, 1},
        {"png 16-bit rgba", encode(".png", halves(halfGreen, red, 4, CV_16U)), halfGreenOut, redOut, 1},
        {"png grey", encode(".png", halves(cv::Scalar::all(200), cv::Scalar::all(60), 1)),
         Rgba(200, 200, 200, 255), Rgba(60, 60, 60, 255), 0},
        {"png grey and alpha", format_fixture::encodePng(greyAlpha), Rgba(200, 200, 200, 255), clearOut, 0},
        {"png palette with transparency", format_fixture::encodePng(palette), redOut, Rgba(0, 128, 0, 128),
         1},
        {"jpeg", encode(".jpg", halves(red, blue, 3), {cv::IMWRITE_JPEG_QUALITY, 100}), redOut, blueOut, 12},
        {"bmp", encode(".bmp", halves(red, blue, 3)), redOut, blueOut, 0},
        {"tiff rgba", encode(".tiff", halves(halfGreen, blue, 4)), halfGreenOut, blueOut, 1},
        {"webp lossless rgba", encode(".webp", halves(halfGreen, blue, 4), {cv::IMWRITE_WEBP_QUALITY, 101}),
         halfGreenOut, blueOut, 1},
        {"webp lossy", encode(".webp", halves(red, blue, 3), {cv::IMWRITE_WEBP_QUALITY, 90}), redOut, blueOut,
         24},
        {"jpeg 2000", encode(".jp2", halves(red, blue, 3)), redOut, blueOut, 12},
        {"gif with transparency", std::vector<unsigned char>(std::istreambuf_iterator<char>(gif), {}), redOut,
         clearOut, 0},
    };
}

Rgba pixelAt(const std::vector<unsigned char>& buffer, int width, int x, int y) {
    // Tightly packed rows of `width` pixels at 4 bytes each; size_t arithmetic keeps large offsets
    // from overflowing int.
    const unsigned char* p = buffer.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
    return Rgba(p[0], p[1], p[2], p[3]);
}

void expectNear(Rgba got, Rgba expected, int tolerance) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], expected[c], tolerance) << "channel " << c;
}

TEST(GetImageInfo, DecodesEveryFormatPremultipliedInTheAskedRowOrder) {
    TempDir dir("getimageinfo");
    for (const Fixture& f : fixtures(dir)) {
        SCOPED_TRACE(f.name);
        // Named without an extension: the content tells the format.
        const std::string path = dir.File("photo");
        photo_fixture::writeBytes(path, f.bytes);

        int width = 0, height = 0;
        // A null buffer asks only for the size, which is written back.
        ASSERT_EQ(GetImageInfo(path.c_str(), 0, &width, &height, nullptr, 1), 0);
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);

        // Filled with 0xCD so that any pixel left unwritten shows.
        std::vector<unsigned char> bottomFirst(kWidth * kHeight * 4, 0xCD);
        ASSERT_EQ(GetImageInfo(path.c_str(), 0, &width, &height, bottomFirst.data(), 1), 0);
        // With a positive height and last argument 1, row 1 of the buffer holds the image's
        // bottom.
        expectNear(pixelAt(bottomFirst, kWidth, kWidth / 2, 1), f.bottom, f.tolerance);
        expectNear(pixelAt(bottomFirst, kWidth, kWidth / 2, kHeight - 2), f.top, f.tolerance);

        std::vector<unsigned char> topFirst(kWidth * kHeight * 4, 0xCD);
        // A negative height with last argument 0 gives rows top first, and the decoder writes back
        // the positive height.
        height = -kHeight;
        ASSERT_EQ(GetImageInfo(path.c_str(), 0, &width, &height, topFirst.data(), 0), 0);
        EXPECT_EQ(height, kHeight);
        expectNear(pixelAt(topFirst, kWidth, kWidth / 2, 1), f.top, f.tolerance);
        expectNear(pixelAt(topFirst, kWidth, kWidth / 2, kHeight - 2), f.bottom, f.tolerance);

        // Premultiplied output means no colour channel exceeds alpha, checked on every pixel.
        for (std::size_t i = 0; i < topFirst.size(); i += 4) {
            ASSERT_LE(topFirst[i], topFirst[i + 3]);
            ASSERT_LE(topFirst[i + 1], topFirst[i + 3]);
            ASSERT_LE(topFirst[i + 2], topFirst[i + 3]);
        }
    }
}

TEST(GetImageInfo, ScalesToExactlyTheAskedSize) {
    TempDir dir("getimageinfo");
    const std::string path = dir.File("quadrants.png");
    ASSERT_TRUE(test_support::imwrite(path, photo_fixture::quadrantPhoto(100, 50)));

    struct Size {
        int width, height;
    };
    for (Size size : {Size{50, 25}, Size{37, 80}, Size{100, 50}, Size{1, 1}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        int width = size.width, height = -size.height;
        // One pixel longer than asked, so an overrun past width x height changes the last byte.
        std::vector<unsigned char> buffer(std::size_t(size.width) * std::size_t(size.height) * 4 + 4, 0xCD);
        ASSERT_EQ(GetImageInfo(path.c_str(), 0, &width, &height, buffer.data(), 1), 0);
        EXPECT_EQ(buffer.back(), 0xCD); // nothing written past width x height
        // A 1 x 1 result has no separate quadrants, so only the overrun check applies.
        if (size.width == 1) continue;
        // Samples a fifth of the way in from each edge, away from the blended seams. At 50 x 25
        // that is columns 10 and 39, rows 5 and 19.
        const int left = size.width / 5, right = size.width - 1 - size.width / 5;
        const int top = size.height / 5, bottom = size.height - 1 - size.height / 5;
        expectNear(pixelAt(buffer, size.width, left, top), Rgba(0, 0, 255, 255), 0);
        expectNear(pixelAt(buffer, size.width, right, top), Rgba(0, 255, 0, 255), 0);
        expectNear(pixelAt(buffer, size.width, left, bottom), Rgba(255, 0, 0, 255), 0);
        expectNear(pixelAt(buffer, size.width, right, bottom), Rgba(255, 255, 255, 255), 0);
    }
}

TEST(GetImageInfo, AgreesWithTheCutOutEngineOnTurnedPhotos) {
    TempDir dir("getimageinfo");
    const cv::Mat stored = photo_fixture::quadrantPhoto();
    // EXIF orientations: 1 is upright, 3 turns the photo by 180 degrees, and 6 and 8 turn it a
    // quarter, which swaps width and height.
    for (int orientation : {1, 3, 6, 8}) {
        SCOPED_TRACE(orientation);
        const std::string path = dir.File("turned.jpg");
        photo_fixture::writeJpegWithOrientation(path, stored, orientation);
        // What the cut-out engine loads for this file.
        const cv::Mat engine = imaging::decodeImageFile(path, imaging::DecodeChannels::Colour);
        ASSERT_FALSE(engine.empty());

        int width = 0, height = 0;
        ASSERT_EQ(GetImageInfo(path.c_str(), 0, &width, &height, nullptr, 1), 0);
        // The size must match the engine's oriented result, not the stored photo.
        ASSERT_EQ(cv::Size(width, height), engine.size());

        std::vector<unsigned char> buffer(std::size_t(width) * std::size_t(height) * 4);
        // A negative height gives rows top first, as the engine's Mat stores them.
        height = -height;
        ASSERT_EQ(GetImageInfo(path.c_str(), 0, &width, &height, buffer.data(), 1), 0);
        cv::Mat expected;
        // The engine returns BGR; converting to RGBA adds an opaque alpha, which is its own
        // premultiplied form.
        cv::cvtColor(engine, expected, cv::COLOR_BGR2RGBA);
        // The buffer is wrapped in place, and the largest channel difference must be 0.
        EXPECT_EQ(cv::norm(cv::Mat(engine.size(), CV_8UC4, buffer.data()), expected, cv::NORM_INF), 0.0);
    }
}

// Every format cut short fails the decode with the caller's buffer untouched and its sizes as given; the
// size query still reads the whole header. (A JPEG cut at 60 % or 90 % used to decode with grey rows.)
TEST(GetImageInfo, CutFilesOfEveryFormatFailWithTheBufferUntouched) {
    TempDir dir("getimageinfo");
    for (const Fixture& f : fixtures(dir)) {
        for (double share : {0.6, 0.9}) {
            SCOPED_TRACE(std::string(f.name) + ", cut at " + std::to_string(share));
            const std::string path = dir.File("cut.bin");
            photo_fixture::writeBytes(
                path, std::vector<unsigned char>(
                          f.bytes.begin(), f.bytes.begin() + std::ptrdiff_t(double(f.bytes.size()) * share)));
            std::vector<unsigned char> buffer(std::size_t(kWidth) * kHeight * 4, 0xCD);
            // Sizes must come back exactly as passed, negative height included.
            int width = kWidth, height = -kHeight;
            EXPECT_EQ(GetImageInfo(path.c_str(), 0, &width, &height, buffer.data(), 1), -1);
            EXPECT_EQ(cv::Size(width, height), cv::Size(kWidth, -kHeight));
            EXPECT_EQ(buffer, std::vector<unsigned char>(buffer.size(), 0xCD));
        }
    }
}

// Memory running out while decoding is a failure like any other: -1, the buffer untouched, no throw.
TEST(GetImageInfo, RunningOutOfMemoryFailsWithoutThrowing) {
    TempDir dir("getimageinfo");
    for (const Fixture& f : fixtures(dir)) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.File("f.bin");
        photo_fixture::writeBytes(path, f.bytes);
        // Lives for one loop pass, so the failing allocator is in force during this fixture's
        // decode only.
        test_support::FailingMatAllocator pressure(1024,
                                                   test_support::FailingMatAllocator::Failure::BadAlloc);
        std::vector<unsigned char> buffer(std::size_t(kWidth) * kHeight * 4, 0xCD);
        int width = kWidth, height = kHeight, result = 0;
        // `result` starts at 0, so a throw, which leaves it unassigned, cannot pass as -1.
        EXPECT_NO_THROW(result = GetImageInfo(path.c_str(), 0, &width, &height, buffer.data(), 1));
        EXPECT_EQ(result, -1);
        EXPECT_EQ(buffer, std::vector<unsigned char>(buffer.size(), 0xCD));
    }
}

// Both engines accept the same files: a 12-bit TIFF, which the cut-out engine could not read in colour
// while this decode accepted it, now gives the same pixels to both.
TEST(GetImageInfo, TwelveBitTiffsDecodeAsTheCutOutEngineSeesThem) {
    TempDir dir("getimageinfo");
    tiff_fixture::TiffImage rgb{4, 2, 12, 3, {}};
    // Samples are i * 170 mod 4096. All 24 stay below 4096, the last being 3910, and sample 1 is
    // the first pixel's green.
    for (int i = 0; i < 4 * 2 * 3; ++i) rgb.samples.push_back(unsigned(i * 170 % 4096));
    const std::string path = dir.File("twelve.tif");
    photo_fixture::writeBytes(path, tiff_fixture::encodeTiff(rgb));

    const cv::Mat engine = imaging::decodeImageFile(path, imaging::DecodeChannels::Colour);
    ASSERT_EQ(engine.size(), cv::Size(4, 2));
    // The negative height asks for rows top first, matching the engine's Mat.
    int width = 4, height = -2;
    std::vector<unsigned char> buffer(4 * 2 * 4);
    ASSERT_EQ(GetImageInfo(path.c_str(), 0, &width, &height, buffer.data(), 1), 0);
    cv::Mat expected;
    cv::cvtColor(engine, expected, cv::COLOR_BGR2RGBA);
    EXPECT_EQ(cv::norm(cv::Mat(2, 4, CV_8UC4, buffer.data()), expected, cv::NORM_INF), 0.0);
    // The first pixel's green sample is 170 of 4095.
    EXPECT_NEAR(pixelAt(buffer, 4, 0, 0)[1], 170 * 255 / 4095, 1);
}

TEST(GetImageInfo, BadFilesAndSizesFailWithEverythingUntouched) {
    TempDir dir("getimageinfo");
    // Red over blue, in BGR scalars.
    const std::vector<unsigned char> png =
        encode(".png", halves(cv::Scalar(0, 0, 255), cv::Scalar(255, 0, 0), 3));
    photo_fixture::writeBytes(dir.File("good.png"), png);
    photo_fixture::writeBytes(
        dir.File("truncated.png"),
        std::vector<unsigned char>(png.begin(), png.begin() + std::ptrdiff_t(png.size() * 2 / 3)));
    photo_fixture::writeBytes(dir.File("text.png"), {'h', 'e', 'l', 'l', 'o', '\n'});
    photo_fixture::writeBytes(dir.File("empty.png"), {});
    photo_fixture::writeBytes(dir.File("one.bmp"),
                              encode(".bmp", cv::Mat(1, 1, CV_8UC3, cv::Scalar(1, 2, 3))));

    struct Case {
        const char* name;
        std::string path;
        int width;
        int height;
        bool sizeQueryWorks;
    };
    // sizeQueryWorks marks files whose header can be read. Their size query succeeds whatever
    // sizes were asked, while the decode still fails. 30000 x 30000 x 4 is 3.6 billion bytes,
    // beyond INT_MAX.
    const Case cases[] = {
        {"truncated", dir.File("truncated.png"), 8, 8, true}, // the header is whole, the pixels are not
        {"text named .png", dir.File("text.png"), 8, 8, false},
        {"empty", dir.File("empty.png"), 8, 8, false},
        {"missing", dir.File("missing.png"), 8, 8, false},
        {"a folder", dir.File(""), 8, 8, false},
        {"zero width", dir.File("good.png"), 0, 8, true},
        {"zero height", dir.File("good.png"), 8, 0, true},
        {"negative width", dir.File("good.png"), -8, 8, true},
        {"most negative height", dir.File("good.png"), 8, INT_MIN, true},
        {"too many pixels", dir.File("good.png"), 30000, 30000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 64 bytes, smaller than any asked image; a failure must write none of them.
        std::vector<unsigned char> buffer(64, 0xCD);
        int width = c.width, height = c.height;
        EXPECT_EQ(GetImageInfo(c.path.c_str(), 0, &width, &height, buffer.data(), 1), -1);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(buffer, std::vector<unsigned char>(64, 0xCD));
        // The size query overwrites width and height only when it succeeds; a failed query must
        // leave them as passed.
        EXPECT_EQ(GetImageInfo(c.path.c_str(), 0, &width, &height, nullptr, 1), c.sizeQueryWorks ? 0 : -1);
        if (!c.sizeQueryWorks) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }

    // A one-pixel image, and a PNG under a ".jpg" name, as the workspace's working copies are.
    int width = 1, height = 1;
    std::vector<unsigned char> pixel(4);
    ASSERT_EQ(GetImageInfo(dir.File("one.bmp").c_str(), 0, &width, &height, pixel.data(), 1), 0);
    // The BMP pixel was stored as BGR (1, 2, 3), so it comes back as opaque RGBA 3, 2, 1.
    EXPECT_EQ(pixel, (std::vector<unsigned char>{3, 2, 1, 255}));
    // PNG bytes under a ".jpg" name: the format is taken from the content.
    photo_fixture::writeBytes(dir.File("working copy.jpg"), png);
    EXPECT_EQ(GetImageInfo(dir.File("working copy.jpg").c_str(), 0, &width, &height, nullptr, 1), 0);
    EXPECT_EQ(width, kWidth);

    // Bundle lookups: a resource that is not an image, one that does not exist, and no path at all.
    EXPECT_EQ(GetImageInfo("normal.vsh", 1, &width, &height, nullptr, 1), -1);
    EXPECT_EQ(GetImageInfo("no-such-picture.png", 1, &width, &height, pixel.data(), 1), -1);
    EXPECT_EQ(GetImageInfo(nullptr, 0, &width, &height, nullptr, 1), -1);
}

} // namespace
