// libvips as a benchmark peer: its Gaussian blur of premultiplied RGBA bytes, computed into memory.
#pragma once

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <vips/vips.h>

#include <functional>

namespace bench {

// vips_gaussblur of `image` (CV_8UC4) at `sigma`, its default kernel cut-off, the result written to memory
// so that every pixel is computed. The image must outlive the function.
inline std::function<void()> vipsGaussian(const cv::Mat& image, double sigma) {
    return [&image, sigma] {
        VipsImage* in = vips_image_new_from_memory(image.data, image.total() * image.elemSize(), image.cols,
                                                   image.rows, 4, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (in && vips_gaussblur(in, &out, sigma, nullptr) == 0) {
            size_t size = 0;
            void* pixels = vips_image_write_to_memory(out, &size);
            benchmark::DoNotOptimize(pixels);
            g_free(pixels);
        }
        if (out) g_object_unref(out);
        if (in) g_object_unref(in);
    };
}

} // namespace bench
