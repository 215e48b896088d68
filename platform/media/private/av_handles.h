// One RAII owner for each kind of FFmpeg handle. FFmpeg's free functions take the address of the
// pointer (and null it), so each deleter calls them on a local copy.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <mutex>

namespace quarrix::av {

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct GraphFreer {
    void operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }
};
struct ScaleFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Graph = std::unique_ptr<AVFilterGraph, GraphFreer>;
using Scaler = std::unique_ptr<SwsContext, ScaleFreer>;

}  // namespace quarrix::av

namespace quarrix {

// A decoded or converted picture shared by reference: readers hand it out with a VideoFrame, so
// the picture may wait in a queue and reach an encoder without a copy.
struct FrameStorage {
    av::Frame frame;
};

}  // namespace quarrix

namespace quarrix::av {

// Silences FFmpeg's own console chatter once per process (unless the debug log is on): failures
// reach the user through our messages, and the command line's report must not be interleaved
// with encoder statistics.
void quietLibraries();

// Allocation helpers that throw instead of handing back null.
Frame makeFrame();
Packet makePacket();

// Opens a file for demuxing and reads its stream information.
Input openInput(const char* path);

}  // namespace quarrix::av

namespace quarrix {

class MediaAsset;

// The demuxer a MediaAsset's probe opened, until a reader takes it.
struct ProbedInput {
    std::mutex lock;
    av::Input input;
};

}  // namespace quarrix

namespace quarrix::av {

// A demuxer for a reader of `asset`: the asset's own probed one the first time, else the file
// opened and probed anew.
Input openInput(const MediaAsset& asset);

// Opens a decoder for one stream with `threads` codec threads (0: FFmpeg chooses).
Codec openDecoder(const AVStream* stream, int threads);

}  // namespace quarrix::av
