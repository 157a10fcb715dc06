// The bitmap is in pixels while the layout is in points, as on a screen with a backing scale: every rect
// is multiplied by the scale once, where it is drawn. The full-size export holds the bitmap, the cut-out
// and one tile's filtering at once: a background photo that covers the bitmap one to one (the usual case)
// is decoded into the bitmap itself and filtered there.
#include "result/ResultExporter.h"

#include "result/FilterTiles.h"
#include "result/ShowImageView.h"

#include "platform/imaging/atomic_file.h"
#include "platform/imaging/image_render.h"
#include "platform/imaging/imaging.h"
#include "platform/imaging/large_image.h"

#include <algorithm>
#include <cstdint>
#include <utility>

using workspace::ViewRect;

namespace {

bool modeHasPhoto(int mode) {
    return mode == ShowImageView::kBackgroundPhoto || mode == ShowImageView::kBackgroundDropped;
}

ViewRect inPixels(const ViewRect& r, double scale) {
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

imaging::RectF toRectF(const ViewRect& r) { return {r.x, r.y, r.width, r.height}; }

void fillColour(cv::Mat& canvas, const ViewRect& rect, const QColor& colour) {
    const double a = colour.alphaF();
    const cv::Scalar premultiplied(colour.redF() * a * 255, colour.greenF() * a * 255,
                                   colour.blueF() * a * 255, a * 255);
    // Pixels whose centres lie in the rectangle, rows top first.
    const int x0 = std::max(0, int(std::ceil(rect.x - 0.5)));
    const int x1 = std::min(canvas.cols, int(std::ceil(rect.x + rect.width - 0.5)));
    const int top = canvas.rows - int(std::ceil(rect.y + rect.height - 0.5));
    const int y0 = std::max(0, top), y1 = std::min(canvas.rows, canvas.rows - int(std::ceil(rect.y - 0.5)));
    if (x1 > x0 && y1 > y0) canvas(cv::Range(y0, y1), cv::Range(x0, x1)).setTo(premultiplied);
}

bool readBackgroundSize(const QString& path, cv::Size& size, std::string* error) {
    imaging::DecodeError why = imaging::DecodeError::None;
    if (imaging::readImageFileSize(path.toStdString(), size, &why)) return true;
    if (error)
        *error = "the background photo \"" + path.toStdString() +
                 "\" cannot be read: " + imaging::describeDecodeError(why);
    return false;
}

// The background photo at its own size, premultiplied RGBA; empty with `error` when it cannot be read.
cv::Mat readBackgroundPixels(const QString& path, std::string* error) {
    imaging::DecodeError why = imaging::DecodeError::None;
    cv::Mat rgba = imaging::decodeImageFileAsPremultipliedRGBA(path.toStdString(), &why);
    if (rgba.empty() && error)
        *error = "the background photo \"" + path.toStdString() +
                 "\" cannot be read: " + imaging::describeDecodeError(why);
    return rgba;
}

// A premultiplied image over white, in place: all that a format without alpha can keep of it.
void flattenOverWhite(cv::Mat& rgba) {
    for (int y = 0; y < rgba.rows; ++y) {
        std::uint8_t* p = rgba.ptr<std::uint8_t>(y);
        for (int x = 0; x < rgba.cols; ++x, p += 4) {
            const int uncovered = 255 - p[3];
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::min(255, p[c] + uncovered));
            p[3] = 255;
        }
    }
}

// The extensions a result is written under, with their formats; each format's usual extension first.
const std::pair<const char*, imaging::EncodedFormat> kResultExtensions[] = {
    {"png", imaging::EncodedFormat::Png},   {"jpg", imaging::EncodedFormat::Jpeg},
    {"jpeg", imaging::EncodedFormat::Jpeg}, {"jpe", imaging::EncodedFormat::Jpeg},
    {"bmp", imaging::EncodedFormat::Bmp},   {"dib", imaging::EncodedFormat::Bmp},
    {"tiff", imaging::EncodedFormat::Tiff}, {"tif", imaging::EncodedFormat::Tiff},
    {"gif", imaging::EncodedFormat::Gif},   {"jpf", imaging::EncodedFormat::Jpeg2000},
};

} // namespace

qsizetype extensionDot(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? dot : -1;
}

QString fileExtension(const QString& path) {
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? QString() : path.mid(dot + 1);
}

imaging::EncodedFormat resultFormatForExtension(const QString& extension) {
    for (const auto& [name, format] : kResultExtensions)
        if (extension == QLatin1String(name)) return format;
    return imaging::EncodedFormat::Png;
}

QStringList resultExtensions(imaging::EncodedFormat format) {
    QStringList extensions;
    for (const auto& [name, named] : kResultExtensions)
        if (named == format) extensions << QString::fromLatin1(name);
    return extensions;
}

