// Whole-image buffers: large ones are mappings of their own, small ones the default allocator's; both
// behave as any matrix (shared, copied, written by OpenCV in place, released).
#include "platform/imaging/large_image.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstdint>

namespace {

TEST(LargeImage, BehavesAsAnyMatrixWhateverItsSize) {
    for (const cv::Size size :
         {cv::Size(3000, 1000), cv::Size(2049, 1025), cv::Size(40, 30), cv::Size(1, 1)}) {
        cv::Mat image = imaging::largeImage(size, CV_8UC4);
        ASSERT_EQ(image.size(), size);
        ASSERT_EQ(image.type(), CV_8UC4);
        ASSERT_TRUE(image.isContinuous());
        const bool large = image.total() * image.elemSize() >= std::size_t(4) << 20;
        if (large) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.data) % (std::size_t(2) << 20), 0u);
        }
        // Every byte written and read back, the last one included.
        cv::randu(image, cv::Scalar::all(0), cv::Scalar::all(256));
        const cv::Mat copy = image.clone();
        EXPECT_EQ(cv::norm(copy, image, cv::NORM_INF), 0);
        // OpenCV writes into it in place, so the buffer stays this allocator's.
        const uchar* data = image.data;
        cv::cvtColor(copy, image, cv::COLOR_RGBA2BGRA);
        EXPECT_EQ(image.data, data);
        cv::Mat back;
        cv::cvtColor(image, back, cv::COLOR_BGRA2RGBA);
        EXPECT_EQ(cv::norm(back, copy, cv::NORM_INF), 0);
        // A region shares the buffer and keeps it alive after the whole is released.
        cv::Mat corner = image(cv::Rect(size.width - 1, size.height - 1, 1, 1));
        const cv::Vec4b last = corner.at<cv::Vec4b>(0, 0);
        image.release();
        EXPECT_EQ(corner.at<cv::Vec4b>(0, 0), last);
        // A zeroed buffer is zero even where the allocator hands back memory just written and freed.
        cv::Mat written = imaging::largeImage(size, CV_8UC4);
        written.setTo(cv::Scalar::all(7));
        written.release();
        corner.release();
        const cv::Mat zero = imaging::largeZeroImage(size, CV_8UC4);
        ASSERT_EQ(zero.size(), size);
        EXPECT_EQ(cv::countNonZero(zero.reshape(1)), 0);
    }
}

} // namespace
