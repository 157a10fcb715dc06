// Photo decoding over OpenCV's codecs (in the codecs module, codecs.h), libjpeg and giflib. The codecs are
// asked to ignore the orientation and this file applies it itself, so that the colour load and the load of
// every stored channel turn a photo the same way. The colour load is made from the stored one, so both accept
// the same files. The file's bytes come from untrusted input: the format and size are read from the header
// first (image_header.cpp) and an image of an unknown format or beyond the size limits never reaches a
// codec. Nothing here throws: every entry point turns an exception into a failure with its reason.
#include "imaging.h"

#include <cctype>
#include <cerrno>
#include <new>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "codecs.h"
#include "gif_decoder.h"
#include "image_header.h"
#include "jpeg_decoder.h"
#include "large_image.h"
#include "straight_alpha.h"

namespace imaging {

namespace {

using detail::ImageFormat;
using detail::ImageHeader;

// Keeps `reason` for the caller when it asked for one; returns what a failed call returns.
cv::Mat failed(DecodeError* error, DecodeError reason) {
    if (error) *error = reason;
    return {};
}

bool refused(DecodeError* error, DecodeError reason) {
    if (error) *error = reason;
    return false;
}

// Running out of memory shows as std::bad_alloc, or as OpenCV's exception with its own status.
DecodeError reasonOf(const cv::Exception& e) {
    return e.code == cv::Error::StsNoMem ? DecodeError::OutOfMemory : DecodeError::Damaged;
}

// The header of an image the program agrees to decode: a known format and variant within the size
// limits.
DecodeError readAllowedHeader(const detail::ByteSource& source, ImageHeader& header) {
    if (!detail::readImageHeader(source, header)) {
        return header.format == ImageFormat::Unknown ? DecodeError::NotAnImage : DecodeError::Damaged;
    }
    if (header.unsupported) return DecodeError::Unsupported;
    return imageSizeAllowed(header.width, header.height) ? DecodeError::None : DecodeError::TooLarge;
}

DecodeError openError(const detail::FileSource& file) {
    if (file.notRegular()) return DecodeError::NotAFile;
    switch (file.openError()) {
    case ENOENT:
    case ENOTDIR:
        return DecodeError::NotFound;
    case EACCES:
    case EPERM:
        return DecodeError::PermissionDenied;
    case ENXIO: // a socket
        return DecodeError::NotAFile;
    default:
        return DecodeError::Unreadable;
    }
}

// The largest of libjpeg's reductions (1, 2, 4, 8) that keeps a stored `width` x `height` image at least
// `atLeast` (given upright; `orientation` tells whether the sides swap).
int jpegReductionFor(std::int64_t width, std::int64_t height, int orientation, cv::Size atLeast) {
    const cv::Size wanted = orientation >= 5 ? cv::Size(atLeast.height, atLeast.width) : atLeast;
    int reduction = 1;
    for (int next : {2, 4, 8}) {
        if (detail::reducedJpegSide(width, next) < wanted.width ||
            detail::reducedJpegSide(height, next) < wanted.height)
            break;
        reduction = next;
    }
    return reduction;
}

cv::Size uprightSize(const ImageHeader& header) {
    const cv::Size stored(int(header.width), int(header.height));
    return header.orientation >= 5 ? cv::Size(stored.height, stored.width) : stored;
}

cv::Mat decodeGif(const std::vector<unsigned char>& encoded, const ImageHeader& header) {
    bool hasTransparency = false;
    const cv::Rect area(int(header.left), int(header.top), int(header.width), int(header.height));
    cv::Mat image = detail::decodeGifFirstFrame(encoded, area, hasTransparency);
    if (!image.empty() && !hasTransparency) cv::cvtColor(image, image, cv::COLOR_BGRA2BGR);
    return image;
}

// The stored image, in the stored orientation, or empty with the reason. A colour JPEG comes as opaque
// RGBA when `jpegLayout` asks for it, reduced by `jpegReduction`.
cv::Mat decodeStored(const std::vector<unsigned char>& encoded, const ImageHeader& header, DecodeError& why,
                     detail::JpegLayout jpegLayout, int jpegReduction) {
    why = DecodeError::Damaged;
    if (header.format == ImageFormat::Gif) return decodeGif(encoded, header);
    if (header.format == ImageFormat::Jpeg) {
        detail::JpegResult result = detail::JpegResult::Damaged;
        cv::Mat image = detail::decodeJpeg(encoded.data(), encoded.size(), result, jpegLayout, jpegReduction);
        if (result == detail::JpegResult::OutOfMemory) why = DecodeError::OutOfMemory;
        return image;
    }
    // IMREAD_UNCHANGED never rotates.
    cv::Mat image;
    switch (detail::decodeWithCodecs(encoded, cv::IMREAD_UNCHANGED, image)) {
    case detail::CodecStatus::Done:
        // Read premultiplied: straight, as every other format comes.
        if (header.codecGivesPremultiplied && image.type() == CV_8UC4)
            for (int y = 0; y < image.rows; ++y)
                detail::straightRow(image.ptr<std::uint8_t>(y), image.ptr<std::uint8_t>(y), image.cols,
                                    detail::ChannelOrder::Rgba);
        return image;
    case detail::CodecStatus::OutOfMemory:
        why = DecodeError::OutOfMemory;
        break;
    case detail::CodecStatus::Missing:
        why = DecodeError::CodecsMissing;
        break;
    case detail::CodecStatus::Failed:
        break;
    }
    return {};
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

// RGBA with straight alpha from grey, grey and alpha, BGR or BGRA, into `rgba` (written in place when it
// already has the size and type); false for other channel counts.
bool toRGBA(const cv::Mat& eight, cv::Mat& rgba) {
    switch (eight.channels()) {
    case 1:
        cv::cvtColor(eight, rgba, cv::COLOR_GRAY2RGBA);
        return true;
    case 2: {
        cv::Mat planes[2];
        cv::split(eight, planes);
        const cv::Mat rgbaPlanes[4] = {planes[0], planes[0], planes[0], planes[1]};
        cv::merge(rgbaPlanes, 4, rgba);
        return true;
    }
    case 3:
        cv::cvtColor(eight, rgba, cv::COLOR_BGR2RGBA);
        return true;
    case 4:
        cv::cvtColor(eight, rgba, cv::COLOR_BGRA2RGBA);
        return true;
    default:
        return false;
    }
}

// Area averaging when shrinking in both directions, bilinear otherwise.
int scalingFor(cv::Size from, cv::Size to) {
    return to.width <= from.width && to.height <= from.height ? cv::INTER_AREA : cv::INTER_LINEAR;
}

// The turn itself, into a new image that replaces `image` only when made: OpenCV raises when memory runs
// out, and an operation in place may already have let go of the pixels by then.
void turnUpright(cv::Mat& image, int orientation) {
    if (image.empty()) return;
    cv::Mat upright;
    switch (orientation) {
    case 2:
        cv::flip(image, upright, 1);
        break;
    case 3:
        cv::flip(image, upright, -1);
        break;
    case 4:
        cv::flip(image, upright, 0);
        break;
    case 5:
        cv::transpose(image, upright);
        break;
    case 6:
        cv::rotate(image, upright, cv::ROTATE_90_CLOCKWISE);
        break;
    case 7:
        cv::transpose(image, upright);
        cv::flip(upright, upright, -1);
        break;
    case 8:
        cv::rotate(image, upright, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    default:
        return;
    }
    image = upright;
}

} // namespace

const char* describeDecodeError(DecodeError error) {
    switch (error) {
    case DecodeError::None:
        return "no error";
    case DecodeError::NotFound:
        return "the file does not exist";
    case DecodeError::Unreadable:
        return "the file cannot be read";
    case DecodeError::NotAnImage:
        return "the file is not an image of a known format";
    case DecodeError::TooLarge:
        return "the image is too large";
    case DecodeError::Damaged:
        return "the image file is damaged or incomplete";
    case DecodeError::OutOfMemory:
        return "there is not enough memory for the image";
    case DecodeError::PermissionDenied:
        return "you are not allowed to read the file";
    case DecodeError::NotAFile:
        return "it is not a file but a folder, a pipe or a device";
    case DecodeError::Unsupported:
        return "the image is stored in a way the program cannot read (its bit depth or channels)";
    case DecodeError::CodecsMissing:
        return "the program's decoders for this format (libphotocutout_codecs.so) cannot be loaded";
    }
    return "unknown error";
}

bool imageSizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

int readExifOrientation(const std::vector<unsigned char>& encoded) {
    if (encoded.size() < 4 || encoded[0] != 0xFF || encoded[1] != 0xD8) return 1;
    return detail::readJpegOrientation(detail::MemorySource(encoded.data(), encoded.size()));
}

bool applyExifOrientation(cv::Mat& image, int orientation) {
    try {
        turnUpright(image, orientation);
        return true;
    } catch (const cv::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

namespace {

// The upright image as stored, or as opaque RGBA (`rgba` then true) for a colour JPEG when `jpegLayout`
// asks for it; empty with the reason in `error`. A JPEG is reduced as far as `atLeast` allows (an empty
// size: not at all).
cv::Mat decodeUpright(const std::vector<unsigned char>& encoded, detail::JpegLayout jpegLayout, bool& rgba,
                      DecodeError* error, cv::Size atLeast = {}) {
    try {
        ImageHeader header;
        const DecodeError headerError =
            readAllowedHeader(detail::MemorySource(encoded.data(), encoded.size()), header);
        if (headerError != DecodeError::None) return failed(error, headerError);
        const int reduction = header.format == ImageFormat::Jpeg && !atLeast.empty()
                                  ? jpegReductionFor(header.width, header.height, header.orientation, atLeast)
                                  : 1;
        DecodeError why = DecodeError::Damaged;
        cv::Mat image = decodeStored(encoded, header, why, jpegLayout, reduction);
        // A header that named one size and a stream that holds another is a damaged file.
        if (image.empty() || image.cols != detail::reducedJpegSide(header.width, reduction) ||
            image.rows != detail::reducedJpegSide(header.height, reduction))
            return failed(error, why);
        rgba = header.format == ImageFormat::Jpeg && image.channels() == 4;
        turnUpright(image, header.orientation);
        if (error) *error = DecodeError::None;
        return image;
    } catch (const cv::Exception& e) {
        return failed(error, reasonOf(e));
    } catch (const std::bad_alloc&) {
        return failed(error, DecodeError::OutOfMemory);
    }
}

// The whole file at `path` once its header names an image the program agrees to decode.
bool readImageFileBytes(const std::string& path, std::vector<unsigned char>& bytes, DecodeError* error) {
    // The header is checked before the whole file is read, so an oversized image costs no memory.
    const detail::FileSource file(path);
    if (!file.isOpen()) return refused(error, openError(file));
    ImageHeader header;
    const DecodeError headerError = readAllowedHeader(file, header);
    if (headerError != DecodeError::None) return refused(error, headerError);
    if (file.size() > std::uint64_t(kMaxFileBytes)) return refused(error, DecodeError::TooLarge);
    if (!file.readAll(bytes)) return refused(error, DecodeError::Unreadable);
    return true;
}

} // namespace

cv::Mat decodeImage(const std::vector<unsigned char>& encoded, DecodeChannels channels, DecodeError* error) {
    bool rgba = false;
    cv::Mat image = decodeUpright(encoded, detail::JpegLayout::Stored, rgba, error);
    if (image.empty() || channels != DecodeChannels::Colour) return image;
    image = toColour(image);
    if (image.empty()) return failed(error, DecodeError::OutOfMemory);
    return image;
}

namespace {

// `decode`(bytes) of the file at `path`, once its header names an image the program decodes.
template <typename Decode> cv::Mat decodeFile(const std::string& path, DecodeError* error, Decode decode) {
    try {
        std::vector<unsigned char> bytes;
        if (!readImageFileBytes(path, bytes, error)) return {};
        return decode(bytes);
    } catch (const std::bad_alloc&) {
        return failed(error, DecodeError::OutOfMemory);
    }
}

} // namespace

cv::Mat decodeImageFile(const std::string& path, DecodeChannels channels, DecodeError* error) {
    return decodeFile(path, error, [&](const std::vector<unsigned char>& bytes) {
        return decodeImage(bytes, channels, error);
    });
}

cv::Mat decodeImageForSize(const std::vector<unsigned char>& encoded, cv::Size atLeast, DecodeError* error) {
    bool rgba = false;
    return decodeUpright(encoded, detail::JpegLayout::Stored, rgba, error, atLeast);
}

cv::Mat decodeImageFileForSize(const std::string& path, cv::Size atLeast, DecodeError* error) {
    return decodeFile(path, error, [&](const std::vector<unsigned char>& bytes) {
        return decodeImageForSize(bytes, atLeast, error);
    });
}

cv::Mat decodeImageFileAsPremultipliedRGBA(const std::string& path, DecodeError* error) {
    try {
        std::vector<unsigned char> bytes;
        if (!readImageFileBytes(path, bytes, error)) return {};
        bool rgba = false;
        cv::Mat image = decodeUpright(bytes, detail::JpegLayout::Rgba, rgba, error);
        // Opaque RGBA is already premultiplied.
        if (image.empty() || rgba) return image;
        cv::Mat premultiplied = largeImage(image.size(), CV_8UC4);
        if (!toPremultipliedRGBA(image, image.cols, image.rows, RowOrder::TopFirst, premultiplied.data))
            return failed(error, DecodeError::OutOfMemory);
        return premultiplied;
    } catch (const cv::Exception& e) {
        return failed(error, reasonOf(e));
    } catch (const std::bad_alloc&) {
        return failed(error, DecodeError::OutOfMemory);
    }
}

bool readImageSize(const std::vector<unsigned char>& encoded, cv::Size& size, DecodeError* error) {
    ImageHeader header;
    const DecodeError headerError =
        readAllowedHeader(detail::MemorySource(encoded.data(), encoded.size()), header);
    if (headerError != DecodeError::None) return refused(error, headerError);
    size = uprightSize(header);
    if (error) *error = DecodeError::None;
    return true;
}

bool readImageFileSize(const std::string& path, cv::Size& size, DecodeError* error) {
    try {
        const detail::FileSource file(path);
        if (!file.isOpen()) return refused(error, openError(file));
        ImageHeader header;
        const DecodeError headerError = readAllowedHeader(file, header);
        if (headerError != DecodeError::None) return refused(error, headerError);
        size = uprightSize(header);
        if (error) *error = DecodeError::None;
        return true;
    } catch (const std::bad_alloc&) {
        return refused(error, DecodeError::OutOfMemory);
    }
}

cv::Mat toColour(const cv::Mat& image) {
    try {
        const cv::Mat eight = to8Bit(image);
        cv::Mat bgr;
        switch (eight.channels()) {
        case 1:
            cv::cvtColor(eight, bgr, cv::COLOR_GRAY2BGR);
            break;
        case 2: {
            cv::Mat grey;
            cv::extractChannel(eight, grey, 0);
            cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
            break;
        }
        case 3:
            bgr = eight;
            break;
        case 4:
            cv::cvtColor(eight, bgr, cv::COLOR_BGRA2BGR);
            break;
        default:
            break;
        }
        return bgr;
    } catch (const cv::Exception&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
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

cv::Mat resizeImage(const cv::Mat& image, cv::Size size) {
    if (image.empty() || !imageSizeAllowed(size.width, size.height)) return {};
    if (image.size() == size) return image;
    try {
        const cv::Mat eight = to8Bit(image);
        if (eight.channels() == 1 || eight.channels() == 3) {
            // Opaque: scaled in its own channels, as toPremultipliedRGBA scales them.
            cv::Mat scaled;
            cv::resize(eight, scaled, size, 0, 0, scalingFor(eight.size(), size));
            return scaled;
        }
        cv::Mat premultiplied(size, CV_8UC4);
        if (!toPremultipliedRGBA(eight, size.width, size.height, RowOrder::TopFirst, premultiplied.data))
            return {};
        cv::Mat bgra(size, CV_8UC4);
        for (int row = 0; row < size.height; ++row)
            detail::straightRow(premultiplied.ptr(row), bgra.ptr(row), size.width,
                                detail::ChannelOrder::Bgra);
        return bgra;
    } catch (const cv::Exception&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool toPremultipliedRGBA(const cv::Mat& image, int width, int height, RowOrder order, unsigned char* out) {
    if (image.empty() || out == nullptr || !imageSizeAllowed(width, height)) return false;
    try {
        const cv::Mat eight = to8Bit(image);
        const cv::Size target(width, height);
        const bool opaque = eight.channels() == 1 || eight.channels() == 3;
        if (eight.size() == target && (opaque || eight.channels() == 4)) {
            // No scaling: converted straight into the caller's buffer, by steps that cannot fail once
            // they have begun to write (no allocation; opaque pixels need no premultiplication).
            cv::Mat rgba(target, CV_8UC4, out);
            toRGBA(eight, rgba);
            if (!opaque) cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
            if (order == RowOrder::BottomFirst) cv::flip(rgba, rgba, 0);
            return true;
        }
        if (opaque) {
            // Opaque pixels need no premultiplication, so they are scaled in their own one or three
            // channels, per channel the same arithmetic, and only the small result becomes RGBA: a large
            // photo never passes through a full-size RGBA copy.
            cv::Mat source = eight;
            if (order == RowOrder::BottomFirst) cv::flip(eight, source, 0);
            cv::Mat scaled;
            cv::resize(source, scaled, target, 0, 0, scalingFor(source.size(), target));
            cv::Mat rgba(target, CV_8UC4, out);
            toRGBA(scaled, rgba);
            return true;
        }
        cv::Mat rgba;
        if (!toRGBA(eight, rgba)) return false;
        // Scaling premultiplied colour keeps the colour of transparent pixels out of the edges.
        cv::cvtColor(rgba, rgba, cv::COLOR_RGBA2mRGBA);
        if (order == RowOrder::BottomFirst) cv::flip(rgba, rgba, 0);
        if (rgba.size() != target) {
            cv::Mat scaled;
            cv::resize(rgba, scaled, target, 0, 0, scalingFor(rgba.size(), target));
            rgba = scaled;
        }
        // The caller's buffer is written only once everything that can fail has succeeded.
        rgba.copyTo(cv::Mat(target, CV_8UC4, out));
    } catch (const cv::Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace imaging
