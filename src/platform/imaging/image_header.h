// Reading an image file's format and stored size from its header alone, so that a size query never
// decodes the pixels and a decode can refuse an oversized image before any codec allocates for it.
// Private to platform_imaging.
#pragma once

#include "regular_file.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace imaging::detail {

// Random access to the bytes of an encoded image.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies `count` bytes at `offset` into `out`; false (with `out` unspecified) when the data ends first.
    virtual bool read(std::uint64_t offset, std::size_t count, unsigned char* out) const = 0;
    // How many bytes there are.
    virtual std::uint64_t size() const = 0;
};

// Bytes held in memory; the span must outlive the source.
class MemorySource : public ByteSource {
public:
    MemorySource(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}
    bool read(std::uint64_t offset, std::size_t count, unsigned char* out) const override;
    std::uint64_t size() const override { return m_size; }

private:
    const unsigned char* m_data;
    std::size_t m_size;
};

// A regular file read through a small window, so that walking a header costs a few reads however large
// the file. Anything else at the path (a folder, a pipe, a device) is not opened: reading it could block
// or never end.
class FileSource : public ByteSource {
public:
    explicit FileSource(const std::string& path) : m_file(path) {}

    bool isOpen() const { return m_file.isOpen(); }
    // Why the file is not open: ENOENT when nothing is at the path, another errno value otherwise.
    int openError() const { return m_file.openError(); }
    // True when something other than a regular file is at the path (then not open).
    bool notRegular() const { return m_file.notRegular(); }
    // The file's size in bytes when it was opened.
    std::uint64_t size() const override { return m_file.size(); }
    bool read(std::uint64_t offset, std::size_t count, unsigned char* out) const override;
    // The whole file into `bytes`; false when a read fails or the file changed size meanwhile.
    bool readAll(std::vector<unsigned char>& bytes) const;

private:
    RegularFile m_file;
    mutable std::vector<unsigned char> m_window;
    mutable std::uint64_t m_windowStart = 0;
};

enum class ImageFormat { Unknown, Png, Jpeg, Bmp, Gif, Tiff, WebP, Jpeg2000 };

struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;
    std::int64_t width = 0; // as stored, before the orientation is applied
    std::int64_t height = 0;
    int orientation = 1; // EXIF orientation, 1 to 8; only JPEG carries one here
    // GIF: where the decoded area (width x height) lies on the logical screen. It is the whole screen,
    // or the first frame's part of it when that frame covers less than a quarter of the screen: a tiny
    // file must not make the decoder fill a huge, empty screen.
    std::int64_t left = 0;
    std::int64_t top = 0;
    // A variant of a known format that the codec behind it cannot decode (TIFF: a bit depth, sample
    // format or channel count it refuses), told from the header so that it is refused as such.
    bool unsupported = false;
    // An 8-bit RGB TIFF of four samples whose fourth is declared alpha: OpenCV's codec reads it through
    // libtiff's RGBA interface, which gives premultiplied colour (premultiplying straight, "unassociated"
    // alpha). Without the declaration the samples come as they are stored.
    bool codecGivesPremultiplied = false;
};

// The most pixels one byte of a GIF's image data can give: an LZW code is at least 2 bits wide and
// stands for at most 4096 pixels (the code table's size).
inline constexpr std::int64_t kMaxGifPixelsPerByte = 4 * 4096;

// The format (told by the content, never by a file name) and the stored size. False for an unknown
// format (`format` stays Unknown) or a header that is cut short, malformed or names an empty image
// (`format` tells the format); sizes are not limited here. A GIF whose first frame has more pixels than
// the bytes after its descriptor could give is malformed: a few bytes cannot hold a huge picture.
bool readImageHeader(const ByteSource& source, ImageHeader& header);

// The EXIF orientation of a JPEG stream: the tag of its first APP1 "Exif" segment before the scan
// data; 1 when there is none or it is malformed.
int readJpegOrientation(const ByteSource& source);

} // namespace imaging::detail
