// Memory pressure on demand: while a FailingMatAllocator lives, every OpenCV matrix allocation larger
// than a limit fails the way running out of memory does, with OpenCV's StsNoMem exception or with
// std::bad_alloc. Matrices over caller-owned data are not affected. It also counts the allocations of
// each size, so that a test can tell how often an image of a given size was made.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <new>

#include <opencv2/core.hpp>

namespace test_support {

class FailingMatAllocator : public cv::MatAllocator {
public:
    enum class Failure { OpenCvException, BadAlloc };

    FailingMatAllocator(std::size_t limitBytes, Failure failure)
        : limit_(limitBytes), failure_(failure), previous_(cv::Mat::getDefaultAllocator()) {
        cv::Mat::setDefaultAllocator(this);
    }
    ~FailingMatAllocator() override { cv::Mat::setDefaultAllocator(previous_); }
    FailingMatAllocator(const FailingMatAllocator&) = delete;
    FailingMatAllocator& operator=(const FailingMatAllocator&) = delete;

    // How many allocations failed so far.
    int failures() const { return failures_; }

    // How many allocations of exactly `bytes` were asked for so far, failed ones included.
    int allocationsOf(std::size_t bytes) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = counts_.find(bytes);
        return found == counts_.end() ? 0 : found->second;
    }

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
        std::size_t bytes = CV_ELEM_SIZE(type);
        for (int i = 0; i < dims; ++i) bytes *= static_cast<std::size_t>(sizes[i]);
        if (data == nullptr) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counts_[bytes];
        }
        if (data == nullptr && bytes > limit_) {
            ++failures_;
            if (failure_ == Failure::BadAlloc) throw std::bad_alloc();
            cv::error(cv::Error::StsNoMem, "Failed to allocate", "FailingMatAllocator", __FILE__, __LINE__);
        }
        return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
    }
    bool allocate(cv::UMatData* data, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
        return cv::Mat::getStdAllocator()->allocate(data, flags, usage);
    }
    void deallocate(cv::UMatData* data) const override { cv::Mat::getStdAllocator()->deallocate(data); }

private:
    std::size_t limit_;
    Failure failure_;
    cv::MatAllocator* previous_;
    mutable std::atomic<int> failures_{0};
    mutable std::mutex mutex_;
    mutable std::map<std::size_t, int> counts_;
};

} // namespace test_support
