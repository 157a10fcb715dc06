// GIF encoding with giflib. The palette is the image's own colours when it has at most 255 visible ones
// (the GIF is then lossless), else a median cut of them: the box of colours with the widest channel range
// is split at its median until there are 255 boxes, and each pixel takes its box's mean colour. Entry 255
// is the transparent colour.
#include "gif_encoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace imaging::detail {
namespace {

// Visible colours take indices 0 to 254, so the transparent entry 255 never clashes with one.
constexpr int kVisibleColours = 255;
constexpr int kTransparentIndex = 255;

struct Palette {
    std::vector<GifColorType> colours;
    std::vector<GifPixelType> indices; // one per pixel, row after row
};

// Alpha is left out: (10, 20, 30) packs to 0x1E140A, and visible pixels that differ only in alpha
// share a palette entry.
std::uint32_t packed(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
// Alpha of 127 and below becomes the transparent index.
bool visible(const std::uint8_t* p) { return p[3] >= 128; }

// The palette of an image with at most 255 visible colours; false when it has more.
bool exactPalette(const cv::Mat& rgba, Palette& palette) {
    std::unordered_map<std::uint32_t, GifPixelType> known;
    for (int y = 0; y < rgba.rows; ++y) {
        const std::uint8_t* p = rgba.ptr<std::uint8_t>(y);
        for (int x = 0; x < rgba.cols; ++x, p += 4) {
            if (!visible(p)) {
                palette.indices.push_back(kTransparentIndex);
                continue;
            }
            // The index argument is evaluated before the insertion, so a new colour takes the
            // count of colours seen before it: the first gets 0, the 255th gets 254.
            auto [it, added] = known.try_emplace(packed(p), static_cast<GifPixelType>(known.size()));
            if (added) {
                // The 256th distinct colour stops the scan; encodeGif then replaces the
                // half-filled palette with the median cut.
                if (known.size() > kVisibleColours) return false;
                palette.colours.push_back({p[0], p[1], p[2]});
            }
            palette.indices.push_back(it->second);
        }
    }
    return true;
}

struct Box {
    std::size_t begin, end; // range of the visible pixels' list
    int channel = 0;        // channel of the widest range
    int range = -1;
};

// Ties go to the lower channel: pixels (10, 200, 50) and (30, 100, 50) span 20, 100 and 0, giving
// channel 1 with range 100; an empty box keeps range -1.
void measure(Box& box, const std::vector<std::array<std::uint8_t, 3>>& colours,
             const std::vector<std::uint32_t>& order) {
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min<int>(lo[c], colours[order[i]][c]);
            hi[c] = std::max<int>(hi[c], colours[order[i]][c]);
        }
    box.range = -1;
    for (int c = 0; c < 3; ++c)
        if (hi[c] - lo[c] > box.range) box.range = hi[c] - lo[c], box.channel = c;
}

Palette medianCutPalette(const cv::Mat& rgba) {
    Palette palette;
    palette.indices.assign(static_cast<std::size_t>(rgba.total()), kTransparentIndex);
    // order lists the visible pixel numbers and is permuted so that each box is a contiguous slice
    // of it.
    std::vector<std::array<std::uint8_t, 3>> colours(rgba.total());
    std::vector<std::uint32_t> order; // pixels that are visible
    for (int y = 0, i = 0; y < rgba.rows; ++y) {
        const std::uint8_t* p = rgba.ptr<std::uint8_t>(y);
        for (int x = 0; x < rgba.cols; ++x, p += 4, ++i) {
            colours[i] = {p[0], p[1], p[2]};
            if (visible(p)) order.push_back(static_cast<std::uint32_t>(i));
        }
    }
    // With no visible pixel this box is empty, the loop ends at once and no colour is made.
    std::vector<Box> boxes{{0, order.size()}};
    measure(boxes[0], colours, order);
    while (boxes.size() < kVisibleColours) {
        auto widest = std::max_element(boxes.begin(), boxes.end(),
                                       [](const Box& a, const Box& b) { return a.range < b.range; });
        if (widest->range <= 0) break;
        const int c = widest->channel;
        // A box at 10 to 17 splits at 13 into 3 and 4 pixels; a range above 0 implies at least two
        // pixels, so neither half is empty.
        const std::size_t middle = widest->begin + (widest->end - widest->begin) / 2;
        // Only partitions, so equal channel values may fall on both sides and one colour can end
        // up in two boxes.
        std::nth_element(order.begin() + widest->begin, order.begin() + middle, order.begin() + widest->end,
                         [&](std::uint32_t a, std::uint32_t b) { return colours[a][c] < colours[b][c]; });
        // upper takes widest's old end before widest shrinks, and is pushed last because push_back
        // may invalidate widest.
        Box upper{middle, widest->end};
        widest->end = middle;
        measure(*widest, colours, order);
        measure(upper, colours, order);
        boxes.push_back(upper);
    }
    // Each non-empty box becomes its mean colour, rounded: a red sum of 25 over 2 pixels gives (25
    // + 1) / 2 = 13.
    for (const Box& box : boxes) {
        if (box.begin == box.end) continue;
        std::array<std::uint64_t, 3> sum{};
        for (std::size_t i = box.begin; i < box.end; ++i)
            for (int c = 0; c < 3; ++c) sum[c] += colours[order[i]][c];
        const std::uint64_t n = box.end - box.begin;
        const auto index = static_cast<GifPixelType>(palette.colours.size());
        palette.colours.push_back({static_cast<GifByteType>((sum[0] + n / 2) / n),
                                   static_cast<GifByteType>((sum[1] + n / 2) / n),
                                   static_cast<GifByteType>((sum[2] + n / 2) / n)});
        for (std::size_t i = box.begin; i < box.end; ++i) palette.indices[order[i]] = index;
    }
    return palette;
}

// UserData is the vector given to EGifOpen; returning size reports every byte as written.
int appendBytes(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

bool writeGif(GifFileType* gif, const cv::Mat& rgba, Palette& palette) {
    std::array<GifColorType, 256> entries{};
    std::copy(palette.colours.begin(), palette.colours.end(), entries.begin());
    ColorMapObject* map = GifMakeMapObject(256, entries.data());
    if (map == nullptr) return false;
    // Entry 255 is transparent and there is no delay; the version flag marks the file GIF89a,
    // which this extension needs.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, kTransparentIndex};
    GifByteType extension[4];
    const size_t extensionLength = EGifGCBToExtension(&control, extension);
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, rgba.cols, rgba.rows, 8, 0, map) == GIF_OK &&
              EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength), extension) ==
                  GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, rgba.cols, rgba.rows, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < rgba.rows; ++y)
        ok = EGifPutLine(gif, palette.indices.data() + static_cast<std::size_t>(y) * rgba.cols, rgba.cols) ==
             GIF_OK;
    GifFreeMapObject(map);
    return ok;
}

} // namespace

// GIF sizes are 16-bit; the median cut runs only when there are more than 255 visible colours.
bool encodeGif(const cv::Mat& rgba, std::vector<unsigned char>& out) {
    CV_Assert(rgba.type() == CV_8UC4);
    if (rgba.empty() || rgba.cols > 65535 || rgba.rows > 65535) return false;
    Palette palette;
    if (!exactPalette(rgba, palette)) palette = medianCutPalette(rgba);

    std::vector<unsigned char> bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendBytes, &error);
    if (gif == nullptr) return false;
    const bool written = writeGif(gif, rgba, palette);
    // The file is closed even after a failed write so the handle is released; out changes only
    // when both steps succeed.
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    if (!written || !closed) return false;
    out = std::move(bytes);
    return true;
}

} // namespace imaging::detail
