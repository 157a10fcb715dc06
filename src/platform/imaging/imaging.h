// Photo decoding shared by every part of the program that reads an image file, so that the cut-out
// engine and the paint document engine always see a photo the same way: upright, with the EXIF
// orientation applied whether the caller wants colour only or every stored channel.
//
// Formats are told by the file's content, never by its name: PNG, JPEG, BMP, TIFF, WebP, JPEG 2000 and
// GIF (first frame). Every image is checked against the size limits below from its header, before any
// pixel buffer is made. A file that is cut short or damaged in a way its format can tell (a missing end,
// a checksum, entropy data the codec cannot follow, a GIF record that runs out) gives no image at all,
// never a partial one; pixel bytes of a format without checksums (BMP, uncompressed TIFF, WebP's lossy
// data) decode as what they say. No function here throws: running out of memory is a failure too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace imaging {

// The largest image the program decodes: each side at most kMaxImageSide pixels and at most
// kMaxImagePixels pixels in all (1 GiB as RGBA).
constexpr int kMaxImageSide = 32768;
constexpr std::int64_t kMaxImagePixels = std::int64_t(1) << 28;

// The largest file the program reads, in bytes: an uncompressed image within the pixel limits fits.
constexpr std::int64_t kMaxFileBytes = std::int64_t(4) << 30;

// True when width x height is a non-empty image within the limits.
bool imageSizeAllowed(std::int64_t width, std::int64_t height);

// Why a file gave no image or no size.
enum class DecodeError {
    None,
    NotFound,         // nothing at the path
    Unreadable,       // the file cannot be read (an input or output error)
    NotAnImage,       // not an image of a format the program reads
    TooLarge,         // beyond the size limits
    Damaged,          // a known format, but cut short or damaged
    OutOfMemory,      // the image did not fit in memory
    PermissionDenied, // the user may not read the file
    NotAFile,         // a folder, a pipe, a socket or a device, never opened for reading
    Unsupported,      // a known format in a variant the decoder does not read (a TIFF bit depth)
    CodecsMissing,    // the program's own module with the decoders of this format cannot be loaded
};

// A short text for the reason, such as "the file does not exist".
const char* describeDecodeError(DecodeError error);

enum class DecodeChannels {
    Colour,   // 8-bit, 3 channels, blue green red; alpha dropped, grey expanded
    AsStored, // the channels and depth the file holds (1, 3 or 4 channels; 8 or 16 bits, or float)
};

// The file name extensions of the formats the decoder reads, lower case and without the dot ("png",
// "jpg", "tiff", ...): the names under which the program offers and accepts image files.
const std::vector<std::string>& imageFileTypes();

// True when `path`, lower-cased, ends with one of imageFileTypes() (a plain suffix test on the name; the
// content decides the format when the file is read).
bool hasImageFileType(const std::string& path);

// Decodes the image file at `path`, rows top first, turned upright by its EXIF orientation. Both
// channel choices accept exactly the same files: the colour load is toColour of the stored one.
// Returns an empty matrix, and the reason in `error` when given, when the file gives no image.
cv::Mat decodeImageFile(const std::string& path, DecodeChannels channels, DecodeError* error = nullptr);

// The same for an encoded image held in memory.
cv::Mat decodeImage(const std::vector<unsigned char>& encoded, DecodeChannels channels,
                    DecodeError* error = nullptr);

// The image file at `path` as toPremultipliedRGBA makes decodeImageFile's AsStored image at its own size
// (rows top first), in a large image (large_image.h). A colour JPEG is decoded straight into that layout,
// with no image in between. Empty, with the reason in `error` when given, when the file gives no image.
cv::Mat decodeImageFileAsPremultipliedRGBA(const std::string& path, DecodeError* error = nullptr);

// As decodeImageFile with every stored channel, for an image that is wanted at `atLeast` (upright pixels)
// or smaller: a JPEG is decoded by libjpeg straight at the smallest of 1/8, 1/4 and 1/2 of its size that
// still covers `atLeast` on both sides, at a fraction of the full decode's time and memory. Other formats,
// and sizes that no reduction covers, come at their own size.
cv::Mat decodeImageFileForSize(const std::string& path, cv::Size atLeast, DecodeError* error = nullptr);

// The same for an encoded image held in memory.
cv::Mat decodeImageForSize(const std::vector<unsigned char>& encoded, cv::Size atLeast,
                           DecodeError* error = nullptr);

// `image` (as decodeImageFile returns it with every stored channel) at exactly `size`: `image` itself when
// that is its size; else 8-bit grey or blue, green, red when it has no alpha, and blue, green, red, alpha
// with straight colour when it has. Each pixel is what toPremultipliedRGBA(image, size) makes of it (area
// averaging when shrinking, premultiplied colour where there is alpha), with the colour made straight
// again so that our own premultiplication gives those values back. Empty when memory runs out or
// `size` is outside the limits.
cv::Mat resizeImage(const cv::Mat& image, cv::Size size);

// The upright size of the image file at `path` (what decodeImageFile would return), read from its header
// only. False, with `size` unchanged and the reason in `error` when given, when the file is not an image
// of a known format, its header is damaged or it is larger than the limits.
bool readImageFileSize(const std::string& path, cv::Size& size, DecodeError* error = nullptr);

// The same for an encoded image held in memory.
bool readImageSize(const std::vector<unsigned char>& encoded, cv::Size& size, DecodeError* error = nullptr);

// 8-bit blue, green, red from an image as decodeImageFile returns it (grey, grey and alpha, BGR or BGRA;
// 16-bit and float channels brought to 8 bits; alpha dropped). Returns `image` itself when it is already
// that, and an empty matrix when memory runs out or the channel count is not 1 to 4.
cv::Mat toColour(const cv::Mat& image);

enum class RowOrder {
    TopFirst,    // the image's top row at the start of the buffer
    BottomFirst, // the image's bottom row first, the order of GL textures
};

// Writes `image` (as decodeImageFile returns it: grey, BGR or BGRA, any depth; 16-bit and float
// channels are brought to 8 bits) into `out` as 8-bit R, G, B, A with the colour premultiplied by alpha,
// scaled to exactly `width` x `height` (aspect not kept), rows of width * 4 bytes in `order`. `out` must
// hold width * height * 4 bytes. False, with `out` untouched, for an empty image or a size outside the
// limits.
bool toPremultipliedRGBA(const cv::Mat& image, int width, int height, RowOrder order, unsigned char* out);

// The EXIF orientation (1 to 8) of an encoded image held in memory: the tag of the first APP1 "Exif"
// segment of a JPEG stream. 1 (upright) when there is none or the data is malformed.
int readExifOrientation(const std::vector<unsigned char>& encoded);

// Turns `image` in place from the stored orientation `orientation` (1 to 8) to upright. Orientations 5
// to 8 swap width and height; values outside 1 to 8 leave the image as it is. False, with the image as
// it was, when memory runs out.
bool applyExifOrientation(cv::Mat& image, int orientation);

} // namespace imaging
