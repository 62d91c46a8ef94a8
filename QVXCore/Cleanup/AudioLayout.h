#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace tavrel::AudioLayout {

// The stream format as the container states it.
struct StreamFormat {
    double sampleRate = 0;
    uint32_t formatID = 0;  // 'lpcm' for linear PCM, else the container's codec tag
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
};

inline constexpr uint32_t flagIsFloat = 1, flagIsBigEndian = 2, flagIsSignedInteger = 4, flagIsPacked = 8;

// Where a file's audio data lies.
struct Layout {
    int64_t offset = 0;
    int64_t byteCount = 0;
    StreamFormat format;

    // Offset, byte count, rate, format, flags, bytes per frame and channels;
    // packet sizes and bits per channel are not compared.
    bool operator==(const Layout& other) const;
};

// Reads `count` bytes at `offset` into `into`; gives how many it read.
using ReadAt = std::function<std::size_t(uint64_t offset, void* into, std::size_t count)>;

// From the chunks of a WAV (RIFF, RF64), AIFF/AIFC or CAF container; none
// for anything else or anything malformed.
std::optional<Layout> parse(const ReadAt& read, uint64_t fileSize);
std::optional<Layout> read(const std::filesystem::path& file);

}  // namespace tavrel::AudioLayout
