// Large buffers are mappings of their own, aligned to the huge page size and advised to use huge pages,
// and unmapped when freed; a kernel that does not offer them leaves ordinary pages, which work the same.
#include "large_image.h"

#include <sys/mman.h>

#include <cstdint>

namespace imaging {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Below this a huge page would be mostly empty and the default allocator reuses freed memory.
constexpr std::size_t kLargeBuffer = 2 * kHugePage;

std::size_t mappingLength(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
}

class LargeImageAllocator final : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, std::size_t* step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
        // Buffers given by the caller and small ones are the default allocator's, and so is every buffer
        // while another allocator than OpenCV's own is the default (one that counts or limits them).
        cv::MatAllocator* fallback = cv::Mat::getDefaultAllocator();
        if (data0 || fallback != cv::Mat::getStdAllocator())
            return fallback->allocate(dims, sizes, type, data0, step, flags, usage);
        std::size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step) step[i] = total;
            total *= std::size_t(sizes[i]);
        }
        if (total < kLargeBuffer) return fallback->allocate(dims, sizes, type, data0, step, flags, usage);
        const std::size_t length = mappingLength(total);
        void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) CV_Error(cv::Error::StsNoMem, "no memory for a large image");
        auto* base = static_cast<uchar*>(mapping);
        uchar* data = base + (kHugePage - reinterpret_cast<std::uintptr_t>(base) % kHugePage) % kHugePage;
        madvise(data, length - kHugePage, MADV_HUGEPAGE); // advice only: ordinary pages when refused
        auto* u = new cv::UMatData(this);
        u->data = u->origdata = data;
        u->handle = base;
        u->size = total;
        return u;
    }

    bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

    void deallocate(cv::UMatData* u) const override {
        if (!u) return;
        CV_Assert(u->urefcount == 0 && u->refcount == 0);
        munmap(u->handle, mappingLength(u->size));
        delete u;
    }
};

} // namespace

cv::MatAllocator* largeImageAllocator() {
    static LargeImageAllocator allocator;
    return &allocator;
}

cv::Mat largeImage(cv::Size size, int type) {
    cv::Mat image;
    image.allocator = largeImageAllocator();
    image.create(size, type);
    return image;
}

cv::Mat largeZeroImage(cv::Size size, int type) {
    cv::Mat image = largeImage(size, type);
    // Anonymous mappings come zeroed from the kernel.
    if (!image.u || image.u->currAllocator != largeImageAllocator()) image.setTo(cv::Scalar::all(0));
    return image;
}

} // namespace imaging
