#pragma once

// Small synthetic audio files for tests of everything that reads audio.

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace tavrel::test {

using Channels = std::vector<std::vector<float>>;

inline platform::AudioFormat pcmFormat(platform::AudioFileType type, int bitDepth, bool isFloat = false,
                                       int channels = 1, double sampleRate = 48000) {
    platform::AudioFormat format;
    format.fileType = type;
    format.bitDepth = bitDepth;
    format.isFloat = isFloat;
    format.channels = channels;
    format.sampleRate = sampleRate;
    return format;
}

inline platform::AudioFormat floatWav(int channels = 1, double sampleRate = 48000) {
    return pcmFormat(platform::AudioFileType::wav, 32, true, channels, sampleRate);
}

// Writes the samples (one array per channel, all of the same length) in
// `format`; the test fails when it cannot.
inline void writeAudio(const std::filesystem::path& path, const platform::AudioFormat& format, const Channels& samples) {
    auto writer = platform::AudioFileWriter::create(path, format);
    ASSERT_TRUE(writer) << writer.error().message;
    const int64_t frames = samples.empty() ? 0 : static_cast<int64_t>(samples[0].size());
    if (frames > 0) {
        auto buffer = platform::AudioBuffer::make(format.channels, frames);
        ASSERT_TRUE(buffer);
        for (int c = 0; c < format.channels; ++c) std::copy(samples[c].begin(), samples[c].end(), buffer->channel(c));
        buffer->setFrameLength(frames);
        auto written = writer->write(*buffer);
        ASSERT_TRUE(written) << written.error().message;
    }
    auto closed = writer->close();
    ASSERT_TRUE(closed) << closed.error().message;
}

// A file of `frames` frames of silence with single samples set:
// (frame, channel, value).
struct Spike {
    int64_t frame;
    int channel;
    float value;
};
inline void writeSpikes(const std::filesystem::path& path, const platform::AudioFormat& format, int64_t frames,
                        const std::vector<Spike>& spikes) {
    Channels samples(static_cast<std::size_t>(format.channels), std::vector<float>(static_cast<std::size_t>(frames)));
    for (const Spike& s : spikes) samples[s.channel][static_cast<std::size_t>(s.frame)] = s.value;
    writeAudio(path, format, samples);
}

// The whole file, read in blocks of `block` frames.
inline Channels readAudio(const std::filesystem::path& path, int64_t block = 4096) {
    auto file = platform::AudioFile::open(path);
    EXPECT_TRUE(file) << (file ? "" : file.error().message);
    if (!file) return {};
    Channels samples(static_cast<std::size_t>(file->channels()));
    auto buffer = file->makeBuffer(block);
    while (true) {
        auto got = file->read(*buffer);
        EXPECT_TRUE(got) << (got ? "" : got.error().message);
        if (!got || *got == 0) break;
        for (int c = 0; c < file->channels(); ++c)
            samples[c].insert(samples[c].end(), buffer->channel(c), buffer->channel(c) + *got);
    }
    return samples;
}

}  // namespace tavrel::test
