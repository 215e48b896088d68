// The foreground of a photo as a mask: for every pixel, how surely it belongs to the subject.
// A learned salient-object segmentation model (ISNet) runs on a 1024 × 1024 copy of the picture
// through OpenCV's DNN module, and its answer is scaled back to the picture's size with a smooth
// filter, so hair and soft edges keep partial values instead of a hard staircase.
//
// Safe to call from several worker threads at once: each pass borrows a network of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quarrix::vision {

// The model file the set-up step installs (scripts/install-data/background-model.sh).
inline constexpr const char* foregroundModelFileName = "foreground-isnet.onnx";

// 8-bit interleaved pixels in memory this layer only reads: 1 band (grey), 3 (RGB) or 4 (RGBA,
// whose alpha is ignored here), rows `stride` bytes apart.
struct PixelView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bands = 0;
    std::size_t stride = 0;
};

// One byte per pixel, rows packed: 0 is surely background, 255 surely the subject.
struct ForegroundMask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> values;

    std::uint8_t at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

// A segmentation network being made ready on a thread of its own. Loading the model takes a
// second or more of one core, so a caller starts it before its own work on the picture
// (decoding it) and hands it to foregroundMask. A default-made one prepares nothing: the network
// is then loaded in line. Dropping one unused waits for its load to end (a load cannot be cut
// short) and keeps the network for the next picture.
class PreparedModel {
public:
    struct State;

    PreparedModel();
    explicit PreparedModel(std::unique_ptr<State> state);
    ~PreparedModel();
    PreparedModel(PreparedModel&&) noexcept;
    PreparedModel& operator=(PreparedModel&&) noexcept;

    State* state() { return m_state.get(); }

private:
    std::unique_ptr<State> m_state;
};

// Starts loading the model when one is installed. Never throws: a missing or damaged model is
// reported by foregroundMask, exactly as without preparing.
PreparedModel prepareForegroundModel();

// Throws VisionError: ModelMissing when no model file is installed, ModelUnusable when it cannot
// be loaded, BadInput for an empty picture or an unknown band count, Failed when OpenCV fails.
// The prepared network is used up.
ForegroundMask foregroundMask(const PixelView& picture, PreparedModel& model);
ForegroundMask foregroundMask(const PixelView& picture);

// How many pictures the caller runs at the same time. OpenCV then gets cores ÷ width threads,
// so parallel files do not fight over the cores. Takes effect between passes; 1 by default.
void setParallelWidth(int width);

}  // namespace quarrix::vision
