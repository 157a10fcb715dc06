// Photo decoding over OpenCV's codecs. The codecs are asked to ignore the orientation and this file
// applies it itself, so that the colour load and the load of every stored channel turn a photo the same
// way (OpenCV rotates only its colour load). The file's bytes come from untrusted input: every read
// of the EXIF block is bounds-checked and a malformed block reads as upright.
#include "platform/imaging/imaging.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace imaging {

namespace {

constexpr int kUpright = 1;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kTypeShort = 3;

// A bounds-checked view of a TIFF structure (the body of an EXIF block) in either byte order.
class TiffReader {
public:
    TiffReader(const unsigned char* data, std::size_t size) : data(data), size(size) {}

    bool readHeader(std::uint32_t& firstIfd) {
        if (size < 8) return false;
        if (data[0] == 'I' && data[1] == 'I') {
            littleEndian = true;
        } else if (data[0] == 'M' && data[1] == 'M') {
            littleEndian = false;
        } else {
            return false;
        }
        std::uint16_t magic = 0;
        return read16(2, magic) && magic == 42 && read32(4, firstIfd);
    }

    bool read16(std::size_t at, std::uint16_t& value) const {
        if (at > size || size - at < 2) return false;
        value = littleEndian ? std::uint16_t(data[at] | data[at + 1] << 8)
                             : std::uint16_t(data[at] << 8 | data[at + 1]);
        return true;
    }

    bool read32(std::size_t at, std::uint32_t& value) const {
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        if (!read16(at, first) || !read16(at + 2, second)) return false;
        value = littleEndian ? std::uint32_t(first) | std::uint32_t(second) << 16
                             : std::uint32_t(first) << 16 | std::uint32_t(second);
        return true;
    }

private:
    const unsigned char* data;
    std::size_t size;
    bool littleEndian = true;
};

// The orientation tag of IFD0 in an EXIF block's TIFF body, or kUpright.
int orientationFromTiff(const unsigned char* data, std::size_t size) {
    TiffReader tiff(data, size);
    std::uint32_t ifd = 0;
    std::uint16_t entries = 0;
    if (!tiff.readHeader(ifd) || !tiff.read16(ifd, entries)) return kUpright;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = std::size_t(ifd) + 2 + 12 * i;
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        if (!tiff.read16(entry, tag) || !tiff.read16(entry + 2, type) || !tiff.read32(entry + 4, count)) {
            return kUpright;
        }
        if (tag != kOrientationTag) continue;
        std::uint16_t value = 0;
        if (type != kTypeShort || count < 1 || !tiff.read16(entry + 8, value)) return kUpright;
        return value >= 1 && value <= 8 ? value : kUpright;
    }
    return kUpright;
}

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

} // namespace

int readExifOrientation(const std::vector<unsigned char>& encoded) {
    const std::size_t size = encoded.size();
    if (size < 4 || encoded[0] != 0xFF || encoded[1] != 0xD8) return kUpright;
    std::size_t pos = 2;
    while (pos + 4 <= size) {
        if (encoded[pos] != 0xFF) return kUpright;
        const unsigned char marker = encoded[pos + 1];
        if (marker == 0xFF) { // fill byte before a marker
            ++pos;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return kUpright;      // end of image, start of scan data
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a length
            pos += 2;
            continue;
        }
        const std::size_t length = std::size_t(encoded[pos + 2]) << 8 | encoded[pos + 3];
        if (length < 2 || pos + 2 + length > size) return kUpright;
        static const unsigned char exifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
        const unsigned char* body = encoded.data() + pos + 4;
        const std::size_t bodySize = length - 2;
        if (marker == 0xE1 && bodySize >= sizeof exifHeader &&
            std::equal(exifHeader, exifHeader + sizeof exifHeader, body)) {
            return orientationFromTiff(body + sizeof exifHeader, bodySize - sizeof exifHeader);
        }
        pos += 2 + length;
    }
    return kUpright;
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

cv::Mat decodeImageFile(const std::string& path, DecodeChannels channels) {
    const std::vector<unsigned char> encoded = readWholeFile(path);
    if (encoded.empty()) return {};
    // IMREAD_UNCHANGED never rotates; the colour load must be told not to.
    const int flags = channels == DecodeChannels::Colour ? cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION
                                                         : cv::IMREAD_UNCHANGED;
    cv::Mat image;
    try {
        image = cv::imdecode(encoded, flags);
    } catch (const cv::Exception&) {
        // The codecs raise for images above their pixel limit and for some damaged headers.
        return {};
    }
    applyExifOrientation(image, readExifOrientation(encoded));
    return image;
}

} // namespace imaging
