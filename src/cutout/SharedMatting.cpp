// The cut-out engine object: construction, loading a photo at the engine's size, trimap input, the stop
// request and the getters. Composition and the full-size pass are in matte_composition.cpp.
//
// A load is made aside and then put in place: the file is decoded once (every stored channel; colour and
// alpha are made from that), checked against the engine's memory budget before anything of its size is
// allocated, and everything that depends on the photo's size (maps, matte, estimates) is built in a
// PhotoState. Only a complete state replaces the engine's, so a failed load (a bad file, a photo over
// budget, memory running out) leaves the previous photo in place and says why. A successful load drops
// what belonged to the previous photo (trimap, background estimate, result), so nothing of an earlier
// photo of another size can be read at the new size.
#include "SharedMatting.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>

#include <opencv2/imgproc.hpp>

#include "onecut.h"
#include "platform/imaging/atomic_file.h"
#include "platform/imaging/image_encoder.h"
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

std::string describeBytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f GiB", bytes / double(std::int64_t(1) << 30));
    return text;
}

// Runs `body`, which builds a photo's state; false when memory ran out on the way (OpenCV raises its
// own exception for that, the standard library std::bad_alloc).
template <class Body> bool withinMemory(Body body) {
    try {
        body();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const cv::Exception&) {
        return false;
    }
}

const char* outOfMemory() { return imaging::describeDecodeError(imaging::DecodeError::OutOfMemory); }

} // namespace

// What a load builds before it replaces the engine's photo.
struct SharedMatting::PhotoState {
    cv::Mat photo;
    cv::Mat sourcePhoto;
    cv::Mat photoWithAlpha;
    cv::Mat alphaImage;
    cv::Mat foregroundImage;
    cv::Mat colourBins;
    int usedBinCount = 0;
    float edgeVariance = 0.0f;
    PixelMap unknownIndex;
    PixelMap trimapValues;
    PixelMap alphaValues;
};

SharedMatting::SharedMatting(DisplayMattImageCB display, TrimapMaskCB trimapMask, TrimapMaskCB expandTrimap,
                             InfoStatusCB status)
    : displayMattImageCallback(display), trimapMaskCallback(trimapMask), infoStatusCallback(status),
      expandTrimapCallback(expandTrimap) {}

std::int64_t SharedMatting::loadBytesNeeded(cv::Size size, std::int64_t fileBytes) {
    return std::int64_t(size.width) * size.height * kEngineBytesPerPixel + fileBytes;
}

int SharedMatting::reportLoadFailure(const char* source, const std::string& reason) {
    loadError = source == nullptr ? reason : std::string(source) + ": " + reason;
    std::printf("Loading Image Failed!\n%s\n", loadError.c_str());
    std::fflush(stdout);
    return -1;
}

std::string SharedMatting::overBudgetReason(cv::Size size, std::int64_t fileBytes) {
    const std::int64_t needed = loadBytesNeeded(size, fileBytes);
    if (needed <= kEngineMemoryBudget) return {};
    return "the photo is too large for the cut-out: " + std::to_string(size.width) + " x " +
           std::to_string(size.height) + " pixels need " + describeBytes(double(needed)) +
           ", more than the " + describeBytes(double(kEngineMemoryBudget)) + " an engine may use";
}

// The photo with its own alpha where it has a usable one: 4 channels (8-bit, or 16-bit reduced) of the
// loaded size; else the loaded photo with alpha 255, or nothing when `opaqueToo` is false (composition
// takes a photo without one as opaque).
static cv::Mat withAlpha(const cv::Mat& stored, const cv::Mat& colour, bool opaqueToo = true) {
    cv::Mat result;
    if (stored.channels() == 4 && stored.size() == colour.size()) {
        if (stored.depth() == CV_8U) {
            result = stored;
        } else if (stored.depth() == CV_16U) {
            stored.convertTo(result, CV_8U, 1.0 / 257.0);
        }
    }
    if (result.empty() && !colour.empty() && opaqueToo) cv::cvtColor(colour, result, cv::COLOR_BGR2BGRA);
    return result;
}

