// Image decoding for the paint document engine: a photo or a resource image as a premultiplied RGBA
// buffer of the size and row order the caller asks for. The decoding itself is the program's one decoder
// (platform/imaging), so an image layer always matches the cut-out engine's view of the same photo.
#include <climits>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/imaging/imaging.h"
#include "vld.h"

namespace {

int imageInfo(const char* path, int fromBundle, int* width, int* height, unsigned char* buffer) {
    if (path == nullptr || width == nullptr || height == nullptr) return -1;
    const std::string file = fromBundle ? getFullPathForResource(path) : std::string(path);
    if (file.empty()) return -1;

    if (buffer == nullptr) {
        cv::Size size;
        if (!imaging::readImageFileSize(file, size)) return -1;
        *width = size.width;
        *height = size.height;
        return 0;
    }

    // Sizes are checked before decoding: callers compute them (a very thin image can scale to 0), and a
    // size beyond the limits would overflow the caller's buffer arithmetic.
    const int wantedWidth = *width;
    const bool topFirst = *height < 0;
    const std::int64_t wantedHeight = topFirst ? -std::int64_t(*height) : *height;
    if (!imaging::imageSizeAllowed(wantedWidth, wantedHeight)) return -1;

    const cv::Mat image = imaging::decodeImageFile(file, imaging::DecodeChannels::AsStored);
    if (image.empty()) return -1;
    if (!imaging::toPremultipliedRGBA(image, wantedWidth, int(wantedHeight),
                                      topFirst ? imaging::RowOrder::TopFirst : imaging::RowOrder::BottomFirst,
                                      buffer)) {
        return -1;
    }
    *height = int(wantedHeight);
    return 0;
}

} // namespace

int GetImageInfo(const char* path, int fromBundle, int* width, int* height, unsigned char* buffer,
                 int /*premultFlag*/) {
    // The decoder never throws; what is left (a path that does not fit in memory) fails the same way.
    try {
        return imageInfo(path, fromBundle, width, height, buffer);
    } catch (const std::exception&) {
        return -1;
    }
}
