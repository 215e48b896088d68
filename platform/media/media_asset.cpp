#include "platform/media/media_asset.h"

#include "platform/media/private/av_failure.h"
#include "platform/media/private/av_handles.h"
#include "platform/media/private/av_video.h"
#include "platform/media/private/cut_ends.h"
#include "platform/media/private/wave_length.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quarrix {

namespace {

double seconds(int64_t value, AVRational timeBase) {
    if (value == AV_NOPTS_VALUE || value <= 0) return 0;
    return static_cast<double>(value) * av_q2d(timeBase);
}

// Matroska keeps a track's length as a tag ("00:00:04.023000000") rather than on the stream.
double taggedSeconds(const AVDictionary* metadata) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, "DURATION", nullptr, 0);
    int64_t microseconds = 0;
    if (!entry || av_parse_time(&microseconds, entry->value, 1) < 0 || microseconds <= 0) return 0;
    return double(microseconds) / 1e6;
}

bool isFloatFormat(int format) {
    switch (format) {
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_FLTP:
    case AV_SAMPLE_FMT_DBL:
    case AV_SAMPLE_FMT_DBLP:
        return true;
    default:
        return false;
    }
}

AudioTrackFormat audioFormat(const AVCodecParameters& parameters) {
    AudioTrackFormat format;
    format.sampleRate = parameters.sample_rate;
    format.channels = parameters.ch_layout.nb_channels;
    // Only lossless codecs tell the source's precision; a decoded MP3 is float whatever it was.
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
    if (descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS)) {
        int bits = parameters.bits_per_raw_sample;
        if (bits <= 0) bits = parameters.bits_per_coded_sample;
        if (bits <= 0) bits = av_get_bits_per_sample(parameters.codec_id);
        format.bitsPerSample = std::max(bits, 0);
        format.isFloat = isFloatFormat(parameters.format);
    }
    return format;
}

VideoTrackFormat videoFormat(const AVStream& stream) {
    VideoTrackFormat format;
    format.width = stream.codecpar->width;
    format.height = stream.codecpar->height;
    format.bitRate = stream.codecpar->bit_rate;
    if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0)
        format.frameRate = av_q2d(stream.avg_frame_rate);
    if (const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        // av_display_rotation_get gives degrees counter-clockwise.
        const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
        if (std::isfinite(angle)) {
            const int quarter = static_cast<int>(std::lround(angle / 90.0));
            format.rotation = ((quarter % 4) + 4) % 4 * 90;
        }
    }
    if (const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(stream.codecpar->format)))
        format.bitDepth = pixels->comp[0].depth;
    format.color = av::colorTags(*stream.codecpar);
    format.displayMatrix = av::displayMatrix(stream);
    if (const uint32_t tag = stream.codecpar->codec_tag; tag != 0) {
        char text[AV_FOURCC_MAX_STRING_SIZE] = {};
        format.codecTag = av_fourcc_make_string(text, tag);
    }
    // Common encryption leaves its key information on the stream.
    format.isEncrypted = av_stream_get_side_data(&stream, AV_PKT_DATA_ENCRYPTION_INIT_INFO, nullptr) != nullptr;
    return format;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

void addTags(const AVDictionary* dictionary, std::map<std::string, std::string>& tags) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
        tags.emplace(lowered(entry->key), entry->value);  // the first source of a key wins
}

}  // namespace

