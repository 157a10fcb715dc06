// The entry points of the codecs module (libphotocutout_codecs.so, codecs_module.cpp): OpenCV's image
// codecs and libtiff's writer behind a few C functions, so that the program links none of the many format
// libraries they bring and opens them only when a file needs them (codecs.cpp). The module is built with
// the program, against the same OpenCV, so cv::Mat and std::vector pass as they are.
#pragma once

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

// What an entry point did.
enum PhotocutoutCodecsStatus {
    kPhotocutoutCodecsDone = 0,
    kPhotocutoutCodecsFailed = 1,      // the codec refused the data
    kPhotocutoutCodecsOutOfMemory = 2, // the image did not fit in memory
};

extern "C" {

// cv::imdecode of the `size` bytes at `data` with `flags` (cv::ImreadModes) into `image`.
int photocutout_codecs_decode(const unsigned char* data, std::size_t size, int flags, cv::Mat* image);

// cv::imencode of `image` as the format of `extension` (".jpg") with `paramCount` values of `params`
// (cv::ImwriteFlags and their values) into `out`.
int photocutout_codecs_encode(const char* extension, const cv::Mat* image, const int* params,
                              std::size_t paramCount, std::vector<unsigned char>* out);

// `image` (CV_8UC4, straight RGBA) as a TIFF with unassociated alpha (tiff_encoder.h) into `out`.
int photocutout_codecs_encode_tiff(const cv::Mat* image, std::vector<unsigned char>* out);
}
