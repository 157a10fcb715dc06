// Header parsers for the formats the program reads. Every byte comes from an untrusted file: each read
// is bounds-checked through the ByteSource, offsets are 64-bit, and anything malformed reads as "not an
// image" (or, for the EXIF orientation, as upright).
#include "image_header.h"

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace imaging::detail {

namespace {

constexpr int kUpright = 1;
constexpr std::size_t kFileWindow = 1 << 16;

std::uint32_t be16(const unsigned char* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
std::uint32_t le16(const unsigned char* p) { return std::uint32_t(p[1]) << 8 | p[0]; }
std::uint32_t le32(const unsigned char* p) { return le16(p + 2) << 16 | le16(p); }
std::uint32_t le24(const unsigned char* p) { return std::uint32_t(p[2]) << 16 | le16(p); }

bool startsWith(const unsigned char* bytes, const char* signature, std::size_t length) {
    return std::memcmp(bytes, signature, length) == 0;
}

// A TIFF structure (a TIFF file, or the body of an EXIF block) in either byte order, at `base` in `source`.
class TiffReader {
public:
    TiffReader(const ByteSource& source, std::uint64_t base) : m_source(source), m_base(base) {}

    bool readHeader(std::uint32_t& firstIfd) {
        unsigned char head[8];
        if (!m_source.read(m_base, sizeof head, head)) return false;
        if (startsWith(head, "II", 2)) {
            m_littleEndian = true;
        } else if (startsWith(head, "MM", 2)) {
            m_littleEndian = false;
        } else {
            return false;
        }
        std::uint32_t magic = 0;
        return read16(2, magic) && magic == 42 && read32(4, firstIfd);
    }

    bool read16(std::uint64_t at, std::uint32_t& value) const {
        unsigned char bytes[2];
        if (!m_source.read(m_base + at, 2, bytes)) return false;
        value = m_littleEndian ? le16(bytes) : be16(bytes);
        return true;
    }

    bool read32(std::uint64_t at, std::uint32_t& value) const {
        unsigned char bytes[4];
        if (!m_source.read(m_base + at, 4, bytes)) return false;
        value = m_littleEndian ? le32(bytes) : be32(bytes);
        return true;
    }

    // Calls `visit(tag, type, value)` for each entry of IFD0 whose values are SHORTs or LONGs, with the
    // first of its values (read from where the entry points when they do not fit in the entry); false
    // when the directory is cut short.
    template <typename Visit> bool forEachNumberInFirstIfd(Visit visit) {
        std::uint32_t ifd = 0;
        std::uint32_t entries = 0;
        if (!readHeader(ifd) || !read16(ifd, entries)) return false;
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint64_t entry = std::uint64_t(ifd) + 2 + 12 * std::uint64_t(i);
            std::uint32_t tag = 0, type = 0, count = 0, value = 0;
            if (!read16(entry, tag) || !read16(entry + 2, type) || !read32(entry + 4, count)) return false;
            if (count < 1 || (type != 3 && type != 4)) continue;
            const std::uint64_t valueBytes = std::uint64_t(count) * (type == 3 ? 2 : 4);
            std::uint64_t at = entry + 8;
            if (valueBytes > 4) {
                std::uint32_t offset = 0;
                if (!read32(entry + 8, offset)) return false;
                at = offset;
            }
            if (!(type == 3 ? read16(at, value) : read32(at, value))) return false;
            if (!visit(tag, type, value)) break;
        }
        return true;
    }

private:
    const ByteSource& m_source;
    std::uint64_t m_base;
    bool m_littleEndian = true;
};

// Whether OpenCV's TIFF codec decodes samples of `bits` bits in `format` (1 unsigned, 2 signed, 3 float),
// `samples` to a pixel; it refuses the others when it reads their header.
bool tiffVariantDecodable(std::uint32_t bits, std::uint32_t format, std::uint32_t samples) {
    if (samples < 1 || samples > 4) return false;
    const bool integer = format == 1 || format == 2;
    switch (bits) {
    case 1:
        return samples == 1 && integer;
    case 8:
    case 10:
    case 12:
    case 14:
    case 16:
        return integer;
    case 32:
        return format == 2 || format == 3;
    case 64:
        return format == 3;
    default:
        return false;
    }
}

bool tiffSize(const ByteSource& source, ImageHeader& header) {
    TiffReader tiff(source, 0);
    std::int64_t width = 0, height = 0;
    // The defaults of the TIFF tags when absent.
    std::uint32_t bits = 1, format = 1, samples = 1, photometric = 0, firstExtraSample = 0;
    const bool complete =
        tiff.forEachNumberInFirstIfd([&](std::uint32_t tag, std::uint32_t, std::uint32_t value) {
            if (tag == 256) width = value;
            if (tag == 257) height = value;
            if (tag == 258) bits = value;
            if (tag == 262) photometric = value;
            if (tag == 277) samples = value;
            if (tag == 338) firstExtraSample = value;
            if (tag == 339) format = value;
            return true;
        });
    if (!complete && (width == 0 || height == 0)) return false;
    header.width = width;
    header.height = height;
    header.unsupported = complete && !tiffVariantDecodable(bits, format, samples);
    // Photometric 2 is RGB; extra sample 1 is associated (premultiplied) alpha, 2 unassociated.
    header.codecGivesPremultiplied =
        bits == 8 && samples == 4 && photometric == 2 && (firstExtraSample == 1 || firstExtraSample == 2);
    return true;
}

// Walks a JPEG stream's markers up to the scan data. `onSegment(marker, bodyOffset, bodyLength)` returns
// false to stop the walk.
template <typename OnSegment> void walkJpegSegments(const ByteSource& source, OnSegment onSegment) {
    std::uint64_t pos = 2;
    unsigned char bytes[4];
    while (source.read(pos, 4, bytes)) {
        if (bytes[0] != 0xFF) return;
        const unsigned char marker = bytes[1];
        if (marker == 0xFF) { // fill byte before a marker
            ++pos;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return;               // end of image, start of scan data
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a length
            pos += 2;
            continue;
        }
        const std::uint32_t length = be16(bytes + 2);
        if (length < 2) return;
        if (!onSegment(marker, pos + 4, std::size_t(length - 2))) return;
        pos += 2 + length;
    }
}

bool isStartOfFrame(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool jpegSize(const ByteSource& source, ImageHeader& header) {
    bool found = false;
    walkJpegSegments(source, [&](unsigned char marker, std::uint64_t body, std::size_t length) {
        if (!isStartOfFrame(marker)) return true;
        unsigned char frame[5];
        if (length >= sizeof frame && source.read(body, sizeof frame, frame)) {
            header.height = be16(frame + 1);
            header.width = be16(frame + 3);
            found = true;
        }
        return false;
    });
    if (!found) return false;
    header.orientation = readJpegOrientation(source);
    return true;
}

bool bmpSize(const ByteSource& source, ImageHeader& header) {
    unsigned char info[12];
    if (!source.read(14, sizeof info, info)) return false;
    const std::uint32_t infoSize = le32(info);
    if (infoSize == 12) { // the old core header: 16-bit sizes
        header.width = le16(info + 4);
        header.height = le16(info + 6);
        return true;
    }
    if (infoSize < 16) return false;
    // Sizes are signed: a negative height marks rows stored top first.
    header.width = std::int32_t(le32(info + 4));
    header.height = std::int32_t(le32(info + 8));
    if (header.height < 0) header.height = -header.height;
    return true;
}

bool webpSize(const ByteSource& source, ImageHeader& header) {
    unsigned char chunk[18];
    if (!source.read(12, sizeof chunk, chunk)) return false;
    const unsigned char* body = chunk + 8;
    if (startsWith(chunk, "VP8 ", 4)) {
        if (body[3] != 0x9D || body[4] != 0x01 || body[5] != 0x2A) return false;
        header.width = le16(body + 6) & 0x3FFF;
        header.height = le16(body + 8) & 0x3FFF;
        return true;
    }
    if (startsWith(chunk, "VP8L", 4)) {
        if (body[0] != 0x2F) return false;
        const std::uint32_t bits = le32(body + 1);
        header.width = (bits & 0x3FFF) + 1;
        header.height = (bits >> 14 & 0x3FFF) + 1;
        return true;
    }
    if (startsWith(chunk, "VP8X", 4)) {
        header.width = std::int64_t(le24(body + 4)) + 1;
        header.height = std::int64_t(le24(body + 7)) + 1;
        return true;
    }
    return false;
}

// A GIF's logical screen and the area of it that is decoded (see ImageHeader): the screen, or the first
// frame clipped to it when that covers less than a quarter of the screen. Walks the extension blocks
// before the first image descriptor; each step moves forward, so the walk ends with the file.
bool gifSize(const ByteSource& source, ImageHeader& header) {
    unsigned char screen[7];
    if (!source.read(6, sizeof screen, screen)) return false;
    const std::int64_t screenWidth = le16(screen), screenHeight = le16(screen + 2);
    std::uint64_t pos = 13;
    if (screen[4] & 0x80) pos += std::uint64_t(3) << ((screen[4] & 7) + 1); // global colour table
    for (;;) {
        unsigned char introducer = 0;
        if (!source.read(pos, 1, &introducer)) return false;
        if (introducer == 0x2C) break;        // image descriptor
        if (introducer != 0x21) return false; // the trailer before any image, or garbage
        pos += 2;                             // introducer and label
        unsigned char length = 0;
        do {
            if (!source.read(pos, 1, &length)) return false;
            pos += 1 + std::uint64_t(length);
        } while (length != 0);
    }
    unsigned char frame[8];
    if (!source.read(pos + 1, sizeof frame, frame)) return false;
    const std::int64_t declaredPixels = std::int64_t(le16(frame + 4)) * le16(frame + 6);
    const std::uint64_t dataBytes = source.size() - (pos + 1 + sizeof frame);
    if (declaredPixels > std::int64_t(std::min<std::uint64_t>(dataBytes, INT64_MAX / kMaxGifPixelsPerByte)) *
                             kMaxGifPixelsPerByte)
        return false;
    const std::int64_t left = std::min<std::int64_t>(le16(frame), screenWidth);
    const std::int64_t top = std::min<std::int64_t>(le16(frame + 2), screenHeight);
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t(le16(frame)) + le16(frame + 4), screenWidth);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t(le16(frame + 2)) + le16(frame + 6), screenHeight);
    const std::int64_t framePixels = (right - left) * (bottom - top);
    if (framePixels * 4 < screenWidth * screenHeight) {
        header.left = left;
        header.top = top;
        header.width = right - left;
        header.height = bottom - top;
    } else {
        header.width = screenWidth;
        header.height = screenHeight;
    }
    return true;
}

// A JP2 file: the size is in the "ihdr" box inside the "jp2h" super box.
bool jp2Size(const ByteSource& source, ImageHeader& header) {
    std::uint64_t pos = 0;
    std::uint64_t end = UINT64_MAX;
    // A file has only a few boxes before the header; the bound keeps a crafted file from spinning.
    for (int boxes = 0; boxes < 64 && pos < end; ++boxes) {
        unsigned char box[8];
        if (!source.read(pos, sizeof box, box)) return false;
        std::uint64_t length = be32(box);
        std::uint64_t headerLength = 8;
        if (length == 1) {
            unsigned char extended[8];
            if (!source.read(pos + 8, sizeof extended, extended)) return false;
            length = std::uint64_t(be32(extended)) << 32 | be32(extended + 4);
            headerLength = 16;
        }
        const bool last = length == 0;
        if (!last && (length < headerLength || length > UINT64_MAX - pos)) return false;
        const std::uint64_t contentStart = pos + headerLength;
        if (startsWith(box + 4, "ihdr", 4)) {
            unsigned char size[8];
            if (!source.read(contentStart, sizeof size, size)) return false;
            header.height = be32(size);
            header.width = be32(size + 4);
            return true;
        }
        if (startsWith(box + 4, "jp2h", 4)) { // descend into the super box
            end = last ? UINT64_MAX : pos + length;
            pos = contentStart;
            continue;
        }
        if (last) return false;
        pos += length;
    }
    return false;
}

// A bare JPEG 2000 code stream: the size is the reference grid less its offset, from the SIZ segment.
bool j2kSize(const ByteSource& source, ImageHeader& header) {
    unsigned char siz[16];
    if (!source.read(8, sizeof siz, siz)) return false;
    const std::int64_t gridWidth = be32(siz), gridHeight = be32(siz + 4);
    const std::int64_t offsetX = be32(siz + 8), offsetY = be32(siz + 12);
    header.width = gridWidth - offsetX;
    header.height = gridHeight - offsetY;
    return true;
}

} // namespace

