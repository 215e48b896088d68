// The video size estimate as the window shows it, for the estimate benchmark (estimate.sh):
//   estimate_bench <smaller|balanced|high> <video>…
// prints one line per video: its name, its size and the estimated size in bytes, tab-separated,
// read and estimated exactly as the compression options' estimate card does.
// Exit status: 0 on success, 1 when a video can't be read, 64 on a usage error.
#include "catalog/option_enums.h"
#include "convert/media/video/video_ops.h"
#include "window/video_estimate_model.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    using namespace quarrix;
    const auto preset = argc >= 3 ? fromRawValue<VideoPreset>(argv[1]) : std::nullopt;
    if (!preset || *preset == VideoPreset::Custom) {
        std::fputs("usage: estimate_bench <smaller|balanced|high> <video>…\n", stderr);
        return 64;
    }
    ToolOptions options;
    options.applyVideoPreset(*preset);
    int status = 0;
    for (int index = 2; index < argc; ++index) {
        try {
            const VideoInfo info = VideoOps::inspect(argv[index]);
            std::printf("%s\t%lld\t%lld\n", argv[index], static_cast<long long>(info.fileSize),
                        static_cast<long long>(VideoEstimateModel::estimate(info, options)));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", argv[index], error.what());
            status = 1;
        }
    }
    return status;
}
