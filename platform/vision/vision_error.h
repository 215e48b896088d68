// The one error type of the vision layer. Every OpenCV failure, and every problem with the
// segmentation model file, leaves this layer as a VisionError of a small closed kind with the
// library's own words as detail; the engines decide what the user reads.
#pragma once

#include <stdexcept>
#include <string>

namespace quarrix::vision {

class VisionError : public std::runtime_error {
public:
    enum class Kind {
        ModelMissing,   // no model file in any of the folders searched
        ModelUnusable,  // a model file is there but OpenCV cannot load it (damaged, wrong version)
        BadInput,       // pixels this layer does not take (empty, or an unknown band count)
        Failed,         // OpenCV failed while running the model
    };

    VisionError(Kind kind, const std::string& detail);

    Kind kind() const { return m_kind; }
    const std::string& detail() const { return m_detail; }

private:
    Kind m_kind;
    std::string m_detail;
};

}  // namespace quarrix::vision