bool MemorySource::read(std::uint64_t offset, std::size_t count, unsigned char* out) const {
    if (offset > m_size || m_size - offset < count) return false;
    std::memcpy(out, m_data + offset, count);
    return true;
}

bool FileSource::read(std::uint64_t offset, std::size_t count, unsigned char* out) const {
    if (!m_file.isOpen() || count > kFileWindow) return false;
    const bool inWindow = offset >= m_windowStart && offset - m_windowStart + count <= m_window.size();
    if (!inWindow) {
        m_window.resize(kFileWindow);
        const ssize_t got = ::pread(m_file.descriptor(), m_window.data(), kFileWindow, off_t(offset));
        if (got < 0) {
            m_window.clear();
            return false;
        }
        m_window.resize(std::size_t(got));
        m_windowStart = offset;
        if (m_window.size() < count) return false;
    }
    std::memcpy(out, m_window.data() + (offset - m_windowStart), count);
    return true;
}

bool FileSource::readAll(std::vector<unsigned char>& bytes) const {
    if (!m_file.isOpen()) return false;
    bytes.resize(std::size_t(m_file.size()));
    std::uint64_t done = 0;
    while (done < m_file.size()) {
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(m_file.size() - done, 1 << 24));
        const ssize_t got = ::pread(m_file.descriptor(), bytes.data() + done, chunk, off_t(done));
        if (got <= 0) return false; // an error, or the file shrank
        done += std::uint64_t(got);
    }
    unsigned char more = 0;
    return ::pread(m_file.descriptor(), &more, 1, off_t(done)) == 0; // nor did it grow
}

