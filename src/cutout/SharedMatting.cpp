// The cut-out engine object: construction, loading a photo at the engine's size, trimap input, the stop
// request and the getters. Composition and the full-size pass are in matte_composition.cpp.
//
// A load replaces everything that depends on the photo's size (maps, matte, estimates, trimap, result)
// so that nothing of an earlier photo of another size can be read at the new size.
#include "SharedMatting.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "onecut.h"
#include "platform/imaging/imaging.h"

namespace {

constexpr int kPreviewLong = 320;
constexpr int kPreviewShort = 240;
constexpr float kLandscapeRatio = 1.3333334f; // 4/3
constexpr float kPortraitRatio = 0.75f;
constexpr int kBinsPerChannel = 64;
constexpr int kVarianceRadius = 1;

// side * box / other, with the product taken before the truncating division.
int scaledSide(int side, int box, int other) {
    return static_cast<int>(static_cast<long long>(side) * box / other);
}

} // namespace

SharedMatting::SharedMatting(DisplayMattImageCB display, TrimapMaskCB trimapMask, TrimapMaskCB expandTrimap,
                             InfoStatusCB status)
    : displayMattImageCallback(display), trimapMaskCallback(trimapMask), infoStatusCallback(status),
      expandTrimapCallback(expandTrimap) {}

cv::Mat SharedMatting::decodePhoto(const char* path, bool colour) const {
    if (path == nullptr) return {};
    return imaging::decodeImageFile(path, colour ? imaging::DecodeChannels::Colour
                                                 : imaging::DecodeChannels::AsStored);
}

int SharedMatting::reportLoadFailure() const {
    std::fputs("Loading Image Failed!\n", stdout);
    std::fflush(stdout);
    return -1;
}

void SharedMatting::dropPhoto() {
    releaseLoadData();
    photo.release();
    imageWidth = imageHeight = rowStep = channelCount = 0;
    pixelData = nullptr;
}

void SharedMatting::preparePhotoData() {
    imageWidth = photo.cols;
    imageHeight = photo.rows;
    rowStep = static_cast<int>(photo.step[0]);
    channelCount = photo.channels();
    pixelData = photo.data;
    unknownIndex.create(imageHeight, imageWidth);
    trimapValues.create(imageHeight, imageWidth);
    alphaValues.create(imageHeight, imageWidth);
    alphaImage = cv::Mat::zeros(imageHeight, imageWidth, CV_8UC1);
    foregroundImage = cv::Mat::zeros(imageHeight, imageWidth, CV_8UC3);
    backgroundImage.release();
    resultImage.release();
    trimapImage.release();
    matteComplete = false;
}

