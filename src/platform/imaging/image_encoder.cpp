// Encoding over OpenCV's codecs (giflib for GIF). Formats with alpha store it straight, so the colour is
// divided by alpha first; the division picks, for every premultiplied value, the straight value that the
// decoder's premultiplication (OpenCV's, rounding (v a + 128) / 255 down) turns back into that same value,
// so an image survives a lossless round trip through our own decoder unchanged.
#include "image_encoder.h"

#include "atomic_file.h"
#include "gif_encoder.h"
#include "large_image.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>

namespace imaging {
namespace {

// straight[a][c]: the straight value v with (v a + 128) / 255 == c, nearest to 255 c / a.
const std::uint8_t* straightForDecoder(int alpha) {
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> t(256 * 256, 255);
        for (int a = 1; a < 256; ++a)
            for (int c = 0; c <= a; ++c) {
                const int guess = std::min(255, static_cast<int>(std::lround(255.0 * c / a)));
                int best = guess;
                for (int v : {guess, guess - 1, guess + 1})
                    if (v >= 0 && v <= 255 && (v * a + 128) / 255 == c) {
                        best = v;
                        break;
                    }
                t[a * 256 + c] = static_cast<std::uint8_t>(best);
            }
        return t;
    }();
    return table.data() + alpha * 256;
}

enum class ChannelOrder { Rgba, Bgra };

// The straight-alpha colour and alpha of a premultiplied RGBA image, in `order`, in one pass. Opaque rows,
// the most common, need no division and are only reordered.
cv::Mat straightPixels(const cv::Mat& rgba, ChannelOrder order) {
    cv::Mat out = largeImage(rgba.size(), CV_8UC4);
    const int red = order == ChannelOrder::Rgba ? 0 : 2, blue = 2 - red;
    for (int y = 0; y < rgba.rows; ++y) {
        const std::uint8_t* in = rgba.ptr<std::uint8_t>(y);
        std::uint8_t* o = out.ptr<std::uint8_t>(y);
        bool opaque = true;
        for (int i = 3; i < rgba.cols * 4; i += 4) opaque &= in[i] == 255;
        if (opaque) {
            cv::Mat row = out.row(y);
            if (order == ChannelOrder::Rgba)
                rgba.row(y).copyTo(row);
            else
                cv::cvtColor(rgba.row(y), row, cv::COLOR_RGBA2BGRA);
            continue;
        }
        for (int i = 0; i < rgba.cols * 4; i += 4) {
            const int a = in[i + 3];
            std::uint8_t r = in[i], g = in[i + 1], b = in[i + 2];
            if (a == 0) {
                r = g = b = 0;
            } else if (a != 255) {
                const std::uint8_t* straight = straightForDecoder(a);
                r = straight[std::min<int>(r, a)], g = straight[std::min<int>(g, a)],
                b = straight[std::min<int>(b, a)];
            }
            o[i + red] = r, o[i + 1] = g, o[i + blue] = b, o[i + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

const char* extensionFor(EncodedFormat format) {
    switch (format) {
    case EncodedFormat::Png:
        return ".png";
    case EncodedFormat::Jpeg:
        return ".jpg";
    case EncodedFormat::Bmp:
        return ".bmp";
    case EncodedFormat::Tiff:
        return ".tiff";
    case EncodedFormat::Jpeg2000:
        return ".jp2";
    case EncodedFormat::Gif:
        break;
    }
    return ".png";
}

} // namespace

EncodedFormat formatForPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return EncodedFormat::Png;
    const std::string extension = name.substr(dot + 1);
    if (extension == "jpg") return EncodedFormat::Jpeg;
    if (extension == "bmp") return EncodedFormat::Bmp;
    if (extension == "tiff") return EncodedFormat::Tiff;
    if (extension == "gif") return EncodedFormat::Gif;
    if (extension == "jpf") return EncodedFormat::Jpeg2000;
    return EncodedFormat::Png;
}

bool encodeImage(const cv::Mat& rgba, EncodedFormat format, std::vector<unsigned char>& out) {
    if (rgba.empty()) return false;
    CV_Assert(rgba.type() == CV_8UC4);
    std::vector<unsigned char> bytes;
    try {
        if (format == EncodedFormat::Gif) {
            if (!detail::encodeGif(straightPixels(rgba, ChannelOrder::Rgba), bytes)) return false;
        } else if (format == EncodedFormat::Jpeg) {
            cv::Mat bgr;
            cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
            if (!cv::imencode(".jpg", bgr, bytes, {cv::IMWRITE_JPEG_QUALITY, 90})) return false;
        } else {
            if (!cv::imencode(extensionFor(format), straightPixels(rgba, ChannelOrder::Bgra), bytes))
                return false;
        }
    } catch (const cv::Exception&) {
        // OpenCV's JPEG 2000 writer raises for images it cannot tile (under 32 pixels a side).
        return false;
    }
    out = std::move(bytes);
    return true;
}

bool writeImageFile(const std::string& path, const cv::Mat& rgba, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!encodeImage(rgba, formatForPath(path), bytes)) {
        if (error) *error = "the image could not be encoded for \"" + path + "\"";
        return false;
    }
    return writeFileAtomically(path, bytes, error);
}

} // namespace imaging
