// GIF decoding over giflib, record by record: only the first frame is read, so a long animation costs
// no more than its first picture.
#include "gif_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <gif_lib.h>

namespace imaging::detail {

namespace {

struct MemoryReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    const std::size_t wanted = count > 0 ? std::size_t(count) : 0;
    const std::size_t n = std::min(wanted, reader->size - reader->pos);
    std::memcpy(out, reader->data + reader->pos, n);
    reader->pos += n;
    return int(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

// The order in which an interlaced frame's rows arrive: every 8th from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1.
std::vector<int> rowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    static const int start[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
    }
    return rows;
}

} // namespace

cv::Mat decodeGifFirstFrame(const std::vector<unsigned char>& encoded, int screenWidth, int screenHeight,
                            bool& hasTransparency) {
    hasTransparency = false;
    MemoryReader reader{encoded.data(), encoded.size(), 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, &readFromMemory, &error));
    if (!gif) return {};

    int transparentIndex = -1;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return {};
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return {};
            // Graphic control: block[0] is the length, bit 0 of block[1] the transparency flag, block[4]
            // the transparent colour's index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                transparentIndex = (block[1] & 1) ? block[4] : -1;
            }
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return {};
            }
        }
    } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
    if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR) return {};

    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    // The frame's sides are 16-bit, so its row buffer stays small; what lies off the screen is clipped.
    if (!colours || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return {};

    cv::Mat image(screenHeight, screenWidth, CV_8UC4, cv::Scalar::all(0));
    std::vector<GifPixelType> line(std::size_t(frame.Width));
    for (int y : rowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return {};
        const int row = frame.Top + y;
        if (row >= screenHeight) continue;
        cv::Vec4b* out = image.ptr<cv::Vec4b>(row);
        for (int x = 0; x < frame.Width && frame.Left + x < screenWidth; ++x) {
            const int index = line[std::size_t(x)];
            if (index == transparentIndex) continue;
            // An index beyond the colour table stays transparent, like the transparent colour.
            if (index >= colours->ColorCount) continue;
            const GifColorType& c = colours->Colors[index];
            out[frame.Left + x] = cv::Vec4b(c.Blue, c.Green, c.Red, 255);
        }
    }
    cv::Mat alpha;
    cv::extractChannel(image, alpha, 3);
    double lowest = 0;
    cv::minMaxLoc(alpha, &lowest);
    hasTransparency = lowest < 255;
    return image;
}

} // namespace imaging::detail
