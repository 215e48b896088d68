#include "platform/vision/private/huge_page_allocator.h"

#include <cstddef>
#include <mutex>
#include <new>

#include <opencv2/core.hpp>

#include "platform/memory/huge_page_mapping.h"

namespace quarrix::vision::detail {

namespace {

// Below this a matrix stays on the ordinary heap: a mapping of its own would waste most of a
// huge page, and small matrices are few and quickly touched.
constexpr std::size_t smallestMapped = memory::hugePageSize;

// OpenCV's standard allocator with one change: a matrix of a huge page or more gets a mapping of
// its own. The mapping is returned to the system when the matrix goes, so a network dropped from
// the pool gives its memory back at once.
class HugePageAllocator final : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step, cv::AccessFlag,
                           cv::UMatUsageFlags) const override {
        std::size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step) {
                if (data && step[i] != cv::Mat::AUTO_STEP) {
                    CV_Assert(total <= step[i]);
                    total = step[i];
                } else {
                    step[i] = total;
                }
            }
            total *= static_cast<std::size_t>(sizes[i]);
        }
        const bool isCallers = data != nullptr;
        const bool isMapped = !isCallers && total >= smallestMapped;
        if (isMapped) {
            data = memory::mapHugePages(total);
            if (!data) throw std::bad_alloc();
        } else if (!isCallers) {
            data = cv::fastMalloc(total);
        }
        auto* block = new cv::UMatData(this);
        block->data = block->origdata = static_cast<uchar*>(data);
        block->size = total;
        if (isCallers) block->flags |= cv::UMatData::USER_ALLOCATED;
        if (isMapped) block->userdata = &mappedTag;
        return block;
    }

    bool allocate(cv::UMatData* block, cv::AccessFlag, cv::UMatUsageFlags) const override { return block != nullptr; }

    void deallocate(cv::UMatData* block) const override {
        if (!block) return;
        CV_Assert(block->urefcount == 0 && block->refcount == 0);
        if (!(block->flags & cv::UMatData::USER_ALLOCATED)) {
            if (block->userdata == &mappedTag) memory::unmapHugePages(block->origdata, block->size);
            else cv::fastFree(block->origdata);
            block->origdata = nullptr;
        }
        delete block;
    }

private:
    static inline char mappedTag = 0;
};

}  // namespace

void useHugePagesForLargeMatrices() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Never destroyed: matrices still alive at exit release themselves through it.
        static auto* allocator = new HugePageAllocator;
        cv::Mat::setDefaultAllocator(allocator);
    });
}

}  // namespace quarrix::vision::detail
