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
#include <new>

namespace imaging::detail {
namespace {

struct Band {
    std::vector<unsigned char> deflated;
    uLong adler = 1;
    bool ok = false;
};

// Deflates `length` bytes at `data` (or flushes with `flush`), growing `out` as needed.
bool deflateInto(z_stream& z, const unsigned char* data, std::size_t length, int flush,
                 std::vector<unsigned char>& out, std::size_t& used) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(length);
    for (;;) {
        if (out.size() - used < 64) out.resize(std::max<std::size_t>(out.size() * 2, 4096));
        z.next_out = out.data() + used;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - used, 1u << 30));
        const uInt before = z.avail_out;
        const int status = deflate(&z, flush);
        used += before - z.avail_out;
        if (status == Z_STREAM_END) return true;
        if (status != Z_OK && status != Z_BUF_ERROR) return false;
        // Done when the input is taken and deflate had room to spare for what it holds back.
        if (z.avail_in == 0 && z.avail_out != 0) return flush != Z_FINISH;
    }
}

// Filters and deflates rows [rows) of `rgba` into `band` with `z` (reset here).
void encodeBand(z_stream& z, const cv::Mat& rgba, const cv::Range& rows, bool last, Band& band) {
    if (deflateReset(&z) != Z_OK) return;
    const std::size_t rowBytes = std::size_t(rgba.cols) * 4;
    std::vector<unsigned char> straight(rowBytes), filtered(rowBytes + 1);
    std::size_t used = 0;
    // Room for a well compressed band, doubled by deflateInto as needed: each fresh page costs a fault, so
    // no more is made than most bands use.
    band.deflated.resize(rowBytes * std::size_t(rows.size()) / 32 + 4096);
    for (int y = rows.start; y < rows.end; ++y) {
        straightRow(rgba.ptr<std::uint8_t>(y), straight.data(), rgba.cols, ChannelOrder::Rgba);
        // Sub: each byte minus the same channel of the pixel to its left.
        unsigned char* f = filtered.data() + 1;
        filtered[0] = 1;
        std::memcpy(f, straight.data(), 4);
        for (std::size_t i = 4; i < rowBytes; ++i)
            f[i] = static_cast<unsigned char>(straight[i] - straight[i - 4]);
        band.adler = adler32(band.adler, filtered.data(), static_cast<uInt>(filtered.size()));
        if (!deflateInto(z, filtered.data(), filtered.size(), Z_NO_FLUSH, band.deflated, used)) return;
    }
    if (!deflateInto(z, nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH, band.deflated, used)) return;
    band.deflated.resize(used);
    band.ok = true;
}

void putBigEndian(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void putChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data,
              std::size_t length) {
    putBigEndian(out, static_cast<std::uint32_t>(length));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (length) out.insert(out.end(), data, data + length);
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
            total += band.deflated.size();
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
        std::vector<unsigned char> header;
        putBigEndian(header, static_cast<std::uint32_t>(rgba.cols));
        putBigEndian(header, static_cast<std::uint32_t>(rgba.rows));
        header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, adaptive filters, no interlace
        putChunk(png, "IHDR", header.data(), header.size());
        // One IDAT per band: the first opens with the zlib header (deflate, 32 KiB window, fastest level),
        // the last closes with the Adler-32.
        for (int b = 0; b < bands; ++b) {
            std::vector<unsigned char>& data = parts[std::size_t(b)].deflated;
            if (b == 0) data.insert(data.begin(), {0x78, 0x01});
            if (b == bands - 1) putBigEndian(data, static_cast<std::uint32_t>(adler));
            putChunk(png, "IDAT", data.data(), data.size());
            std::vector<unsigned char>().swap(data);
        }
        putChunk(png, "IEND", nullptr, 0);
        out = std::move(png);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace imaging::detail
