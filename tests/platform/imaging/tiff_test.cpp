// TIFF with alpha: the files the program writes say that their fourth sample is straight alpha, hold the
// straight colour, and read back through other decoders; files of other programs that declare their alpha
// (straight or premultiplied) come out of our decoder as the straight colour they hold.
#include "platform/imaging/image_encoder.h"
#include "platform/imaging/imaging.h"

#include "support/image_codecs.h"
#include "support/rgba_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Premultiplied as our decoder rounds it, and as libtiff's RGBA reader does.
int premultiplied(int v, int a) { return (v * a + 128) / 255; }
int premultipliedByLibtiff(int v, int a) { return (v * a + 127) / 255; }

// Straight RGBA pixels, top row first: each row a colour of its own (red, green and blue apart, so that a
// swap of channels shows), alpha across the row from 0 to 255 with the values where rounding is hardest.
cv::Mat straightPixels() {
    const int alphas[] = {0, 1, 2, 3, 17, 64, 100, 127, 128, 129, 200, 253, 254, 255};
    const int width = int(std::size(alphas)), height = 12;
    cv::Mat straight(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            straight.at<cv::Vec4b>(y, x) =
                cv::Vec4b(std::uint8_t(250 - 20 * y), std::uint8_t(30 + 17 * y),
                          std::uint8_t((90 + 61 * y) % 256), std::uint8_t(alphas[x]));
    return straight;
}

// What the program's callers hand the encoder: RGBA, premultiplied.
cv::Mat premultipliedPixels(const cv::Mat& straight) {
    cv::Mat out(straight.size(), CV_8UC4);
    for (int y = 0; y < straight.rows; ++y)
        for (int x = 0; x < straight.cols; ++x) {
            const cv::Vec4b s = straight.at<cv::Vec4b>(y, x);
            out.at<cv::Vec4b>(y, x) =
                cv::Vec4b(std::uint8_t(premultiplied(s[0], s[3])), std::uint8_t(premultiplied(s[1], s[3])),
                          std::uint8_t(premultiplied(s[2], s[3])), s[3]);
        }
    return out;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

// The tags of the first directory that say what a pixel holds, and the samples as stored (8-bit, four to
// a pixel, rows top first).
struct StoredTiff {
    std::uint16_t samplesPerPixel = 0, bitsPerSample = 0, photometric = 0;
    std::vector<std::uint16_t> extraSamples;
    cv::Mat samples;
};

StoredTiff readStored(const std::string& path) {
    StoredTiff stored;
    const TiffFile tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff) return stored;
    std::uint32_t width = 0, height = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &stored.samplesPerPixel);
    TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &stored.bitsPerSample);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &stored.photometric);
    std::uint16_t count = 0;
    std::uint16_t* values = nullptr;
    if (TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &count, &values))
        stored.extraSamples.assign(values, values + count);
    if (stored.samplesPerPixel != 4 || stored.bitsPerSample != 8) return stored;
    cv::Mat samples(int(height), int(width), CV_8UC4);
    for (std::uint32_t y = 0; y < height; ++y)
        if (TIFFReadScanline(tiff.get(), samples.ptr(int(y)), y, 0) < 0) return stored;
    stored.samples = samples;
    return stored;
}

// Writes `straight` (RGBA) as another program would: uncompressed, the fourth sample declared as
// `extraSample` (-1: no ExtraSamples tag), its colour premultiplied when that is associated alpha.
void writeForeign(const std::string& path, const cv::Mat& straight, int extraSample) {
    const TiffFile tiff(TIFFOpen(path.c_str(), "w"));
    ASSERT_TRUE(tiff);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, std::uint32_t(straight.cols));
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, std::uint32_t(straight.rows));
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (extraSample >= 0) {
        const std::uint16_t extra[] = {std::uint16_t(extraSample)};
        TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    const cv::Mat stored =
        extraSample == EXTRASAMPLE_ASSOCALPHA ? premultipliedPixels(straight) : straight.clone();
    for (int y = 0; y < stored.rows; ++y)
        ASSERT_EQ(
            TIFFWriteScanline(tiff.get(), const_cast<unsigned char*>(stored.ptr(y)), std::uint32_t(y), 0), 1);
}

