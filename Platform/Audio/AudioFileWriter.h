#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace tavrel::platform {

namespace detail {
class AudioSink;
}

// A new audio file being written from buffers in the processing format.
// Integer formats are scaled, rounded and clamped to full scale, never
// wrapped. MP3 and AAC are encoded at the format's bit rate; an M4A format
// with a depth of 16 or 24 bits is written as Apple Lossless.
// Move-only; one thread at a time.
class AudioFileWriter {
public:
    // Replaces anything at `path`. `format.fileType` decides the container;
    // `other` cannot be written.
    static AudioResult<AudioFileWriter> create(const std::filesystem::path& path, const AudioFormat& format);

    AudioFileWriter(AudioFileWriter&&) noexcept;
    AudioFileWriter& operator=(AudioFileWriter&&) noexcept;
    // Closes the file when close() was not called; a failure then is lost.
    ~AudioFileWriter();

    const std::filesystem::path& path() const { return path_; }
    const AudioFormat& format() const { return format_; }
    // Frames written so far.
    int64_t length() const { return length_; }

    // Appends the buffer's frameLength frames. The buffer must have the
    // format's channel count.
    AudioResult<void> write(const AudioBuffer& buffer);
    // Finishes the file and flushes it to disk. Writing after close fails.
    AudioResult<void> close();

private:
    AudioFileWriter(std::filesystem::path path, AudioFormat format, std::unique_ptr<detail::AudioSink> sink);

    std::filesystem::path path_;
    AudioFormat format_;
    std::unique_ptr<detail::AudioSink> sink_;
    int64_t length_ = 0;
};

}  // namespace tavrel::platform
