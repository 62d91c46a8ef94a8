#pragma once

// Small audio files for the stem tests, written and read back through the
// platform audio layer.

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace tavrel::test::stem {

using Channels = std::vector<std::vector<float>>;

inline platform::AudioFormat floatWav(double rate, int channels) {
    platform::AudioFormat format;
    format.fileType = platform::AudioFileType::wav;
    format.sampleRate = rate;
    format.channels = channels;
    format.bitDepth = 32;
    format.isFloat = true;
    return format;
}

inline platform::AudioFormat pcmWav(double rate, int channels, int bits = 16) {
    platform::AudioFormat format = floatWav(rate, channels);
    format.bitDepth = bits;
    format.isFloat = false;
    return format;
}

// Writes the channels (all of one length) in `format`; the channel count
// comes from `audio`.
inline void writeAudio(const std::filesystem::path& path, platform::AudioFormat format, const Channels& audio) {
    format.channels = static_cast<int>(audio.size());
    auto writer = platform::AudioFileWriter::create(path, format);
    ASSERT_TRUE(writer) << writer.error().message;
    const auto frames = static_cast<int64_t>(audio.front().size());
    if (frames > 0) {
        auto buffer = platform::AudioBuffer::make(format.channels, frames);
        ASSERT_TRUE(buffer);
        for (int c = 0; c < format.channels; ++c) std::copy(audio[c].begin(), audio[c].end(), buffer->channel(c));
        buffer->setFrameLength(frames);
        ASSERT_TRUE(writer->write(*buffer));
    }
    ASSERT_TRUE(writer->close());
}

// `frames` frames of one value (or silence) on every channel.
inline void writeConstant(const std::filesystem::path& path, platform::AudioFormat format, int64_t frames,
                          float value = 0.0f) {
    writeAudio(path, format, Channels(static_cast<std::size_t>(format.channels),
                                      std::vector<float>(static_cast<std::size_t>(frames), value)));
}

struct ReadBack {
    platform::AudioFormat format;
    Channels audio;
    int64_t frames() const { return audio.empty() ? 0 : static_cast<int64_t>(audio.front().size()); }
};

inline ReadBack readAudio(const std::filesystem::path& path) {
    ReadBack result;
    auto file = platform::AudioFile::open(path);
    EXPECT_TRUE(file) << (file ? "" : file.error().message);
    if (!file) return result;
    result.format = file->format();
    result.audio.resize(static_cast<std::size_t>(file->channels()));
    auto buffer = file->makeBuffer(65536);
    if (!buffer) return result;
    while (true) {
        auto got = file->read(*buffer);
        EXPECT_TRUE(got);
        if (!got || *got == 0) break;
        for (int c = 0; c < file->channels(); ++c)
            result.audio[c].insert(result.audio[c].end(), buffer->channel(c), buffer->channel(c) + *got);
    }
    return result;
}

// A 16-bit FLAC file of 100,000 frames of noise whose last quarter is
// damaged: it opens, the first blocks read, and then reading fails.
inline void writeDamagedFlac(const std::filesystem::path& path, int channels) {
    platform::AudioFormat format = pcmWav(48000, channels);
    format.fileType = platform::AudioFileType::flac;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    Channels audio(static_cast<std::size_t>(channels), std::vector<float>(100000));
    for (auto& channel : audio)
        for (float& sample : channel) sample = noise(random);
    writeAudio(path, format, audio);
    const auto size = std::filesystem::file_size(path);
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(size * 3 / 4));
    for (std::uintmax_t i = size * 3 / 4; i < size; ++i) file.put(static_cast<char>(0xFF));
}

// Hidden staging files left in a folder.
inline std::vector<std::string> leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".qvx-")) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace tavrel::test::stem
