/*
 * Encodes blocks of float samples through the LAME binding and appends the resulting bytes to an
 * MP3 file. The constructor configures the encoder first and creates the file only once the
 * settings are accepted, so refused settings leave a file already at that path untouched. Each
 * write() encodes into one reused buffer. finish() comes last, because the encoder can hold back
 * frames until it is flushed.
 */
#include "convert/media/mp3_writer.h"

#include "catalog/media_error.h"
#include "platform/fs/file_system.h"

#include <climits>
#include <string>

namespace quarrix {

namespace {

constexpr int MonoMode = 3;
constexpr int JointStereoMode = 1;
constexpr int FlushCapacity = 7200;

}  // namespace

MP3Writer::MP3Writer(const std::filesystem::path& path, int sampleRate, int channels, int bitrate,
                     const AudioTags& tags)
    : MP3Writer(Lame::shared(), path, sampleRate, channels, bitrate, tags) {}

MP3Writer::MP3Writer(const Lame* lame, const std::filesystem::path& path, int sampleRate, int channels, int bitrate,
                     const AudioTags& tags)
    : m_lame(lame), m_channels(channels) {
    if (!m_lame) throw MediaError::writeFailed("Quarrix’s MP3 encoder is missing; reinstall Quarrix");
    m_encoder = m_lame->create();
    if (!m_encoder) throw MediaError::writeFailed("the MP3 encoder couldn’t start");
    // Results of the setters are not checked one by one: initParams judges the whole set.
    m_lame->setInSampleRate(m_encoder, sampleRate);
    m_lame->setOutSampleRate(m_encoder, sampleRate);
    m_lame->setChannels(m_encoder, channels);
    m_lame->setMode(m_encoder, channels == 1 ? MonoMode : JointStereoMode);
    m_lame->setBitrate(m_encoder, bitrate);
    m_lame->setQuality(m_encoder, 2);
    m_lame->setWritesVBRTag(m_encoder, 0);
    m_lame->setWritesID3Automatically(m_encoder, 0);
    if (m_lame->initParams(m_encoder) < 0) {
        // The destructor doesn't run for an object whose constructor throws, so the handle is
        // closed here.
        m_lame->close(m_encoder);
        m_encoder = nullptr;
        throw MediaError::writeFailed("the MP3 encoder doesn’t support " + std::to_string(sampleRate) + " Hz at " +
                                      std::to_string(bitrate) + " kbps");
    }
    try {
        // The tag goes in ahead of the first frame; when it is empty, the file starts with no
        // bytes.
        m_file.emplace(OutputFile::create(path, id3(tags)));
    } catch (const fs::FileSystemError&) {
        m_lame->close(m_encoder);
        m_encoder = nullptr;
        throw MediaError::writeFailed("couldn’t create “" + path.filename().string() + "”");
    }
}

MP3Writer::~MP3Writer() {
    if (m_encoder) m_lame->close(m_encoder);
    // m_file closes itself after the encoder.
}

void MP3Writer::write(const float* samples, int frames) {
    if (frames < 1) return;
    const size_t capacity = bufferCapacity(frames);
    // LAME takes the buffer size as an int, so a larger one is refused before the casts below. A
    // block of 1152 frames needs 1440 + 7200 = 8640 bytes.
    if (capacity > size_t(INT_MAX)) throw MediaError::writeFailed("the MP3 encoder stopped (error -1)");
    // Grows only, so later blocks of the same size or smaller allocate nothing.
    if (m_buffer.size() < capacity) m_buffer.assign(capacity, 0);
    const int produced =
        m_channels == 2
            ? m_lame->encodeInterleaved(m_encoder, samples, frames, m_buffer.data(), int(capacity))
            // Mono goes through the two-channel entry point with the one buffer as both sides.
            : m_lame->encodeMono(m_encoder, samples, samples, frames, m_buffer.data(), int(capacity));
    if (produced < 0)
        throw MediaError::writeFailed("the MP3 encoder stopped (error " + std::to_string(produced) + ")");
    // Zero bytes is a normal result while the encoder gathers input; append then writes nothing.
    m_file->append({m_buffer.data(), size_t(produced)});
}

void MP3Writer::finish() {
    std::vector<uint8_t> last(FlushCapacity, 0);
    const int produced = m_lame->flush(m_encoder, last.data(), FlushCapacity);
    if (produced > 0) m_file->append({last.data(), size_t(produced)});
    // Comes after the flush so that the last frames are forced to storage too.
    m_file->synchronize();
}

}  // namespace quarrix
