#pragma once

#include "TestSupport/TestSupport.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <numbers>
#include <vector>

#include <sys/resource.h>

namespace tavrel::test {

inline platform::AudioFormat wavFormat(int channels, int bits = 24, double rate = 48000) {
    platform::AudioFormat format;
    format.fileType = platform::AudioFileType::wav;
    format.sampleRate = rate;
    format.channels = channels;
    format.bitDepth = bits;
    return format;
}

// Writes `frames` frames; `sample(frame, channel)` gives each sample.
inline void writeAudio(const std::filesystem::path& path, const platform::AudioFormat& format, int64_t frames,
                       const std::function<float(int64_t, int)>& sample) {
    auto writer = platform::AudioFileWriter::create(path, format);
    ASSERT_TRUE(writer) << writer.error().message;
    auto buffer = platform::AudioBuffer::make(format.channels, 4096);
    for (int64_t p = 0; p < frames; p += 4096) {
        const int64_t n = std::min<int64_t>(4096, frames - p);
        for (int c = 0; c < format.channels; ++c) {
            for (int64_t j = 0; j < n; ++j) buffer->channel(c)[j] = sample(p + j, c);
        }
        buffer->setFrameLength(n);
        ASSERT_TRUE(writer->write(*buffer));
    }
    ASSERT_TRUE(writer->close());
}

inline float sine(int64_t frame, double hz, double rate, double amplitude) {
    return static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(frame) / rate));
}

inline double dbToAmplitude(double db) { return std::pow(10.0, db / 20); }

// Every channel of a file, interleaved per channel.
inline std::vector<std::vector<float>> readAll(const std::filesystem::path& path) {
    auto file = platform::AudioFile::open(path);
    EXPECT_TRUE(file);
    if (!file) return {};
    std::vector<std::vector<float>> channels(file->channels());
    auto buffer = file->makeBuffer(8192);
    for (;;) {
        auto got = file->read(*buffer);
        if (!got || *got == 0) break;
        for (int c = 0; c < file->channels(); ++c) {
            channels[c].insert(channels[c].end(), buffer->channel(c), buffer->channel(c) + *got);
        }
    }
    return channels;
}


}  // namespace tavrel::test
