// Turns high dynamic range pictures (PQ or HLG, BT.2020) into standard BT.709 8-bit pictures of
// the same size through libavfilter's zscale and tonemap filters, so an HDR source re-encoded
// as standard video keeps plausible brightness and colour instead of looking washed out.
#pragma once

#include "platform/media/private/av_handles.h"

#include <optional>
#include <string>

namespace quarrix::av {

class ToneMapper {
public:
    // The mapped picture (yuv420p, BT.709, limited range), owned by the mapper until the next
    // call; null on failure, with the reason in failureReason().
    const AVFrame* map(AVFrame& picture);
    const std::optional<std::string>& failureReason() const { return m_failureReason; }

private:
    bool build(const AVFrame& picture);

    Graph m_graph;
    AVFilterContext* m_source = nullptr;
    AVFilterContext* m_sink = nullptr;
    Frame m_mapped = makeFrame();
    int m_width = 0;
    int m_height = 0;
    int m_format = -1;
    std::optional<std::string> m_failureReason;
};

}  // namespace quarrix::av
