#pragma once

#include "TestSupport/TestSupport.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavrel::test {

inline std::vector<float> tone(double hz, double dbfs, double seconds, double rate) {
    const double amplitude = std::pow(10.0, dbfs / 20);
    std::vector<float> out(static_cast<std::size_t>(std::llround(seconds * rate)));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    return out;
}

// Writes the channels as a file of `format`.
inline void writeAudio(const std::filesystem::path& path, const platform::AudioFormat& format,
                       const std::vector<std::vector<float>>& channels) {
    auto writer = platform::AudioFileWriter::create(path, format);
    ASSERT_TRUE(writer) << writer.error().message;
    auto buffer = platform::AudioBuffer::make(format.channels, static_cast<int64_t>(channels[0].size()));
    for (int ch = 0; ch < format.channels; ++ch) std::copy(channels[ch].begin(), channels[ch].end(), buffer->channel(ch));
    buffer->setFrameLength(static_cast<int64_t>(channels[0].size()));
    ASSERT_TRUE(writer->write(*buffer));
    ASSERT_TRUE(writer->close());
}

inline std::vector<std::vector<float>> readAudio(const std::filesystem::path& path) {
    auto file = platform::AudioFile::open(path);
    if (!file) return {};
    auto buffer = file->makeBuffer(std::max<int64_t>(file->length(), 1));
    (void)file->read(*buffer);
    std::vector<std::vector<float>> out(file->channels());
    for (int ch = 0; ch < file->channels(); ++ch)
        out[ch].assign(buffer->channel(ch), buffer->channel(ch) + buffer->frameLength());
    return out;
}

inline std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}


}  // namespace tavrel::test