MediaAsset MediaAsset::open(const std::filesystem::path& path) {
    av::Input input = av::openInput(path.c_str());
    MediaAsset asset;
    asset.m_path = path;
    asset.m_duration = seconds(input->duration, AVRational{1, AV_TIME_BASE});
    asset.m_isDurationGuessed = input->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    if (input->iformat && input->iformat->name) {
        std::string names = input->iformat->name;  // "mov,mp4,m4a,3gp,3g2,mj2"
        for (size_t start = 0; start <= names.size();) {
            const size_t comma = std::min(names.find(',', start), names.size());
            asset.m_containerNames.push_back(names.substr(start, comma - start));
            start = comma + 1;
        }
    }
    addTags(input->metadata, asset.m_metadata.tags);

    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            if (!asset.m_metadata.coverArt && stream->attached_pic.size > 0)
                asset.m_metadata.coverArt.emplace(stream->attached_pic.data,
                                                  stream->attached_pic.data + stream->attached_pic.size);
            continue;
        }
        TrackInfo track;
        track.index = static_cast<int>(i);
        track.codecName = avcodec_get_name(stream->codecpar->codec_id);
        track.canDecode = avcodec_find_decoder(stream->codecpar->codec_id) != nullptr;
        // A length FFmpeg guessed from the bit rate is no statement of the track's.
        if (!asset.m_isDurationGuessed) track.duration = seconds(stream->duration, stream->time_base);
        if (track.duration <= 0) track.duration = taggedSeconds(stream->metadata);
        switch (stream->codecpar->codec_type) {
        case AVMEDIA_TYPE_AUDIO:
            track.kind = TrackKind::Audio;
            track.audio = audioFormat(*stream->codecpar);
            // A stream that names no rate or channels (what an empty file under a sound name
            // gives) has nothing a decoder could make sound of.
            track.canDecode = track.canDecode && track.audio.sampleRate > 0 && track.audio.channels > 0;
            // Some containers (Ogg, FLAC) keep the song's tags on the stream.
            addTags(stream->metadata, asset.m_metadata.tags);
            break;
        case AVMEDIA_TYPE_VIDEO:
            track.kind = TrackKind::Video;
            track.video = videoFormat(*stream);
            break;
        case AVMEDIA_TYPE_SUBTITLE: {
            track.kind = TrackKind::Subtitle;
            const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
            track.isText = descriptor && (descriptor->props & AV_CODEC_PROP_TEXT_SUB);
            break;
        }
        default:
            break;
        }
        asset.m_duration = std::max(asset.m_duration, track.duration);
        asset.m_tracks.push_back(std::move(track));
    }
    // Text, subtitles or data that FFmpeg happens to recognise (random bytes pass as lyrics) are
    // no media file for us.
    if (std::none_of(asset.m_tracks.begin(), asset.m_tracks.end(),
                     [](const TrackInfo& track) { return track.kind == TrackKind::Audio || track.kind == TrackKind::Video; })) {
        // Unless the file ends inside the tag that opens it: then the sound is what was cut off.
        const auto kind = av::endsInsideId3Tag(path) ? MediaFailure::Kind::CutShort : MediaFailure::Kind::Unsupported;
        av::fail(kind, AVERROR_STREAM_NOT_FOUND, "no sound or picture in " + path.string());
    }
    // FFmpeg measures an Ogg stream by the last page there is, so one cut short passes for whole
    // but for the mark its writer puts on the stream's last page.
    if (asset.isContainer("ogg") && av::isOggEndMissing(path))
        av::fail(MediaFailure::Kind::CutShort, AVERROR_EOF, "the last Ogg page doesn't end the stream in " + path.string());
    // A WAV cut short: FFmpeg measures its sound by the bytes there, but the header still states
    // how long it was, and that is the track's own length to be judged by.
    if (asset.isContainer("wav"))
        if (const auto stated = av::statedWaveSeconds(path))
            for (TrackInfo& track : asset.m_tracks)
                if (track.kind == TrackKind::Audio) track.duration = std::max(track.duration, *stated);
    asset.m_probed = std::make_shared<ProbedInput>();
    asset.m_probed->input = std::move(input);
    return asset;
}

namespace av {

Input openInput(const MediaAsset& asset) {
    if (const auto& probed = asset.probedInput()) {
        std::lock_guard guard(probed->lock);
        if (probed->input) return std::move(probed->input);
    }
    return openInput(asset.path().c_str());
}

}  // namespace av

bool MediaAsset::isContainer(std::string_view name) const {
    return std::find(m_containerNames.begin(), m_containerNames.end(), name) != m_containerNames.end();
}

std::vector<TrackInfo> MediaAsset::tracks(TrackKind kind) const {
    std::vector<TrackInfo> matching;
    std::copy_if(m_tracks.begin(), m_tracks.end(), std::back_inserter(matching),
                 [kind](const TrackInfo& track) { return track.kind == kind; });
    return matching;
}

}  // namespace quarrix
