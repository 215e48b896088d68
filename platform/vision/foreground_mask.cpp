/*
 * Turns a picture into a mask by squeezing it to the model's square input, running the network and
 * stretching the answer back. foregroundMask checks the view and settles the model path before
 * runModel touches a pixel. prepareForegroundModel can start the load earlier on another thread;
 * its State carries the path and the pending lease to foregroundMask. Without a pending lease,
 * runModel acquires a network from the shared pool itself.
 */
#include "platform/vision/foreground_mask.h"

#include <future>
#include <optional>
#include <string>
#include <system_error>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/vision/model_location.h"
#include "platform/vision/private/network_pool.h"
#include "platform/vision/vision_error.h"

namespace quarrix::vision {

struct PreparedModel::State {
    std::optional<std::filesystem::path> model;  // none when no model file is installed
    // Comes from std::async, so destroying it before it is used blocks until the load has ended.
    std::future<detail::NetworkPool::Lease> lease;  // not valid when nothing was started
};

namespace {

// The model's fixed input: RGB, 1024 × 1024, planar, each value mapped to (x − 128) ÷ 256.
constexpr int modelSide = 1024;
// blobFromImage subtracts the mean first and scales afterwards: 0 becomes -0.5, 128 becomes 0 and
// 255 about 0.496.
constexpr double inputMean = 128.0;
constexpr double inputScale = 1.0 / 256.0;

std::string searchedFolders() {
    std::string text;
    for (const auto& folder : modelFolders()) {
        if (!text.empty()) text += ", ";
        text += folder.string();
    }
    return text;
}

cv::Mat modelInput(const PixelView& picture) {
    // This wraps the caller's memory without copying. cv::Mat takes no const pointer, hence the
    // cast; the pixels are only read.
    const cv::Mat source(picture.height, picture.width, CV_8UC(picture.bands),
                         const_cast<std::uint8_t*>(picture.pixels), picture.stride);
    // Area averaging when shrinking keeps fine noise from aliasing into false edges. Each band is
    // scaled on its own, so the bands are sorted out after the scaling, on a million pixels
    // instead of all of a photo's.
    const bool isShrinking = picture.width > modelSide || picture.height > modelSide;
    cv::Mat scaled;
    // The aspect ratio is not kept. Stretching the mask to the picture's size at the end undoes
    // the distortion.
    cv::resize(source, scaled, cv::Size(modelSide, modelSide), 0, 0, isShrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::Mat square;
    switch (picture.bands) {
    case 1: cv::cvtColor(scaled, square, cv::COLOR_GRAY2RGB); break;
    case 4: cv::cvtColor(scaled, square, cv::COLOR_RGBA2RGB); break;
    // Three bands, already in RGB order; foregroundMask has refused other counts.
    default: square = scaled; break;
    }
    return cv::dnn::blobFromImage(square, inputScale, cv::Size(), cv::Scalar::all(inputMean),
                                  /*swapRB=*/false, /*crop=*/false, CV_32F);
}

ForegroundMask runModel(const PixelView& picture, const std::filesystem::path& model, PreparedModel::State* prepared) {
    const cv::Mat input = modelInput(picture);
    cv::Mat output;
    {
        // get() waits for the load and rethrows what acquire threw on its thread. It also leaves
        // the future invalid, so a second picture with the same PreparedModel takes the acquire
        // branch.
        auto lease = prepared && prepared->lease.valid() ? prepared->lease.get()
                                                         : detail::NetworkPool::shared().acquire(model);
        lease.network().setInput(input, "input");
        output = lease.network().forward("output");
    }
    // total() multiplies all dimensions, so 1 × 1 × 1024 × 1024 passes. The depth must be checked
    // before the values are read as float below.
    if (output.total() != static_cast<std::size_t>(modelSide) * modelSide || output.depth() != CV_32F)
        throw VisionError(VisionError::Kind::Failed, "the model answered with an unexpected shape");

    cv::Mat small;
    // The flat header drops the leading dimensions without copying; 0.2 becomes 51.
    cv::Mat(modelSide, modelSide, CV_32F, output.ptr<float>()).convertTo(small, CV_8U, 255.0);  // saturates 0…1

    ForegroundMask mask;
    mask.width = picture.width;
    mask.height = picture.height;
    // The cast comes before the product, which could overflow int for a very large picture.
    mask.values.resize(static_cast<std::size_t>(picture.width) * picture.height);
    // A header over mask.values. cv::resize writes into it only because size and type already
    // match; otherwise it would allocate a new buffer and leave the mask at zero.
    cv::Mat scaled(picture.height, picture.width, CV_8U, mask.values.data());
    cv::resize(small, scaled, scaled.size(), 0, 0, cv::INTER_LINEAR);
    return mask;
}

}  // namespace

PreparedModel::PreparedModel() = default;
PreparedModel::PreparedModel(std::unique_ptr<State> state) : m_state(std::move(state)) {}
PreparedModel::~PreparedModel() = default;
PreparedModel::PreparedModel(PreparedModel&&) noexcept = default;
PreparedModel& PreparedModel::operator=(PreparedModel&&) noexcept = default;

PreparedModel prepareForegroundModel() {
    auto state = std::make_unique<PreparedModel::State>();
    state->model = findModel(foregroundModelFileName);
    if (state->model) {
        try {
            // The explicit policy matters: the default one may put the load off until get(). The
            // path is copied into the task, and an exception from acquire waits in the future.
            state->lease = std::async(std::launch::async, [model = *state->model] {
                return detail::NetworkPool::shared().acquire(model);
            });
        } catch (const std::system_error&) {
            // No thread to spare: foregroundMask loads the network itself.
        }
    }
    return PreparedModel(std::move(state));
}

ForegroundMask foregroundMask(const PixelView& picture, PreparedModel& prepared) {
    if (!picture.pixels || picture.width <= 0 || picture.height <= 0)
        throw VisionError(VisionError::Kind::BadInput, "empty picture");
    if (picture.bands != 1 && picture.bands != 3 && picture.bands != 4)
        throw VisionError(VisionError::Kind::BadInput, std::to_string(picture.bands) + " bands");
    // A 100 pixel wide RGB picture needs a stride of at least 300 bytes.
    if (picture.stride < static_cast<std::size_t>(picture.width) * picture.bands)
        throw VisionError(VisionError::Kind::BadInput, "rows shorter than the width");

    // A prepared state's answer is final, even when it found no model. The folders are searched
    // here only when there is no state.
    const auto model = prepared.state() ? prepared.state()->model : findModel(foregroundModelFileName);
    if (!model)
        throw VisionError(VisionError::Kind::ModelMissing,
                          std::string(foregroundModelFileName) + " is in none of " + searchedFolders());
    // Just OpenCV's errors and exhausted memory are translated; a VisionError from loading the
    // model keeps its own kind.
    try {
        return runModel(picture, *model, prepared.state());
    } catch (const cv::Exception& error) {
        throw VisionError(VisionError::Kind::Failed, error.msg);
    } catch (const std::bad_alloc&) {
        throw VisionError(VisionError::Kind::Failed, "out of memory");
    }
}

ForegroundMask foregroundMask(const PixelView& picture) {
    PreparedModel unprepared;
    return foregroundMask(picture, unprepared);
}

// Goes to the same shared pool that runModel acquires from, so it concerns later passes of all
// callers.
void setParallelWidth(int width) { detail::NetworkPool::shared().setParallelWidth(width); }

}  // namespace quarrix::vision
