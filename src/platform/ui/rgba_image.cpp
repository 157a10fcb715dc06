// The QImage made by toQImage() wraps the buffer and holds, through QImage's clean-up hook, a reference to
// whatever owns it (the cv::Mat's reference count, or the QImage the pixels came from), so the pixels live
// as long as either side uses them. Nothing ever writes through the owning QImage, so it never detaches.
#include "rgba_image.h"

#include "platform/base/fatal_assert.h"
#include "platform/imaging/large_image.h"

#include <opencv2/imgproc.hpp>

namespace ui {

RgbaImage::RgbaImage(int width, int height) {
    if (width > 0 && height > 0) m_pixels = cv::Mat(height, width, CV_8UC4, cv::Scalar::all(0));
}

RgbaImage RgbaImage::fromPixels(const cv::Mat& pixels) {
    FATAL_ASSERT_MSG(pixels.empty() || pixels.type() == CV_8UC4, "RgbaImage pixels must be CV_8UC4");
    RgbaImage image;
    image.m_pixels = pixels;
    return image;
}

RgbaImage RgbaImage::fromEngineBGRA(const cv::Mat& bgra) {
    RgbaImage image;
    if (bgra.empty()) return image;
    FATAL_ASSERT_MSG(bgra.depth() == CV_8U && (bgra.channels() == 4 || bgra.channels() == 3),
                     "engine images are 8-bit BGRA or BGR");
    // A full-size result is the size of the photo: fresh memory in huge pages costs far fewer faults.
    image.m_pixels.allocator = imaging::largeImageAllocator();
    cv::cvtColor(bgra, image.m_pixels, bgra.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGBA);
    return image;
}

RgbaImage RgbaImage::fromQImage(QImage image) {
    RgbaImage result;
    if (image.isNull()) return result;
    if (image.format() != QImage::Format_RGBA8888_Premultiplied)
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    // bits() detaches first when the caller still shares the QImage, so our writes never reach theirs.
    uchar* bits = image.bits();
    result.m_pixels = cv::Mat(image.height(), image.width(), CV_8UC4, bits, image.bytesPerLine());
    result.m_owner = std::move(image);
    return result;
}

QImage RgbaImage::toQImage() const {
    if (isNull()) return {};
    struct Keeper {
        cv::Mat pixels;
        QImage owner;
    };
    auto* keeper = new Keeper{m_pixels, m_owner};
    return QImage(
        keeper->pixels.data, width(), height(), static_cast<qsizetype>(m_pixels.step),
        QImage::Format_RGBA8888_Premultiplied, [](void* k) { delete static_cast<Keeper*>(k); }, keeper);
}

cv::Mat RgbaImage::toEngineBGRA() const {
    cv::Mat bgra;
    if (!isNull()) cv::cvtColor(m_pixels, bgra, cv::COLOR_RGBA2BGRA);
    return bgra;
}

RgbaImage RgbaImage::clone() const { return fromPixels(m_pixels.clone()); }

} // namespace ui