int readJpegOrientation(const ByteSource& source) {
    int orientation = kUpright;
    walkJpegSegments(source, [&](unsigned char marker, std::uint64_t body, std::size_t length) {
        static const unsigned char exifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
        unsigned char head[sizeof exifHeader];
        if (marker != 0xE1 || length < sizeof head || !source.read(body, sizeof head, head) ||
            !std::equal(head, head + sizeof head, exifHeader)) {
            return true;
        }
        // Only the segment's own bytes belong to the EXIF block: offsets beyond it are malformed.
        std::vector<unsigned char> block(length - sizeof exifHeader);
        if (!source.read(body + sizeof exifHeader, block.size(), block.data())) return false;
        MemorySource exif(block.data(), block.size());
        TiffReader tiff(exif, 0);
        tiff.forEachNumberInFirstIfd([&](std::uint32_t tag, std::uint32_t type, std::uint32_t value) {
            if (tag != 0x0112) return true;
            if (type == 3 && value >= 1 && value <= 8) orientation = int(value);
            return false;
        });
        return false;
    });
    return orientation;
}

bool readImageHeader(const ByteSource& source, ImageHeader& header) {
    header = ImageHeader{};
    unsigned char magic[12] = {};
    if (!source.read(0, 4, magic)) return false;
    source.read(0, sizeof magic, magic); // short files keep the zeros beyond their end

    bool known = false;
    if (startsWith(magic, "\x89PNG\r\n\x1a\n", 8)) {
        unsigned char ihdr[12];
        header.format = ImageFormat::Png;
        known = source.read(12, sizeof ihdr, ihdr) && startsWith(ihdr, "IHDR", 4);
        if (known) {
            header.width = be32(ihdr + 4);
            header.height = be32(ihdr + 8);
        }
    } else if (magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
        header.format = ImageFormat::Jpeg;
        known = jpegSize(source, header);
    } else if (startsWith(magic, "BM", 2)) {
        header.format = ImageFormat::Bmp;
        known = bmpSize(source, header);
    } else if (startsWith(magic, "GIF87a", 6) || startsWith(magic, "GIF89a", 6)) {
        header.format = ImageFormat::Gif;
        known = gifSize(source, header);
    } else if (startsWith(magic, "II*\0", 4) || startsWith(magic, "MM\0*", 4)) {
        header.format = ImageFormat::Tiff;
        known = tiffSize(source, header);
    } else if (startsWith(magic, "RIFF", 4) && startsWith(magic + 8, "WEBP", 4)) {
        header.format = ImageFormat::WebP;
        known = webpSize(source, header);
    } else if (startsWith(magic, "\0\0\0\x0CjP  \r\n\x87\n", 12)) {
        header.format = ImageFormat::Jpeg2000;
        known = jp2Size(source, header);
    } else if (startsWith(magic, "\xFF\x4F\xFF\x51", 4)) {
        header.format = ImageFormat::Jpeg2000;
        known = j2kSize(source, header);
    }
    return known && header.width > 0 && header.height > 0;
}

} // namespace imaging::detail
