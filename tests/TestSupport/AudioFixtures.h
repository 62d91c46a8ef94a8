#pragma once

// Small audio files made on the spot for the tests that read files back.

#include "Platform/Audio/AudioFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>

namespace tavrel::test {

inline platform::AudioFormat audioFormat(double rate = 48000, int channels = 2, int bitDepth = 24,
                                         platform::AudioFileType type = platform::AudioFileType::wav,
                                         bool isFloat = false) {
    platform::AudioFormat format;
    format.fileType = type;
    format.sampleRate = rate;
    format.channels = channels;
    format.bitDepth = bitDepth;
    format.isFloat = isFloat;
    return format;
}

// Writes `frames` frames whose sample at (frame, channel) is `sample`.
inline bool writeAudio(const std::filesystem::path& path, const platform::AudioFormat& format, int64_t frames,
                       const std::function<float(int64_t, int)>& sample) {
    auto writer = platform::AudioFileWriter::create(path, format);
    if (!writer) return false;
    auto buffer = platform::AudioBuffer::make(format.channels, 8192);
    for (int64_t done = 0; done < frames;) {
        const int64_t n = std::min<int64_t>(buffer->capacity(), frames - done);
        for (int c = 0; c < format.channels; ++c)
            for (int64_t i = 0; i < n; ++i) buffer->channel(c)[i] = sample(done + i, c);
        buffer->setFrameLength(n);
        if (!writer->write(*buffer)) return false;
        done += n;
    }
    return static_cast<bool>(writer->close());
}

// A sine of `hz` at `amplitude` (linear) on every channel.
inline std::function<float(int64_t, int)> sine(double amplitude, double hz, double rate) {
    return [=](int64_t frame, int) {
        return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(frame) / rate));
    };
}

inline std::function<float(int64_t, int)> constant(float value) {
    return [=](int64_t, int) { return value; };
}

}  // namespace tavrel::test
