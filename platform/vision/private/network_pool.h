// Loaded copies of the segmentation model, lent to one worker at a time: a network keeps its
// buffers between passes, so a forward pass must never share one. Loading takes seconds, so
// returned networks wait for the next picture instead of being dropped, up to one per parallel
// file of the running job.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include <opencv2/dnn.hpp>

namespace quarrix::vision::detail {

class NetworkPool {
public:
    // Movable, so a lease taken on a loading thread can be handed to the worker that runs it.
    class Lease {
    public:
        Lease(NetworkPool& pool, std::unique_ptr<cv::dnn::Net> network, std::filesystem::path model)
            : m_pool(&pool), m_network(std::move(network)), m_model(std::move(model)) {}
        ~Lease() {
            if (m_network) m_pool->giveBack(std::move(m_network), m_model);
        }
        Lease(Lease&& other) noexcept = default;
        Lease& operator=(Lease&&) = delete;

        cv::dnn::Net& network() { return *m_network; }

    private:
        NetworkPool* m_pool;
        std::unique_ptr<cv::dnn::Net> m_network;
        std::filesystem::path m_model;
    };

    static NetworkPool& shared();

    // An idle network of `model`, or a freshly loaded one (outside the lock, so one slow load
    // never holds up a worker that finds an idle network). Throws VisionError::ModelUnusable.
    Lease acquire(const std::filesystem::path& model);

    void setParallelWidth(int width);

private:
    void giveBack(std::unique_ptr<cv::dnn::Net> network, const std::filesystem::path& model);
    void applyThreadCountLocked();

    std::mutex m_mutex;
    std::filesystem::path m_model;
    std::vector<std::unique_ptr<cv::dnn::Net>> m_idle;
    int m_lent = 0;
    int m_width = 1;
    int m_appliedThreads = 0;
};

}  // namespace quarrix::vision::detail
