// The workspace's image: 8-bit red, green, blue, alpha with the colour premultiplied by alpha, rows top
// first. The filters see it as a cv::Mat (CV_8UC4) and the views as a QImage
// (Format_RGBA8888_Premultiplied) over the same pixels, so neither side copies the other's.
//
// Copies share the pixels, as cv::Mat and QImage do; clone() makes an independent copy.
#pragma once

#include <QImage>

#include <opencv2/core.hpp>

namespace ui {

class RgbaImage {
public:
    RgbaImage() = default; // the null image

    // A transparent image; null when a side is not positive.
    RgbaImage(int width, int height);

    // Shares `pixels`, which must be CV_8UC4 premultiplied RGBA (or empty, giving the null image).
    static RgbaImage fromPixels(const cv::Mat& pixels);

    // The cut-out engine's images: 8-bit premultiplied BGRA, or BGR (opaque). Converted once.
    static RgbaImage fromEngineBGRA(const cv::Mat& bgra);

    // Shares the image's pixels when it already is Format_RGBA8888_Premultiplied (and the caller holds
    // no other copy of it), else converts it once. A null QImage gives the null image.
    static RgbaImage fromQImage(QImage image);

    // A QImage over the same pixels (Format_RGBA8888_Premultiplied): painting on it changes this image.
    // The QImage keeps the pixels alive by itself. A null image gives a null QImage.
    QImage toQImage() const;

    // The image as the cut-out engine's premultiplied BGRA (a new matrix).
    cv::Mat toEngineBGRA() const;

    RgbaImage clone() const;

    bool isNull() const { return m_pixels.empty(); }
    int width() const { return m_pixels.cols; }
    int height() const { return m_pixels.rows; }
    const cv::Mat& pixels() const { return m_pixels; }
    cv::Mat& pixels() { return m_pixels; }

private:
    cv::Mat m_pixels;
    QImage m_owner; // the QImage whose buffer m_pixels points into, when made from one without a copy
};

} // namespace ui
