// Encoding over OpenCV's codecs, reached through the codecs module (codecs.h); giflib for GIF, libtiff (in
// the codecs module too) for TIFF, whose alpha OpenCV's writer leaves undeclared, and our own PNG writer,
// which compresses bands of rows on several threads. Formats with alpha store it straight, so the colour is
// divided by alpha first, in a way that survives a lossless round trip through our own decoder unchanged.
#include "image_encoder.h"

#include "atomic_file.h"
#include "codecs.h"
#include "gif_encoder.h"
#include "large_image.h"
#include "png_encoder.h"
#include "straight_alpha.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>

namespace imaging {
namespace {

// The straight-alpha colour and alpha of a premultiplied RGBA image, in `order`.
cv::Mat straightPixels(const cv::Mat& rgba, detail::ChannelOrder order) {
    cv::Mat out = largeImage(rgba.size(), CV_8UC4);
    for (int y = 0; y < rgba.rows; ++y)
        detail::straightRow(rgba.ptr<std::uint8_t>(y), out.ptr<std::uint8_t>(y), rgba.cols, order);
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
    case EncodedFormat::Jpeg2000:
        return ".jp2";
    case EncodedFormat::Tiff:
    case EncodedFormat::Gif:
        break;
    }
    return ".png";
}

// `bytes` become `out` when the codecs did their work; otherwise false, with `error` saying why when there
// is more to say than that the encoder refused the image.
bool delivered(detail::CodecStatus status, std::vector<unsigned char>& bytes, std::vector<unsigned char>& out,
               std::string* error) {
    switch (status) {
    case detail::CodecStatus::Done:
        out = std::move(bytes);
        return true;
    case detail::CodecStatus::Missing:
        if (error)
            *error = std::string("the program's encoders (") + detail::kCodecsLibrary +
                     ") cannot be loaded: " + detail::codecsFailure();
        return false;
    case detail::CodecStatus::OutOfMemory:
        if (error) *error = "there is not enough memory to encode the image";
        return false;
    case detail::CodecStatus::Failed:
        break;
    }
    return false;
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

bool encodeImage(const cv::Mat& rgba, EncodedFormat format, std::vector<unsigned char>& out,
                 std::string* error) {
    if (rgba.empty()) return false;
    CV_Assert(rgba.type() == CV_8UC4);
    std::vector<unsigned char> bytes;
    try {
        if (format == EncodedFormat::Gif) {
            if (!detail::encodeGif(straightPixels(rgba, detail::ChannelOrder::Rgba), bytes)) return false;
        } else if (format == EncodedFormat::Png) {
            if (!detail::encodePng(rgba, bytes)) return false;
        } else if (format == EncodedFormat::Tiff) {
            std::vector<unsigned char> tiff;
            if (!delivered(
                    detail::encodeTiffWithCodecs(straightPixels(rgba, detail::ChannelOrder::Rgba), tiff),
                    tiff, bytes, error))
                return false;
        } else if (format == EncodedFormat::Jpeg) {
            cv::Mat bgr;
            cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
            if (!encodeStoredImage(bgr, ".jpg", {cv::IMWRITE_JPEG_QUALITY, 90}, bytes, error)) return false;
        } else {
            // OpenCV's JPEG 2000 writer fails for images it cannot tile (under 32 pixels a side).
            if (!encodeStoredImage(straightPixels(rgba, detail::ChannelOrder::Bgra), extensionFor(format), {},
                                   bytes, error))
                return false;
        }
    } catch (const cv::Exception&) {
        return false;
    }
    out = std::move(bytes);
    return true;
}

bool encodeStoredImage(const cv::Mat& image, const char* extension, const std::vector<int>& params,
                       std::vector<unsigned char>& out, std::string* error) {
    std::vector<unsigned char> bytes;
    return delivered(detail::encodeWithCodecs(extension, image, params, bytes), bytes, out, error);
}

bool writeImageFile(const std::string& path, const cv::Mat& rgba, std::string* error) {
    std::vector<unsigned char> bytes;
    std::string why;
    if (!encodeImage(rgba, formatForPath(path), bytes, &why)) {
        if (error)
            *error = "the image could not be encoded for \"" + path + "\"" + (why.empty() ? "" : ": " + why);
        return false;
    }
    return writeFileAtomically(path, bytes, error);
}

} // namespace imaging
