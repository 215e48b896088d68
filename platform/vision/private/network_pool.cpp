#include "platform/vision/private/network_pool.h"

#include <algorithm>
#include <thread>

#include "platform/memory/huge_page_mapping.h"
#include "platform/vision/private/huge_page_allocator.h"
#include "platform/vision/vision_error.h"

namespace quarrix::vision::detail {

NetworkPool& NetworkPool::shared() {
    static NetworkPool pool;
    return pool;
}

NetworkPool::Lease NetworkPool::acquire(const std::filesystem::path& model) {
    {
        std::lock_guard lock(m_mutex);
        if (model != m_model) {
            // Another file than the idle networks came from (a test switching folders, or a
            // reinstall found at a new place): they must not answer for it.
            m_idle.clear();
            m_model = model;
        }
        applyThreadCountLocked();
        ++m_lent;
        if (!m_idle.empty()) {
            auto network = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(network), model);
        }
    }

    // From the load on, the network's weights and buffers come in huge pages.
    useHugePagesForLargeMatrices();
    std::unique_ptr<cv::dnn::Net> network;
    std::string failure;
    try {
        // Parsing the file makes some 350 MB of weight strings on one core, while the user waits.
        const quarrix::memory::LargeBlocksInHugePages hugePages;
        network = std::make_unique<cv::dnn::Net>(cv::dnn::readNetFromONNX(model.string()));
        if (network->empty()) failure = "the file holds no network";
    } catch (const cv::Exception& error) {
        failure = error.msg;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty()) {
        std::lock_guard lock(m_mutex);
        --m_lent;
        throw VisionError(VisionError::Kind::ModelUnusable, model.filename().string() + ": " + failure);
    }
    return Lease(*this, std::move(network), model);
}

void NetworkPool::giveBack(std::unique_ptr<cv::dnn::Net> network, const std::filesystem::path& model) {
    std::unique_ptr<cv::dnn::Net> dropped;  // freed after the lock is released
    std::lock_guard lock(m_mutex);
    --m_lent;
    if (model == m_model && static_cast<int>(m_idle.size()) < m_width) {
        m_idle.push_back(std::move(network));
    } else {
        dropped = std::move(network);
    }
}

void NetworkPool::setParallelWidth(int width) {
    std::lock_guard lock(m_mutex);
    m_width = std::max(1, width);
    applyThreadCountLocked();
}

void NetworkPool::applyThreadCountLocked() {
    // OpenCV's thread count is one process-wide setting; changing it while a pass runs would pull
    // the pool from under that pass, so it changes only between passes.
    if (m_lent > 0) return;
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int threads = std::max(1, cores / m_width);
    if (threads == m_appliedThreads) return;
    cv::setNumThreads(threads);
    m_appliedThreads = threads;
}

}  // namespace quarrix::vision::detail
