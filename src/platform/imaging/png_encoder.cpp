// A band's deflate stream ends with a sync flush (an empty stored block) so the next band's blocks can
// follow it directly; only the last band finishes the stream. The bands' Adler-32 checksums are combined
// in order into the stream's.
#include "png_encoder.h"

#include "straight_alpha.h"

#include <opencv2/core/utility.hpp>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

namespace imaging::detail {
namespace {

struct Band {
    // Deflate's output for the band. Left uninitialised: only the pages that deflate writes are touched,
    // so the room for the worst case costs nothing where the image compresses well.
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t used = 0;
    uLong adler = 1;
    bool ok = false;
};

// Deflates `length` bytes at `data` (or flushes with `flush`) into the room left in `band`.
bool deflateInto(z_stream& z, const unsigned char* data, std::size_t length, int flush, Band& band,
                 std::size_t capacity) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = band.bytes.get() + band.used;
    z.avail_out = static_cast<uInt>(capacity - band.used);
    const uInt before = z.avail_out;
    const int status = deflate(&z, flush);
    band.used += before - z.avail_out;
    if (flush == Z_FINISH) return status == Z_STREAM_END;
    // The room is deflate's own bound, so all the input is taken and a flush completes at once.
    return status == Z_OK && z.avail_in == 0 && z.avail_out != 0;
}

// Filters and deflates rows [rows) of `rgba` into `band` with `z` (reset here).
void encodeBand(z_stream& z, const cv::Mat& rgba, const cv::Range& rows, bool last, Band& band) {
    if (deflateReset(&z) != Z_OK) return;
    const std::size_t rowBytes = std::size_t(rgba.cols) * 4;
    std::vector<unsigned char> straight(rowBytes), filtered(rowBytes + 1);
    const std::size_t capacity = deflateBound(&z, uLong((rowBytes + 1) * std::size_t(rows.size()))) + 64;
    band.bytes.reset(new unsigned char[capacity]);
    for (int y = rows.start; y < rows.end; ++y) {
        straightRow(rgba.ptr<std::uint8_t>(y), straight.data(), rgba.cols, ChannelOrder::Rgba);
        // Sub: each byte minus the same channel of the pixel to its left.
        unsigned char* f = filtered.data() + 1;
        filtered[0] = 1;
        std::memcpy(f, straight.data(), 4);
        for (std::size_t i = 4; i < rowBytes; ++i)
            f[i] = static_cast<unsigned char>(straight[i] - straight[i - 4]);
        band.adler = adler32(band.adler, filtered.data(), static_cast<uInt>(filtered.size()));
        if (!deflateInto(z, filtered.data(), filtered.size(), Z_NO_FLUSH, band, capacity)) return;
    }
    band.ok = deflateInto(z, nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH, band, capacity);
}

void putBigEndian(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

void putBigEndian(std::vector<unsigned char>& out, std::uint32_t value) {
    unsigned char bytes[4];
    putBigEndian(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

using Piece = std::pair<const unsigned char*, std::size_t>;

// A chunk whose data is `pieces` one after the other.
void putChunk(std::vector<unsigned char>& out, const char* type, std::initializer_list<Piece> pieces) {
    std::size_t length = 0;
    for (const Piece& piece : pieces) length += piece.second;
    putBigEndian(out, static_cast<std::uint32_t>(length));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    for (const Piece& piece : pieces) out.insert(out.end(), piece.first, piece.first + piece.second);
    putBigEndian(out,
                 static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(length + 4))));
}

} // namespace

bool encodePng(const cv::Mat& rgba, std::vector<unsigned char>& out) {
    CV_Assert(rgba.type() == CV_8UC4 && !rgba.empty());
    try {
        const int bands = (rgba.rows + kPngBandRows - 1) / kPngBandRows;
        std::vector<Band> parts(static_cast<std::size_t>(bands));
        cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
            z_stream z{};
            // Raw deflate: the stream's header and checksum are written once, around all the bands.
            if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return;
            try {
                for (int b = range.start; b < range.end; ++b)
                    encodeBand(z, rgba,
                               cv::Range(b * kPngBandRows, std::min(rgba.rows, (b + 1) * kPngBandRows)),
                               b == bands - 1, parts[std::size_t(b)]);
            } catch (const std::bad_alloc&) {
            }
            deflateEnd(&z);
        });
        std::size_t total = 0;
        uLong adler = 1;
        for (const Band& band : parts) {
            if (!band.ok) return false;
            total += band.used;
        }
        for (int b = 0; b < bands; ++b) {
            const z_off_t length = z_off_t(std::min(rgba.rows, (b + 1) * kPngBandRows) - b * kPngBandRows) *
                                   (z_off_t(rgba.cols) * 4 + 1);
            adler = adler32_combine(adler, parts[std::size_t(b)].adler, length);
        }

        std::vector<unsigned char> png;
        png.reserve(total + 64 + 12 * std::size_t(bands));
        const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        png.insert(png.end(), std::begin(signature), std::end(signature));
        unsigned char header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0}; // 8 bits, RGBA, no interlace
        putBigEndian(header, static_cast<std::uint32_t>(rgba.cols));
        putBigEndian(header + 4, static_cast<std::uint32_t>(rgba.rows));
        putChunk(png, "IHDR", {{header, sizeof header}});
        // One IDAT per band: the first opens with the zlib header (deflate, 32 KiB window, fastest level),
        // the last closes with the Adler-32.
        const unsigned char zlibHeader[2] = {0x78, 0x01};
        unsigned char checksum[4];
        putBigEndian(checksum, static_cast<std::uint32_t>(adler));
        for (int b = 0; b < bands; ++b) {
            Band& band = parts[std::size_t(b)];
            putChunk(png, "IDAT",
                     {{zlibHeader, std::size_t(b == 0 ? 2 : 0)},
                      {band.bytes.get(), band.used},
                      {checksum, std::size_t(b == bands - 1 ? 4 : 0)}});
            band.bytes.reset();
        }
        putChunk(png, "IEND", {});
        out = std::move(png);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace imaging::detail