void SharedMatting::makePreviewFromSource() {
    dropPhoto();
    int width = sourcePhoto.cols;
    int height = sourcePhoto.rows;
    resetImageSize(width, height);
    cv::resize(sourcePhoto, photo, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
    preparePhotoData();
    colourBins = cv::Mat::zeros(imageHeight, imageWidth, CV_32FC1);
    getBinPerPixel(colourBins, photo, kBinsPerChannel, usedBinCount);
    getEdgeVariance(photo, kVarianceRadius, edgeVariance);
}

int SharedMatting::loadImageWithLowResolution(const char* path) {
    sourcePhoto.release();
    cv::Mat decoded = decodePhoto(path, true);
    if (decoded.empty()) return reportLoadFailure();
    sourcePhoto = decoded;
    makePreviewFromSource();
    return loadOriginalImageWithAlpha(path);
}

int SharedMatting::loadImage(const char* path, int& width, int& height) {
    dropPhoto();
    photo = decodePhoto(path, true);
    if (photo.empty()) return reportLoadFailure();
    preparePhotoData();
    width = imageWidth;
    height = imageHeight;
    return loadOriginalImageWithAlpha(path);
}

int SharedMatting::loadOriginalImageWithAlpha(const char* path) {
    photoWithAlpha.release();
    const cv::Mat& reference = sourcePhoto.empty() ? photo : sourcePhoto;
    // Only a 4-channel image of the loaded size can lend its alpha: composition reads it pixel for pixel.
    const cv::Mat stored = decodePhoto(path, false);
    if (stored.channels() == 4 && stored.size() == reference.size()) {
        if (stored.depth() == CV_8U) {
            photoWithAlpha = stored;
        } else if (stored.depth() == CV_16U) {
            stored.convertTo(photoWithAlpha, CV_8U, 1.0 / 257.0);
        }
    }
    if (photoWithAlpha.empty() && !reference.empty()) {
        cv::cvtColor(reference, photoWithAlpha, cv::COLOR_BGR2BGRA);
    }
    return 0;
}

// A bottom-up buffer as a top-down BGR image, or empty when it cannot be read as one.
static cv::Mat bottomUpBufferToBgr(const unsigned char* data, int width, int height, int channels) {
    if (data == nullptr || width <= 0 || height <= 0 || (channels != 1 && channels != 3 && channels != 4)) {
        return {};
    }
    const cv::Mat view(height, width, CV_8UC(channels), const_cast<unsigned char*>(data));
    cv::Mat upright;
    cv::flip(view, upright, 0);
    if (channels == 1) cv::cvtColor(upright, upright, cv::COLOR_GRAY2BGR);
    if (channels == 4) cv::cvtColor(upright, upright, cv::COLOR_BGRA2BGR);
    return upright;
}

int SharedMatting::loadImageWithBuffer(const unsigned char* data, int width, int height, int channels) {
    dropPhoto();
    photo = bottomUpBufferToBgr(data, width, height, channels);
    if (photo.empty()) return reportLoadFailure();
    preparePhotoData();
    photoWithAlpha.release();
    return 0;
}

int SharedMatting::loadSmallImageWithBuffer(const unsigned char* data, int width, int height, int channels) {
    sourcePhoto.release();
    cv::Mat upright = bottomUpBufferToBgr(data, width, height, channels);
    if (upright.empty()) return reportLoadFailure();
    sourcePhoto = upright;
    makePreviewFromSource();
    photoWithAlpha.release();
    return 0;
}

void SharedMatting::resetImageSize(int& width, int& height) {
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    if (width < height) {
        if (ratio > kPortraitRatio) {
            if (width > kPreviewShort) {
                height = scaledSide(height, kPreviewShort, width);
                width = kPreviewShort;
            }
        } else if (height > kPreviewLong) {
            width = scaledSide(width, kPreviewLong, height);
            height = kPreviewLong;
        }
    } else {
        if (ratio > kLandscapeRatio) {
            if (width > kPreviewLong) {
                height = scaledSide(height, kPreviewLong, width);
                width = kPreviewLong;
            }
        } else if (height > kPreviewShort) {
            width = scaledSide(width, kPreviewShort, height);
            height = kPreviewShort;
        }
    }
    // A photo far wider than tall (or the reverse) would otherwise get a side of 0.
    width = std::max(width, 1);
    height = std::max(height, 1);
}

cv::Mat SharedMatting::trimapFromBuffer(const unsigned char* data, int width, int height,
                                        int channels) const {
    if (data == nullptr || width <= 0 || height <= 0 || channels < 1 || channels > 4 || photo.empty())
        return {};
    const cv::Mat view(height, width, CV_8UC(channels), const_cast<unsigned char*>(data));
    // Equal sizes copy exactly; any other size is brought to the engine's, so that the stages can read
    // the trimap at imageWidth x imageHeight.
    cv::Mat trimap;
    cv::resize(view, trimap, cv::Size(imageWidth, imageHeight), 0, 0, cv::INTER_LINEAR);
    return trimap;
}

int SharedMatting::replaceTrimap(const unsigned char* data, int width, int height, int channels,
                                 bool keepWhileStopped) {
    initTrimapData();
    const bool stopped = stopFlag.load(std::memory_order_relaxed);
    if (stopped && keepWhileStopped) return 0;
    trimapImage.release();
    if (stopped) return 0;
    trimapImage = trimapFromBuffer(data, width, height, channels);
    return trimapImage.empty() ? -1 : 0;
}

int SharedMatting::loadTrimap(const unsigned char* data, int width, int height, int channels) {
    return replaceTrimap(data, width, height, channels, true);
}

int SharedMatting::loadTrimapWithLowResolution(const unsigned char* data, int width, int height,
                                               int channels) {
    return replaceTrimap(data, width, height, channels, false);
}

int SharedMatting::loadTrimap(const char* path) {
    initTrimapData();
    if (stopFlag.load(std::memory_order_relaxed)) return 0;
    trimapImage.release();
    const cv::Mat decoded = decodePhoto(path, true);
    if (decoded.empty() || photo.empty()) return -1;
    trimapImage = trimapFromBuffer(decoded.data, decoded.cols, decoded.rows, decoded.channels());
    return 0;
}

void SharedMatting::initTrimapData() {
    // Every trimap load passes here: the matte no longer belongs to the current trimap.
    matteComplete = false;
    unknownPixels.clear();
    tuples = std::vector<Tuple>();
    ftuples.clear();
}

void SharedMatting::releaseLoadData() {
    unknownIndex.release();
    trimapValues.release();
    alphaValues.release();
}

int SharedMatting::save(const char* /*path*/) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) / "cutout-debug";
    std::filesystem::create_directories(folder, error);
    if (error) return -1;
    bool written = true;
    const std::pair<const cv::Mat*, const char*> images[] = {{&alphaImage, "alpha.png"},
                                                             {&backgroundImage, "background.png"},
                                                             {&foregroundImage, "foreground.png"}};
    for (const auto& [image, name] : images) {
        if (!image->empty()) written = cv::imwrite((folder / name).string(), *image) && written;
    }
    return written ? 0 : -1;
}

void SharedMatting::stopThread(bool stop) {
    stopFlag.store(stop, std::memory_order_relaxed);
    stopOneCut();
}

IplImage* SharedMatting::headerOf(cv::Mat& image, IplImage& header) {
    if (image.empty()) return nullptr;
    header = cvIplImage(image);
    return &header;
}

IplImage* SharedMatting::getAlphaMatte() { return headerOf(alphaImage, alphaHeader); }
IplImage* SharedMatting::getBackgound() { return headerOf(backgroundImage, backgroundHeader); }
IplImage* SharedMatting::getForegound() { return headerOf(foregroundImage, foregroundHeader); }
