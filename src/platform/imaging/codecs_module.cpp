// The codecs module: the only part of the program that links OpenCV's image codecs and libtiff.
// Exceptions stay inside; the caller gets a status.
#include "codecs_module.h"

#include "tiff_encoder.h"

#include <climits>
#include <new>

#include <opencv2/imgcodecs.hpp>

namespace {

// Turns the lambda's result into a status: true gives Done and false gives Failed. An OpenCV
// out-of-memory error or a std::bad_alloc gives OutOfMemory, and any other exception gives Failed,
// so no exception leaves the extern "C" entry points.
template <typename Call> int guarded(Call call) {
    try {
        return call() ? kPhotocutoutCodecsDone : kPhotocutoutCodecsFailed;
    } catch (const cv::Exception& e) {
        return e.code == cv::Error::StsNoMem ? kPhotocutoutCodecsOutOfMemory : kPhotocutoutCodecsFailed;
    } catch (const std::bad_alloc&) {
        return kPhotocutoutCodecsOutOfMemory;
    } catch (...) {
        return kPhotocutoutCodecsFailed;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
photocutout_codecs_decode(const unsigned char* data, std::size_t size, int flags, cv::Mat* image) {
    return guarded([&] {
        // cv::Mat counts its columns in an int, so a buffer longer than INT_MAX bytes, such as one
        // of 3 GB, is refused as Failed, as are null and empty input.
        if (!data || size == 0 || size > std::size_t(INT_MAX)) return false;
        // A header over the caller's bytes: nothing is copied.
        const cv::Mat encoded(1, int(size), CV_8UC1, const_cast<unsigned char*>(data));
        *image = cv::imdecode(encoded, flags);
        // cv::imdecode returns an empty matrix for data it cannot read, which is reported here as
        // Failed.
        return !image->empty();
    });
}

extern "C" __attribute__((visibility("default"))) int
photocutout_codecs_encode(const char* extension, const cv::Mat* image, const int* params,
                          std::size_t paramCount, std::vector<unsigned char>* out) {
    return guarded([&] {
        // cv::imencode takes its parameters as a std::vector<int>, so the caller's array is copied
        // into one.
        const std::vector<int> values(params, params + paramCount);
        return cv::imencode(extension, *image, *out, values);
    });
}

extern "C" __attribute__((visibility("default"))) int
photocutout_codecs_encode_tiff(const cv::Mat* image, std::vector<unsigned char>* out) {
    // Not wrapped in guarded: encodeTiff already reports its outcome as a TiffResult. Failed
    // breaks out to the Failed return below, as would any value the switch does not name.
    switch (imaging::detail::encodeTiff(*image, *out)) {
    case imaging::detail::TiffResult::Done:
        return kPhotocutoutCodecsDone;
    case imaging::detail::TiffResult::OutOfMemory:
        return kPhotocutoutCodecsOutOfMemory;
    case imaging::detail::TiffResult::Failed:
        break;
    }
    return kPhotocutoutCodecsFailed;
}
