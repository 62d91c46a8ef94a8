#pragma once

// The two libraries behind AudioFile and AudioFileWriter: libsndfile for
// PCM, FLAC and MP3; FFmpeg for M4A (AAC and Apple Lossless). Internal to Platform/Audio.

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::platform::detail {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual const AudioFormat& format() const = 0;
    virtual int64_t length() const = 0;
    virtual AudioResult<void> seek(int64_t frame) = 0;
    // Reads `frames` (at most the buffer's capacity) into the buffer's start.
    virtual AudioResult<int64_t> read(AudioBuffer& buffer, int64_t frames) = 0;
};

class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual AudioResult<void> write(const AudioBuffer& buffer) = 0;
    virtual AudioResult<void> close() = 0;
};

// Each fails with a sentence when its library cannot take the file.
AudioResult<std::unique_ptr<AudioSource>> openWithSndfile(const std::filesystem::path& path);
AudioResult<std::unique_ptr<AudioSource>> openWithFFmpeg(const std::filesystem::path& path);
AudioResult<std::unique_ptr<AudioSink>> createWithSndfile(const std::filesystem::path& path, const AudioFormat& format);
AudioResult<std::unique_ptr<AudioSink>> createWithFFmpeg(const std::filesystem::path& path, const AudioFormat& format);

// Whether the name belongs to the MPEG-4 family ("m4a", "mp4"), whose
// failures FFmpeg explains.
bool isMP4Name(const std::filesystem::path& path);

// The bit rate FFmpeg reports for a file, in bits per second; none when
// unknown.
std::optional<int> probeBitRate(const std::filesystem::path& path);

// Opening a pipe, socket or device for reading may wait for ever (a pipe
// without a writer), so the libraries are only handed regular files (or
// links to them); the failure for anything else.
std::optional<AudioError> notRegularFile(const std::filesystem::path& path);

// Sentences.
std::string quotedName(const std::filesystem::path& path);
AudioError openError(const std::filesystem::path& path, std::string_view reason);
AudioError readError(const std::filesystem::path& path, std::string_view reason);
AudioError createError(const std::filesystem::path& path, std::string_view reason);
AudioError writeError(const std::filesystem::path& path, std::string_view reason);
AudioError unsupportedFormat(const std::filesystem::path& path, const AudioFormat& format);
AudioError channelMismatch(const std::filesystem::path& path, int fileChannels, int bufferChannels);

// AIFF states its sizes in 32 bits: a file holds this many bytes of samples
// at most (4 GB less room for its header chunks); a write past it fails.
// Tests lower it; none puts the real limit back.
inline constexpr uint64_t aiffSoundBytesLimit = 0xFFFFFFFFull - 65536;
uint64_t aiffSoundBytes();
void setAIFFSoundBytesForTests(std::optional<uint64_t> bytes);

// Flushes a finished file to disk, once whatever writes it has closed it.
AudioResult<void> syncToDisk(const std::filesystem::path& path);

// NaN becomes silence; infinities and, for stored integers, everything
// beyond full scale are clamped to it.
float writable(float sample, bool clamp);

}  // namespace tavrel::platform::detail
