/*
 * Reads a background photo into working pixels: decode the file as stored, cap the longer side
 * with resizeImage, convert to premultiplied RGBA with the top row first, and wrap the pixels in a
 * FilterImage together with the file's own size. A failed decode or conversion yields an empty
 * BackgroundPhoto.
 */
#include "result/BackgroundPhoto.h"

#include "platform/imaging/imaging.h"

#include <QFile>

#include <algorithm>
#include <cstdint>

bool resizeImage(int& width, int& height) {
    const int longer = std::max(width, height);
    if (longer <= kMaxWorkingSide) return false;
    const auto scaled = [longer](int side) {
        // The 64-bit product keeps side times the cap from overflowing int; the float quotient is
        // then truncated, so the shorter side rounds down.
        return int(float(std::int64_t(side) * kMaxWorkingSide) / float(longer));
    };
    if (width >= height) {
        height = scaled(height);
        width = kMaxWorkingSide;
    } else {
        width = scaled(width);
        height = kMaxWorkingSide;
    }
    return true;
}

BackgroundPhoto readBackgroundPhoto(const QString& path) {
    const cv::Mat decoded =
        imaging::decodeImageFile(QFile::encodeName(path).toStdString(), imaging::DecodeChannels::AsStored);
    if (decoded.empty()) return {};
    int width = decoded.cols, height = decoded.rows;
    resizeImage(width, height);
    // A sliver of a photo (1473 x 1) would lose its one row to the cap's rounding.
    width = std::max(width, 1);
    height = std::max(height, 1);
    cv::Mat pixels(height, width, CV_8UC4);
    if (!imaging::toPremultipliedRGBA(decoded, width, height, imaging::RowOrder::TopFirst, pixels.data))
        return {};
    return {imaging::FilterImage(pixels), decoded.cols, decoded.rows};
}

bool canReadBackgroundPhoto(const QString& path) {
    return !imaging::decodeImageFile(QFile::encodeName(path).toStdString(), imaging::DecodeChannels::AsStored)
                .empty();
}
