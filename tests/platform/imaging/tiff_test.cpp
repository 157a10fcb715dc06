// TIFF with alpha: files that declare their alpha (straight or premultiplied) come out of our decoder as the
// straight colour they hold.
#include "platform/imaging/imaging.h"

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

// Premultiplied as our decoder rounds it.
int premultiplied(int v, int a) { return (v * a + 128) / 255; }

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
