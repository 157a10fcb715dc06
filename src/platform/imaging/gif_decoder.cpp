// GIF decoding over giflib, record by record: only the first frame is decoded; the records after it are
// walked without decoding, to know that the file is whole, so a long animation costs little more than its
// first picture.
//
// Memory follows the data: the frame's rows are kept as colour indices, each as it arrives, and the
// picture is made only once the whole file has proved sound. A file that declares a huge screen and
// breaks off early costs no more than the rows it really held.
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

// Reads records up to the first image descriptor; the transparent colour of a graphic control block
// before it goes to `transparentIndex`. False when the file ends first or a record is damaged.
bool readToFirstFrame(GifFileType* gif, int& transparentIndex) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            // Graphic control: block[0] is the length, bit 0 of block[1] the transparency flag, block[4]
            // the transparent colour's index.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                transparentIndex = (block[1] & 1) ? block[4] : -1;
            }
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
            }
        }
    } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
    return record == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(gif) != GIF_ERROR;
}

// Walks the records after the first frame to the trailer without decoding them: a file that ends or
// breaks anywhere is damaged, even if its first picture is whole.
bool restIsWhole(GifFileType* gif) {
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
        GifByteType* block = nullptr;
        switch (record) {
        case TERMINATE_RECORD_TYPE:
            return true;
        case IMAGE_DESC_RECORD_TYPE: {
            int codeSize = 0;
            if (DGifGetImageDesc(gif) == GIF_ERROR || DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
                return false;
            break;
        }
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            break;
        }
        default:
            return false;
        }
        while (block) {
            const int status = record == IMAGE_DESC_RECORD_TYPE ? DGifGetCodeNext(gif, &block)
                                                                : DGifGetExtensionNext(gif, &block);
            if (status == GIF_ERROR) return false;
        }
    }
}

// The first frame's rows as colour indices, cut to the decoded area: row r of the area is rows[r], empty
// where the frame does not reach.
struct FrameRows {
    std::vector<std::vector<GifPixelType>> rows;
    int firstColumn = 0; // the area column of each row's first index
};

// Decodes the current frame's rows, keeping each row's part inside `area` as it arrives.
bool readFrame(GifFileType* gif, const cv::Rect& area, FrameRows& frameRows) {
    const GifImageDesc& frame = gif->Image;
    const int left = std::max(frame.Left, area.x);
    const int right = std::min(frame.Left + frame.Width, area.x + area.width);
    frameRows.rows.assign(std::size_t(area.height), {});
    frameRows.firstColumn = left - area.x;
    std::vector<GifPixelType> line(std::size_t(frame.Width));
    for (int y : rowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
        const int row = frame.Top + y - area.y;
        if (row < 0 || row >= area.height || right <= left) continue;
        const auto first = line.begin() + (left - frame.Left);
        frameRows.rows[std::size_t(row)].assign(first, first + (right - left));
    }
    return true;
}

// The area as 8-bit blue, green, red, alpha from the frame's indices.
cv::Mat drawFrame(const FrameRows& frameRows, const std::vector<GifColorType>& colours, int transparentIndex,
                  cv::Size area) {
    cv::Mat image(area, CV_8UC4, cv::Scalar::all(0));
    for (int row = 0; row < area.height; ++row) {
        const std::vector<GifPixelType>& indices = frameRows.rows[std::size_t(row)];
        cv::Vec4b* out = image.ptr<cv::Vec4b>(row) + frameRows.firstColumn;
        for (std::size_t x = 0; x < indices.size(); ++x) {
            const int index = indices[x];
            // An index beyond the colour table stays transparent, like the transparent colour.
            if (index == transparentIndex || std::size_t(index) >= colours.size()) continue;
            const GifColorType& c = colours[std::size_t(index)];
            out[x] = cv::Vec4b(c.Blue, c.Green, c.Red, 255);
        }
    }
    return image;
}

} // namespace

cv::Mat decodeGifFirstFrame(const std::vector<unsigned char>& encoded, const cv::Rect& area,
                            bool& hasTransparency) {
    hasTransparency = false;
    MemoryReader reader{encoded.data(), encoded.size(), 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, &readFromMemory, &error));
    if (!gif) return {};

    int transparentIndex = -1;
    if (!readToFirstFrame(gif.get(), transparentIndex)) return {};
    const GifImageDesc& frame = gif->Image;
    // The frame's sides are 16-bit, so its line buffer stays small; the header reader placed the area
    // from the same descriptor, so the frame must overlap it.
    const cv::Rect placed(frame.Left, frame.Top, frame.Width, frame.Height);
    const cv::Rect screen(0, 0, gif->SWidth, gif->SHeight);
    if (frame.Width <= 0 || frame.Height <= 0 || (area != screen && area != (placed & screen))) return {};

    // Copied: the walk over the later frames replaces the frame's colour table.
    const ColorMapObject* colourMap = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colourMap) return {};
    const std::vector<GifColorType> colours(colourMap->Colors, colourMap->Colors + colourMap->ColorCount);
    FrameRows frameRows;
    if (!readFrame(gif.get(), area, frameRows) || !restIsWhole(gif.get())) return {};
    cv::Mat image = drawFrame(frameRows, colours, transparentIndex, area.size());
    frameRows = {};
    cv::Mat alpha;
    cv::extractChannel(image, alpha, 3);
    double lowest = 0;
    cv::minMaxLoc(alpha, &lowest);
    hasTransparency = lowest < 255;
    return image;
}

} // namespace imaging::detail