TEST(Tiff, TheAlphaIsDeclaredStraightAndReadsBackThroughOtherDecoders) {
    const test_support::TempDir dir("tiff");
    const cv::Mat straight = straightPixels(), rgba = premultipliedPixels(straight);
    const std::string path = dir.File("cut.tiff");
    std::string error;
    ASSERT_TRUE(imaging::writeImageFile(path, rgba, &error)) << error;

    const StoredTiff stored = readStored(path);
    EXPECT_EQ(stored.samplesPerPixel, 4);
    EXPECT_EQ(stored.bitsPerSample, 8);
    EXPECT_EQ(stored.photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(stored.extraSamples, std::vector<std::uint16_t>{EXTRASAMPLE_UNASSALPHA});
    ASSERT_EQ(stored.samples.size(), rgba.size());
    // OpenCV's reader goes through libtiff's RGBA interface, which premultiplies what the file says is
    // straight: it gives back the premultiplied pixels the encoder was handed, in its BGRA order.
    const cv::Mat opencv = test_support::imread(path, cv::IMREAD_UNCHANGED);
    ASSERT_EQ(opencv.type(), CV_8UC4);
    ASSERT_EQ(opencv.size(), rgba.size());
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            SCOPED_TRACE(::testing::Message() << "pixel " << x << ", " << y);
            const cv::Vec4b in = rgba.at<cv::Vec4b>(y, x), original = straight.at<cv::Vec4b>(y, x);
            const cv::Vec4b s = stored.samples.at<cv::Vec4b>(y, x), o = opencv.at<cv::Vec4b>(y, x);
            const int a = in[3];
            ASSERT_EQ(s[3], a);
            ASSERT_EQ(o, cv::Vec4b(in[2], in[1], in[0], in[3]));
            for (int c = 0; c < 3; ++c) {
                // The samples are straight: premultiplied either way they give what was handed in, and
                // where alpha leaves the colour well defined they are the colour itself.
                ASSERT_EQ(premultiplied(s[c], a), in[c]) << "channel " << c;
                ASSERT_EQ(premultipliedByLibtiff(s[c], a), in[c]) << "channel " << c;
                if (a >= 128) {
                    ASSERT_LE(std::abs(s[c] - original[c]), 1) << "channel " << c;
                }
                if (a == 0) {
                    ASSERT_EQ(s[c], 0) << "channel " << c;
                }
            }
        }
}

// Our decoder gives straight colour whatever the file declares: the straight samples of a file without
// ExtraSamples (as OpenCV's encoder wrote them) or with unassociated alpha, and the premultiplied samples
// of associated alpha made straight.
TEST(Tiff, DeclaredAlphaOfOtherProgramsDecodesStraight) {
    const test_support::TempDir dir("tiff");
    const cv::Mat straight = straightPixels();
    const struct {
        const char* name;
        int extraSample;
    } cases[] = {
        {"no ExtraSamples", -1},
        {"unassociated alpha", EXTRASAMPLE_UNASSALPHA},
        {"associated alpha", EXTRASAMPLE_ASSOCALPHA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::to_string(c.extraSample + 1) + ".tiff");
        writeForeign(path, straight, c.extraSample);
        imaging::DecodeError why = imaging::DecodeError::None;
        const cv::Mat decoded = imaging::decodeImageFile(path, imaging::DecodeChannels::AsStored, &why);
        ASSERT_EQ(decoded.type(), CV_8UC4) << imaging::describeDecodeError(why);
        ASSERT_EQ(decoded.size(), straight.size());
        cv::Mat rgba(straight.size(), CV_8UC4);
        ASSERT_TRUE(imaging::toPremultipliedRGBA(decoded, rgba.cols, rgba.rows, imaging::RowOrder::TopFirst,
                                                 rgba.data));
        for (int y = 0; y < straight.rows; ++y)
            for (int x = 0; x < straight.cols; ++x) {
                const cv::Vec4b s = straight.at<cv::Vec4b>(y, x), d = decoded.at<cv::Vec4b>(y, x),
                                p = rgba.at<cv::Vec4b>(y, x);
                ASSERT_EQ(d[3], s[3]) << x << ", " << y;
                for (int k = 0; k < 3; ++k) {
                    // BGRA from the decoder; RGBA premultiplied within a step of rounding.
                    if (s[3] >= 128) {
                        ASSERT_LE(std::abs(d[2 - k] - s[k]), 1) << x << ", " << y << " channel " << k;
                    }
                    ASSERT_LE(std::abs(p[k] - premultiplied(s[k], s[3])), 1)
                        << x << ", " << y << " channel " << k;
                }
            }
    }
}

} // namespace
