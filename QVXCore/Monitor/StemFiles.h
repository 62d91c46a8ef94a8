#pragma once

#include "Platform/Audio/AudioBuffer.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace tavrel {

// A stem open for playback: read in the processing format from any frame.
// One thread at a time.
class StemFile {
public:
    virtual ~StemFile() = default;
    virtual const std::filesystem::path& path() const = 0;
    virtual int64_t length() const = 0;
    virtual double sampleRate() const = 0;
    virtual int channels() const = 0;
    // Reads up to `frames` frames from `from` into the start of `into`;
    // how many came, or the reason.
    virtual std::expected<int64_t, std::string> read(int64_t from, platform::AudioBuffer& into, int64_t frames) = 0;
};

// Where stem playback opens its files; tests slow or fail reads here.
class StemFiles {
public:
    virtual ~StemFiles() = default;
    virtual std::expected<std::shared_ptr<StemFile>, std::string> open(const std::filesystem::path& path) = 0;
};

// The audio-file layer's.
class AudioStemFiles final : public StemFiles {
public:
    std::expected<std::shared_ptr<StemFile>, std::string> open(const std::filesystem::path& path) override;
};

// The process-wide files; the audio-file layer's until replaced.
StemFiles& stemFiles();
void setStemFiles(std::shared_ptr<StemFiles> replacement);
void resetStemFiles();

}  // namespace tavrel
