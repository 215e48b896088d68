#include "platform/vision/private/huge_page_allocator.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace quarrix::vision::detail {
namespace {

TEST(HugePageAllocator, LargeAndSmallMatricesBehaveAsUsual) {
    useHugePagesForLargeMatrices();
    useHugePagesForLargeMatrices();  // a second call changes nothing

    // 3000 × 1000 floats (12 MB): mapped. Rows of a ramp, so any slip of a step shows.
    cv::Mat large(3000, 1000, CV_32F);
    for (int y = 0; y < large.rows; ++y)
        std::iota(large.ptr<float>(y), large.ptr<float>(y) + large.cols, static_cast<float>(y));
    const cv::Mat copy = large.clone();
    EXPECT_EQ(cv::norm(copy, large, cv::NORM_INF), 0.0);
    EXPECT_EQ(copy.at<float>(2999, 999), 2999.0f + 999.0f);
    const cv::Mat region = large(cv::Rect(10, 2000, 5, 3)).clone();
    EXPECT_EQ(region.at<float>(2, 4), 2002.0f + 14.0f);

    // Four-dimensional, as the network's blobs are.
    const int sizes[] = {1, 3, 1024, 1024};
    cv::Mat blob(4, sizes, CV_32F, cv::Scalar(0.5));
    EXPECT_EQ(blob.total(), 3u * 1024 * 1024);
    EXPECT_EQ(cv::sum(blob)[0], 0.5 * 3 * 1024 * 1024);

    cv::Mat small;
    cv::resize(large, small, cv::Size(10, 30), 0, 0, cv::INTER_NEAREST);  // below a huge page
    EXPECT_EQ(small.at<float>(0, 0), 0.0f);

    // Memory the caller owns is only borrowed: freeing the matrix must leave it alone.
    std::vector<float> owned(1 << 20, 2.0f);
    { const cv::Mat borrowed(1024, 1024, CV_32F, owned.data()); EXPECT_EQ(borrowed.at<float>(5, 5), 2.0f); }
    EXPECT_EQ(owned.back(), 2.0f);
}

}  // namespace
}  // namespace quarrix::vision::detail
