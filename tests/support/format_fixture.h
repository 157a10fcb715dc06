// Image files of the kinds OpenCV's encoders cannot write, made at run time for tests: PNGs of any
// colour type (palette with transparency, grey with alpha; written with uncompressed deflate blocks)
// and GIFs with several frames, transparency and interlacing (written with giflib).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gif_lib.h>

namespace format_fixture {

// Bitwise CRC-32 in its reflected form, the checksum PNG stores after each chunk: it starts from
// all ones, folds in each byte low bit first and inverts the result.
inline std::uint32_t crc32(const unsigned char* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes v most significant byte first, as PNG stores lengths, sizes and checksums.
inline void putBe32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

inline void putChunk(std::vector<unsigned char>& png, const char* type,
                     const std::vector<unsigned char>& data) {
    putBe32(png, static_cast<std::uint32_t>(data.size()));
    // The CRC covers the four type letters and the data but not the length, so they are gathered
    // in a separate body first.
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    putBe32(png, crc32(body.data(), body.size()));
}

struct PngImage {
    int width = 0;
    int height = 0;
    int colourType = 2; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    std::vector<unsigned char> pixels;  // rows top first, width * bytes per pixel each, big-endian samples
    std::vector<unsigned char> palette; // colour type 3: R, G, B per entry
    std::vector<unsigned char> alphas;  // tRNS: one alpha per palette entry
};

inline std::vector<unsigned char> encodePng(const PngImage& image) {
    // Samples per pixel, indexed by colour type; the zeros are unused types. A width of 5 in RGBA
    // at 8 bits gives 5 * 4 * 8 / 8 = 20 bytes per row.
    static const int samples[7] = {1, 0, 3, 1, 2, 0, 4};
    const std::size_t rowBytes =
        std::size_t(image.width) * std::size_t(samples[image.colourType]) * std::size_t(image.bitDepth) / 8;
    std::vector<unsigned char> raw;
    for (int y = 0; y < image.height; ++y) {
        // Each row gets a leading filter byte, so 20-byte rows take 21 bytes in the stream.
        raw.push_back(0); // filter: none
        const auto row = image.pixels.begin() + std::ptrdiff_t(rowBytes * std::size_t(y));
        raw.insert(raw.end(), row, row + std::ptrdiff_t(rowBytes));
    }
    // A zlib stream of stored blocks: no compressor needed.
    std::vector<unsigned char> zlib = {0x78, 0x01};
    std::size_t pos = 0;
    // A do-while, so an empty image still gets one empty final block and the stream stays
    // complete.
    do {
        // Stored blocks hold at most 65535 bytes: 70000 raw bytes become a block of 65535 and a
        // last one of 4465.
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        // The header byte sets only the final-block flag; the type bits left zero mean stored. LEN
        // and its ones' complement NLEN follow, low byte first.
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<unsigned char>(n & 0xFF));
        zlib.push_back(static_cast<unsigned char>(n >> 8));
        zlib.push_back(static_cast<unsigned char>(~n & 0xFF));
        zlib.push_back(static_cast<unsigned char>((~n >> 8) & 0xFF));
        zlib.insert(zlib.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed bytes, sums modulo 65521, written after the blocks with b in
    // the high 16 bits.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBe32(zlib, b << 16 | a);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> ihdr;
    putBe32(ihdr, static_cast<std::uint32_t>(image.width));
    putBe32(ihdr, static_cast<std::uint32_t>(image.height));
    ihdr.insert(ihdr.end(), {static_cast<unsigned char>(image.bitDepth),
                             static_cast<unsigned char>(image.colourType), 0, 0, 0});
    putChunk(png, "IHDR", ihdr);
    // PLTE and tRNS are written only when given, after IHDR and before IDAT.
    if (!image.palette.empty()) putChunk(png, "PLTE", image.palette);
    if (!image.alphas.empty()) putChunk(png, "tRNS", image.alphas);
    putChunk(png, "IDAT", zlib);
    // IEND has no data: length 0, type and CRC, 12 bytes.
    putChunk(png, "IEND", {});
    return png;
}

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<unsigned char> indices; // rows top first
    int transparentIndex = -1;
    bool interlaced = false;
};

// Writes a GIF with a global colour table `palette` (R, G, B per entry; padded to a power of two).
inline bool writeGif(const std::string& path, int screenWidth, int screenHeight,
                     const std::vector<unsigned char>& palette, const std::vector<GifFrame>& frames) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    // Marks the file GIF89a, the version that the graphics control extensions carrying
    // transparency belong to.
    EGifSetGifVersion(gif, true);
    int entries = 2;
    while (entries * 3 < int(palette.size())) entries *= 2;
    std::vector<GifColorType> colours(std::size_t(entries), GifColorType{0, 0, 0});
    // A trailing partial triple is left out.
    for (std::size_t i = 0; i * 3 + 2 < palette.size(); ++i) {
        colours[i] = GifColorType{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    }
    ColorMapObject* map = GifMakeMapObject(entries, colours.data());
    bool ok = EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map) != GIF_ERROR;
    for (const GifFrame& frame : frames) {
        const bool transparent = frame.transparentIndex >= 0;
        // The graphics control block: a flags byte with bit 0 set when transparent, a two-byte
        // delay of zero, then the transparent index; every frame gets one.
        GifByteType control[4] = {static_cast<GifByteType>(transparent ? 1 : 0), 0, 0,
                                  static_cast<GifByteType>(transparent ? frame.transparentIndex : 0)};
        // Once a step fails, ok stays false and the later writes are skipped, though the loops run
        // to their end.
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) != GIF_ERROR;
        ok = ok && EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                                    nullptr) != GIF_ERROR;
        std::vector<int> rows;
        if (frame.interlaced) {
            // An interlaced frame's lines must be given in the order the file stores them: height
            // 10 gives rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9, while indices stay top first.
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < frame.height; y += step[pass]) rows.push_back(y);
        } else {
            for (int y = 0; y < frame.height; ++y) rows.push_back(y);
        }
        for (int y : rows) {
            // Row y is cut from indices at y * width, so indices must hold width * height entries.
            std::vector<GifPixelType> line(frame.indices.begin() + std::ptrdiff_t(y * frame.width),
                                           frame.indices.begin() + std::ptrdiff_t((y + 1) * frame.width));
            ok = ok && EGifPutLine(gif, line.data(), frame.width) != GIF_ERROR;
        }
    }
    GifFreeMapObject(map);
    // Closing is evaluated first, so the file is closed even after a failure; the result holds
    // only when both succeeded.
    ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok;
    return ok;
}

} // namespace format_fixture
