// Photo decoding over OpenCV's codecs and giflib. The codecs are asked to ignore the orientation and
// this file applies it itself, so that the colour load and the load of every stored channel turn a
// photo the same way (OpenCV rotates only its colour load). The file's bytes come from untrusted input:
// the format and size are read from the header first (image_header.cpp) and an image of an unknown
// format or beyond the size limits never reaches a codec.
#include "imaging.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "gif_decoder.h"
#include "image_header.h"

namespace imaging {

namespace {

using detail::ImageFormat;
using detail::ImageHeader;

std::vector<unsigned char> readWholeFile(const std::string& path) {
    // stdio rather than a stream: a folder or an unreadable file must give a failed read, not a throw.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return {};
    std::vector<unsigned char> bytes;
    unsigned char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (std::ferror(file.get())) return {};
    return bytes;
}

// The header of an image the program agrees to decode: a known format within the size limits.
bool readAllowedHeader(const detail::ByteSource& source, ImageHeader& header) {
    return detail::readImageHeader(source, header) && imageSizeAllowed(header.width, header.height);
}

cv::Size uprightSize(const ImageHeader& header) {
    const cv::Size stored(int(header.width), int(header.height));
    return header.orientation >= 5 ? cv::Size(stored.height, stored.width) : stored;
}

cv::Mat decodeGif(const std::vector<unsigned char>& encoded, const ImageHeader& header,
                  DecodeChannels channels) {
    bool hasTransparency = false;
    cv::Mat image =
        detail::decodeGifFirstFrame(encoded, int(header.width), int(header.height), hasTransparency);
    if (image.empty()) return image;
    if (channels == DecodeChannels::Colour || !hasTransparency)
        cv::cvtColor(image, image, cv::COLOR_BGRA2BGR);
    return image;
}

cv::Mat to8Bit(const cv::Mat& image) {
    if (image.depth() == CV_8U) return image;
    cv::Mat eight;
    switch (image.depth()) {
    case CV_16U:
        image.convertTo(eight, CV_8U, 1.0 / 257.0);
        break;
    case CV_32F:
    case CV_64F: // floating-point images hold 0 to 1
        image.convertTo(eight, CV_8U, 255.0);
        break;
    default:
        image.convertTo(eight, CV_8U);
        break;
    }
    return eight;
}

// RGBA with straight alpha from grey, grey and alpha, BGR or BGRA; empty for other channel counts.
cv::Mat toRGBA(const cv::Mat& eight) {
    cv::Mat rgba;
    switch (eight.channels()) {
    case 1:
        cv::cvtColor(eight, rgba, cv::COLOR_GRAY2RGBA);
        break;
    case 2: {
        cv::Mat planes[2];
        cv::split(eight, planes);
        const cv::Mat rgbaPlanes[4] = {planes[0], planes[0], planes[0], planes[1]};
        cv::merge(rgbaPlanes, 4, rgba);
        break;
    }
    case 3:
        cv::cvtColor(eight, rgba, cv::COLOR_BGR2RGBA);
        break;
    case 4:
        cv::cvtColor(eight, rgba, cv::COLOR_BGRA2RGBA);
        break;
    default:
        break;
    }
    return rgba;
}

} // namespace

bool imageSizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

int readExifOrientation(const std::vector<unsigned char>& encoded) {
    if (encoded.size() < 4 || encoded[0] != 0xFF || encoded[1] != 0xD8) return 1;
    return detail::readJpegOrientation(detail::MemorySource(encoded.data(), encoded.size()));
}

void applyExifOrientation(cv::Mat& image, int orientation) {
    if (image.empty()) return;
    switch (orientation) {
    case 2:
        cv::flip(image, image, 1);
        break;
    case 3:
        cv::flip(image, image, -1);
        break;
    case 4:
        cv::flip(image, image, 0);
        break;
    case 5:
        cv::transpose(image, image);
        break;
    case 6:
        cv::rotate(image, image, cv::ROTATE_90_CLOCKWISE);
        break;
    case 7:
        cv::transpose(image, image);
        cv::flip(image, image, -1);
        break;
    case 8:
        cv::rotate(image, image, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    default:
        break;
    }
}

cv::Mat decodeImage(const std::vector<unsigned char>& encoded, DecodeChannels channels) {
    ImageHeader header;
    if (!readAllowedHeader(detail::MemorySource(encoded.data(), encoded.size()), header)) return {};
    if (header.format == ImageFormat::Gif) return decodeGif(encoded, header, channels);

    // IMREAD_UNCHANGED never rotates; the colour load must be told not to.
    const int flags = channels == DecodeChannels::Colour ? cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION
                                                         : cv::IMREAD_UNCHANGED;
    cv::Mat image;
    try {
        image = cv::imdecode(encoded, flags);
    } catch (const cv::Exception&) {
        // The codecs raise for some damaged headers.
        return {};
    }
    // A header that named one size and a stream that holds another is a damaged file.
    if (image.cols != header.width || image.rows != header.height) return {};
    applyExifOrientation(image, header.orientation);
    return image;
}

const std::vector<std::string>& imageFileTypes() {
    static const std::vector<std::string> types = {"png",  "jpg", "jpeg", "jpe", "bmp", "dib", "tif",
                                                   "tiff", "gif", "webp", "jp2", "j2k", "jpf", "jpx"};
    return types;
}

bool hasImageFileType(const std::string& path) {
    std::string lower = path;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& type : imageFileTypes())
        if (lower.size() >= type.size() && lower.compare(lower.size() - type.size(), type.size(), type) == 0)
            return true;
    return false;
}

cv::Mat decodeImageFile(const std::string& path, DecodeChannels channels) {
    // The header is checked before the whole file is read, so an oversized image costs no memory.
    ImageHeader header;
    {
        const detail::FileSource file(path);
        if (!readAllowedHeader(file, header)) return {};
    }
    return decodeImage(readWholeFile(path), channels);
}

bool readImageSize(const std::vector<unsigned char>& encoded, cv::Size& size) {
    ImageHeader header;
    if (!readAllowedHeader(detail::MemorySource(encoded.data(), encoded.size()), header)) return false;
    size = uprightSize(header);
    return true;
}

bool readImageFileSize(const std::string& path, cv::Size& size) {
    ImageHeader header;
    if (!readAllowedHeader(detail::FileSource(path), header)) return false;
    size = uprightSize(header);
    return true;
}

bool toPremultipliedRGBA(const cv::Mat& image, int width, int height, RowOrder order, unsigned char* out) {
    if (image.empty() || out == nullptr || !imageSizeAllowed(width, height)) return false;
    try {
        cv::Mat rgba = toRGBA(to8Bit(image));
        if (rgba.empty()) return false;
        // Scaling premultiplied colour keeps the colour of transparent pixels out of the edges.
        cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
        if (order == RowOrder::BottomFirst) cv::flip(rgba, rgba, 0);
        const cv::Size target(width, height);
        if (rgba.size() != target) {
            const bool shrinking = width <= rgba.cols && height <= rgba.rows;
            cv::Mat scaled;
            cv::resize(rgba, scaled, target, 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
            rgba = scaled;
        }
        // The caller's buffer is written only once everything that can fail has succeeded.
        rgba.copyTo(cv::Mat(target, CV_8UC4, out));
    } catch (const cv::Exception&) {
        return false;
    }
    return true;
}

} // namespace imaging
