// Uncompressed TIFF files of any bit depth, written by hand for tests: OpenCV's encoder writes 8, 16 and
// 32 bits only, and the decoder must also meet the 10-, 12- and 14-bit files that scanners and cameras
// write.
#pragma once

#include <cstdint>
#include <vector>

namespace tiff_fixture {

struct TiffImage {
    int width = 0;
    int height = 0;
    int bitsPerSample = 8;
    int samplesPerPixel = 1;       // 1 grey, 3 RGB
    std::vector<unsigned> samples; // rows top first, samplesPerPixel per pixel, each below 2^bits
};

// Little-endian, one strip, samples packed most significant bit first, each row starting on a byte.
inline std::vector<unsigned char> encodeTiff(const TiffImage& image) {
    std::vector<unsigned char> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    auto put16 = [&](unsigned v) {
        out.push_back(static_cast<unsigned char>(v & 0xFF));
        out.push_back(static_cast<unsigned char>(v >> 8 & 0xFF));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const std::size_t stripStart = out.size();
    std::size_t index = 0;
    for (int y = 0; y < image.height; ++y) {
        unsigned accumulator = 0;
        int bits = 0;
        for (int k = 0; k < image.width * image.samplesPerPixel; ++k) {
            for (int b = image.bitsPerSample - 1; b >= 0; --b) {
                accumulator = accumulator << 1 | (image.samples[index] >> b & 1);
                if (++bits == 8) {
                    out.push_back(static_cast<unsigned char>(accumulator));
                    accumulator = 0;
                    bits = 0;
                }
            }
            ++index;
        }
        if (bits > 0) out.push_back(static_cast<unsigned char>(accumulator << (8 - bits)));
    }
    const std::uint32_t stripBytes = static_cast<std::uint32_t>(out.size() - stripStart);
    if (out.size() % 2) out.push_back(0);
    const std::uint32_t ifd = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + std::size_t(i)] = static_cast<unsigned char>(ifd >> (8 * i));

    const int entries = 10;
    const std::uint32_t bitsArray = ifd + 2 + 12 * entries + 4; // after the IFD, when it does not fit
    put16(entries);
    auto entry = [&](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        if (type == 3 && count == 1) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    };
    const bool inlineBits = image.samplesPerPixel <= 2;
    entry(256, 4, 1, std::uint32_t(image.width));
    entry(257, 4, 1, std::uint32_t(image.height));
    if (inlineBits) {
        put16(258);
        put16(3);
        put32(std::uint32_t(image.samplesPerPixel));
        put16(unsigned(image.bitsPerSample));
        put16(image.samplesPerPixel == 2 ? unsigned(image.bitsPerSample) : 0);
    } else {
        entry(258, 3, std::uint32_t(image.samplesPerPixel), bitsArray);
    }
    entry(259, 3, 1, 1);                                    // no compression
    entry(262, 3, 1, image.samplesPerPixel >= 3 ? 2 : 1);   // RGB, or grey with black at 0
    entry(273, 4, 1, std::uint32_t(stripStart));            // the strip's offset
    entry(277, 3, 1, std::uint32_t(image.samplesPerPixel)); // samples per pixel
    entry(278, 4, 1, std::uint32_t(image.height));          // rows per strip
    entry(279, 4, 1, stripBytes);                           // the strip's length
    entry(284, 3, 1, 1);                                    // samples interleaved
    put32(0);                                               // no further IFD
    if (!inlineBits) {
        for (int s = 0; s < image.samplesPerPixel; ++s) put16(unsigned(image.bitsPerSample));
    }
    return out;
}

} // namespace tiff_fixture
