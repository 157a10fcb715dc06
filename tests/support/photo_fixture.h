// Photo files for tests, written at run time: JPEGs that carry an EXIF orientation (OpenCV's encoder
// cannot write the tag, so an APP1 "Exif" segment is spliced in right after the start-of-image marker).
#pragma once

#include "support/image_codecs.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <unistd.h>

namespace photo_fixture {

// Four flat quadrants, blue, green / red, white (BGR), so that any turn, mirror or scaling moves a known
// colour to a known corner and JPEG noise stays far below the differences between the colours.
inline cv::Mat quadrantPhoto(int width = 48, int height = 32) {
    cv::Mat image(height, width, CV_8UC3);
    const int midX = width / 2, midY = height / 2;
    image(cv::Rect(0, 0, midX, midY)).setTo(cv::Scalar(255, 0, 0));
    image(cv::Rect(midX, 0, width - midX, midY)).setTo(cv::Scalar(0, 255, 0));
    image(cv::Rect(0, midY, midX, height - midY)).setTo(cv::Scalar(0, 0, 255));
    image(cv::Rect(midX, midY, width - midX, height - midY)).setTo(cv::Scalar(255, 255, 255));
    return image;
}

// An APP1 segment whose IFD0 holds one orientation entry of type `type` (3 = SHORT).
inline std::vector<unsigned char> app1Segment(int orientation, bool bigEndian = false, int type = 3) {
    std::vector<unsigned char> tiff;
    auto put16 = [&](std::uint16_t v) {
        if (bigEndian) {
            tiff.push_back(v >> 8);
            tiff.push_back(v & 0xFF);
        } else {
            tiff.push_back(v & 0xFF);
            tiff.push_back(v >> 8);
        }
    };
    auto put32 = [&](std::uint32_t v) {
        if (bigEndian) {
            put16(v >> 16);
            put16(v & 0xFFFF);
        } else {
            put16(v & 0xFFFF);
            put16(v >> 16);
        }
    };
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(8); // IFD0 right after the header
    put16(1); // one entry
    put16(0x0112);
    put16(static_cast<std::uint16_t>(type));
    put32(1);
    put16(static_cast<std::uint16_t>(orientation));
    put16(0); // the value field's unused half
    put32(0); // no next IFD

    const unsigned char head[] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    std::vector<unsigned char> segment(std::begin(head), std::end(head));
    segment.reserve(segment.size() + tiff.size());
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const std::size_t length = segment.size() - 2;
    segment[2] = static_cast<unsigned char>(length >> 8);
    segment[3] = static_cast<unsigned char>(length & 0xFF);
    return segment;
}

// `jpeg` with `segment` inserted after its start-of-image marker.
inline std::vector<unsigned char> spliceAfterSoi(std::vector<unsigned char> jpeg,
                                                 const std::vector<unsigned char>& segment) {
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

inline std::vector<unsigned char> encodeJpeg(const cv::Mat& image) {
    std::vector<unsigned char> jpeg;
    test_support::imencode(".jpg", image, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95});
    return jpeg;
}

inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Writes `image` (stored orientation) as a JPEG tagged with `orientation`.
inline void writeJpegWithOrientation(const std::string& path, const cv::Mat& image, int orientation,
                                     bool bigEndian = false) {
    writeBytes(path, spliceAfterSoi(encodeJpeg(image), app1Segment(orientation, bigEndian)));
}

} // namespace photo_fixture
