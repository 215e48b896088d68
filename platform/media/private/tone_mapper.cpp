/*
 * Runs decoded pictures one at a time through a libavfilter graph that turns them into
 * standard-range BT.709 video. map() fills in missing colour tags, has build() make a graph when
 * none fits the picture, then pushes the picture in and pulls the result out. The graph is kept
 * from call to call and depends on the picture's size and pixel format.
 */
#include "platform/media/private/tone_mapper.h"

#include "platform/media/private/av_failure.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace quarrix::av {

namespace {

// Linear light, then the Hable curve in BT.709 primaries, then back to BT.709 limited-range YUV.
constexpr const char* Chain =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";

}  // namespace

bool ToneMapper::build(const AVFrame& picture) {
    m_graph.reset(avfilter_graph_alloc());
    if (!m_graph) return false;
    // Set before any filter is created, so that the whole graph runs on one thread.
    m_graph->nb_threads = 1;
    const std::string arguments = "video_size=" + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                                  ":pix_fmt=" + std::to_string(picture.format) + ":time_base=1/90000:pixel_aspect=1/1";
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    int result = outputs && inputs ? 0 : AVERROR(ENOMEM);
    if (result >= 0)
        result = avfilter_graph_create_filter(&m_source, avfilter_get_by_name("buffer"), "in", arguments.c_str(),
                                              nullptr, m_graph.get());
    if (result >= 0)
        result = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                              m_graph.get());
    if (result >= 0) {
        // The names are seen from outside the chain: the source's open output feeds the chain's
        // "in", and the chain's "out" feeds the sink. They are duplicated because
        // avfilter_inout_free() frees them along with the lists.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = m_source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = m_sink;
        result = avfilter_graph_parse_ptr(m_graph.get(), Chain, &inputs, &outputs, nullptr);
    }
    if (result >= 0) result = avfilter_graph_config(m_graph.get(), nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (result < 0) {
        m_failureReason = av::failureReason("tone mapping", result);
        m_graph.reset();
        return false;
    }
    m_width = picture.width;
    m_height = picture.height;
    m_format = picture.format;
    return true;
}

const AVFrame* ToneMapper::map(AVFrame& picture) {
    // Files that tag only the transfer function are BT.2020 in practice; zscale needs all three.
    if (picture.color_primaries == AVCOL_PRI_UNSPECIFIED) picture.color_primaries = AVCOL_PRI_BT2020;
    if (picture.colorspace == AVCOL_SPC_UNSPECIFIED) picture.colorspace = AVCOL_SPC_BT2020_NCL;
    if (picture.color_range == AVCOL_RANGE_UNSPECIFIED) picture.color_range = AVCOL_RANGE_MPEG;
    // Checked after the tags are filled in, so even the first picture enters the graph with them
    // set.
    if (!m_graph || picture.width != m_width || picture.height != m_height || picture.format != m_format)
        if (!build(picture)) return nullptr;
    const int64_t pts = picture.pts;
    picture.pts = 0;
    // KEEP_REF leaves the caller's picture intact; without it the source would take over its
    // buffers and the caller could no longer read its timestamp or duration.
    int result = av_buffersrc_add_frame_flags(m_source, &picture, AV_BUFFERSRC_FLAG_KEEP_REF);
    picture.pts = pts;
    av_frame_unref(m_mapped.get());
    if (result >= 0) result = av_buffersink_get_frame(m_sink, m_mapped.get());
    if (result < 0) {
        m_failureReason = av::failureReason("tone mapping", result);
        return nullptr;
    }
    return m_mapped.get();
}

}  // namespace quarrix::av