ExportLayout exportLayout(const ExportSnapshot& snapshot, cv::Size cutOutPixels, cv::Size backgroundPixels) {
    ExportLayout layout;
    layout.pixels = modeHasPhoto(snapshot.backgroundMode) ? backgroundPixels : cutOutPixels;
    const double s = snapshot.backingScale > 0 ? snapshot.backingScale : 1;
    const double w = layout.pixels.width / s, h = layout.pixels.height / s;
    layout.background = {0, 0, w, h};
    layout.cutOut = layout.background;
    const ViewRect& B = snapshot.scaleBgImageRect;
    if (modeHasPhoto(snapshot.backgroundMode) && B.width != 0 && B.height != 0) {
        // The pane's background rectangle becomes the whole bitmap, each side by its own factor.
        const ViewRect& R = snapshot.imageRect;
        const double kx = w / B.width, ky = h / B.height;
        layout.cutOut = {(R.x - B.x) * kx, (R.y - B.y) * ky, R.width * kx, R.height * ky};
    }
    return layout;
}

cv::Mat renderWorkingComposite(const ExportSnapshot& snapshot, std::string* error) {
    if (!snapshot.hasCutOut || snapshot.shownCutOut.empty()) return {};
    cv::Size backgroundPixels;
    if (modeHasPhoto(snapshot.backgroundMode) &&
        !readBackgroundSize(snapshot.backgroundPath, backgroundPixels, error))
        return {};
    const cv::Size cutOutPixels(snapshot.imageSize.width(), snapshot.imageSize.height());
    const ExportLayout layout = exportLayout(snapshot, cutOutPixels, backgroundPixels);
    if (layout.pixels.empty()) return {};
    const double s = snapshot.backingScale > 0 ? snapshot.backingScale : 1;
    cv::Mat canvas(layout.pixels, CV_8UC4, cv::Scalar::all(0));
    if (modeHasPhoto(snapshot.backgroundMode))
        imaging::drawImage(canvas, snapshot.filteredBackground, toRectF(inPixels(layout.background, s)),
                           toRectF(snapshot.bgImageRect));
    else if (snapshot.backgroundMode == ShowImageView::kBackgroundColor && snapshot.backgroundColor.isValid())
        fillColour(canvas, inPixels(layout.background, s), snapshot.backgroundColor);
    const cv::Mat& cutOut = snapshot.shownCutOut;
    imaging::drawImage(canvas, imaging::FilterImage(cutOut), toRectF(inPixels(layout.cutOut, s)),
                       {0, 0, double(cutOut.cols), double(cutOut.rows)});
    return canvas;
}

cv::Mat renderFullComposite(const ExportSnapshot& snapshot, const cv::Mat& originalCutOut,
                            const std::atomic<bool>* stop, std::string* error) {
    if (!snapshot.hasCutOut) return {};
    if (originalCutOut.empty()) {
        if (error) *error = "the full-size cut-out is missing";
        return {};
    }
    const double s = snapshot.backingScale > 0 ? snapshot.backingScale : 1;
    cv::Mat canvas;
    ExportLayout layout;
    if (modeHasPhoto(snapshot.backgroundMode)) {
        cv::Mat photo = readBackgroundPixels(snapshot.backgroundPath, error);
        if (photo.empty()) return {};
        layout = exportLayout(snapshot, originalCutOut.size(), photo.size());
        const ViewRect to = inPixels(layout.background, s);
        if (to.x == 0 && to.y == 0 && to.width == photo.cols && to.height == photo.rows) {
            // The background covers the bitmap one to one, as drawn over a transparent canvas: the photo
            // becomes the canvas and is filtered where it lies.
            canvas = photo;
            if (!filterImageInPlace(canvas, snapshot.backgroundChain, stop)) return {};
        } else {
            canvas = imaging::largeZeroImage(layout.pixels, CV_8UC4);
            const imaging::FilterImage image(photo);
            photo.release(); // the FilterImage holds the only reference, dropped when this block ends
            if (!drawImageWithFiltersInContex(canvas, to, image, snapshot.backgroundChain, stop)) return {};
        }
    } else {
        layout = exportLayout(snapshot, originalCutOut.size(), {});
        canvas = imaging::largeZeroImage(layout.pixels, CV_8UC4);
        if (snapshot.backgroundMode == ShowImageView::kBackgroundColor && snapshot.backgroundColor.isValid())
            fillColour(canvas, inPixels(layout.background, s), snapshot.backgroundColor);
    }
    if (stop && stop->load()) return {};
    if (!drawImageWithFiltersInContex(canvas, inPixels(layout.cutOut, s),
                                      imaging::FilterImage(originalCutOut), snapshot.foregroundChain, stop))
        return {};
    return canvas;
}

ExportResult writeComposite(const QString& path, cv::Mat& composite, const std::atomic<bool>* stop) {
    ExportResult result;
    if (composite.empty()) return result;
    const std::string target = path.toStdString();
    const imaging::EncodedFormat format = resultFormatForExtension(fileExtension(path));
    // A viewer shows a file without alpha as it is: the transparency would come out black.
    if (format == imaging::EncodedFormat::Jpeg) flattenOverWhite(composite);
    std::vector<unsigned char> bytes;
    std::string why;
    if (!imaging::encodeImage(composite, format, bytes, &why)) {
        result.status = ExportResult::Failed;
        result.error =
            "the image could not be encoded for \"" + target + "\"" + (why.empty() ? "" : ": " + why);
        return result;
    }
    if (stop && stop->load()) {
        result.status = ExportResult::Cancelled;
        return result;
    }
    if (!imaging::writeFileAtomically(target, bytes, &result.error)) {
        result.status = ExportResult::Failed;
        return result;
    }
    result.status = ExportResult::Written;
    return result;
}
