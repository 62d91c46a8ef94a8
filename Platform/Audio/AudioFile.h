#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace tavrel::platform {

namespace detail {
class AudioSource;
}

// An audio file open for reading. Audio comes out in the processing format,
// streamed from the read position, so a long file never loads whole.
// Move-only; one thread at a time.
class AudioFile {
public:
    static AudioResult<AudioFile> open(const std::filesystem::path& path);

    AudioFile(AudioFile&&) noexcept;
    AudioFile& operator=(AudioFile&&) noexcept;
    ~AudioFile();

    const std::filesystem::path& path() const { return path_; }
    // The file's on-disk format; pass it to AudioFileWriter::create to write
    // a new file in the same format.
    const AudioFormat& format() const { return format_; }
    int channels() const { return format_.channels; }
    double sampleRate() const { return format_.sampleRate; }
    // Frames in the file. For M4A this is what the container states; the
    // decoder may give a few frames less.
    int64_t length() const { return length_; }
    int64_t position() const { return position_; }

    // Moves the read position; clamped to 0...length.
    AudioResult<void> seek(int64_t frame);
    // Reads up to `frames` frames (at most the buffer's capacity) from the
    // read position into the start of `buffer`, sets its frame length and
    // gives the count: 0 at the end of the file. The buffer must have the
    // file's channel count.
    AudioResult<int64_t> read(AudioBuffer& buffer, int64_t frames);
    AudioResult<int64_t> read(AudioBuffer& buffer) { return read(buffer, buffer.capacity()); }

    // A buffer of the file's channel count; none when it cannot be made.
    std::optional<AudioBuffer> makeBuffer(int64_t capacity) const { return AudioBuffer::make(channels(), capacity); }

private:
    AudioFile(std::filesystem::path path, std::unique_ptr<detail::AudioSource> source);

    std::filesystem::path path_;
    std::unique_ptr<detail::AudioSource> source_;
    AudioFormat format_;
    int64_t length_ = 0;
    int64_t position_ = 0;
};

}  // namespace tavrel::platform
