// Buffers for whole images (a full-size photo is 96 MB): the first touch of every 4 KiB page of a fresh
// buffer costs a page fault, which on a virtual machine costs about as much as the work on the page, so
// large buffers ask the kernel for huge pages (2 MiB) where it offers them on request. Small buffers, and
// all of them while another allocator than OpenCV's own is the default, come from the default allocator.
#pragma once

#include <opencv2/core.hpp>

namespace imaging {

// A matrix of `size` and `type` (uninitialised) from largeImageAllocator(). Raises cv::Exception when
// memory runs out, like cv::Mat::create.
cv::Mat largeImage(cv::Size size, int type);

// The same with every byte zero. A fresh mapping is zero already: only a buffer from the default allocator
// is cleared, which spares a canvas that is drawn over anyway a pass over its memory.
cv::Mat largeZeroImage(cv::Size size, int type);

// The allocator behind largeImage, for matrices filled by OpenCV: set `mat.allocator` before create().
// Thread-safe; lives as long as the process.
cv::MatAllocator* largeImageAllocator();

} // namespace imaging
