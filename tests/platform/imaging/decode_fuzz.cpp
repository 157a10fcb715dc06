// libFuzzer target for the decoder: header reading, every codec behind it and the RGBA conversion get
// arbitrary bytes. Build with clang and -DFUZZ=ON; seeds in fuzz_seeds/.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core/utils/logger.hpp>

#include "platform/imaging/imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
        cv::setNumThreads(1);
        return true;
    }();
    (void)quiet;

    const std::vector<unsigned char> bytes(data, data + size);
    cv::Size header;
    if (!imaging::readImageSize(bytes, header)) {
        // What the header check refuses, the decoder must refuse too.
        if (!imaging::decodeImage(bytes, imaging::DecodeChannels::AsStored).empty()) __builtin_trap();
        return 0;
    }
    // Images within the limits but of many megapixels only slow the search down; their code paths are
    // the same as a small image's.
    if (std::int64_t(header.width) * header.height > (1 << 22)) return 0;

    for (auto channels : {imaging::DecodeChannels::AsStored, imaging::DecodeChannels::Colour}) {
        const cv::Mat image = imaging::decodeImage(bytes, channels);
        if (image.empty()) continue;
        // The header and the pixels must agree on the size.
        if (image.size() != header) __builtin_trap();
        std::vector<unsigned char> rgba(7 * 5 * 4);
        if (!imaging::toPremultipliedRGBA(image, 7, 5, imaging::RowOrder::BottomFirst, rgba.data()))
            __builtin_trap();
    }
    return 0;
}
