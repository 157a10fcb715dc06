// Composing the result (the cut-out over the chosen background) into a bitmap and writing it as an image
// file: at working size from what the result pane shows, at full size from the full-size cut-out and the
// background photo's own file with the recorded filter chains replayed.
//
// An export works on an ExportSnapshot, a plain value taken from the pane on the main thread when the
// export starts: the full-size export then runs on the cut-out worker without reading the live pane,
// whose rectangles, mode, colour and chains the user may change meanwhile.
#pragma once

#include "workspace/YUpFrame.h"
#include "workspace/result/FilterChain.h"

#include "platform/imaging/filter_image.h"
#include "platform/imaging/image_encoder.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

#include <atomic>
#include <string>

struct ExportSnapshot {
    bool hasCutOut = false;
    int backgroundMode = 0;               // ShowImageView::kBackground*
    QColor backgroundColor;               // mode 2
    QString backgroundPath;               // modes 3 and 4: the background photo's own file
    workspace::ViewRect imageRect;        // where the pane draws the cut-out (points, y up)
    workspace::ViewRect scaleBgImageRect; // where the pane draws the background
    workspace::ViewRect bgImageRect;      // the part of the filtered background shown (its points, y up)
    QSize imageSize;                      // the cut-out's working size in pixels
    double backingScale = 1;              // screen pixels per point
    FilterChain backgroundChain;          // values on the full-size background
    FilterChain foregroundChain;          // values on the full-size cut-out
    // Working size: the cut-out as shown (its filtered preview when a cut-out filter is chosen) and the
    // filtered background, both premultiplied RGBA and shared read-only.
    cv::Mat shownCutOut;
    imaging::FilterImage filteredBackground;
};

// Where the layers go on an export's bitmap.
struct ExportLayout {
    cv::Size pixels;                // the bitmap's size
    workspace::ViewRect background; // points, y up: the whole bitmap
    workspace::ViewRect cutOut;     // points, y up
};

// The layout for a bitmap whose size would be `cutOutPixels` outside modes 3 and 4 and is the background
// file's `backgroundPixels` in them. In modes 3 and 4 the cut-out lies on the background as the pane shows
// it: the background's rectangle in the pane maps onto the whole bitmap, wherever the pane placed it, so a
// cut-out drawn over its own photo covers that photo's pixels exactly. Sizes in points are the pixels over
// the backing scale.
ExportLayout exportLayout(const ExportSnapshot& snapshot, cv::Size cutOutPixels, cv::Size backgroundPixels);

struct ExportResult {
    enum Status {
        Written,   // the file is in place, complete
        Nothing,   // no cut-out: nothing to export, nothing written
        Cancelled, // stopped: nothing written, an old file left as it was
        Failed,    // nothing written, an old file left as it was; `error` says why
    };
    Status status = Nothing;
    std::string error;

    bool ok() const { return status == Written; }
};

// The working-size composite (premultiplied RGBA); empty without a cut-out or when a background photo's
// size cannot be read from its file.
cv::Mat renderWorkingComposite(const ExportSnapshot& snapshot, std::string* error = nullptr);

// The full-size composite with `originalCutOut` (premultiplied RGBA at the photo's full size) and the
// background file read at its own size; the chains are replayed, in tiles above 2048 pixels. Empty when
// stopped (`stop`, may be null, checked between tiles) or when a needed image cannot be read (`error`).
cv::Mat renderFullComposite(const ExportSnapshot& snapshot, const cv::Mat& originalCutOut,
                            const std::atomic<bool>* stop, std::string* error = nullptr);

// Where the extension of a file name or path begins: the index of the last dot of its last part, -1 when
// there is none (a leading dot starts a name, not an extension).
qsizetype extensionDot(const QString& path);
// The extension: what follows that dot; "" when there is none.
QString fileExtension(const QString& path);

// The format a result file with `extension` is written in, the extension compared exactly: "png"; "jpg",
// "jpeg", "jpe"; "bmp", "dib"; "tiff", "tif"; "gif"; "jpf" (JPEG 2000); PNG for any other.
imaging::EncodedFormat resultFormatForExtension(const QString& extension);
// The extensions above that name `format`, the usual one first.
QStringList resultExtensions(imaging::EncodedFormat format);

// Encodes `composite` in the format that the extension of `path` names (resultFormatForExtension) and
// writes it through a temporary file in the same folder, renamed into place; `stop` is checked once more
// after encoding, before anything is written. A format without alpha (JPEG) gets the composite over white:
// `composite` is flattened in place for it.
ExportResult writeComposite(const QString& path, cv::Mat& composite, const std::atomic<bool>* stop);