void SharedMatting::buildPhotoState(PhotoState& state, cv::Mat colour, PhotoUse use) const {
    if (use == PhotoUse::FullSize) {
        // The full-size pass reads the photo alone and makes its matte and result itself.
        state.photo = colour;
        return;
    }
    if (use == PhotoUse::Preview) {
        state.sourcePhoto = colour;
        int width = colour.cols;
        int height = colour.rows;
        resetImageSize(width, height);
        cv::resize(colour, state.photo, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
        state.colourBins = cv::Mat::zeros(height, width, CV_32FC1);
        getBinPerPixel(state.colourBins, binSourceImage(state.photo), kBinsPerChannel, state.usedBinCount);
        getEdgeVariance(state.photo, kVarianceRadius, state.edgeVariance);
    } else {
        state.photo = colour;
    }
    const int rows = state.photo.rows;
    const int cols = state.photo.cols;
    state.unknownIndex.create(rows, cols);
    state.trimapValues.create(rows, cols);
    state.alphaValues.create(rows, cols);
    state.alphaImage = cv::Mat::zeros(rows, cols, CV_8UC1);
    state.foregroundImage = cv::Mat::zeros(rows, cols, CV_8UC3);
}

void SharedMatting::adoptPhotoState(PhotoState& state, bool preview) noexcept {
    loadError.clear();
    photoForOnePass = false;
    photo = state.photo;
    if (preview) {
        sourcePhoto = state.sourcePhoto;
        colourBins = state.colourBins;
        usedBinCount = state.usedBinCount;
        edgeVariance = state.edgeVariance;
    }
    photoWithAlpha = state.photoWithAlpha;
    alphaImage = state.alphaImage;
    foregroundImage = state.foregroundImage;
    std::swap(unknownIndex, state.unknownIndex);
    std::swap(trimapValues, state.trimapValues);
    std::swap(alphaValues, state.alphaValues);
    imageWidth = photo.cols;
    imageHeight = photo.rows;
    rowStep = static_cast<int>(photo.step[0]);
    channelCount = photo.channels();
    pixelData = photo.data;
    backgroundImage.release();
    resultImage.release();
    trimapImage.release();
    unknownPixels = std::vector<cv::Point>();
    tuples = std::vector<Tuple>();
    ftuples = std::vector<Ftuple>();
    matteComplete = false;
}

int SharedMatting::loadFile(const char* path, PhotoUse use) {
    if (path == nullptr) return reportLoadFailure("(no path)", "no file was given");
    // The budget is checked from the header, before the decoder allocates anything of the photo's size,
    // and again on the decoded size, in case the file changed in between.
    cv::Size size;
    imaging::DecodeError why = imaging::DecodeError::None;
    if (!imaging::readImageFileSize(path, size, &why))
        return reportLoadFailure(path, imaging::describeDecodeError(why));
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    const std::int64_t fileBytes = error ? 0 : static_cast<std::int64_t>(fileSize);
    if (const std::string over = overBudgetReason(size, fileBytes); !over.empty())
        return reportLoadFailure(path, over);

    const cv::Mat stored = imaging::decodeImageFile(path, imaging::DecodeChannels::AsStored, &why);
    if (stored.empty()) return reportLoadFailure(path, imaging::describeDecodeError(why));
    return loadDecoded(path, stored, use);
}

int SharedMatting::loadDecoded(const char* source, const cv::Mat& stored, PhotoUse use) {
    if (stored.empty() || stored.channels() > 4)
        return reportLoadFailure(source, "not a photo: an image of 1 to 4 channels is needed");
    if (const std::string over = overBudgetReason(stored.size(), 0); !over.empty())
        return reportLoadFailure(source, over);
    PhotoState state;
    const bool built = withinMemory([&] {
        const cv::Mat colour = imaging::toColour(stored);
        if (colour.empty()) throw std::bad_alloc();
        state.photoWithAlpha = withAlpha(stored, colour, use != PhotoUse::FullSize);
        buildPhotoState(state, colour, use);
    });
    if (!built) return reportLoadFailure(source, outOfMemory());
    adoptPhotoState(state, use == PhotoUse::Preview);
    photoForOnePass = use == PhotoUse::FullSize;
    return 0;
}

int SharedMatting::loadBuffer(const unsigned char* data, int width, int height, int channels, bool preview) {
    static const char* const kBuffer = "the photo buffer";
    if (data == nullptr || width <= 0 || height <= 0 || (channels != 1 && channels != 3 && channels != 4)) {
        return reportLoadFailure(kBuffer, "not a photo: width and height must be positive and the pixels "
                                          "1, 3 or 4 bytes");
    }
    if (const std::string over = overBudgetReason(cv::Size(width, height), 0); !over.empty())
        return reportLoadFailure(kBuffer, over);
    // A buffer's photo is taken as opaque: without photoWithAlpha composition uses alpha 255.
    PhotoState state;
    const bool built = withinMemory([&] {
        const cv::Mat view(height, width, CV_8UC(channels), const_cast<unsigned char*>(data));
        cv::Mat upright;
        cv::flip(view, upright, 0);
        if (channels == 1) cv::cvtColor(upright, upright, cv::COLOR_GRAY2BGR);
        if (channels == 4) cv::cvtColor(upright, upright, cv::COLOR_BGRA2BGR);
        buildPhotoState(state, upright, preview ? PhotoUse::Preview : PhotoUse::Working);
    });
    if (!built) return reportLoadFailure(kBuffer, outOfMemory());
    adoptPhotoState(state, preview);
    return 0;
}

int SharedMatting::loadImageWithLowResolution(const char* path) { return loadFile(path, PhotoUse::Preview); }

int SharedMatting::loadImage(const char* path, int& width, int& height) {
    if (loadFile(path, PhotoUse::Working) != 0) return -1;
    width = imageWidth;
    height = imageHeight;
    return 0;
}

// A photo given decoded has no source of its own to name: its caller names it.
int SharedMatting::loadImageWithLowResolution(const cv::Mat& image) {
    return loadDecoded(nullptr, image, PhotoUse::Preview);
}

int SharedMatting::loadImage(const cv::Mat& image, int& width, int& height) {
    if (loadDecoded(nullptr, image, PhotoUse::Working) != 0) return -1;
    width = imageWidth;
    height = imageHeight;
    return 0;
}

int SharedMatting::loadImageForFullSize(const char* path, int& width, int& height) {
    if (loadFile(path, PhotoUse::FullSize) != 0) return -1;
    width = imageWidth;
    height = imageHeight;
    return 0;
}

void SharedMatting::releasePhoto() {
    PhotoState empty;
    adoptPhotoState(empty, true);
}

int SharedMatting::loadOriginalImageWithAlpha(const char* path) {
    const cv::Mat& reference = sourcePhoto.empty() ? photo : sourcePhoto;
    try {
        const cv::Mat stored =
            path == nullptr ? cv::Mat() : imaging::decodeImageFile(path, imaging::DecodeChannels::AsStored);
        photoWithAlpha = withAlpha(stored, reference);
    } catch (const std::exception&) {
        // Out of memory: the photo is taken as opaque, or has no alpha image at all.
        photoWithAlpha.release();
    }
    return 0;
}

int SharedMatting::loadImageWithBuffer(const unsigned char* data, int width, int height, int channels) {
    return loadBuffer(data, width, height, channels, false);
}

int SharedMatting::loadSmallImageWithBuffer(const unsigned char* data, int width, int height, int channels) {
    return loadBuffer(data, width, height, channels, true);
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
    const cv::Mat decoded =
        path == nullptr ? cv::Mat() : imaging::decodeImageFile(path, imaging::DecodeChannels::Colour);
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
        if (image->empty()) continue;
        std::vector<unsigned char> png;
        written = imaging::encodeStoredImage(*image, ".png", {}, png) &&
                  imaging::writeFileAtomically((folder / name).string(), png) && written;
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
